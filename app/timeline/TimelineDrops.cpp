// Drops on the lanes: media, sequences, effects and transitions dragged from the panels, and
// files from the system. Each move recomputes the preview from scratch; each drop is one
// Editor operation per placed item, so one step each or none.
#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/dialogs/ImportErrorView.h"
#include "app/model/values/EffectDefs.h"
#include "app/model/values/ModelNames.h"
#include "app/timeline/TimelinePanel.h"
#include "app/timeline/internal/PixelMath.h"
#include "app/ui/Dialogs.h"

namespace ardel {

using namespace timeline;

namespace {

constexpr float kFilePreviewWidth = 120.0f;

morvel::String typeOf(const morvel::Var& description) {
    return description["type"].toString();
}

std::int32_t idOf(const morvel::Var& description) {
    // Clamping keeps an id beyond 32 bits from wrapping round to the id of some other item.
    return std::int32_t(std::clamp<std::int64_t>(description["id"].toInt64(), INT32_MIN, INT32_MAX));
}

// The media's own track on the lane's kind and the nearest of the other kind (-1: none); the
// choice Editor::dropMedia makes.
struct Targets {
    std::int32_t video = -1, audio = -1;
};
// The index is kept on the other kind where it exists and is lowered to the last track otherwise.
// Video lane 2 over two audio tracks pairs with audio 1, and with no audio tracks the result is
// -1.
Targets targetsFor(const Sequence& s, TrackRef lane) {
    const auto last = [&](TrackType type) { return std::int32_t(s.tracks(type).size()) - 1; };
    if (lane.isVideo())
        return {lane.index, std::min(lane.index, last(TrackType::audio))};
    return {std::min(lane.index, last(TrackType::video)), lane.index};
}

// The lane under a drag's pointer, only inside the lanes viewport: a lane scrolled under the
// ruler or the zoom bar cannot show a preview, so it takes no drop either.
std::optional<TimelinePanel::Lane> dropLane(const TimelinePanel& panel, int y) {
    if (y < panel.lanesTop() || y >= panel.lanesTop() + panel.viewportHeight())
        return std::nullopt;
    return panel.laneAt(y);
}

// The track of a lane that takes no drop, or null.
const Track* lockedTrack(const Sequence& s, const TimelinePanel::Lane& lane) {
    const Track* t = s.track(lane.track);
    return t != nullptr && t->locked ? t : nullptr;
}

// The preview and the drop of panel items both take their frame from here, so an item lands where
// it was shown. The frame is held at 0 or later before it is snapped, since a pointer over the
// header can map to a negative frame.
std::int64_t dropFrame(const TimelinePanel& panel, int x) {
    return panel.snapFrame(std::max(panel.frameAt(double(x)), 0.0), {});
}

}  // namespace

void TimelinePanel::clearDropPreview() {
    if (!dropPreviewShown)
        return;
    dropPreviewShown = false;
    dropRect = dropRect2 = {};
    dropLabel = {};
    repaint();
}

// Drops a preview whose drag is over. It stays only while the parent drag container still reports
// an active drag.
void TimelinePanel::clearStaleDropPreview() {
    if (!dropPreviewShown)
        return;
    const morvel::DragAndDropContainer* container = morvel::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr || !container->isDragAndDropActive())
        clearDropPreview();
}

// Fills in the preview itself and returns true, so a caller must stop there and not overwrite it.
// On an unlocked lane nothing is touched.
bool TimelinePanel::showLockedLane(const Lane& lane, int x) {
    const Track* locked = lockedTrack(editor.sequence, lane);
    if (locked == nullptr)
        return false;
    dropPreviewShown = true;
    // The rectangle starts no further left than the end of the lane header, and uses the same
    // vertical inset as clipRect.
    dropRect = {float(std::max(x, kHeaderWidth)), float(lane.y + 1), kFilePreviewWidth, float(lane.height - 3)};
    dropLabel = trf("{} is locked", locked->name.toStringView());
    return true;
}

// The preview is hidden first and shown again only once a branch knows its rectangle, so every
// early return leaves nothing on screen. It does not repaint; the caller does.
void TimelinePanel::updateDropPreview(const morvel::Var& description, morvel::Point<int> position,
                                      morvel::ModifierKeys mods) {
    dropPreviewShown = false;
    dropRect = dropRect2 = {};
    dropLabel = {};
    const Sequence& s = editor.sequence;
    const auto lane = dropLane(*this, position.y);
    if (!lane || showLockedLane(*lane, position.x))
        return;
    const auto onLane = [this](const Lane& l, double from, double to) {
        const float x0 = pixel(xOf(from)), x1 = pixel(xOf(to));
        return morvel::Rectangle<float>(x0, float(l.y + 1), x1 - x0, float(l.height - 3));
    };
    const morvel::String type = typeOf(description);
    if (type == "sequence") {
        const Sequence* other = editor.findSequence(idOf(description));
        // A sequence cannot go into itself. The rate test is written so that NaN fails it as well
        // as zero, which protects the division below.
        if (other == nullptr || other->id == s.id || !(other->fps > 0.0))
            return;
        const std::int64_t f = dropFrame(*this, position.x);
        // The length goes through seconds: 48 frames at 24 fps become 2 seconds, or 60 frames in a
        // 30 fps sequence. Even an empty sequence shows one frame.
        const std::int64_t len = std::max<std::int64_t>(roundFrame(double(other->duration()) / other->fps * s.fps), 1);
        dropPreviewShown = true;
        dropRect = onLane(*lane, double(f), double(f + len));
        dropLabel = other->name;
        return;
    }
    if (type == "media") {
        const Editor::ItemRange r = editor.itemRange(idOf(description));
        const std::optional<MediaInfo> info = editor.mediaPool.info(r.media);
        if (!info)
            return;
        const std::int64_t f = dropFrame(*this, position.x);
        std::int64_t len = 0;
        if (info->kind == MediaKind::image) {
            len = roundFrame(editor.stillSeconds * s.fps);
        } else {
            // An out point that is negative or past the end of the media counts as the full
            // duration.
            const double out = r.out >= 0.0 && r.out <= info->duration ? r.out : info->duration;
            const double in = std::max(r.in, 0.0);
            // The small addition keeps a product such as 49.9999999 from being floored to 49. In 1
            // s and out 3 s at 25 fps and speed 2 give 25 frames.
            len = floorFrame((out - in) * s.fps / editor.interpretedSpeed(r.media) + 0.000001);
        }
        len = std::max<std::int64_t>(len, 1);
        dropPreviewShown = true;
        dropLabel = mods.isCommandDown() ? trf("Insert: {}", info->name.toStringView()) : info->name;
        const Targets t = targetsFor(s, lane->track);
        const auto videoLane = laneFor({TrackType::video, t.video});
        const auto audioLane = laneFor({TrackType::audio, t.audio});
        // Media of the audio kind that also reports video takes the picture branch only over a
        // video lane. Over an audio lane it previews its sound alone.
        const bool video = info->hasVideo && (lane->track.isVideo() || info->kind != MediaKind::audio);
        // With a picture, dropRect is the video part and dropRect2 the sound. Sound on its own
        // uses dropRect, so dropRect2 is never the only one set.
        if (video && videoLane) {
            dropRect = onLane(*videoLane, double(f), double(f + len));
            if (info->hasAudio && audioLane)
                dropRect2 = onLane(*audioLane, double(f), double(f + len));
        } else if (info->hasAudio && audioLane) {
            dropRect = onLane(*audioLane, double(f), double(f + len));
        }
        return;
    }
    // What is left, effects and transitions, applies to an existing clip, so empty lane space
    // shows no preview.
    const Hit hit = hitClip(position.toFloat());
    const Clip* clip = hit.clip != 0 ? s.clip(hit.clip) : nullptr;
    if (clip == nullptr)
        return;
    morvel::Rectangle<float> r = onLane(*lane, double(clip->start), double(clip->end()));
    if (type == "transition") {
        const double frames = std::max<double>(double(roundFrame(s.fps * editor.transitionSeconds)), 1.0);
        // The preview covers at most half the clip, so the start and end positions cannot overlap.
        const float w = std::min(r.width / 2.0f, pixel(frames * zoom));
        // The pointer's half picks the edge. On a clip from 200 to 300 with a width of 30, a
        // pointer at 260 gives 270 to 300, and one at 240 gives 200 to 230.
        const bool atEnd = r.x + r.width / 2.0f < float(position.x);
        r = {atEnd ? r.x + r.width - w : r.x, r.y, w, r.height};
    }
    dropPreviewShown = true;
    dropRect = r;
    dropLabel = description["name"].toString();
}

bool TimelinePanel::isInterestedInDragSource(const SourceDetails& details) {
    const morvel::String type = typeOf(details.description);
    // These are the types itemDropped has a branch for; a new one needs a branch there and in
    // updateDropPreview.
    return type == "media" || type == "effect" || type == "transition" || type == "sequence";
}

void TimelinePanel::itemDragMove(const SourceDetails& details) {
    updateDropPreview(details.description, details.localPosition, details.mods);
    // updateDropPreview may have just hidden the old preview, so the repaint is needed even when
    // nothing new is shown.
    repaint();
}

void TimelinePanel::itemDragExit(const SourceDetails&) {
    clearDropPreview();
    repaint();
}

void TimelinePanel::itemDropped(const SourceDetails& details) {
    // Cleared before any test, so that a refused drop leaves no preview behind either.
    clearDropPreview();
    repaint();
    const morvel::Point<int> p = details.localPosition;
    const auto lane = dropLane(*this, p.y);
    if (!lane || lockedTrack(editor.sequence, *lane) != nullptr)
        return;
    // The keys of the release: the drop runs from the loop, after a key let go with the button.
    const bool command = details.mods.isCommandDown(), option = details.mods.isAltDown();
    const morvel::Var& d = details.description;
    const morvel::String type = typeOf(d);
    if (type == "sequence") {
        // The Command state is handed on here and to dropMedia; for media it is the same key that
        // turns the preview's label into an insert.
        editor.insertSequence(idOf(d), dropFrame(*this, p.x), lane->track, command);
        return;
    }
    const Hit hit = hitClip(p.toFloat());
    if (type == "media") {
        // Id 0 would be the source monitor's item to dropMedia: a description that names no
        // item shows no preview, so it places nothing either.
        if (idOf(d) < 1)
            return;
        // Option over a clip swaps that clip's media and ignores the drop frame. The description
        // holds an item id, so itemRange is asked for the media id behind it.
        if (option && hit.clip != 0)
            editor.replaceClipMedia(hit.clip, editor.itemRange(idOf(d)).media);
        else
            editor.dropMedia(idOf(d), dropFrame(*this, p.x), lane->track, command);
        return;
    }
    const Clip* clip = hit.clip != 0 ? editor.sequence.clip(hit.clip) : nullptr;
    if (clip == nullptr)
        return;
    const std::string name = d["name"].toString().toStdString();
    if (type == "effect") {
        const std::optional<EffectType> effect = effectTypeFromName(name);
        if (!effect)
            return;
        // An effect dropped on an unselected clip goes to that clip alone and leaves the selection
        // out of it. On a selected clip it goes to the whole selection.
        if (!editor.selection.contains(hit.clip))
            return editor.addEffect(hit.clip, *effect);
        // A copy: each step may change the selection it walks.
        const std::set<std::int32_t> selected = editor.selection;
        for (const std::int32_t id : selected)
            editor.addEffect(id, *effect);
    } else if (type == "transition") {
        const std::optional<TransitionType> transition = transitionFromName(name);
        if (!transition)
            return;
        // The same comparison as the preview's: past the middle means the end edge, and exactly on
        // the middle means the start.
        const double middle = xOf(double(clip->start) + double(clip->dur) / 2.0);
        editor.applyTransitionTo(hit.clip, middle < double(p.x) ? edit::Edge::end : edit::Edge::start, *transition);
    }
}

bool TimelinePanel::isInterestedInFileDrag(const std::vector<morvel::String>&) {
    // Any file is welcome at this stage; locked lanes are refused by position in
    // acceptsFileDropAt.
    return true;
}

void TimelinePanel::fileDragMove(const std::vector<morvel::String>&, int x, int y) {
    dropPreviewShown = false;
    dropRect = dropRect2 = {};
    dropLabel = {};
    if (const auto lane = dropLane(*this, y); lane && !showLockedLane(*lane, x)) {
        dropPreviewShown = true;
        // The width is fixed because nothing is known here about how long the files will run.
        dropRect = {float(std::max(x, kHeaderWidth)), float(lane->y + 1), kFilePreviewWidth, float(lane->height - 3)};
        dropLabel = tr("Import");
    }
    repaint();
}

bool TimelinePanel::acceptsFileDropAt(const std::vector<morvel::String>&, int, int y) {
    const auto lane = dropLane(*this, y);
    // A point outside the lanes is accepted too: filesDropped then imports the files without
    // placing them.
    return !lane || lockedTrack(editor.sequence, *lane) == nullptr;
}

void TimelinePanel::fileDragExit(const std::vector<morvel::String>&) {
    clearDropPreview();
    repaint();
}

void TimelinePanel::filesDropped(const std::vector<morvel::String>& files, int x, int y) {
    clearDropPreview();
    repaint();
    // Refused (the source was told): nothing is imported, and the window says why.
    if (const auto lane = dropLane(*this, y))
        if (const Track* locked = lockedTrack(editor.sequence, *lane)) {
            showMessage(
                this, tr("Files Not Imported"),
                trf("{} is locked. Unlock it, or drop the files on another track.", locked->name.toStringView()));
            return;
        }
    // The import comes first because the placing below finds the files by looking through the
    // media pool.
    editor.importFiles(files);
    const std::vector<ImportFailure> failures = editor.importFailures();
    // Clamped after the snap, so the first item cannot start before frame 0 whatever the snap
    // returned.
    std::int64_t frame = std::max<std::int64_t>(snapFrame(frameAt(double(x)), {}), 0);
    if (const auto lane = dropLane(*this, y)) {
        const std::vector<MediaInfo> items = editor.mediaPool.all();
        for (const morvel::String& path : files)
            for (const MediaInfo& item : items) {
                // Items are matched by path, in the order of the dropped files. A path that no
                // pool item has is skipped, and one that several items share places each of them.
                if (item.path != path)
                    continue;
                // The counter is compared around the call because the call's own result is not
                // looked at: a changed counter is the sign that something was placed.
                const std::uint64_t before = editor.changeCounter;
                editor.dropMedia(item.id, frame, lane->track, false);
                // Only a placed item moves the next one on: a refused drop keeps the frame
                // rather than jumping past whatever clip was selected before.
                if (editor.changeCounter != before && !editor.selection.empty())
                    if (const Clip* first = editor.sequence.clip(*editor.selection.begin()))
                        frame = first->end();
            }
    }
    showImportErrors(this, failures);
}

}  // namespace ardel
