#pragma once
// Pictures of an export: the frames of a sequence copy at the output size, in high quality,
// through the compositor front (on the GPU when preferred and usable, read back).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/media/MediaPool.h"
#include "app/model/values/Sequence.h"
#include "framework/graphics/image/Image.h"

namespace ardel {
class AnyCompositor;
}

namespace ardel::exporting {

class FrameRenderer {
public:
    FrameRenderer(MediaPool& pool, std::shared_ptr<const SequenceMap> library, bool preferGpu);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // The compositor, and with it the pool, is held until the renderer goes.
    morvel::Image render(const Sequence& sequence, std::int64_t frame, int width, int height);

private:
    std::unique_ptr<AnyCompositor> compositor_;
};

// The frames of a movie in order, composed on a worker thread while the writer encodes the ones
// before: the worker keeps at most `ahead` finished frames waiting, so memory stays bounded.
// Asked out of order, it starts again at the frame asked. One caller thread.
class FramesAhead {
public:
    // Picture n of the range (0 … count − 1); what it throws is rethrown by frame(n).
    using Render = std::function<morvel::Image(std::int64_t n)>;

    FramesAhead(Render render, std::int64_t count, std::size_t ahead);
    ~FramesAhead();
    FramesAhead(const FramesAhead&) = delete;
    FramesAhead& operator=(const FramesAhead&) = delete;

    // Starts the worker before the first frame is asked for; a worker that cannot start is
    // tried again, and its failure thrown, by frame().
    void start();
    // Picture n; null after release.
    morvel::Image frame(std::int64_t n);
    // Stops the worker once its current frame is done, then lets go of the render.
    void release();

    // The frames a movie of that size keeps waiting: as many as fit in a fixed budget, 1 … 8.
    static std::size_t aheadFor(int width, int height);

private:
    struct Done {
        morvel::Image picture;
        std::exception_ptr failure;
    };

    void run(std::int64_t from);
    void startAt(std::int64_t n);
    void stop();

    Render render_;
    const std::int64_t count_;
    const std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Done> done_;  // consecutive frames, the oldest first
    bool stopping_ = false;
    std::int64_t expected_ = 0;  // the frame the writer asks for next
    std::thread worker_;
};

}  // namespace ardel::exporting
