// The dropped-frames badge during real playback on the fake clock, with the frame worker held
// by a gate so that each playhead move is seen while its frame is still on its way: that frame
// is not dropped, and so neither the badge nor the overlay key changes while playback keeps up.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "app/monitors/ProgramMonitor.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/monitors/MonitorFixture.h"

namespace ardel {
namespace {

using test::monitors::holdWorker;
using test::monitors::MonitorTest;
using test::monitors::pumpUntil;

constexpr std::uint32_t kGreen = 0xff5ad17au, kYellow = 0xffe8c020u;

class DroppedFramesTest : public MonitorTest {
protected:
    void SetUp() override {
        makeProject("320x180", 25, 2.0);
        monitor = std::make_unique<ProgramMonitor>(editor);
        monitor->setSize(972, 640);
        ASSERT_TRUE(pumpUntil([&] { return monitor->lastFrame == 0 && !monitor->worker.busy(); }));
        editor.togglePlay();
        ASSERT_TRUE(pumpUntil([&] { return monitor->lastLogTime > 0.0; }));  // the monitor heard of the start
    }

    // The worker runs a job that waits for the gate: every frame asked for meanwhile waits too.
    void hold() {
        gate = std::promise<void>();
        holdWorker(monitor->worker, gate);
    }
    void release(std::int64_t frame) {
        gate.set_value();
        ASSERT_TRUE(pumpUntil([&] { return monitor->lastFrame == frame; })) << monitor->lastFrame;
    }
    // The engine's clock just past the frame, and the playhead moved there by the Editor's timer.
    void playTo(std::int64_t frame) {
        clockSeconds = (double(frame) + 0.02) / 25.0;
        ASSERT_TRUE(pumpUntil([&] { return editor.playhead == frame; })) << editor.playhead;
    }
    // The badge's dot as the image path paints it.
    std::uint32_t dot() {
        const morvel::Rectangle<int> area = monitor->getVideoArea();
        morvel::Image image(morvel::Image::ARGB, monitor->getWidth(), monitor->getHeight(), true);
        morvel::Graphics g(image);
        monitor->paintOverlayInfo(g);
        return image.getPixelAt(area.x + 17, area.y + area.height - 16).getARGB();
    }

    std::unique_ptr<ProgramMonitor> monitor;
    std::promise<void> gate;
};

TEST_F(DroppedFramesTest, AFrameOnItsWayIsNotDropped) {
    std::set<std::string> keys{monitor->overlayKeyText()};
    for (std::int64_t f = 1; f <= 5; ++f) {
        hold();
        playTo(f);  // counted as expected, still on its way
        EXPECT_EQ(dot(), kGreen) << f;
        EXPECT_EQ(monitor->droppedFrames(), 0) << f;
        keys.insert(monitor->overlayKeyText());
        release(f);
        EXPECT_EQ(dot(), kGreen) << f;
        keys.insert(monitor->overlayKeyText());
    }
    EXPECT_EQ(keys.size(), 1u);  // the overlay image is built for none of these moves
    EXPECT_EQ(monitor->expectedFrames, 5);
    EXPECT_EQ(monitor->shownFrames, 5);

    // Two moves while the worker holds: frame 6 waits in the slot until frame 7 replaces it.
    hold();
    playTo(6);
    playTo(7);
    EXPECT_EQ(monitor->droppedFrames(), 1);
    release(7);
    EXPECT_EQ(monitor->droppedFrames(), 1);
    EXPECT_EQ(dot(), kYellow);
    const std::string dropped = monitor->overlayKeyText();
    EXPECT_EQ(keys.count(dropped), 0u);

    // Stopped while frame 8 is on its way: it arrives after the stop and still counts as shown.
    hold();
    playTo(8);
    editor.togglePlay();
    ASSERT_FALSE(editor.engine.isPlaying());
    release(8);
    EXPECT_EQ(monitor->expectedFrames, 8);
    EXPECT_EQ(monitor->shownFrames, 7);
    EXPECT_EQ(monitor->droppedFrames(), 1);
}

}  // namespace
}  // namespace ardel
