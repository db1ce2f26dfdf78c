// The capture panel and its floating control as the software renderer paints them, against
// goldens in tests/data/panels: ImageMagick's count of pixels differing by more than 2 % may be
// at most 0.1 % of the picture. ARDEL_GOLDEN_DUMP writes the pictures (to make or review the
// goldens).
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/panels/CapturePanel.h"
#include "framework/graphics/colour/ColourGradient.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/panels/CaptureTestSupport.h"
#include "tests/app/ui/UiTestImages.h"

namespace ardel {
namespace {

using test::panels::kMain;
using test::panels::kSide;
using test::panels::kTerminal;

double differingAgainstGolden(const morvel::Image& picture, const std::string& name) {
    return uitest::differingFromGolden(picture, test::dataDir() / "panels" / name);
}

// A stand-in for a screen: a diagonal gradient with a light window on it.
morvel::Image screen(int width, int height) {
    morvel::Image image(morvel::Image::ARGB, width, height, true);
    morvel::Graphics g(image);
    g.setGradientFill(morvel::ColourGradient(morvel::Colour(0xff1b3a5c), {0, 0}, morvel::Colour(0xffc07a2a),
                                             {float(width), float(height)}, false));
    g.fillAll();
    g.setColour(morvel::Colour(0xffe8e8e8));
    g.fillRect(morvel::Rectangle<int>{width / 8, height / 6, width / 2, height / 2});
    return image;
}

class CapturePictures : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ARDEL_CAPTURE_DIR", "/home/user/Videos/Ardel Captures", 1);
        editor->setCaptureBackendForTests(std::make_unique<test::panels::FakeBackend>(studio));
        panel.setBounds(0, 0, 320, 700);
        panel.refreshSources();
        fake.answerListing({kMain, kSide, kTerminal});
        fake.answerStill(0, screen(640, 360));
    }
    void TearDown() override {
        guitest::drainMessages();
        unsetenv("ARDEL_CAPTURE_DIR");
    }
    morvel::Image picture() { return panel.createComponentSnapshot(panel.getLocalBounds()); }

    guitest::RecordingPlatform platform;
    test::panels::Studio studio;  // outlives the Editor that owns its back end
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    test::panels::FakeSystem fake;
    CapturePanel panel{*editor, fake.system()};
};

TEST_F(CapturePictures, Previewing) {
    EXPECT_LE(differingAgainstGolden(picture(), "capture-previewing.png"), 0.001);
}

TEST_F(CapturePictures, WithARegion) {
    panel.region = {320, 180, 640, 360};
    panel.updateControls();
    EXPECT_LE(differingAgainstGolden(picture(), "capture-region.png"), 0.001);
}

TEST_F(CapturePictures, Recording) {
    studio.preview = screen(480, 270);
    studio.seconds = 65.9;
    morvel::ScreenRecorder::Options options = panel.currentOptions();
    options.outputFile = "/home/user/Videos/Ardel Captures/Ardel Capture 2026-12-28 10.00.00.mov";
    ASSERT_EQ(editor->startScreenRecording(options), "");
    EXPECT_LE(differingAgainstGolden(picture(), "capture-recording.png"), 0.001);
}

TEST_F(CapturePictures, TheRecordingControl) {
    RecordingControl control;
    control.seconds = [] { return 65.9; };
    EXPECT_LE(differingAgainstGolden(control.createComponentSnapshot(control.getLocalBounds()), "capture-control.png"),
              0.001);
}

}  // namespace
}  // namespace ardel
