// The floating recording control on a real X server with openbox and no compositing manager,
// over a light window: the card is drawn opaque and the window is cut to it, so its corners show
// the window beneath rather than unblended black. The screen under the control against its
// golden in tests/data/panels (ImageMagick AE, 2 % fuzz); ARDEL_GOLDEN_DUMP writes it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <fmt/format.h>

#include "app/panels/CaptureOverlays.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/Desktop.h"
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
};

TEST_F(RecordingControlX, WithoutACompositorTheCardIsOpaqueAndCutToItsCorners) {
    ASSERT_FALSE(morvel::Desktop::supportsTransparentWindows());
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
    const std::string name = "control-opaque.png";
    const auto shot = host->scratch() / name;
    ASSERT_EQ(test::run({"convert",
                         fmt::format("x:root[{}x{}+{}+{}]", RecordingControl::kWidth + 20,
                                     RecordingControl::kHeight + 20, at.x - 10, at.y - 10),
                         shot.string()})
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

}  // namespace
}  // namespace ardel
