// The About window on a real X server with openbox: one window by its title after two opens,
// its picture against the frame the software renderer painted, and Ctrl+C read back by xclip.
#include <gtest/gtest.h>

#include "app/dialogs/AboutWindow.h"
#include "framework/core/String.h"
#include "tests/framework/widgets/ImageFiles.h"
#include "tests/framework/widgets/x11/WidgetXTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTestHost;

// The server's picture of the window against the peer's last frame, pixels differing in the
// card's two crossing bands (a window shaped to the card without a compositor cuts the corner
// pixels that the frame antialiases); asked until equal, as the server puts the frame again.
std::string cardPixelsDiffering(const morvel::ComponentPeer& peer, ::Window id) {
    test::TempDir dir;
    std::string answer;
    x11test::pumpFor([&] {
        x11test::settle();
        const int frames = peer.getFrameCount();
        if (test::run({"import", "-window", x11test::hexId(id), "-depth", "8", (dir / "server.ppm").string()})
                .exitCode != 0)
            return false;
        if (peer.getFrameCount() != frames)
            return false;
        widgettest::writePpm(peer.getLastSoftwareFrame(), dir / "peer.ppm");
        answer.clear();
        for (const char* band : {"712x536+34+12", "756x492+12+34"}) {
            std::vector<std::string> crops;
            for (const char* name : {"server", "peer"}) {
                crops.push_back((dir / (std::string(name) + "-band.ppm")).string());
                test::run(
                    {"convert", (dir / (std::string(name) + ".ppm")).string(), "-crop", band, "+repage", crops.back()});
            }
            answer += test::run({"compare", "-metric", "AE", crops[0], crops[1], "null:"}, {}, true).output + ";";
        }
        return answer == "0;0;";
    });
    return answer;
}

class AboutX : public test::ui::UiTest {
protected:
    test::ui::HostOptions hostOptions() const override { return {.windowManager = true, .serverArgs = {}}; }
    void TearDown() override {
        AboutWindow::close();
        UiTest::TearDown();
    }
    AboutWindow* shownAbout() {
        const bool shown = UiTestHost::pumpUntil([] {
            AboutWindow* w = AboutWindow::current();
            return w != nullptr && widgetxtest::viewable(widgetxtest::windowOf(*w)) &&
                   w->getPeer()->getFrameCount() > 0;
        });
        EXPECT_TRUE(shown) << "the About window was not shown";
        return shown ? AboutWindow::current() : nullptr;
    }
};

TEST_F(AboutX, TwoOpensShowOneWindowWhosePictureIsItsSoftwareFrame) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    AboutWindow::open(*editor, nullptr, false);
    ASSERT_NE(shownAbout(), nullptr);
    AboutWindow::open(*editor, nullptr, false);
    AboutWindow* about = shownAbout();
    ASSERT_NE(about, nullptr);
    UiTestHost::settle();
    const auto found = test::run({"xdotool", "search", "--name", "^About Ardel$"});
    EXPECT_EQ(std::count(found.output.begin(), found.output.end(), '\n'), 1) << found.output;
    if (morvel::Desktop::supportsTransparentWindows())
        EXPECT_EQ(widgetxtest::pixelsDifferingFromServer(*about->getPeer(), widgetxtest::windowOf(*about)), "0");
    else
        EXPECT_EQ(cardPixelsDiffering(*about->getPeer(), widgetxtest::windowOf(*about)), "0;0;");
}

TEST_F(AboutX, CtrlCPutsTheReportOnTheClipboard) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    AboutWindow::open(*editor, nullptr, false);
    AboutWindow* about = shownAbout();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return about->hasKeyboardFocus(true); }));
    ASSERT_TRUE(host->key("ctrl+c"));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return about->getStatus() == "Copied"; }));
    const std::string text = UiTestHost::clipboardText();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text, about->infoText().toStdString());
    // Escape closes it after the key handler.
    ASSERT_TRUE(host->key("Escape"));
    EXPECT_TRUE(UiTestHost::pumpUntil([] { return AboutWindow::current() == nullptr; }));
}

}  // namespace
}  // namespace ardel
