// The floating recording control on a real X server with openbox, over a light window: without a
// compositing manager the card is drawn opaque and the window is cut to it; with one (xcompmgr)
// the window is see-through. Either way its corners show the window beneath, not black. The
// screen under the control against its golden in tests/data/panels (ImageMagick AE, 2 % fuzz);
// ARDEL_GOLDEN_DUMP writes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "app/panels/CaptureOverlays.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/Desktop.h"
#include "tests/framework/gui/x11/XServer.h"
#include "tests/framework/widgets/x11/WidgetXTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTestHost;

struct Light : morvel::Component {
    Light() { setSize(400, 200); }
    void paint(morvel::Graphics& g) override { g.fillAll(morvel::Colour(0xffe0e4ea)); }
};

class RecordingControlX : public test::ui::UiTest {
protected:
    test::ui::HostOptions hostOptions() const override { return {.windowManager = true, .serverArgs = {}}; }
    void TearDown() override {
        xcompmgr.reset();
        UiTest::TearDown();
    }
    // The control over the light window, the screen around it against its golden.
    void expectGolden(const std::string& name);
    std::unique_ptr<x11test::Spawned> xcompmgr;
};

void RecordingControlX::expectGolden(const std::string& name) {
    Light light;
    host->show(light, {100, 100});
    const morvel::Rectangle<int> under = light.getScreenBounds();
    RecordingControl control;
    control.seconds = [] { return 65.9; };
    const morvel::Point<int> at{under.x + 90, under.y + 80};
    control.showAt(at, false);
    ASSERT_TRUE(UiTestHost::pumpUntil([&] {
        return widgetxtest::viewable(widgetxtest::windowOf(control)) && control.getPeer()->getFrameCount() > 0;
    }));
    UiTestHost::settle();
    // The screen as shown: without -screen ImageMagick reads each window on its own, which
    // drops a see-through window's blending with what is beneath it.
    const auto screen = host->scratch() / "screen.png";
    ASSERT_EQ(test::run({"import", "-silent", "-window", "root", "-screen", screen.string()}).exitCode, 0);
    const auto shot = host->scratch() / name;
    ASSERT_EQ(test::run({"convert", screen.string(), "-crop",
                         fmt::format("{}x{}+{}+{}", RecordingControl::kWidth + 20, RecordingControl::kHeight + 20,
                                     at.x - 10, at.y - 10),
                         "+repage", shot.string()})
                  .exitCode,
              0);
    if (const char* folder = std::getenv("ARDEL_GOLDEN_DUMP"); folder != nullptr && *folder != '\0')
        test::run({"cp", shot.string(), std::string(folder) + "/" + name});
    const auto golden = test::dataDir() / "panels" / name;
    ASSERT_TRUE(std::filesystem::exists(golden));
    const auto result =
        test::run({"compare", "-metric", "AE", "-fuzz", "2%", shot.string(), golden.string(), "null:"}, {}, true);
    ASSERT_LT(result.exitCode, 2) << result.output;
    EXPECT_LE(std::atof(result.output.c_str()),
              0.001 * (RecordingControl::kWidth + 20) * (RecordingControl::kHeight + 20))
        << result.output;
}

TEST_F(RecordingControlX, WithoutACompositorTheCardIsOpaqueAndCutToItsCorners) {
    ASSERT_FALSE(morvel::Desktop::supportsTransparentWindows());
    expectGolden("control-opaque.png");
}

TEST_F(RecordingControlX, WithACompositorTheCornersBlendWithTheWindowBeneath) {
    xcompmgr = std::make_unique<x11test::Spawned>(std::vector<std::string>{"xcompmgr"});
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return morvel::Desktop::supportsTransparentWindows(); }));
    expectGolden("control-compositor.png");
}

}  // namespace
}  // namespace ardel
