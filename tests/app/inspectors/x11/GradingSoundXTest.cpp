// The grading and sound inspectors on a real X server through the UI test host, driven by
// xdotool: an Exposure drag is one step whose value the saved project holds (read by Python's
// json) and that undo takes back, "Auto" grades the movie and places the correction in the
// chain, a role set in the sound panel is one step, the server's pictures are the software
// frames, and the panels hold their goldens.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "app/inspectors/EssentialSoundPanel.h"
#include "app/inspectors/VovaravPanel.h"
#include "app/model/values/EffectDefs.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

// The first video clip of the host's project, selected.
std::int32_t selectMovie(Editor& editor) {
    // The calls to at() throw when there is no track or clip, so an unsuitable project fails the
    // test here. The id is returned rather than a reference, so that callers can look the clip up
    // again after an edit.
    const std::int32_t id = editor.sequence.video.at(0).clips.at(0).id;
    editor.select({id}, false);
    return id;
}

std::int32_t selectSound(Editor& editor) {
    const std::int32_t id = editor.sequence.audio.at(0).clips.at(0).id;
    editor.select({id}, false);
    return id;
}

// The window's picture against a golden of tests/data/inspectors: at most 0.1 % of the pixels
// differ beyond 2 %.
void expectGolden(test::ui::UiTestHost& host, const std::string& name) {
    const auto shot = host.scratch() / (name + ".png");
    // A fatal assertion in this helper ends only the helper, so the calling test carries on with
    // whatever follows the call.
    ASSERT_EQ(
        test::run({"import", "-window", fmt::format("0x{:x}", host.windowId()), "-depth", "8", shot.string()}).exitCode,
        0);
    // The copy is made before the golden is looked for, so a picture is dumped even when its
    // golden does not exist yet. An unset or empty variable skips it.
    if (const char* folder = std::getenv("ARDEL_GOLDEN_DUMP"); folder != nullptr && *folder != '\0')
        test::run({"cp", shot.string(), std::string(folder) + "/" + name + ".png"});
    const auto golden = test::dataDir() / "inspectors" / (name + ".png");
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
    // The AE metric is the number of pixels that differ, and the fuzz lets colours within 2 %
    // count as equal.
    const auto result =
        test::run({"compare", "-metric", "AE", "-fuzz", "2%", shot.string(), golden.string(), "null:"}, {}, true);
    // ImageMagick's compare exits with 1 when the pictures merely differ and with 2 on an error,
    // so 1 must pass here and the pixel count below decides.
    ASSERT_LT(result.exitCode, 2) << result.output;
    const double pixels = double(host.window()->getWidth()) * double(host.window()->getHeight());
    // A window of 300 by 1000 has 300000 pixels, so up to 300 may differ. atof reads the leading
    // number and ignores text after it.
    EXPECT_LE(std::atof(result.output.c_str()), 0.001 * pixels) << result.output;
}

TEST_F(UiTest, AnExposureDragIsOneStepInTheSavedProjectThatUndoRestores) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    const std::int32_t id = selectMovie(*editor);
    // Taken before the panel exists, so the comparison after the undo covers the whole project and
    // not just the exposure.
    const std::string saved = host->projectJson();
    std::vector<std::string> expected = host->historyNames();
    VovaravPanel panel(*editor);
    panel.setSize(300, 700);
    host->show(panel);
    morvel::Component* exposure = panel.rowByLabel("Exposure");
    ASSERT_NE(exposure, nullptr);
    // Rows 288 wide: the 126 px track from x 104; 0 stops in the middle.
    ASSERT_TRUE(host->drag(*exposure, {167, 12}, {192, 12}));
    // Comparing the full list shows that the many mouse moves of one drag added exactly one entry.
    expected.push_back("Vovarav: Exposure");
    EXPECT_EQ(host->historyNames(), expected);

    const auto file = host->scratch() / "graded.ardel";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(file) << host->projectJson();
    // The walk searches dicts and lists at any depth for the clip's id. fmt fills in the id at the
    // {} pair, so any other brace in the script would have to be doubled.
    const auto judged = test::run({"python3", "-c",
                                   fmt::format("import json,sys\n"
                                               "p=json.load(open(sys.argv[1]))\n"
                                               "def walk(v):\n"
                                               "  if isinstance(v,dict):\n"
                                               "    if v.get('id')=={} and 'effects' in v: yield v\n"
                                               "    for x in v.values(): yield from walk(x)\n"
                                               "  elif isinstance(v,list):\n"
                                               "    for x in v: yield from walk(x)\n"
                                               "c=next(walk(p))\n"
                                               "e=[x for x in c['effects'] if x['type']=='Dadaduz Ozare']\n"
                                               "print(e[0]['params'][0]['v'])\n",
                                               id),
                                   file.string()});
    // A clip or effect that is not found raises in Python, which gives a non-zero exit code.
    ASSERT_EQ(judged.exitCode, 0) << judged.output;
    // The drag covers 192 - 167 = 25 px, and 126 px stand for 10 stops: 250 / 126 = 1.984, rounded
    // to two decimals as 1.98.
    EXPECT_EQ(std::stod(judged.output), std::round(25 * 10.0 / 126 * 100) / 100) << judged.output;
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    editor->undo();
    EXPECT_EQ(host->projectJson(), saved);
}

TEST_F(UiTest, AutoGradesTheMovieWithTheCorrectionLast) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    const std::int32_t id = selectMovie(*editor);
    VovaravPanel panel(*editor);
    panel.setSize(300, 700);
    host->show(panel);
    auto* buttons = panel.rowByLabel("basic buttons");
    ASSERT_NE(buttons, nullptr);
    ASSERT_TRUE(host->click(*buttons, {40, 15}));
    // The result is waited for with events being pumped, since it need not be there when the click
    // returns.
    ASSERT_TRUE(host->pumpUntil([&] { return panel.hasAutoResult(); }));
    // The clip is looked up by id only now, after the edit, so no pointer has to survive it.
    const Clip* clip = editor->sequence.clip(id);
    ASSERT_NE(clip, nullptr);
    ASSERT_FALSE(clip->effects.empty());
    EXPECT_EQ(clip->effects.back().type, EffectType::dadaduzOzare);
    // Writing i + 1 < size() leaves out the last effect, the correction itself; everything before
    // it must be intrinsic.
    for (std::size_t i = 0; i + 1 < clip->effects.size(); ++i)
        EXPECT_TRUE(effectDef(clip->effects[i].type).intrinsic) << i;
    EXPECT_EQ(host->historyNames().back(), "Vovarav: Auto");
    ASSERT_TRUE(host->pumpUntil([&] { return panel.rowByLabel("Intensity") != nullptr; }));
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

TEST_F(UiTest, ASoundRoleClickedByXdotoolIsOneStep) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    selectSound(*editor);
    std::vector<std::string> expected = host->historyNames();
    EssentialSoundPanel panel(*editor);
    panel.setSize(320, 600);
    host->show(panel);
    ASSERT_NE(panel.rowByLabel("types"), nullptr);
    // "Dialogue": the first large button of the grid (x 12, 145 wide).
    ASSERT_TRUE(host->click(*panel.rowByLabel("types"), {60, 20}));
    // The "Repair" row marks that the panel has been rebuilt for the new role, so history and
    // picture are read only after that.
    ASSERT_TRUE(host->pumpUntil([&] { return panel.rowByLabel("Repair") != nullptr; }));
    expected.push_back("Audio Type: Dialogue");
    EXPECT_EQ(host->historyNames(), expected);
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    expectGolden(*host, "sound-dialogue");
}

TEST_F(UiTest, TheGradingPanelHoldsItsGoldens) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    selectMovie(*editor);
    VovaravPanel panel(*editor);
    panel.setParams(EffectType::dadaduzOzare, {{0, 1.25}, {4, 30}}, "Values");
    panel.setSize(300, 1000);
    host->show(panel, {0, 0});
    ASSERT_TRUE(host->waitForFrame());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    expectGolden(*host, "grading-300");
}

TEST_F(UiTest, TheCurvesAndWheelsHoldTheirGolden) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    selectMovie(*editor);
    // The flag is reached without a panel object, so it is shared by panels and is set before this
    // one is built.
    for (const char* section : {"Basic Correction", "Creative"})
        VovaravPanel::collapsed(section) = true;
    VovaravPanel panel(*editor);
    panel.setParams(EffectType::colorWheels, {{0, 200}, {1, 60}, {5, -40}, {7, 100}}, "Wheels");
    // The list reads as four curves, each a point count followed by x, y pairs: 3 points with
    // (0.4, 0.55) in the middle, then 2 points from (0, 0.1) to (1, 0.9), then two straight
    // diagonals.
    panel.setCurves({3, 0, 0, 0.4f, 0.55f, 1, 1, 2, 0, 0.1f, 1, 0.9f, 2, 0, 0, 1, 1, 2, 0, 0, 1, 1},
                    VovaravPanel::Once);
    panel.setSize(300, 600);
    host->show(panel, {0, 0});
    ASSERT_TRUE(host->waitForFrame());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    expectGolden(*host, "grading-curves-wheels");
    // The shared flags would otherwise stay set for panels built later in the same process.
    for (const char* section : {"Basic Correction", "Creative"})
        VovaravPanel::collapsed(section) = false;
}

}  // namespace
}  // namespace ardel
