// The frame pacer on the message loop, without a server: it ticks only while started, a tick
// that stops it is the last wake, a slow tick is never followed by catch-up ticks, and
// implausible refresh rates fall back to 60 Hz.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "framework/gui/x11/FramePacer.h"
#include "framework/system/MessageLoop.h"
#include "tests/support/TestSupport.h"

using namespace morvel;
using namespace morvel::x11;

namespace {

void pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + ardel::test::kPatience;
    while (!done() && std::chrono::steady_clock::now() < end)
        MessageLoop::getInstance().runFor(5);
}

}  // namespace

TEST(FramePacer, PeriodForRefreshRate) {
    const struct {
        double hz;
        std::int64_t nanoseconds;
    } cases[] = {{60.0, 16666667}, {144.0, 6944444}, {23.976, 41708375}, {0.0, 16666667},
                 {-5.0, 16666667}, {1e9, 16666667},  {NAN, 16666667},    {INFINITY, 16666667}};
    for (const auto& c : cases)
        EXPECT_EQ(framePeriodNanoseconds(c.hz), c.nanoseconds) << c.hz;
}

TEST(FramePacer, RefreshOfModeLines) {
    const struct {
        std::uint64_t dotClock;
        unsigned int hTotal, vTotal;
        bool doubleScan, interlace;
        double hz;
    } cases[] = {
        {148500000, 2200, 1125, false, false, 60.0},  // 1080p60
        {148500000, 2200, 1125, false, true, 120.0},  // 1080i: fields
        {25175000, 800, 525, true, false, 29.97},     // 640x480 double-scanned
        {0, 2200, 1125, false, false, 0.0},           // Xvfb's modes carry no clock
        {148500000, 0, 1125, false, false, 0.0},     {148500000, 2200, 0, false, false, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(refreshRateOfMode(c.dotClock, c.hTotal, c.vTotal, c.doubleScan, c.interlace), c.hz, 0.01)
            << c.dotClock << " " << c.hTotal << "x" << c.vTotal;
}

TEST(FramePacer, TicksOnlyWhileRunning) {
    MessageLoop::getInstance().setCurrentThreadAsMessageThread();
    int ticks = 0;
    FramePacer* self = nullptr;
    FramePacer pacer([&] {
        // Like the view: the 31st idle tick stops the pacer.
        if (++ticks == 31)
            self->stop();
    });
    self = &pacer;
    pacer.setRefreshRate(240.0);
    EXPECT_FALSE(pacer.running());
    MessageLoop::getInstance().runFor(30);
    EXPECT_EQ(pacer.wakes(), 0u) << "a pacer never started never wakes";

    pacer.start();
    pumpUntil([&] { return ticks >= 31; });
    EXPECT_FALSE(pacer.running());
    MessageLoop::getInstance().runFor(100);
    EXPECT_EQ(ticks, 31);
    EXPECT_EQ(pacer.wakes(), 31u) << "no wake after the tick that stopped it";

    pacer.start();  // a request starts it again
    pumpUntil([&] { return ticks >= 33; });
    pacer.stop();
    MessageLoop::getInstance().runFor(50);
    EXPECT_EQ(std::uint64_t(ticks), pacer.wakes());
}

TEST(FramePacer, SlowTickGivesNoBurst) {
    MessageLoop::getInstance().setCurrentThreadAsMessageThread();
    int ticks = 0;
    FramePacer* self = nullptr;
    FramePacer pacer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));  // several periods at 240 Hz
        if (++ticks == 5)
            self->stop();
    });
    self = &pacer;
    pacer.setRefreshRate(240.0);
    pacer.start();
    pumpUntil([&] { return ticks >= 5; });
    MessageLoop::getInstance().runFor(50);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(pacer.wakes(), 5u);
}
