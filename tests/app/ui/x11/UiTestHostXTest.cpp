// The UI test host's wait for a frame, beside a window that repaints without end (as a caret or
// the meters do): the wait ends on the first frame that holds the test's change, and the
// server's picture shows it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "framework/graphics/raster/Graphics.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

// Asks for its next frame from each paint.
struct Animated : morvel::Component {
    Animated() { setSize(120, 80); }
    void paint(morvel::Graphics& g) override {
        g.fillAll(morvel::Colour(colour));
        repaint();
    }
    std::uint32_t colour = 0xffff0000;
};

std::string serverPixel(unsigned long window) {
    return test::run({"import", "-window", fmt::format("0x{:x}", window), "-crop", "1x1+30+30", "-depth", "8", "txt:-"})
        .output;
}

TEST_F(UiTest, AFrameIsWaitedForBesideRepaintsThatKeepComing) {
    Animated animated;
    host->show(animated);
    for (const auto& [colour, seen] : {std::pair{0xff0000ffu, "#0000FF"}, std::pair{0xff00ff00u, "#00FF00"}}) {
        animated.colour = colour;
        animated.repaint();
        ASSERT_TRUE(host->waitForFrame()) << seen;
        EXPECT_NE(serverPixel(host->windowId()).find(seen), std::string::npos) << seen;
    }
}

}  // namespace
}  // namespace ardel
