// The export panel headless: the offered sizes, the range items following In, Out and the
// selection, presets applied and saved (a hostile presets file too), and outputs that would
// destroy the project, a source or a folder refused before anything is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "app/dialogs/ExportPanel.h"
#include "app/dialogs/internal/ExportPanel.h"
#include "framework/video/FrameSides.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/dialogs/ExportPanelTestSupport.h"

namespace ardel {
namespace {

using Strings = std::vector<std::string>;

// Walks the box by index, so the result is in display order and a comparison checks order and text
// at once. Indexes start at 0 while item ids start at 1: index 1 is the item with id 2.
Strings itemTexts(const morvel::ComboBox& box) {
    Strings texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.push_back(box.getItemText(i).toStdString());
    return texts;
}

// Gives these tests a group name of their own. They set and read the panel's fields directly, and
// none of them waits for an export to run.
class ExportPanelTest : public test::dialogs::ExportPanelFixture {};

TEST_F(ExportPanelTest, OffersTheSequenceSizeThenTheStandardHeightsThatFit) {
    // Widths keep the sequence's shape and are rounded to the nearest even number, halves of a
    // step going up: 2160 x 1080 / 1920 is 1215, offered as 1216, while 360 gives 202.5, offered
    // as 202. A height equal to the sequence's own is not listed twice, and one of twice the
    // sequence's height or more is left out: 2160 is missing for 1080 but present for 1920.
    const struct {
        int w, h;
        Strings items;
    } cases[] = {
        {1920, 1080, {"1920 x 1080  (Match Sequence)", "2560 x 1440", "1280 x 720", "960 x 540", "640 x 360"}},
        {1080,
         1920,
         {"1080 x 1920  (Match Sequence)", "1216 x 2160", "810 x 1440", "608 x 1080", "406 x 720", "304 x 540",
          "202 x 360"}},
        {640, 360, {"640 x 360  (Match Sequence)", "960 x 540"}},  // 720 is twice 360: not offered
        {100, 0, {"100 x 0  (Match Sequence)"}},                   // a bad height offers nothing else
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        editor->sequence.width = c.w;
        editor->sequence.height = c.h;
        // A new panel for each case, built after the size is set, so its list starts from that
        // size.
        ExportPanel panel(*editor, true);
        EXPECT_EQ(itemTexts(panel.sizeBox), c.items);
        EXPECT_EQ(panel.sizeBox.getSelectedId(), 1);
    }
}

TEST_F(ExportPanelTest, RangeItemsFollowInOutAndTheSelection) {
    ExportPanel panel(*editor, true);
    outputIn(panel);
    EXPECT_EQ(panel.rangeBox.getSelectedId(), 1);
    EXPECT_FALSE(panel.rangeBox.isItemEnabled(2));
    EXPECT_FALSE(panel.rangeBox.isItemEnabled(3));

    // markIn takes the playhead's position, so the playhead has to move first.
    editor->setPlayhead(25);
    editor->markIn();  // the Editor tells the panel
    EXPECT_EQ(panel.rangeBox.getSelectedId(), 2);
    EXPECT_TRUE(panel.rangeBox.getItemText(1).startsWith("Selected Region Only ("));
    auto settings = panel.collect();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->in, 25);
    // No Out was marked, so the region runs to the end of the sequence.
    EXPECT_EQ(settings->out, editor->sequence.duration());

    editor->select({2}, false);  // clip 2 and its linked sound 12
    // Set without notification: collect reads the box's present selection and needs no change
    // handler to have run.
    panel.rangeBox.setSelectedId(3, morvel::noNotification);
    const Clip& two = *editor->sequence.clip(2);
    settings = panel.collect();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->in, two.start);
    // The out point is exclusive: it is the first frame after the clip, start plus duration.
    EXPECT_EQ(settings->out, two.start + two.dur);

    // The In mark still stands, so the choice falls back to the region and not to the entire
    // sequence. The label of the clips item also returns to its plain text.
    editor->clearSelection();  // the clips go: back to the region
    EXPECT_EQ(panel.rangeBox.getSelectedId(), 2);
    EXPECT_FALSE(panel.rangeBox.isItemEnabled(3));
    EXPECT_EQ(panel.rangeBox.getItemText(2), "Selected Clips Only");

    editor->clearInOut();  // no region: the entire sequence
    EXPECT_EQ(panel.rangeBox.getSelectedId(), 1);
    EXPECT_EQ(panel.rangeBox.getItemText(1), "Selected Region Only (In / Out)");
}

TEST_F(ExportPanelTest, APresetOfAnotherSizeAddsOneSizeItemAndReusesIt) {
    // Written before the panel is built, because the panel lists the presets it finds then. 1000 x
    // 500 is not among the sizes offered, and format 3 is the ProRes value checked below.
    writePresets(R"([{"name": "Odd", "format": 3, "width": 1000, "height": 500, "bitrate": 16000000,
                     "audio": false, "lufs": -23, "gifFps": 10}])");
    ExportPanel panel(*editor, true);
    outputIn(panel);
    const int items = panel.sizeBox.getNumItems();
    const int odd = panel.presetBox.getNumItems();  // the last: the user's preset
    EXPECT_EQ(panel.presetBox.getItemText(odd - 1), "Odd  *");
    // Both rounds expect one item more than at the start: the first adds the size, the second must
    // not add it again.
    for (int round = 0; round < 2; ++round) {
        panel.presetBox.setSelectedItemIndex(odd - 1, morvel::notifyNow);
        EXPECT_EQ(panel.sizeBox.getNumItems(), items + 1);
        EXPECT_EQ(panel.sizeBox.getText(), "1000 x 500");
    }
    auto s = panel.collect();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->format, ExportSettings::proRes422);
    EXPECT_EQ(s->bitrate, 16e6);
    EXPECT_FALSE(s->audio);
    EXPECT_EQ(s->lufs, -23.0);
    EXPECT_EQ(s->gifFps, 10.0);
    EXPECT_TRUE(panel.pathEditor.getText().endsWith(".mov"));
}

TEST_F(ExportPanelTest, ChangingTheFormatChangesOnlyTheExtension) {
    ExportPanel panel(*editor, true);
    const std::string before = panel.pathEditor.getText().toStdString();
    ASSERT_TRUE(before.ends_with("/Sequence 1.mp4"));
    // Notification is what makes the path follow here; a silent change would leave it alone.
    panel.formatBox.setSelectedId(ExportSettings::proRes422 + 1, morvel::notifyNow);
    // Cuts the three letters of mp4 but keeps the dot, so folder and name have to match exactly.
    EXPECT_EQ(panel.pathEditor.getText().toStdString(), before.substr(0, before.size() - 3) + "mov");
}

TEST_F(ExportPanelTest, SavingAPresetUnderAUserNameReplacesIt) {
    // The presets start as Mine with format 0, then Other with 6. Saving drops the old Mine and
    // appends the new one, so the file ends as Other, then Mine with 7.
    writePresets(R"([{"name": "Mine", "format": 0}, {"name": "Other", "format": 6}])");
    ExportPanel panel(*editor, true);
    outputIn(panel);
    panel.formatBox.setSelectedId(ExportSettings::animatedGif + 1, morvel::noNotification);
    panel.savePreset("Mine");
    EXPECT_EQ(panel.presetBox.getSelectedId(), 1);  // back to "(Custom)"
    // Read back with Python's own JSON parser, so the check does not lean on the application's
    // reader.
    EXPECT_EQ(
        test::runPython("import json, sys; print([(p['name'], p['format']) for p in json.load(open(sys.argv[1]))])",
                        {presetsPath.string()})
            .output,
        "[('Other', 6), ('Mine', 7)]\n");
}

TEST_F(ExportPanelTest, AHostilePresetsFileLoadsClampedAndThePanelStaysUsable) {
    std::string many = "[";
    // Wrong types, a negative height and, for P0 alone, a width of 1000000000; the others get 12.
    // Doubled braces are fmt's escape for one brace. Each entry ends in a comma, which the entry
    // added after the loop makes valid.
    for (int i = 0; i < 10000; ++i)
        many += fmt::format(R"({{"name": "P{}", "format": "x", "width": {}, "height": -5, "lufs": "loud"}},)", i,
                            i == 0 ? "1000000000" : "12");
    many += R"({"name": "Last", "format": 99}])";
    writePresets(many);
    ExportPanel panel(*editor, true);
    outputIn(panel);
    // One for the custom item, then the built-in presets, then 10000 entries plus Last: bad values
    // are corrected, but no entry is dropped.
    EXPECT_EQ(panel.presetBox.getNumItems(), 1 + int(builtInPresets().size()) + 10001);
    // Index 0 is the custom item and the built-in presets follow, so this index is P0, the one
    // with the huge width.
    panel.presetBox.setSelectedItemIndex(int(builtInPresets().size()) + 1, morvel::notifyNow);
    const auto s = panel.collect();
    ASSERT_TRUE(s);
    EXPECT_LE(s->width, morvel::kMaxStillSide);
    EXPECT_GE(s->height, 1);
}

TEST_F(ExportPanelTest, OutputsOverTheProjectASourceOrAFolderAreRefusedAndNothingIsDeleted) {
    const auto media = scratch.path() / "source.wav";
    ASSERT_EQ(test::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=d=1", media.string()}).exitCode, 0);
    const std::string mediaBytes = test::readFile(media);
    morvel::String error;
    ASSERT_GT(editor->mediaPool.importFile(morvel::String(media.string()), error), 0) << error.toStdString();
    const auto project = scratch.path() / "p.ardel";
    ASSERT_EQ(editor->saveProject(morvel::String(project.string())).toStdString(), "");
    // Read after the save, so that it holds the very bytes the refused exports must leave alone.
    const std::string projectText = test::readFile(project);
    const auto link = scratch.path() / "link.wav";
    // The link's own name is not in the media pool, so a refusal has to come from resolving it.
    // The message names the file behind it.
    std::filesystem::create_symlink(media, link);
    const auto folder = scratch.path() / "folder";
    std::filesystem::create_directory(folder);

    ExportPanel panel(*editor, true);
    panel.formatBox.setSelectedId(ExportSettings::audioWav + 1, morvel::noNotification);
    // The path with a dot in the middle differs from the project's as text but means the same
    // file. An empty status marks the case where only the start of the message is compared.
    const struct {
        std::filesystem::path path;
        const char* status;
    } cases[] = {
        {project, "The output is the project file: choose another name."},
        {scratch.path() / "." / "p.ardel", "The output is the project file: choose another name."},
        {link, "The output is a media file of the project: source.wav"},
        {folder, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        panel.pathEditor.setText(morvel::String(c.path.string()), false);
        // A refusal happens within the call, so the state can be checked at once without waiting.
        panel.start();
        EXPECT_FALSE(panel.exporting());
        if (*c.status != '\0')
            EXPECT_EQ(panel.status.toStdString(), c.status);
        else
            EXPECT_TRUE(panel.status.startsWith("The output is a folder"));
        // The queue has to refuse the same outputs; otherwise the overwrite would only be put off
        // until the queue ran.
        panel.queue();
        EXPECT_TRUE(editor->exportQueue.empty());
    }
    EXPECT_EQ(test::readFile(project), projectText);
    EXPECT_EQ(test::readFile(media), mediaBytes);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(ExportPanelTest, ASequenceNamedLikeAPathStaysInsideTheFolder) {
    for (const char* name : {"../x", "a/b", "..", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        editor->sequence.name = name;
        ExportPanel panel(*editor, true);
        const std::filesystem::path path(panel.pathEditor.getText().toStdString());
        // The default path is built from the sequence name. Left as it is, a/b would add a
        // subfolder and a name with a leading slash would replace the folder altogether.
        EXPECT_EQ(path.parent_path(), videosDirPath());
        EXPECT_EQ(path.filename().string().find('/'), std::string::npos);
        // Rules out both the parent folder's name and hidden files.
        EXPECT_FALSE(path.filename().string().starts_with("."));
    }
}

TEST_F(ExportPanelTest, TheDialogOfAnEmptySequenceIsAMessage) {
    // The default sequence has no clips, so there is nothing to export.
    editor->sequence = Sequence::makeDefault();
    showExportDialog(*editor, nullptr);
    EXPECT_EQ(test::dialogs::openContent<ExportPanel>(), nullptr);
    EXPECT_NE(test::dialogs::openWindow<morvel::AlertWindow>(), nullptr);
}

// Pins exact places at two widths. Both keep a margin of 16 on the right: 330 + 214 is 544 of 560,
// and 130 + 254 is 384 of 400. The narrow layout moves the GPU toggle one row of 34 down, from 254
// to 288, so its height is 34 more, 516 against 482.
TEST_F(ExportPanelTest, NarrowAndWideLayouts) {
    ExportPanel panel(*editor, true);
    panel.setSize(560, 482);
    EXPECT_EQ(panel.gpuToggle.getBounds(), morvel::Rectangle<int>(330, 254, 214, 26));
    EXPECT_EQ(panel.exportButton.getBounds(), morvel::Rectangle<int>(434, 442, 110, 30));
    EXPECT_EQ(panel.queueButton.getBounds(), morvel::Rectangle<int>(336, 442, 90, 30));
    EXPECT_FALSE(panel.cancelButton.isVisible());  // docked, no export running
    panel.setSize(400, 516);
    EXPECT_EQ(panel.gpuToggle.getBounds(), morvel::Rectangle<int>(130, 288, 254, 26));
    EXPECT_EQ(panel.pathEditor.getBounds(), morvel::Rectangle<int>(130, 322, 210, 26));
    EXPECT_EQ(panel.progressBar.getBounds(), morvel::Rectangle<int>(16, 384, 368, 22));
}

}  // namespace
}  // namespace ardel
