/*
 * Composes sequence frames and, for movies, keeps a few ready ahead of the caller. FramesAhead is
 * a bounded queue between one worker and one caller: run() fills it in frame order, frame()
 * empties it, and a single mutex and condition variable serve both directions. The queue's front
 * is always the frame in expected_, so a request for another one stops the worker, empties the
 * queue and starts again there.
 */
#include "app/export/internal/FrameRenderer.h"

#include <algorithm>

#include "app/render/AnyCompositor.h"
#include "framework/core/Saturating.h"
#include "framework/system/Thread.h"

namespace ardel::exporting {

FrameRenderer::FrameRenderer(MediaPool& pool, std::shared_ptr<const SequenceMap> library, bool preferGpu)
    : compositor_(std::make_unique<AnyCompositor>(pool, preferGpu)) {
    compositor_->setLibrary(std::move(library));
}

// Defined here because the header only declares AnyCompositor, and the unique_ptr needs the full
// type to delete it.
FrameRenderer::~FrameRenderer() = default;

morvel::Image FrameRenderer::render(const Sequence& sequence, std::int64_t frame, int width, int height) {
    return compositor_->render(sequence, frame, width, height, Compositor::Options::kHighQuality);
}

namespace {

// What the frames waiting may hold at most: eight 1080p frames, two at 4K, one beyond.
constexpr std::size_t kAheadBytes = std::size_t(64) << 20;
constexpr std::size_t kMostAhead = 8;

}  // namespace

// With a limit of 0 the worker would wait for room for ever and frame() for a picture, hence at
// least 1.
FramesAhead::FramesAhead(Render render, std::int64_t count, std::size_t ahead)
    : render_(std::move(render)), count_(count), ahead_(std::max<std::size_t>(ahead, 1)) {}

FramesAhead::~FramesAhead() {
    release();
}

std::size_t FramesAhead::aheadFor(int width, int height) {
    // Widened before multiplying, so large sides do not overflow an int. At 7680 x 4320 one frame
    // takes more than the whole budget; the quotient 0 is raised to 1.
    const std::size_t bytes = std::size_t(std::max(width, 1)) * std::size_t(std::max(height, 1)) * 4;
    return std::clamp<std::size_t>(kAheadBytes / bytes, 1, kMostAhead);
}

void FramesAhead::start() {
    if (render_ && !worker_.joinable())
        startAt(expected_);
}

void FramesAhead::startAt(std::int64_t n) {
    worker_ = std::thread([this, n] { run(n); });
}

void FramesAhead::run(std::int64_t from) {
    morvel::Thread::setCurrentThreadName("ardel.export.frames");
    for (std::int64_t n = from; n < count_; ++n) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || done_.size() < ahead_; });
            if (stopping_)
                return;
        }
        Done done;
        try {
            done.picture = render_(n);
        } catch (...) {
            // An exception leaving the thread would end the program. It takes the frame's place in
            // the queue instead, so the order holds and the caller's wait still ends.
            done.failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            done_.push_back(std::move(done));
        }
        changed_.notify_all();
    }
}

morvel::Image FramesAhead::frame(std::int64_t n) {
    if (!render_)
        return {};
    if (n != expected_)
        stop();  // the frames waiting are not the ones asked for
    expected_ = morvel::addSaturated(n, std::int64_t(1));
    if (n < 0 || n >= count_)
        return render_(n);  // outside the range the worker walks
    // A worker that has composed its last frame stays joinable until stop(), so it is not started
    // twice while its frames are still being collected.
    if (!worker_.joinable())
        startAt(n);
    Done done;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !done_.empty(); });
        done = std::move(done_.front());
        done_.pop_front();
    }
    changed_.notify_all();
    if (done.failure)
        std::rethrow_exception(done.failure);
    return std::move(done.picture);
}

void FramesAhead::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Joined before the queue is emptied, since the worker may still add the frame it was
    // composing. The flag is then lowered so that a new worker can run.
    if (worker_.joinable())
        worker_.join();
    const std::lock_guard lock(mutex_);
    done_.clear();
    stopping_ = false;
}

void FramesAhead::release() {
    // The worker calls render_ without the lock, so it must have ended before the callable is
    // cleared. A second call, as from the destructor, does no harm.
    stop();
    render_ = nullptr;  // the last hold on the renderer, and with it on the pool
}

}  // namespace ardel::exporting
