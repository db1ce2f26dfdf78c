// The splash window as other X clients see it: a splash-type window of 640 x 420 centred on the
// screen; with a compositing manager (xcompmgr) a 32-bit window whose corners show through,
// without one a 24-bit window shaped to the card.
#include <gtest/gtest.h>

#include <regex>

#include "app/ui/SplashScreen.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/Desktop.h"
#include "framework/gui/x11/Platform.h"
#include "framework/gui/x11/X11View.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::run;

std::string hexId(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

int field(const std::string& text, const std::string& name) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(name + R"(:\s+(-?\d+))")) ? std::stoi(m[1].str()) : -1;
}

class SplashXTest : public test::ui::UiTest, public testing::WithParamInterface<bool> {};

TEST_P(SplashXTest, ASplashWindowCentredAtItsSize) {
    const bool compositor = GetParam();
    std::unique_ptr<x11test::Spawned> xcompmgr;
    if (compositor) {
        xcompmgr = std::make_unique<x11test::Spawned>(std::vector<std::string>{"xcompmgr"});
        ASSERT_TRUE(xcompmgr->started());
        ASSERT_TRUE(host->pumpUntil([] { return morvel::x11::compositingManagerRunning(); }));
    }
    EXPECT_EQ(morvel::Desktop::supportsTransparentWindows(), compositor);

    SplashScreen splash;
    splash.show(false);
    const auto* view = dynamic_cast<const morvel::x11::X11View*>(splash.getPeer()->getView());
    ASSERT_NE(view, nullptr);
    const std::string id = hexId(view->window());
    ASSERT_TRUE(host->pumpUntil([&] {
        return splash.getPeer()->getFrameCount() > 0 &&
               run({"xwininfo", "-id", id}).output.find("IsViewable") != std::string::npos;
    }));
    host->settle();

    EXPECT_NE(run({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"}).output.find("_NET_WM_WINDOW_TYPE_SPLASH"),
              std::string::npos);
    const std::string info = run({"xwininfo", "-shape", "-id", id}).output;
    EXPECT_EQ(field(info, "Width"), 640) << info;
    EXPECT_EQ(field(info, "Height"), 420) << info;
    EXPECT_EQ(field(info, "Absolute upper-left X"), (1920 - 640) / 2) << info;
    EXPECT_EQ(field(info, "Absolute upper-left Y"), (1080 - 420) / 2) << info;
    EXPECT_EQ(field(info, "Depth"), compositor ? 32 : 24) << info;
    // xwininfo -shape: "No window shape defined", or the bounding shape's extents.
    if (compositor) {
        EXPECT_NE(info.find("No window shape defined"), std::string::npos) << info;
    } else {
        // The card (12, 12, 616, 396) alone: its rounded corners cut away.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Window shape extents:\s+(\S+))"))) << info;
        EXPECT_EQ(m[1].str(), "616x396+12+12");
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutACompositor, SplashXTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "xcompmgr" : "none"; });

}  // namespace
}  // namespace ardel
