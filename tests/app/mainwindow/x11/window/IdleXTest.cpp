// The main window at rest on the UI test host's project, on the null sound device: no timer is
// armed and the device calls back no more while a stream of the test's own plays on; Space
// plays, the playhead and the meters follow, and once playback has reached the end the meters
// fall to rest and everything stops again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "app/mainwindow/window/MainComponent.h"
#include "framework/audio/devices/NullAudioDevices.h"
#include "framework/system/Timer.h"
#include "tests/framework/audio/DeviceTestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::audio::ReferenceStream;
using test::ui::UiTest;
using test::ui::UiTestHost;

class IdleXTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        morvel::nullaudio::reset();  // the host's editor opens the null device
        editor = host->editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->engine.isDeviceOpen());
        main = std::make_unique<MainComponent>(*editor);
        main->setSize(1600, 960);
        host->show(*main, {0, 0});
    }
    void TearDown() override {
        main.reset();
        UiTest::TearDown();
        morvel::nullaudio::setDevices({}, "", "");
    }
    // The device calls back no more: while the reference plays a span in which the device
    // could idle, and then another, the second brings no callback.
    void expectDeviceAtRest() {
        ReferenceStream reference;
        ASSERT_EQ(reference.error, "");
        ASSERT_TRUE(reference.play(30));
        const std::uint64_t before = editor->engine.callbackCount();
        ASSERT_TRUE(reference.play(30));
        EXPECT_EQ(editor->engine.callbackCount(), before);
    }

    Editor* editor = nullptr;
    std::unique_ptr<MainComponent> main;
};

TEST_F(IdleXTest, AtRestNothingTicksAndPlaybackStillFollowsAndFallsBack) {
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return morvel::Timer::countRunning() == 0; }))
        << morvel::Timer::countRunning() << " timers";
    expectDeviceAtRest();

    // Sound that is still being decoded plays silent: the meters would have nothing to show.
    ASSERT_TRUE(UiTestHost::pumpUntil([&] {
        const auto media = editor->mediaPool.all();
        return std::none_of(media.begin(), media.end(),
                            [&](const MediaInfo& m) { return editor->mediaPool.audioPending(m.id); });
    }));
    ASSERT_TRUE(host->waitForFocus());
    ASSERT_TRUE(host->key("space"));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return editor->playhead >= 10 && main->meters.level[0] > 0.0f; }));
    EXPECT_TRUE(editor->isTimerRunning());
    EXPECT_TRUE(main->meters.isTimerRunning());
    EXPECT_TRUE(main->mixer.isTimerRunning());

    // The 2 s clip plays to its end; then the meters fall and everything stops.
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return !editor->engine.isPlaying(); }));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return morvel::Timer::countRunning() == 0; }))
        << morvel::Timer::countRunning() << " timers";
    EXPECT_GE(editor->playhead, 45);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(main->meters.level[std::size_t(c)], 0.0f);
        EXPECT_EQ(main->meters.hold[std::size_t(c)], 0.0f);
        EXPECT_EQ(editor->engine.masterPeak(c), 0.0f);
    }
    EXPECT_EQ(main->mixer.meterOf(0), (std::pair<float, float>{0.0f, 0.0f}));
    expectDeviceAtRest();
}

}  // namespace
}  // namespace ardel
