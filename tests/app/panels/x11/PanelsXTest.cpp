// The tools column, the meters and the track mixer on a real X server through the UI test
// host: a mixer fader dragged by xdotool is one step that undo takes back, the server's picture
// of the panels is the software frame, and a 4-track mixer holds its golden.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "app/panels/AudioMeters.h"
#include "app/panels/MixerPanel.h"
#include "app/panels/ToolsPanel.h"
#include "tests/app/panels/PanelTestSupport.h"
#include "tests/app/ui/CommandRecorder.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::panels::FakePeaks;
using test::ui::UiTest;

// Four audio tracks in different states, and held peaks from silence to full scale.
void fourTracks(Editor& editor, FakePeaks& peaks) {
    editor.modifyWithoutUndo([](Sequence& s) {
        s.audio.resize(4);
        const double volumes[] = {0.0, -12.0, 4.5, -60.0}, pans[] = {0.0, -37.6, 100.0, 20.0};
        for (std::size_t i = 0; i < 4; ++i) {
            s.audio[i].type = TrackType::audio;
            s.audio[i].name =
                i == 3 ? morvel::String("Room tone and ambience") : morvel::String(fmt::format("A{}", i + 1));
            s.audio[i].volume = volumes[i];
            s.audio[i].pan = pans[i];
        }
        s.audio[1].muted = true;
        s.audio[2].solo = true;
        s.master = -6.0;
    });
    peaks.tracks = {{1.0f, 0.7f}, {0.3f, 0.05f}, {0.0f, 0.0f}, {0.01f, 0.02f}};
    peaks.master = {0.6f, 0.5f};
}

struct Strip : morvel::Component {
    Strip(Editor& editor, const MeterPeaks& peaks) : tools(editor), meters(editor, &peaks), mixer(editor, &peaks) {
        for (morvel::Component* c : std::initializer_list<morvel::Component*>{&tools, &meters, &mixer})
            addAndMakeVisible(c);
        tools.setBounds(0, 0, 46, 440);
        meters.setBounds(46, 0, 64, 440);
        mixer.setBounds(110, 0, 6 + 90 * 5, 440);
        setSize(110 + 6 + 90 * 5, 440);
    }
    ToolsPanel tools;
    AudioMeters meters;
    MixerPanel mixer;
};

TEST_F(UiTest, AMixerFaderDraggedFortyPixelsIsOneStepThatUndoRestores) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->sequence.audio.empty());
    const std::string saved = host->projectJson();
    std::vector<std::string> expected = host->historyNames();

    MixerPanel mixer(*editor);
    mixer.setSize(6 + 90 * int(editor->sequence.audio.size() + 1), 400);
    host->show(mixer);
    // A1's knob at 0 dB sits at 362 - 0.75 x 268 = 161: pressed there and dragged 40 px up.
    ASSERT_TRUE(host->drag(mixer, {26, 161}, {26, 121}));
    EXPECT_NEAR(editor->sequence.audio[0].volume, MixerPanel::dbForPos(0.75 + 40.0 / 268.0), 1e-9);
    expected.push_back("Track Volume");
    EXPECT_EQ(host->historyNames(), expected);
    EXPECT_NE(host->projectJson(), saved);
    editor->undo();
    EXPECT_EQ(editor->sequence.audio[0].volume, 0.0);
    EXPECT_EQ(host->projectJson(), saved);
}

TEST_F(UiTest, TheServersPictureOfThePanelsIsTheSoftwareFrame) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    FakePeaks peaks;
    fourTracks(*editor, peaks);
    editor->setTool(Tool::trackSelectBackward);
    Strip strip(*editor, peaks);
    strip.meters.stopTimer();
    for (int t = 0; t < 3; ++t)
        strip.meters.timerCallback();
    host->show(strip);
    ASSERT_TRUE(host->pumpUntil([&] { return strip.mixer.meterOf(0).first == 1.0f; }));
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    // Clicked by xdotool, the rate stretch button runs its command; with the tool the main
    // window's command sets, it lights, and the picture is still the software frame.
    test::CommandRecorder recorder;
    strip.tools.useCommands(recorder.commands());
    ASSERT_TRUE(host->click(*strip.tools.buttons()[4], {15, 15}));
    std::vector<test::Ran> ran;
    ASSERT_TRUE(host->pumpUntil([&] {
        for (const test::Ran& r : recorder.taken())
            ran.push_back(r);
        return !ran.empty();
    }));
    EXPECT_EQ(ran, (std::vector<test::Ran>{{"toolRate", CommandScope::sequence}}));
    editor->setTool(Tool::rateStretch);
    EXPECT_TRUE(strip.tools.buttons()[4]->active);
    EXPECT_FALSE(strip.tools.buttons()[1]->active);
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

TEST_F(UiTest, AFourTrackMixerHoldsItsGolden) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    FakePeaks peaks;
    fourTracks(*editor, peaks);
    MixerPanel mixer(*editor, &peaks);
    mixer.setSize(6 + 90 * 5, 400);
    host->show(mixer);
    ASSERT_TRUE(host->pumpUntil([&] { return mixer.meterOf(4).first == 0.6f; }));
    ASSERT_EQ(host->comparePictureWithSoftwareFrame(), "0");

    const auto shot = host->scratch() / "mixer.png";
    ASSERT_EQ(test::run({"import", "-window", fmt::format("0x{:x}", host->windowId()), "-depth", "8", shot.string()})
                  .exitCode,
              0);
    if (const char* folder = std::getenv("ARDEL_GOLDEN_DUMP"); folder != nullptr && *folder != '\0')
        test::run({"cp", shot.string(), std::string(folder) + "/mixer-4-tracks.png"});
    const auto golden = test::dataDir() / "panels" / "mixer-4-tracks.png";
    ASSERT_TRUE(std::filesystem::exists(golden));
    // compare answers 0 (alike) or 1 (different) with the count of differing pixels, 2 on error.
    const auto result =
        test::run({"compare", "-metric", "AE", "-fuzz", "2%", shot.string(), golden.string(), "null:"}, {}, true);
    ASSERT_LT(result.exitCode, 2) << result.output;
    const double pixels = double(host->window()->getWidth()) * double(host->window()->getHeight());
    EXPECT_LE(std::atof(result.output.c_str()), 0.001 * pixels) << result.output;
}

}  // namespace
}  // namespace ardel
