#pragma once
// The movie reader's read-ahead: one thread walks the reader's decoder through a plan of
// times and queues, for each, the frame shown then (a new reference to it), a few frames
// ahead of the caller, who converts them. Decoding thus overlaps the caller's own work, and
// the frame waits in the queue instead of the caller waiting in the decoder.
//
// The thread alone touches the decoder while it runs; stopping (or destruction) joins it,
// after which the decoder is the caller's again, positioned wherever the thread left it.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "framework/ffmpeg/Handles.h"
#include "framework/video/VideoReader.h"

namespace morvel::video_detail {

// How many planned frames may wait ahead of the caller.
constexpr std::size_t kReadAheadFrames = 6;

class FrameReadAhead {
public:
    struct Entry {
        double time = 0;           // the planned time
        bool shown = false;        // a frame is shown then
        std::uint64_t serial = 0;  // which decoded frame it is: equal serials, the same frame
        ffmpeg::FramePtr frame;    // set when shown
    };
    // Positions the decoder at a time and says what is shown there; runs on the thread.
    using Step = std::function<Entry(double)>;

    FrameReadAhead(FramePlan plan, Step step);
    ~FrameReadAhead();
    FrameReadAhead(const FrameReadAhead&) = delete;
    FrameReadAhead& operator=(const FrameReadAhead&) = delete;

    const FramePlan& plan() const { return plan_; }
    // The next planned entry when its time is t (waiting for it to be decoded); empty when the
    // plan is done, its thread gave up, or the next planned time is another.
    std::optional<Entry> take(double t);

private:
    void run();

    const FramePlan plan_;
    const Step step_;
    std::mutex mutex_;
    std::condition_variable filled_, emptied_;
    std::deque<Entry> queue_;
    bool stopping_ = false, finished_ = false;
    std::thread thread_;  // last: started once everything above exists
};

}  // namespace morvel::video_detail
