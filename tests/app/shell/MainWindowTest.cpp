// The main window over a headless Editor on the recording platform: its title, colour, own
// title bar and limits; the default size from the primary display's usable area; saved bounds
// within the limits; the title following the Editor; the Editor's hook gone with the window.
#include <gtest/gtest.h>

#include "app/shell/MainWindow.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/system/MessageLoop.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

morvel::NativeDisplay screen(float width, float height, float usableHeight) {
    return {morvel::Rectangle<float>{0, 0, width, height}, morvel::Rectangle<float>{0, 0, width, usableHeight}, 1.0f,
            true};
}

// Where the window is on the screen (its native window's place) and its size.
morvel::Rectangle<int> placed(const MainWindow& window) {
    const morvel::Point<float> at = window.getPeer()->getScreenPosition();
    return {int(at.x), int(at.y), window.getWidth(), window.getHeight()};
}

struct Window : ::testing::Test {
    static void SetUpTestSuite() { test::editor::goHeadless(); }
    Window() {
        env.set("ARDEL_WORKSPACES_FILE", (dir / "Workspaces.json").string());
        env.set("ARDEL_LAYOUT_FILE", layoutFile.string());
        platform.screens = {screen(1920, 1080, 1050)};
    }
    ~Window() override { morvel::MessageLoop::getInstance().dispatchPending(); }
    guitest::RecordingPlatform platform;
    test::TempDir dir;
    std::filesystem::path layoutFile = dir / "Layout.json";
    test::ScopedEnvironment env;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
};

TEST(MainWindowBounds, FollowThePrimaryDisplaysUsableArea) {
    struct Row {
        std::vector<morvel::Displays::Display> displays;
        morvel::Rectangle<int> bounds;
    };
    const auto display = [](int x, int w, int h, bool main) {
        return morvel::Displays::Display{{x, 0, w, h + 30}, {x, 0, w, h}, 1.0f, main};
    };
    for (const Row& r : {Row{{display(0, 1280, 800, true)}, {20, 20, 1240, 760}},
                         Row{{display(0, 1000, 600, true)}, {0, -20, 1000, 640}},
                         Row{{display(0, 1040, 680, true)}, {20, 20, 1000, 640}},
                         Row{{display(0, 800, 600, false), display(800, 2560, 1410, true)}, {820, 20, 2520, 1370}},
                         Row{{}, {0, 0, 1600, 960}}}) {
        EXPECT_EQ(defaultMainWindowBounds(morvel::Displays(r.displays)), r.bounds) << r.displays.size();
    }
}

TEST_F(Window, IsADocumentWindowOverTheMainComponent) {
    MainWindow window(*editor);
    EXPECT_EQ(window.getName(), editor->title());
    EXPECT_EQ(window.getBackgroundColour().getARGB(), 0xff0f0f0fu);
    EXPECT_EQ(window.getRequiredButtons(), 7);
    EXPECT_FALSE(window.isUsingNativeTitleBar());
    ASSERT_NE(window.getPeer(), nullptr);
    EXPECT_EQ(window.getPeer()->getStyleFlags() & morvel::ComponentPeer::windowHasTitleBar, 0);
    EXPECT_NE(window.getPeer()->getStyleFlags() & morvel::ComponentPeer::windowIsResizable, 0);
    EXPECT_TRUE(window.isResizable());
    EXPECT_EQ(window.getCornerResizer(), nullptr);
    morvel::ComponentBoundsConstrainer& limits = window.getConstrainer();
    EXPECT_EQ(limits.getMinimumWidth(), 1000);
    EXPECT_EQ(limits.getMinimumHeight(), 640);
    EXPECT_EQ(limits.getMaximumWidth(), 10000);
    EXPECT_EQ(limits.getMaximumHeight(), 8000);
    EXPECT_EQ(window.getContentComponent(), &window.content());
    EXPECT_TRUE(window.content().persistSession);
    // No saved layout: the default size, centred on the usable area.
    EXPECT_EQ(placed(window), (morvel::Rectangle<int>{20, 20, 1880, 1010}));
    EXPECT_EQ(window.content().getBounds(), (morvel::Rectangle<int>{0, 0, 1880, 1010}));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.content().hasKeyboardFocus(true));
}

TEST_F(Window, TakesSavedBoundsWithinTheLimits) {
    struct Row {
        morvel::NativeDisplay display;
        const char* window;
        morvel::Rectangle<int> bounds;
    };
    for (const Row& r :
         {Row{screen(1920, 1080, 1050), R"({"x": 100, "y": 50, "w": 1200, "h": 700})", {100, 50, 1200, 700}},
          // The reader cuts the height to the 600-pixel area; the window keeps 640.
          Row{screen(1024, 630, 600), R"({"x": 0, "y": 0, "w": 1024, "h": 700})", {0, 0, 1024, 640}},
          // Too small to be a saved window: the default size.
          Row{screen(1280, 830, 800), R"({"x": 10, "y": 10, "w": 300, "h": 200})", {20, 20, 1240, 760}}}) {
        platform.screens = {r.display};
        test::writeFile(layoutFile, std::string(R"({"workspace": 0, "window": )") + r.window + "}");
        MainWindow window(*editor);
        EXPECT_EQ(placed(window), r.bounds) << r.window;
    }
}

TEST_F(Window, FollowsTheEditorsTitleUntilItGoes) {
    auto window = std::make_unique<MainWindow>(*editor);
    editor->setDirty(true);
    EXPECT_EQ(window->getName(), editor->title());
    EXPECT_TRUE(window->getName().toStdString().ends_with(" *")) << window->getName().toStdString();
    window.reset();
    EXPECT_FALSE(editor->onTitleChanged);
    editor->setDirty(false);
}

}  // namespace
}  // namespace ardel
