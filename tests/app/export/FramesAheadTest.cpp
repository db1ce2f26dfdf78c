// The export's frames composed ahead on a worker: handed over in order and never more than the
// bound ahead of the writer, a failing frame's reason rethrown at that frame, and release
// stopping the worker once its current frame is done. Gates and counts, never the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <vector>

#include "app/export/internal/FrameRenderer.h"
#include "tests/support/Gate.h"

namespace ardel::exporting {
namespace {

// Frame n is a picture n + 1 pixels wide.
morvel::Image pictureFor(std::int64_t n) {
    return morvel::Image(morvel::Image::ARGB, int(n) + 1, 1, true);
}

int frameOf(const morvel::Image& picture) {
    return picture.isNull() ? -1 : picture.getWidth() - 1;
}

// Counts renders, and waits (long deadline) until some number of them have begun.
struct Renders {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::int64_t> asked;

    void note(std::int64_t n) {
        const std::lock_guard lock(mutex);
        asked.push_back(n);
        changed.notify_all();
    }
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, test::kPatience, [&] { return asked.size() >= count; });
    }
    std::size_t count() {
        const std::lock_guard lock(mutex);
        return asked.size();
    }
};

TEST(FramesAhead, InOrderAndNeverMoreThanTheBoundAhead) {
    constexpr std::int64_t kCount = 12;
    constexpr std::size_t kAhead = 3;
    Renders renders;
    std::atomic<std::int64_t> taken{0};
    std::atomic<int> overruns{0};
    FramesAhead frames(
        [&](std::int64_t n) {
            if (n >= taken.load() + std::int64_t(kAhead))
                ++overruns;
            renders.note(n);
            return pictureFor(n);
        },
        kCount, kAhead);
    frames.start();
    for (std::int64_t n = 0; n < kCount; ++n) {
        // The worker is let run as far ahead as it will before each frame is taken.
        ASSERT_TRUE(renders.waitFor(std::size_t(std::min(kCount, n + std::int64_t(kAhead)))));
        taken = n + 1;  // counted as taken from the moment it may be
        EXPECT_EQ(frameOf(frames.frame(n)), n);
    }
    EXPECT_EQ(overruns.load(), 0);
    frames.release();
    EXPECT_EQ(renders.count(), std::size_t(kCount));  // each frame composed once
    EXPECT_TRUE(frames.frame(0).isNull());
}

TEST(FramesAhead, AskedOutOfOrderStartsAgainThere) {
    Renders renders;
    FramesAhead frames(
        [&](std::int64_t n) {
            renders.note(n);
            return pictureFor(n);
        },
        10, 2);
    for (const std::int64_t n : {5, 6, 2, 3, 9})
        EXPECT_EQ(frameOf(frames.frame(n)), n);
    // Outside the range, rendered on the caller's thread.
    EXPECT_EQ(frameOf(frames.frame(12)), 12);
}

TEST(FramesAhead, AFailingFrameThrowsItsReasonAtThatFrame) {
    FramesAhead frames(
        [](std::int64_t n) {
            if (n == 3)
                throw std::runtime_error("no memory for frame 3");
            return pictureFor(n);
        },
        8, 4);
    frames.start();
    for (std::int64_t n = 0; n < 3; ++n)
        EXPECT_EQ(frameOf(frames.frame(n)), n);
    try {
        frames.frame(3);
        ADD_FAILURE() << "frame 3 did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no memory for frame 3");
    }
}

TEST(FramesAhead, ReleaseWaitsForTheFrameBeingComposedAndComposesNoMore) {
    test::Gate held;
    Renders renders;
    FramesAhead frames(
        [&](std::int64_t n) {
            renders.note(n);
            if (n == 1)
                held.arrive();
            return pictureFor(n);
        },
        100, 1);
    // With one frame waiting allowed, the worker composes frame 1 once frame 0 is taken, and
    // nothing after it until that one is.
    EXPECT_EQ(frameOf(frames.frame(0)), 0);
    ASSERT_TRUE(held.waitForArrivals());
    auto released = std::async(std::launch::async, [&] { frames.release(); });
    // Release cannot end while frame 1 is still being composed.
    EXPECT_EQ(released.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    held.open();
    released.get();
    EXPECT_EQ(renders.count(), 2u);
    EXPECT_TRUE(frames.frame(2).isNull());
}

TEST(FramesAhead, TheBoundFollowsTheFrameSize) {
    EXPECT_EQ(FramesAhead::aheadFor(1920, 1080), 8u);
    EXPECT_EQ(FramesAhead::aheadFor(3840, 2160), 2u);
    EXPECT_EQ(FramesAhead::aheadFor(8192, 8192), 1u);
    EXPECT_EQ(FramesAhead::aheadFor(2, 2), 8u);
}

}  // namespace
}  // namespace ardel::exporting
