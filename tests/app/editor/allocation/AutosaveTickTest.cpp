// A due autosave check with nothing new to write writes nothing and allocates nothing.
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "tests/app/editor/EditorTestSupport.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;

// Saves once, then makes 200 due timer ticks on an unchanged project, and compares the allocation
// count and the file's write time.
TEST(EditorAllocation, ADueAutosaveWithNothingChangedAllocatesNothing) {
    test::TempDir dir;
    ::setenv("ARDEL_AUTOSAVE_DIR", dir.path().c_str(), 1);
    double now = 1000.0;
    auto e = test::editor::headlessEditor();
    // The test moves this clock by hand, so a check falls due without real waiting.
    e->autosaveClock = [&] { return now; };
    e->autosaveSeconds = 1.0;
    e->sequence = test::editor::smallProject(1);
    e->edit("Move", [](Sequence& s) { s.in = 5; });
    ASSERT_TRUE(e->autosaveNow());
    const auto written = std::filesystem::last_write_time(e->autosavePath().getPath());
    // Lets the timers' own postings settle, since they would add to the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // One tick runs before counting starts, so first-time allocations stay out of the result.
    e->timerCallback();
    const std::size_t before = test::alloc::allocationCount();
    for (int i = 0; i < 200; ++i) {
        now += 1.0;  // every tick is due
        e->timerCallback();
    }
    EXPECT_EQ(test::alloc::allocationCount(), before);
    EXPECT_EQ(std::filesystem::last_write_time(e->autosavePath().getPath()), written);
    ::unsetenv("ARDEL_AUTOSAVE_DIR");
}

}  // namespace
