// The About window's picture with and without a compositing manager (xcompmgr) on a real X
// server with openbox, against goldens in tests/data/dialogs: with fixed sections, and the
// version line (which changes with every build) masked in both pictures, ImageMagick's count of
// pixels differing by more than 2 % may be at most 0.1 % of the window. ARDEL_GOLDEN_DUMP
// writes the server's pictures (to make or review the goldens).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/dialogs/AboutWindow.h"
#include "tests/framework/gui/x11/ViewTestSupport.h"
#include "tests/framework/gui/x11/XServer.h"
#include "tests/framework/widgets/x11/WidgetXTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTestHost;

class AboutGoldens : public test::ui::UiTest, public testing::WithParamInterface<bool> {
protected:
    test::ui::HostOptions hostOptions() const override { return {.windowManager = true, .serverArgs = {}}; }
    void TearDown() override {
        AboutWindow::close();
        xcompmgr.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<x11test::Spawned> xcompmgr;
};

TEST_P(AboutGoldens, TheCardHoldsItsGolden) {
    const bool compositor = GetParam();
    if (compositor) {
        xcompmgr = std::make_unique<x11test::Spawned>(std::vector<std::string>{"xcompmgr"});
        ASSERT_TRUE(UiTestHost::pumpUntil([] { return morvel::Desktop::supportsTransparentWindows(); }));
    }
    ASSERT_EQ(morvel::Desktop::supportsTransparentWindows(), compositor);
    AboutWindow::open(*host->editor(), nullptr, false);
    AboutWindow* about = AboutWindow::current();
    ASSERT_NE(about, nullptr);
    about->setSectionsForTests({
        {"SYSTEM", {{"OS", "Debian GNU/Linux 13 (trixie) (64-bit)"}, {"CPU", "8 cores"}, {"Memory", "16.0 GB"}}},
        {"PICTURE", {{"Displays", "1920 \xc3\x97 1080 (main)"}, {"GPU", "llvmpipe"}}},
        {"AUDIO", {{"Output", "Null"}, {"Sample rate", "48000 Hz"}}},
        {"SOFTWARE", {{"Video decoding", "FFmpeg libavcodec 61.19.101"}}},
    });
    ASSERT_TRUE(UiTestHost::pumpUntil(
        [&] { return widgetxtest::viewable(widgetxtest::windowOf(*about)) && about->getPeer()->getFrameCount() > 0; }));
    const int frames = about->getPeer()->getFrameCount();
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return about->getPeer()->getFrameCount() > frames; }));
    UiTestHost::settle();

    const std::string name = compositor ? "about-compositor.png" : "about-opaque.png";
    const auto shot = host->scratch() / "about.png";
    const auto golden = test::dataDir() / "dialogs" / name;
    // The version line: build id and date.
    const char* mask = "rectangle 190,128 760,152";
    const auto raw = host->scratch() / "raw.png";
    ASSERT_EQ(
        test::run({"import", "-window", x11test::hexId(widgetxtest::windowOf(*about)), "-depth", "8", raw.string()})
            .exitCode,
        0);
    ASSERT_EQ(test::run({"convert", raw.string(), "-fill", "black", "-draw", mask, shot.string()}).exitCode, 0);
    if (const char* folder = std::getenv("ARDEL_GOLDEN_DUMP"); folder != nullptr && *folder != '\0')
        test::run({"cp", shot.string(), std::string(folder) + "/" + name});
    ASSERT_TRUE(std::filesystem::exists(golden));
    // compare answers 0 (alike) or 1 (different) with the count of differing pixels, 2 on error.
    const auto result =
        test::run({"compare", "-metric", "AE", "-fuzz", "2%", shot.string(), golden.string(), "null:"}, {}, true);
    ASSERT_LT(result.exitCode, 2) << result.output;
    EXPECT_LE(std::atof(result.output.c_str()), 0.001 * AboutWindow::kWidth * AboutWindow::kHeight) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Compositor, AboutGoldens, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithCompositor" : "Opaque"; });

}  // namespace
}  // namespace ardel
