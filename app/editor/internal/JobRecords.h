#pragma once
// The records of the editor's background jobs, out of Editor.h so that its readers do not
// pull in the analyses' headers. Each is shared with one worker thread: the worker writes an
// atomic progress, reads an atomic cancel flag and sets `done` last (release); the timer
// collects it on the message thread. A job's result applies only while its tag is still
// current.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/analysis/AutoReframe.h"
#include "app/analysis/MaskTracking.h"
#include "app/editor/Editor.h"

namespace ardel {

struct Editor::ProxyJob {
    std::atomic<float> progress{0.0f};
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::vector<std::pair<std::int32_t, morvel::String>> finished;  // media id, proxy; under mutex
    std::mutex mutex;
    // Raised (release) after each proxy joins `finished`: the timer takes the lock only then.
    std::atomic<bool> handedIn{false};
    std::thread thread;
    JobTag tag;
};

struct Editor::RenderJob {
    std::atomic<float> progress{0.0f};
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<std::int32_t> rendered{0};  // frames stored in the cache
    std::atomic<std::int32_t> failed{0};    // frames that did not render or could not be stored
    std::thread thread;
    JobTag tag;
};

// One video analysis, or mask tracking (a stabiliser kind with maskIndex >= 0).
struct Editor::Analysis {
    struct Kind {
        enum : std::int32_t { stabilizer = 0, sceneEdits = 1, autoReframe = 2 };
    };

    std::int32_t clipId = 0;  // 0 for auto reframe
    std::int32_t maskIndex = -1;
    std::vector<MaskTrackKey> maskKeys;
    std::atomic<float> progress{0.0f};
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    std::vector<float> stabilizerData;
    std::int32_t kind = Kind::stabilizer;
    std::vector<double> sceneTimes;  // source seconds
    SceneAction sceneAction = SceneAction::cut;
    std::int32_t reframeWidth = 0, reframeHeight = 0;
    std::map<std::int32_t, std::vector<ReframePoint>> reframePoints;
    std::thread thread;
    JobTag tag;

    bool isMaskTracking() const noexcept { return kind == Kind::stabilizer && maskIndex >= 0; }
};

}  // namespace ardel
