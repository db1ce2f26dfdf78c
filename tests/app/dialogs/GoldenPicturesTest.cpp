// The form, the audio chain window, the import report and the export panel's wide and narrow
// layouts as the software renderer paints them,
// against goldens in tests/data/dialogs: ImageMagick's count of pixels differing by more than
// 2 % may be at most 0.1 % of the picture. ARDEL_GOLDEN_DUMP writes the pictures (to make or
// review the goldens).
#include <gtest/gtest.h>

#include "app/dialogs/AudioChainWindow.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/ImportErrorView.h"
#include "app/dialogs/internal/ExportPanel.h"
#include "tests/app/dialogs/DialogTestSupport.h"
#include "tests/app/dialogs/ExportPanelTestSupport.h"
#include "tests/app/ui/UiTestImages.h"

namespace ardel {
namespace {

using test::dialogs::openContent;

// How many pixels differ from the golden by more than 2 %, as a fraction of the picture.
double differingAgainstGolden(const morvel::Image& picture, const std::string& name) {
    return uitest::differingFromGolden(picture, test::dataDir() / "dialogs" / name);
}

morvel::Image pictureOf(morvel::Component& c) {
    return c.createComponentSnapshot(c.getLocalBounds());
}

using GoldenPictures = test::dialogs::DialogTest;

TEST_F(GoldenPictures, TheSpeedDialogsForm) {
    editor->select({1}, false);
    showSpeedDialog(*editor, nullptr);
    EXPECT_LE(differingAgainstGolden(pictureOf(form()), "speed-form.png"), 0.001);
}

TEST_F(GoldenPictures, TheAudioChainWindowOfABus) {
    editor->sequence.buses = {{"Verb", {}, -3.5, false}};
    showAudioChain(*editor, nullptr, true, 0);
    auto* window = openContent<AudioChainWindow>();
    ASSERT_NE(window, nullptr);
    window->addEffect(EffectType::reverb);
    guitest::drainMessages();
    EXPECT_LE(differingAgainstGolden(pictureOf(*window), "audio-chain-bus.png"), 0.001);
}

TEST_F(GoldenPictures, TheImportReport) {
    ImportFailure f;
    f.kind = ImportFailure::undecodable;
    f.path = "/home/user/Footage/interview take 3.mkv";
    f.size = 5000000;
    f.detectedType = "Matroska (MKV)";
    f.videoCodec = "AV1";
    f.decoderMessage = "Invalid data found when processing input";
    f.problem = "The file's video is in a format that cannot be decoded here.";
    f.whatToDo = "Convert the file to H.264 or ProRes, then import the converted copy.";
    showImportErrors(nullptr, {f});
    auto* view = openContent<ImportErrorView>();
    ASSERT_NE(view, nullptr);
    EXPECT_LE(differingAgainstGolden(pictureOf(*view), "import-report.png"), 0.001);
}

using GoldenExportPanel = test::dialogs::ExportPanelFixture;

TEST_F(GoldenExportPanel, TheWideAndNarrowLayouts) {
    useColourSequence(1920, 1080);
    const struct {
        int width, height;
        const char* name;
    } layouts[] = {{560, 482, "export-panel-wide.png"}, {360, 516, "export-panel-narrow.png"}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        ExportPanel panel(*editor, true);
        panel.pathEditor.setText("/home/user/Videos/Clip Export.mp4", false);
        panel.setSize(l.width, l.height);
        EXPECT_LE(differingAgainstGolden(pictureOf(panel), l.name), 0.001);
    }
}

}  // namespace
}  // namespace ardel
