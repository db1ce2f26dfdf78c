// A tick with nothing to follow (the last after playback, say) allocates nothing, and stops the
// timer.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app/editor/internal/JobRecords.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/support/FailingAllocator.h"

namespace {

using namespace ardel;

// The allocations of 200 ticks after a first one.
std::size_t allocationsOfTicks(Editor& e) {
    // The timers' own postings stop once each has one callback waiting (the loop is not run).
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    e.timerCallback();
    const std::size_t before = test::alloc::allocationCount();
    for (int i = 0; i < 200; ++i)
        e.timerCallback();
    return test::alloc::allocationCount() - before;
}

TEST(EditorAllocation, AnIdleTickAllocatesNothing) {
    auto e = test::editor::headlessEditor();
    e->sequence = test::editor::smallProject(1);
    e->rebuildMix();
    e->select({1, 2}, false);
    e->playhead = 30;
    EXPECT_EQ(allocationsOfTicks(*e), 0u);
    EXPECT_FALSE(e->isTimerRunning());
}

// Running jobs (records whose workers have not finished) are polled on every tick.
TEST(EditorAllocation, PollingRunningJobsAllocatesNothing) {
    auto e = test::editor::headlessEditor();
    for (const std::int32_t kind : {0, 1, 2}) {
        auto job = std::make_unique<Editor::Analysis>();
        job->kind = kind;
        job->tag = e->jobTag();
        e->analyses.push_back(std::move(job));
    }
    e->renderJob = std::make_unique<Editor::RenderJob>();
    e->renderJob->tag = e->jobTag();
    e->proxyJob = std::make_unique<Editor::ProxyJob>();
    e->proxyJob->tag = e->jobTag();
    EXPECT_EQ(allocationsOfTicks(*e), 0u);
    EXPECT_EQ(e->analyses.size(), 3u);
    // No workers to join.
    e->analyses.clear();
    e->renderJob.reset();
    e->proxyJob.reset();
}

}  // namespace
