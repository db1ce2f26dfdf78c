// The sheets of every default drawing (the standard widgets; sliders and tab bars) through the
// OpenGL renderer (llvmpipe, surfaceless) at scales 1 and 2 against the software renderer's:
// within 35 dB (ImageMagick's PSNR).
#include <gtest/gtest.h>

#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/gui/gl/GLTestSupport.h"
#include "tests/framework/gui/gl/ImageCompare.h"
#include "tests/framework/widgets/DrawingSheet.h"
#include "tests/framework/widgets/SliderTabSheet.h"

using namespace morvel;

// Draws a sheet of widgets twice at each scale, once through OpenGL and once through the software
// renderer, and compares the two pictures by PSNR. Both calls take the same draw function, pixel
// size and scale factor, so the renderer is the difference being measured. No stored picture is
// involved.
TEST(DefaultDrawingGL, TheSheetsMatchTheSoftwareOnes) {
    REQUIRE_GL();
    // Declared before the sheet so that it is destroyed after it: the sheet is on the desktop
    // while this platform exists.
    guitest::RecordingPlatform platform;
    widgettest::DrawingSheet sheet;
    sheet.setVisible(true);
    sheet.addToDesktop(0);
    sheet.focusEditor();
    const gltest::Drawing draw = [&](Graphics& g) { sheet.paintEntireComponent(g, true); };
    for (const int scale : {1, 2}) {
        const int w = widgettest::DrawingSheet::kWidth * scale, h = widgettest::DrawingSheet::kHeight * scale;
        const Image ours = gltest::drawWithOpenGL(w, h, 4, draw, float(scale));
        // A null picture ends the test here, so psnr() is not asked to compare one.
        ASSERT_FALSE(ours.isNull()) << scale;
        const Image software = gltest::drawWithSoftware(w, h, draw, float(scale));
        EXPECT_GE(gltest::psnr(ours, software, "sheet-" + std::to_string(scale)), 35.0) << "scale " << scale;
    }
}

TEST(DefaultDrawingGL, TheSliderAndTabSheetsMatchTheSoftwareOnes) {
    REQUIRE_GL();
    guitest::RecordingPlatform platform;
    widgettest::SliderTabSheet sheet;
    const gltest::Drawing draw = [&](Graphics& g) { sheet.paintEntireComponent(g, false); };
    for (const int scale : {1, 2}) {
        const int w = sheet.getWidth() * scale, h = sheet.getHeight() * scale;
        const Image ours = gltest::drawWithOpenGL(w, h, 4, draw, float(scale));
        ASSERT_FALSE(ours.isNull()) << scale;
        const Image software = gltest::drawWithSoftware(w, h, draw, float(scale));
        EXPECT_GE(gltest::psnr(ours, software, "sliders-tabs-" + std::to_string(scale)), 35.0) << "scale " << scale;
    }
}
