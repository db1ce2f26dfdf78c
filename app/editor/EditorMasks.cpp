// Mask commands: the active mask, adding masks, closing a pen-drawn mask, and tracking a mask
// through the clip's frames as a job of the analysis list.
#include <algorithm>
#include <cmath>

#include "app/analysis/EffectMasks.h"
#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/editor/internal/BackgroundJobs.h"
#include "app/model/values/EffectDefs.h"
#include "app/model/values/EffectParams.h"
#include "app/render/PoolMedia.h"
#include "app/render/cpu/GraphicLayers.h"
#include "app/render/cpu/LayerGeometry.h"

namespace ardel {

namespace {

// Given to pen-drawn masks only; the ellipse and the rectangle keep the feather that Effect::make
// sets.
constexpr double kBezierFeather = 10.0;
// The width and height parameters hold half sizes, so a new ellipse or rectangle measures at least
// 32 across.
constexpr double kMinMaskHalfSize = 16.0;

// The range test comes first, so a remembered index that no longer fits the effect list simply
// answers false.
bool isMaskAt(const Clip& clip, int index) {
    return index >= 0 && index < int(clip.effects.size()) && clip.effects[std::size_t(index)].type == EffectType::mask;
}

// An index past the effect's parameters is ignored, so an effect with a shorter list is left as it
// is.
void setParam(Effect& effect, std::size_t index, double value) {
    if (index < effect.params.size())
        effect.params[index].value = value;
}

// Picks the mask trackings of the clip.
auto trackingOf(std::int32_t clipId) {
    // The mask index tells trackings from the other analyses that the same clip may have in the
    // list. The id is captured by value, as the predicate outlives this call.
    return [clipId](const Editor::Analysis& job) { return job.clipId == clipId && job.maskIndex >= 0; };
}

// The picture at the middle of clip-relative frame n, held inside the media's duration.
morvel::Image trackedFrame(morvel::VideoReader* reader, const Clip& clip, double fps, std::int64_t n) {
    if (reader == nullptr)
        return {};
    const double frameSeconds = reader->info.fps > 0.0 ? 1.0 / reader->info.fps : 0.0;
    // Stops a quarter of a frame short of the end, since a read at the exact duration would lie
    // past the last picture. For 10 s at 25 fps a frame lasts 0.04 s, the margin is 0.01 s and the
    // latest time 9.99 s. Without a known rate the margin is 1/120 s.
    const double margin = frameSeconds > 0.0 ? frameSeconds / 4.0 : 1.0 / 120.0;
    const double latest = std::max(0.0, reader->info.duration - margin);
    double t = clip.sourceTimeAt(double(clip.start + n) + 0.5, fps);
    // clamp would hand a NaN through unchanged, so it is turned into 0 first.
    t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, latest);
    return reader->frameAt(t, jobs::kTrackFrameSize, jobs::kTrackFrameSize);
}

}  // namespace

// The remembered mask wins while it still belongs to this clip and is still a mask. Otherwise the
// last mask in the effect list is taken, or -1 without one. This check on reading is what lets
// setActiveMask store its index untested.
int Editor::activeMask(std::int32_t clipId) const {
    const Clip* c = sequence.clip(clipId);
    if (c == nullptr)
        return -1;
    if (activeMaskClip == clipId && isMaskAt(*c, activeMaskEffect))
        return activeMaskEffect;
    for (int i = int(c->effects.size()) - 1; i >= 0; --i)
        if (isMaskAt(*c, i))
            return i;
    return -1;
}

void Editor::setActiveMask(std::int32_t clipId, int index) {
    activeMaskClip = clipId;
    activeMaskEffect = index;
    notify(&Listener::selectionChanged);
}

// A mask limiting an effect goes after the masks that limit it already:
// [Blur][Mask>prev][Mask>prev][Volume]  + mask on Blur  ->  [Blur][Mask>prev][Mask>prev][new][Volume]
int Editor::addMask(std::int32_t clipId, int shape, const std::vector<float>& path, int limitIndex) {
    // Returns the new mask's index in the clip's effects, or -1 when the clip is missing or takes
    // no mask.
    const Clip* c = sequence.clip(clipId);
    if (c == nullptr || c->kind == ClipKind::audio || !effectAppliesTo(EffectType::mask, *c))
        return -1;
    finishMaskDrawing();
    // Finishing a pen drawing can edit the sequence, so the clip is looked up again instead of
    // using the earlier pointer.
    c = sequence.clip(clipId);
    if (c == nullptr)
        return -1;
    const int count = int(c->effects.size());
    int position = count;
    bool limits = false;
    // An index out of range or one that names an intrinsic effect limits nothing: the mask then
    // goes to the end of the list and applyTo keeps its default.
    if (limitIndex >= 0 && limitIndex < count && !effectDef(c->effects[std::size_t(limitIndex)].type).intrinsic) {
        position = limitIndex + 1;
        while (position < count && isEffectMask(c->effects[std::size_t(position)]))
            ++position;
        limits = true;
    }
    // The clamped kind also indexes the step names below, so their order must follow the shape
    // values: 0 ellipse, 1 rectangle, 2 pen path.
    const int kind = std::clamp(shape, 0, 2);
    Effect mask = Effect::make(EffectType::mask);
    setParam(mask, MaskParam::shape, kind);
    if (kind == 2) {
        mask.data = path;
        setParam(mask, MaskParam::feather, kBezierFeather);
    } else {
        double width = 0.0, height = 0.0;
        // A graphic of absurd measures can have bounds that overflow: the mask then starts at
        // the clip's centre at its least size, since a saved project holds finite numbers only.
        const auto finiteOr = [](double value, double fallback) { return std::isfinite(value) ? value : fallback; };
        // Text and shapes are measured by their own bounds, which also give the mask's centre.
        // Other clips use their fitted size and leave the centre at its default: a fitted 1920 by
        // 1080 gives half sizes of 960 and 540.
        if (c->kind == ClipKind::text || c->kind == ClipKind::shape) {
            const auto bounds = graphicBounds(*c);
            width = bounds.width;
            height = bounds.height;
            setParam(mask, MaskParam::centerX, finiteOr(std::round(bounds.x + bounds.width / 2.0), 0.0));
            setParam(mask, MaskParam::centerY, finiteOr(std::round(bounds.y + bounds.height / 2.0), 0.0));
        } else {
            PoolMedia media(mediaPool);
            fittedSize(sequence, *c, media, width, height, library().get());
        }
        // The least size is applied before the finite test, so an infinite width falls back to 16
        // as well.
        setParam(mask, MaskParam::width,
                 finiteOr(std::round(std::max(width / 2.0, kMinMaskHalfSize)), kMinMaskHalfSize));
        setParam(mask, MaskParam::height,
                 finiteOr(std::round(std::max(height / 2.0, kMinMaskHalfSize)), kMinMaskHalfSize));
    }
    if (limits)
        setParam(mask, MaskParam::applyTo, 1.0);
    static constexpr const char* kStepNames[] = {"Add Ellipse Mask", "Add Rectangle Mask", "Add Bezier Mask"};
    edit(kStepNames[kind], [&](Sequence& s) {
        auto& effects = s.clip(clipId)->effects;
        effects.insert(effects.begin() + position, mask);
    });
    // Set after the insert, when the position really names the new mask. Listeners are told last
    // and so find the clip and the mask already in place.
    primaryClip = clipId;
    activeMaskClip = clipId;
    activeMaskEffect = position;
    notify(&Listener::selectionChanged);
    return position;
}

// True means that a pen drawing was in progress, even if its clip or mask has gone since; false
// means there was none.
bool Editor::finishMaskDrawing() {
    if (!penMask)
        return false;
    // Plain copies: clang before 16 cannot capture structured bindings in the lambdas below.
    const std::int32_t clipId = penMask->first;
    const std::int32_t index = penMask->second;
    // Forgotten before any edit, so the drawing already counts as ended while the steps below run,
    // and a second call does nothing.
    penMask.reset();
    const Clip* c = sequence.clip(clipId);
    if (c == nullptr || !isMaskAt(*c, index))
        return true;
    MaskPath path = MaskPath::fromData(c->effects[std::size_t(index)].data);
    // Fewer than three points enclose no area, so the mask is removed. A longer open path is
    // closed, and one that is closed already makes no step.
    if (path.vertices.size() < 3) {
        edit("Remove Mask", [&](Sequence& s) {
            auto& effects = s.clip(clipId)->effects;
            effects.erase(effects.begin() + index);
        });
    } else if (!path.closed) {
        path.closed = true;
        edit("Close Mask", [&](Sequence& s) { s.clip(clipId)->effects[std::size_t(index)].data = path.toData(); });
    }
    notify(&Listener::selectionChanged);
    return true;
}

// Gathers everything the tracking needs here, then starts a thread that works on its own copies.
// The result is written to the clip later, by collectMaskTracking.
void Editor::trackMask(std::int32_t clipId, int maskIndex, bool forward) {
    const Clip* c = sequence.clip(clipId);
    if (c == nullptr || !isMaskAt(*c, maskIndex) || !jobs::videoMediaOf(c, mediaPool))
        return;
    // An earlier tracking of this clip is cancelled first, even when too few frames remain below
    // to start a new one.
    cancelMaskTrack(clipId);
    // The playhead as a frame within the clip, held inside it. For a clip at 100 lasting 20
    // frames, a playhead at 130 gives 19. Forward from there leaves one frame, which is not enough
    // to track; backward runs from 19 down to 0.
    const std::int64_t first = std::clamp<std::int64_t>(playhead - c->start, 0, std::max<std::int64_t>(c->dur - 1, 0));
    std::vector<std::int64_t> frames;
    if (forward)
        for (std::int64_t f = first; f < c->dur; ++f)
            frames.push_back(f);
    else
        for (std::int64_t f = first; f >= 0; --f)
            frames.push_back(f);
    if (frames.size() < 2)
        return;
    const Effect& effect = c->effects[std::size_t(maskIndex)];
    // The mask's shape is read at the first frame to be tracked, from which the tracking sets out.
    const MaskState state = maskState(effect, first);
    // An effect without this parameter uses method 2. A stored value is rounded and held to 0 to 2
    // before the cast, so it names a valid method.
    const double methodValue =
        MaskParam::trackMethod < effect.params.size() ? effect.params[MaskParam::trackMethod].value : 2.0;
    const auto method = TrackMethod(std::clamp(int(std::lround(methodValue)), 0, 2));
    double fittedWidth = 0.0, fittedHeight = 0.0;
    PoolMedia media(mediaPool);
    fittedSize(sequence, *c, media, fittedWidth, fittedHeight, library().get());

    auto job = newAnalysis(0, clipId, trackingOf(clipId));
    job->maskIndex = maskIndex;
    Analysis& record = *job;
    // The clip, rate and frame list are copied or moved in, so later edits do not reach the
    // thread. The record is held by reference and must outlive the thread; handing the job on
    // moves only the pointer to it.
    record.thread = std::thread([&record, reader = mediaPool.openVideo(c->media, false), clip = *c, fps = sequence.fps,
                                 frames = std::move(frames), state, method, fittedWidth] {
        const FrameSource source = [&](std::int64_t n) { return trackedFrame(reader.get(), clip, fps, n); };
        record.maskKeys = ardel::trackMask(state, frames, source, fittedWidth, method,
                                           jobs::progressInto(record.progress, record.cancel));
        // Set last and with release order, so whoever reads the flag with acquire order also sees
        // the finished keys.
        record.done.store(true, std::memory_order_release);
    });
    startAnalysis(std::move(job));
}

// Only when the clip and its mask are still there: a tracking of a removed mask ends silently.
void Editor::collectMaskTracking(const Analysis& job) {
    const Clip* c = sequence.clip(job.clipId);
    if (c == nullptr || !isMaskAt(*c, job.maskIndex))
        return;
    const std::vector<MaskTrackKey>& keys = job.maskKeys;
    // No keys at all leaves a message for the user. A single key describes no movement, so it ends
    // without a message or a step.
    if (keys.empty()) {
        maskTrackMessage = tr("Not enough detail inside the mask to track");
        return;
    }
    if (keys.size() < 2)
        return;
    // Compares each key exactly with the first. Rotation and scale get keyframes only if they
    // change during the tracking; the centre gets them in any case.
    const auto varies = [&](double MaskTrackKey::*value) {
        return std::any_of(keys.begin(), keys.end(), [&](const MaskTrackKey& k) { return k.*value != keys[0].*value; });
    };
    const bool rotationVaries = varies(&MaskTrackKey::rotation), scaleVaries = varies(&MaskTrackKey::scale);
    edit("Track Mask", [&](Sequence& s) {
        Effect& effect = s.clip(job.clipId)->effects[std::size_t(job.maskIndex)];
        const auto write = [&](std::size_t index, double MaskTrackKey::*value) {
            if (index >= effect.params.size())
                return;
            Param& param = effect.params[index];
            // A still parameter is made animated at the first key's frame before the values go in;
            // one that is animated already skips this.
            if (!param.isAnimated())
                param.setAnimated(true, keys.front().frame);
            for (const MaskTrackKey& key : keys)
                param.set(key.frame, key.*value);
        };
        write(MaskParam::centerX, &MaskTrackKey::x);
        write(MaskParam::centerY, &MaskTrackKey::y);
        if (rotationVaries)
            write(MaskParam::rotation, &MaskTrackKey::rotation);
        if (scaleVaries)
            write(MaskParam::scale, &MaskTrackKey::scale);
    });
    maskTrackMessage = trf("Tracked {} frames", keys.size());
}

// Only raises the flags and does not wait: the jobs stay in the list, and their threads end in
// their own time.
void Editor::cancelMaskTrack(std::int32_t clipId) {
    const auto tracking = trackingOf(clipId);
    for (const auto& job : analyses)
        if (tracking(*job))
            job->cancel.store(true, std::memory_order_release);
    notify(&Listener::selectionChanged);
}

// Progress of the clip's first tracking that is not cancelled, or -1 when there is none. A
// cancelled job that is still running therefore no longer shows.
float Editor::maskTrackProgress(std::int32_t clipId) const {
    const auto tracking = trackingOf(clipId);
    for (const auto& job : analyses)
        if (tracking(*job) && !job->cancel.load(std::memory_order_acquire))
            return job->progress.load(std::memory_order_acquire);
    return -1.0f;
}

}  // namespace ardel
