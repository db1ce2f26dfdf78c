// The capture panel over the real X11 recorder on an Xvfb with openbox, through the UI test
// host: its list against xrandr and wmctrl, its still against the server's own root picture,
// its picture against the software frame, a row and a region chosen by xdotool, and a region
// recorded while the main window is iconified (xprop), stopped from the floating control by a
// click, judged by ffprobe and placed at the take's start frame; a second take keeps the first;
// a take with the system's sound of a sound server of the test's own (a 1 kHz tone).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "app/panels/CapturePanel.h"
#include "framework/gui/Desktop.h"
#include "framework/system/ChildProcess.h"
#include "tests/framework/gui/x11/XServer.h"
#include "tests/framework/widgets/ImageFiles.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using test::run;

class CapturePanelX : public test::ui::UiTest {
protected:
    test::ui::HostOptions hostOptions() const override { return {.windowManager = true, .serverArgs = {}}; }
    void SetUp() override {
        UiTest::SetUp();
        captures = host->scratch() / "captures";
        ::setenv("ARDEL_CAPTURE_DIR", captures.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ARDEL_CAPTURE_DIR");
        UiTest::TearDown();
    }
    // The panel shown, listed, and the still of the chosen source arrived.
    void showListed(CapturePanel& panel) {
        panel.setSize(320, 700);
        host->show(panel, {40, 40});
        panel.refreshSources();
        ASSERT_TRUE(host->pumpUntil([&] { return !panel.listing && panel.selected >= 0 && panel.still.isValid(); }))
            << panel.listMessage.toStdString();
    }
    std::string windowState() const {
        return run({"xprop", "-id", fmt::format("0x{:x}", host->windowId()), "WM_STATE"}).output;
    }
    // The row's centre in the panel: the header, the displays, a header before the windows.
    static morvel::Point<int> rowCentre(const CapturePanel& panel, int index) {
        const bool afterHeader = panel.sources[std::size_t(index)].kind == 1 && panel.sources.front().kind == 0;
        return {60, CapturePanel::kListTop + CapturePanel::kRowHeight * (index + 1 + (afterHeader ? 1 : 0)) + 11};
    }
    fs::path captures;
};

TEST_F(CapturePanelX, TheListStillAndPictureAgreeWithTheServer) {
    CapturePanel panel(*host->editor());
    showListed(panel);
    // Another program's window, once openbox manages it, listed anew.
    x11test::Spawned logo({"xlogo", "-geometry", "240x180+900+300"});
    ASSERT_TRUE(host->pumpUntil([] { return run({"wmctrl", "-l"}).output.find("xlogo") != std::string::npos; }));
    panel.refreshSources();
    ASSERT_TRUE(host->pumpUntil([&] { return !panel.listing; }));
    panel.loadStill();  // the chosen display is kept, and so was its still
    ASSERT_TRUE(host->pumpUntil([&] { return panel.still.isValid(); }));

    // Displays as xrandr has the monitors: "0: +*screen 1920/508x1080/286+0+0  screen".
    std::set<std::tuple<int, int, int, int>> monitors, displays;
    const std::string listed = run({"xrandr", "--listmonitors"}).output;
    const std::regex monitor(R"((\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+))");
    for (std::sregex_iterator m(listed.begin(), listed.end(), monitor), end; m != end; ++m)
        monitors.insert({std::stoi((*m)[3]), std::stoi((*m)[4]), std::stoi((*m)[1]), std::stoi((*m)[2])});
    // Windows as wmctrl has them: "0x00c00003  0 900 300 240 180 host xlogo", this program's own left out.
    std::set<std::tuple<std::string, int, int>> managed, windows;
    const std::string clients = run({"wmctrl", "-lG"}).output;
    const std::regex client(R"(0x[0-9a-f]+ +-?\d+ +-?\d+ +-?\d+ +(\d+) +(\d+) +\S+ +(.*))");
    for (std::sregex_iterator m(clients.begin(), clients.end(), client), end; m != end; ++m)
        if ((*m)[3] != "UI test")
            managed.insert({(*m)[3], std::stoi((*m)[1]), std::stoi((*m)[2])});
    int xlogo = -1;
    for (std::size_t i = 0; i < panel.sources.size(); ++i) {
        const morvel::ScreenCaptureSource& s = panel.sources[i];
        if (s.kind == 0)
            displays.insert({s.x, s.y, s.width, s.height});
        else
            windows.insert({s.name.toStdString(), s.width, s.height});
        if (s.name == "xlogo")
            xlogo = int(i);
    }
    EXPECT_EQ(displays, monitors) << listed;
    EXPECT_EQ(windows, managed) << clients;
    ASSERT_GE(xlogo, 0);

    // The still is the root window's picture at 640 wide (the panel has drawn it since, over a
    // small part of the screen).
    const auto root = host->scratch() / "root.png";
    ASSERT_EQ(run({"import", "-window", "root", "-resize",
                   fmt::format("{}x{}!", panel.still.getWidth(), panel.still.getHeight()), root.string()})
                  .exitCode,
              0);
    widgettest::writePpm(panel.still, host->scratch() / "still.ppm");
    const auto rmse =
        run({"compare", "-metric", "RMSE", (host->scratch() / "still.ppm").string(), root.string(), "null:"}, {}, true);
    const std::smatch normalised = [&] {
        std::smatch m;
        std::regex_search(rmse.output, m, std::regex(R"(\(([0-9.e-]+)\))"));
        return m;
    }();
    ASSERT_FALSE(normalised.empty()) << rmse.output;
    EXPECT_LT(std::stod(normalised[1]), 0.08) << rmse.output;
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");

    // The window's row clicked: chosen, its still asked for, no region tools.
    ASSERT_TRUE(host->click(panel, rowCentre(panel, xlogo)));
    ASSERT_TRUE(host->pumpUntil([&] { return panel.selected == xlogo && panel.still.isValid(); }));
    EXPECT_EQ(panel.still.getWidth() * 180, panel.still.getHeight() * 240);
    EXPECT_FALSE(panel.regionButton.isVisible());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

TEST_F(CapturePanelX, ARegionRecordedBehindTheIconifiedWindowIsPlacedAtItsStart) {
    Editor& editor = *host->editor();
    CapturePanel panel(editor);
    showListed(panel);
    ASSERT_EQ(panel.sources[std::size_t(panel.selected)].kind, 0);
    // Dragged in the 300 × 168.75 preview of the 1920 × 1080 display: 100 × 56 points of it.
    ASSERT_TRUE(host->drag(panel, {20, 214}, {120, 270}));
    EXPECT_EQ(panel.region, (morvel::Rectangle<int>{64, 64, 640, 358}));
    panel.region = {64, 64, 640, 360};
    const std::size_t steps = host->historyNames().size();

    ASSERT_TRUE(host->click(panel.startButton, {40, 15}));
    ASSERT_TRUE(host->pumpUntil([&] { return windowState().find("Iconic") != std::string::npos; })) << windowState();
    ASSERT_TRUE(host->pumpUntil([&] { return editor.activeCapture.has_value(); })) << editor.captureError.toStdString();
    const std::int64_t startFrame = editor.activeCapture->startFrame;
    const fs::path file = editor.activeCapture->path.getFullPathName().toStdString();
    EXPECT_EQ(file.parent_path(), captures);
    ASSERT_EQ(panel.frameParts.size(), 4u);
    ASSERT_NE(panel.hud, nullptr);
    EXPECT_EQ(panel.frameParts[0]->getScreenBounds(), (morvel::Rectangle<int>{61, 61, 646, 3}));

    ASSERT_TRUE(host->pumpUntil([&] { return editor.screenRecordingSeconds() >= 3.0; }));
    const morvel::Rectangle<int> control = panel.hud->getScreenBounds();
    ASSERT_TRUE(
        test::ui::UiTestHost::xdotool({"mousemove", std::to_string(control.x + 180), std::to_string(control.y + 20)}));
    ASSERT_TRUE(host->pumpUntil([&] { return panel.hud->isMouseOver(); }));
    ASSERT_TRUE(test::ui::UiTestHost::xdotool({"click", "1"}));
    ASSERT_TRUE(host->pumpUntil([&] { return !editor.activeCapture.has_value(); }));
    EXPECT_EQ(panel.hud, nullptr);
    EXPECT_TRUE(panel.frameParts.empty());
    ASSERT_TRUE(host->pumpUntil([&] { return windowState().find("Normal") != std::string::npos; })) << windowState();
    EXPECT_EQ(panel.statusText().toStdString(), "Saved: " + file.filename().string());

    const auto probe = run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,width,height:format=duration", "-of", "default=nw=1", file.string()});
    EXPECT_NE(probe.output.find("codec_name=h264"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("width=640\nheight=360"), std::string::npos) << probe.output;
    std::smatch duration;
    ASSERT_TRUE(std::regex_search(probe.output, duration, std::regex(R"(duration=([0-9.]+))"))) << probe.output;
    EXPECT_NEAR(std::stod(duration[1]), 3.0, 0.5) << probe.output;
    // On the first free track at the frame the take began, as one step.
    bool placed = false;
    for (const Track& track : editor.sequence.video)
        for (const Clip& clip : track.clips)
            if (const auto media = editor.mediaPool.info(clip.media))
                placed = placed || (clip.start == startFrame && fs::path(media->path.toStdString()) == file);
    EXPECT_TRUE(placed);
    EXPECT_EQ(host->historyNames().size(), steps + 1);
    EXPECT_EQ(host->historyNames().back(), "Overwrite");

    // A second take, the window left as it is: started and stopped by the button; both files stay.
    panel.minimiseToggle.setToggleState(false, morvel::noNotification);
    // Mapped again and painted before the pointer goes to it.
    ASSERT_TRUE(host->pumpUntil([&] {
        return run({"xwininfo", "-id", fmt::format("0x{:x}", host->windowId())}).output.find("IsViewable") !=
               std::string::npos;
    }));
    ASSERT_TRUE(host->waitForFrame());
    ASSERT_TRUE(host->click(panel.startButton, {40, 15}));
    ASSERT_TRUE(host->pumpUntil([&] { return editor.activeCapture.has_value(); }));
    const fs::path second = editor.activeCapture->path.getFullPathName().toStdString();
    ASSERT_TRUE(host->pumpUntil([&] { return editor.screenRecordingSeconds() > 0.0; }));
    ASSERT_TRUE(host->click(panel.startButton, {40, 15}));
    ASSERT_TRUE(host->pumpUntil([&] { return !editor.activeCapture.has_value(); }));
    EXPECT_NE(second, file);
    EXPECT_TRUE(fs::exists(file) && fs::exists(second));
}

// With a sound server of the test's own playing a 1 kHz tone into its default output, a take
// of the whole display started and stopped by the button has that tone as its sound track.
TEST_F(CapturePanelX, ADisplayTakeRecordsTheSystemsSound) {
    if (!test::haveProgram("paplay") || !test::haveProgram("sox") || !test::havePythonModules({"numpy"}))
        GTEST_SKIP() << "paplay, sox or numpy is missing";
    test::SoundServer sound;
    ASSERT_TRUE(sound.running()) << sound.log();
    const std::string tone = (host->scratch() / "tone.wav").string();
    ASSERT_EQ(run({"sox", "-n", "-r", "48000", "-c", "2", tone, "synth", "120", "sine", "1000", "vol", "0.5"}).exitCode,
              0);
    morvel::ChildProcess player;
    player.stdinFromDevNull = true;
    ASSERT_TRUE(player.start({"paplay", morvel::String(tone)}));
    ASSERT_TRUE(test::waitUntil([] { return !run({"pactl", "list", "short", "sink-inputs"}).output.empty(); }));

    Editor& editor = *host->editor();
    CapturePanel panel(editor);
    showListed(panel);
    EXPECT_TRUE(panel.systemAudioToggle.isEnabled() && panel.systemAudioToggle.getToggleState());
    panel.minimiseToggle.setToggleState(false, morvel::noNotification);
    ASSERT_TRUE(host->click(panel.startButton, {40, 15}));
    ASSERT_TRUE(host->pumpUntil([&] { return editor.activeCapture.has_value(); })) << editor.captureError.toStdString();
    const fs::path file = editor.activeCapture->path.getFullPathName().toStdString();
    ASSERT_TRUE(host->pumpUntil([&] { return editor.screenRecordingSeconds() >= 3.0; }));
    ASSERT_TRUE(host->click(panel.startButton, {40, 15}));
    ASSERT_TRUE(host->pumpUntil([&] { return !editor.activeCapture.has_value(); }));
    player.kill();

    EXPECT_EQ(run({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                   "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", file.string()})
                  .output,
              "aac,48000,2\n");
    const std::string judged = test::runPythonScript("framework/video/sound_peak.py", {file.string()}).output;
    double peak = 0, level = 0;
    ASSERT_EQ(std::sscanf(judged.c_str(), "%lf %lf", &peak, &level), 2) << judged;
    EXPECT_NEAR(peak, 1000, 5) << judged;
    EXPECT_GT(level, 0.1) << judged;
}

TEST_F(CapturePanelX, WithoutACompositorTheOverlayShowsTheDisplayDarkened) {
    ASSERT_FALSE(morvel::Desktop::supportsTransparentWindows());
    CapturePanel panel(*host->editor());
    showListed(panel);
    x11test::Spawned logo({"xlogo", "-geometry", "240x180+900+300"});
    std::smatch at;
    ASSERT_TRUE(host->pumpUntil([&] {
        static std::string clients;
        clients = run({"wmctrl", "-lG"}).output;
        return std::regex_search(clients, at, std::regex(R"(-?\d+ +(\d+) +(\d+) +(\d+) +\d+ +\S+ +xlogo)"));
    }));
    // White there: the top middle of the logo, between the arms of its X.
    const int x = std::stoi(at[1]) + std::stoi(at[3]) / 2, y = std::stoi(at[2]) + 8;

    panel.openRegionOverlay();
    ASSERT_TRUE(host->pumpUntil([&] {
        return panel.overlay != nullptr && panel.overlay->getPeer() != nullptr &&
               panel.overlay->getPeer()->getFrameCount() > 0;
    }));
    EXPECT_EQ(panel.overlay->backdrop.getWidth(), 1920);
    test::ui::UiTestHost::settle();
    // White under the 0x66 black: 153 where the dimming is blended over the still; an overlay
    // that showed its dimming unblended would be black.
    const auto pixel = run({"import", "-window", "root", "-crop", fmt::format("1x1+{}+{}", x, y), "-format",
                            "%[fx:int(255*p{0,0}.r+0.5)]", "info:"});
    EXPECT_NEAR(std::atoi(pixel.output.c_str()), 153, 12) << pixel.output;
    panel.overlay->finish({});
    ASSERT_TRUE(host->pumpUntil([&] { return panel.overlay == nullptr; }));
}

}  // namespace
}  // namespace ardel
