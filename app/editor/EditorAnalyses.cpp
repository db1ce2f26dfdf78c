// The video analyses: the Warp Stabilizer analysis of a clip, scene edit detection and auto
// reframe, each on its own worker thread, collected by the timer into undoable steps.
#include <algorithm>
#include <climits>

#include "app/analysis/SceneDetector.h"
#include "app/analysis/Stabilization.h"
#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/editor/Editor.h"
#include "app/editor/internal/BackgroundJobs.h"
#include "app/editor/internal/JobRecords.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/values/EffectDefs.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

using Kind = Editor::Analysis::Kind;

// Passed to newAnalysis as its filter, so a new detection replaces a running one whatever clip
// that one is on.
bool isScenes(const Editor::Analysis& job) {
    return job.kind == Kind::sceneEdits;
}

// One clip of an auto reframe.
struct ReframeItem {
    std::int32_t clipId = 0;
    // Source seconds with from at or below to, as sourceRange orders them, also for a reversed
    // clip.
    double from = 0.0, to = 0.0;
    std::unique_ptr<morvel::VideoReader> reader;
};

// Runs on the worker thread and takes the clips one after another. Cancelling is noticed between
// clips here and within a clip through the progress callback's return value.
void runReframe(Editor::Analysis& job, std::vector<ReframeItem>& items) {
    const double count = double(items.size());
    for (std::size_t i = 0; i < items.size() && !job.cancel.load(std::memory_order_acquire); ++i) {
        // Spreads one clip's fraction over the whole job: with 4 clips, halfway through the third
        // (i = 2) gives (2 + 0.5) / 4 = 0.625.
        const auto progress = [&job, i, count](float fraction) {
            job.progress.store(float((double(i) + fraction) / count), std::memory_order_release);
            return !job.cancel.load(std::memory_order_acquire);
        };
        // Written without a lock: pollAnalyses reads the map after it has seen done and joined the
        // thread.
        job.reframePoints[items[i].clipId] =
            subjectTrack(std::move(items[i].reader), items[i].from, items[i].to, jobs::kReframeStepSeconds, progress);
    }
    // Stored last, and after a cancel too. The release pairs with the acquire in pollAnalyses, and
    // a job that never set it would stay in the list.
    job.done.store(true, std::memory_order_release);
}

}  // namespace

// Cancels the jobs the filter picks and returns a record that is not yet in the list. The
// cancelled ones stay there until their workers finish and a poll joins them, so nothing waits
// here. The tag lets that poll tell whether the result still belongs to what is open.
std::unique_ptr<Editor::Analysis> Editor::newAnalysis(std::int32_t kind, std::int32_t clipId,
                                                      const std::function<bool(const Analysis&)>& which) {
    for (const auto& job : analyses)
        if (which(*job))
            job->cancel.store(true, std::memory_order_release);
    auto job = std::make_unique<Analysis>();
    job->kind = kind;
    job->clipId = clipId;
    job->tag = jobTag();
    return job;
}

// The worker is already running and holds a reference to the record. Moving the unique_ptr into
// the list leaves the record at its address, so that reference stays valid.
void Editor::startAnalysis(std::unique_ptr<Analysis> job) {
    analyses.push_back(std::move(job));
    scheduleTick();
    notify(&Listener::selectionChanged);
}

void Editor::analyzeStabilizer(std::int32_t clipId) {
    const Clip* c = sequence.clip(clipId);
    const std::optional<MediaInfo> media = jobs::videoMediaOf(c, mediaPool);
    if (!media)
        return;
    // A job with a maskIndex of zero or more on the same clip is left running.
    auto job = newAnalysis(Kind::stabilizer, clipId,
                           [clipId](const Analysis& a) { return a.clipId == clipId && a.maskIndex < 0; });
    const double fps = sequence.fps;
    // The source times can come out in falling order, so they are sorted before the analysis gets
    // them as a range.
    const double first = c->sourceTimeAt(double(c->start), fps), last = c->sourceTimeAt(double(c->end()), fps);
    const double from = std::min(first, last), to = std::max(first, last);
    Analysis& record = *job;
    // The reader is opened here, on the calling thread, and the times are copied. The worker then
    // needs neither the sequence nor the clip pointer, which an edit could invalidate meanwhile.
    record.thread = std::thread([&record, reader = mediaPool.openVideo(c->media, false), from, to, fps]() mutable {
        record.stabilizerData =
            analyzeStabilization(std::move(reader), from, to, fps, jobs::progressInto(record.progress, record.cancel));
        record.done.store(true, std::memory_order_release);
    });
    startAnalysis(std::move(job));
}

// Refuses reversed, held and time-remapped clips, because applySceneEdits turns source times into
// frames with one constant forward speed. True means that a job was started, not that scenes were
// found.
bool Editor::detectSceneEdits(std::int32_t clipId, SceneAction action) {
    const Clip* c = sequence.clip(clipId);
    if (c == nullptr || c->reversed || c->hold >= 0.0 || c->findEffect(EffectType::timeRemapping) != nullptr)
        return false;
    if (!jobs::videoMediaOf(c, mediaPool))
        return false;
    auto job = newAnalysis(Kind::sceneEdits, clipId, isScenes);
    job->sceneAction = action;
    const auto [from, to] = jobs::sourceRange(*c, sequence.fps);
    Analysis& record = *job;
    record.thread =
        std::thread([&record, reader = mediaPool.openVideo(c->media, true), from = from, to = to]() mutable {
            record.sceneTimes =
                detectScenes(std::move(reader), from, to, jobs::progressInto(record.progress, record.cancel));
            record.done.store(true, std::memory_order_release);
        });
    // Without this, backgroundStatus could show the previous result again once this job is
    // cancelled.
    jobMessage = {};
    startAnalysis(std::move(job));
    return true;
}

// Raises the flags and returns at once. The records leave the list at a later poll, which drops
// their results.
void Editor::cancelSceneDetection() {
    for (const auto& job : analyses)
        if (isScenes(*job))
            job->cancel.store(true, std::memory_order_release);
}

bool Editor::autoReframe(std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1)
        return false;
    std::vector<ReframeItem> items;
    // Readers are opened for the whole sequence up front, so the worker uses neither the tracks
    // nor the pool. Clips without online video are left out here but may still be reframed later,
    // without a subject track.
    for (const Track& track : sequence.video)
        for (const Clip& c : track.clips)
            if (jobs::videoMediaOf(&c, mediaPool)) {
                const auto [from, to] = jobs::sourceRange(c, sequence.fps);
                items.push_back({c.id, from, to, mediaPool.openVideo(c.media, true)});
            }
    if (items.empty())
        return false;
    // Clip id 0, as the job belongs to the sequence and not to one clip.
    auto job = newAnalysis(Kind::autoReframe, 0, [](const Analysis& a) { return a.kind == Kind::autoReframe; });
    job->reframeWidth = width;
    job->reframeHeight = height;
    Analysis& record = *job;
    record.thread = std::thread([&record, items = std::move(items)]() mutable { runReframe(record, items); });
    jobMessage = {};
    startAnalysis(std::move(job));
    return true;
}

// Gives -1 when no such job runs. Cancelled jobs are passed over because a replaced one can still
// stand in the list before its successor.
float Editor::analysisProgress(std::int32_t clipId) const {
    for (const auto& job : analyses)
        if (job->clipId == clipId && job->kind == Kind::stabilizer && job->maskIndex < 0 &&
            !job->cancel.load(std::memory_order_acquire))
            return job->progress.load(std::memory_order_acquire);
    return -1.0f;
}

void Editor::collectStabilizer(const Analysis& job) {
    // The clip may have been deleted while the worker ran. Checking before the edit avoids an
    // empty undo step and lets the edit use the clip pointer unchecked.
    if (job.stabilizerData.empty() || sequence.clip(job.clipId) == nullptr)
        return;
    edit("Analyze Warp Stabilizer", [&](Sequence& s) {
        for (Effect& effect : s.clip(job.clipId)->effects)
            if (effect.type == EffectType::warpStabilizer)
                effect.data = job.stabilizerData;
    });
}

void Editor::pollAnalyses() {
    pollAnalyses(jobs::steadySeconds());
}

void Editor::pollAnalyses(double now) {
    const bool refreshDue = now - lastAnalysisRefresh_ > jobs::kRefreshSeconds;
    if (refreshDue)
        lastAnalysisRefresh_ = now;
    bool removed = false;
    // The index moves on past unfinished jobs only: after an erase the next job already stands at
    // i. Jobs that listeners append during the loop are reached as well.
    for (std::size_t i = 0; i < analyses.size();) {
        if (!analyses[i]->done.load(std::memory_order_acquire)) {
            ++i;
            continue;
        }
        // Out of the list before its result applies: the step's listeners may start new jobs.
        const std::unique_ptr<Analysis> job = std::move(analyses[i]);
        analyses.erase(analyses.begin() + std::ptrdiff_t(i));
        // Short, since done is the worker's last act. A joinable thread must be joined before its
        // record is destroyed.
        job->thread.join();
        removed = true;
        // A result of another project or sequence would land on whatever now has its ids.
        const bool applies = !job->cancel.load(std::memory_order_acquire) && stillCurrent(job->tag);
        if (job->kind == Kind::autoReframe) {
            if (applies) {
                buildReframedSequence(job->reframeWidth, job->reframeHeight, job->reframePoints);
                const std::size_t followed = job->reframePoints.size();
                setJobMessage(trf("Auto Reframe: sequence created ({} clips followed)", followed));
                log::info("Auto Reframe {}:{}: {} clips", job->reframeWidth, job->reframeHeight, followed);
            }
            // Ends this poll whether or not the result applied; jobs that finished alongside wait
            // in the list for the next one.
            return;
        }
        if (!applies)
            continue;
        if (job->kind == Kind::sceneEdits) {
            const std::int32_t count = applySceneEdits(job->clipId, job->sceneTimes, job->sceneAction);
            setJobMessage(count >= 1 ? trf("Scene Edit Detection: {} scene changes", count)
                                     : tr("Scene Edit Detection: no scene changes found"));
            log::info("Scene Edit Detection: clip {}, {} scene changes", job->clipId, count);
        } else if (job->isMaskTracking()) {
            collectMaskTracking(*job);
        } else {
            collectStabilizer(*job);
        }
    }
    // A finished job is announced at once, mere progress no more often than the refresh interval.
    if (removed || refreshDue)
        notify(&Listener::selectionChanged);
}

// Scene changes inside the clip become markers or cuts; those at its first frame, at or past
// its end, or on a frame already kept give nothing:
// | clip        |   ->   | 1 |  2  | 3 |     (Cut)
std::int32_t Editor::applySceneEdits(std::int32_t clipId, const std::vector<double>& times, SceneAction action) {
    const Clip* c = sequence.clip(clipId);
    // Written as a negation so that a NaN speed is refused along with zero and negative ones.
    if (c == nullptr || times.empty() || !(c->speed > 0.0))
        return 0;
    std::vector<std::int64_t> frames;
    std::int64_t last = INT64_MIN;
    for (const double t : times) {
        // Source seconds to timeline frames: with in = 10, 25 fps and speed 2, a change at t = 14
        // lies (14 - 10) * 25 / 2 = 50 frames after the clip's start.
        const std::int64_t offset = morvel::roundToInt64((t - c->in) * sequence.fps / c->speed);
        const std::int64_t frame = c->start + offset;
        // Comparing with the last kept frame makes the list strictly rising, so two changes that
        // round to one frame give a single cut or marker.
        if (offset > 0 && offset < c->dur && frame > last) {
            frames.push_back(frame);
            last = frame;
        }
    }
    if (frames.empty())
        return 0;
    const TrackRef track = sequence.find(clipId).first;
    edit("Scene Edit Detection", [&](Sequence& s) {
        if (action == SceneAction::addMarkers) {
            // The first scene starts with the clip itself and gets no marker, so the first change
            // opens Scene 2.
            for (std::size_t i = 0; i < frames.size(); ++i)
                s.markers.push_back({frames[i], trf("Scene {}", i + 2), jobs::kSceneMarkerColour, 0, {}});
            // Stable, so a marker that already stood on a frame stays ahead of the new one there.
            std::stable_sort(s.markers.begin(), s.markers.end(),
                             [](const Marker& a, const Marker& b) { return a.frame < b.frame; });
            return;
        }
        // Cuts from the last frame back to the first. The clip is looked up again for each cut
        // because a split changes which clip lies under a frame.
        for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
            if (const Clip* under = s.track(track)->clipAt(*frame))
                edit::splitLinked(s, under->id, *frame);
    });
    return std::int32_t(frames.size());
}

std::int32_t Editor::buildReframedSequence(std::int32_t width, std::int32_t height,
                                           const std::map<std::int32_t, std::vector<ReframePoint>>& points) {
    // The copy keeps its clip ids, which is what lets the points, keyed by the original clips, be
    // found below.
    Sequence copy = sequence;
    copy.id = nextSequenceId++;
    copy.name = trf("{} ({}x{})", sequence.name.toStdString(), width, height);
    const double aspect = double(width) / double(std::max(height, 1));
    // The height stays and the width becomes even: 1080 high at 9:16 gives 1080 * 0.5625 / 2 =
    // 303.75, rounded to 304, so 608 wide. The clamp keeps the doubled value at 2 or more and
    // within 32 bits.
    const std::int64_t half = morvel::roundToInt64(double(copy.height) * aspect / 2.0);
    copy.width = std::int32_t(2 * std::clamp<std::int64_t>(half, 1, INT32_MAX / 2));
    static const std::vector<ReframePoint> kNoPoints;
    for (Track& track : copy.video)
        for (Clip& c : track.clips) {
            const std::optional<MediaInfo> media = c.kind == ClipKind::video ? mediaPool.info(c.media) : std::nullopt;
            if (!media || media->width < 1 || media->height < 1)
                continue;
            const auto found = points.find(c.id);
            // Stills and clips without a track are reframed too, with an empty list of points.
            const bool followed = media->kind == MediaKind::video && found != points.end();
            applyReframe(c, copy, media->width, media->height, followed ? found->second : kNoPoints);
        }
    const std::int32_t id = copy.id;
    // The step adds to the list of sequences and leaves its argument alone. It has to come before
    // openSequence, which is given the new id.
    edit("Auto Reframe", [&](Sequence&) { sequences.push_back(copy); });
    notify(&Listener::sequencesChanged);
    openSequence(id);
    return id;
}

}  // namespace ardel
