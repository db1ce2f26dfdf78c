// The commands' keys on a real X server through the UI test host, driven by xdotool: a
// shortcuts file that is there when the window is built gives its key to the key dispatch, the
// Markers menu and both marker buttons' tooltips, and Preferences' OK leaves the file as the
// user wrote it; Preferences' Snap switch changes the timeline button's look in the window's
// picture; the keypad's plus and minus zoom the timeline in and out.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "app/mainwindow/window/MainComponent.h"
#include "app/ui/FlatButton.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/widgets/buttons/ToggleButton.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/framework/widgets/x11/WidgetXTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using test::ui::UiTest;
using test::ui::UiTestHost;

// The first component under `root` of that type for which `matches` holds.
template <class T, class Match>
T* findIn(morvel::Component& root, Match matches) {
    if (auto* c = dynamic_cast<T*>(&root); c != nullptr && matches(*c))
        return c;
    for (morvel::Component* child : root.getChildren())
        if (T* found = findIn<T>(*child, matches))
            return found;
    return nullptr;
}

bool noDialog() {
    for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
        if (dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()) != nullptr)
            return false;
    return true;
}

class CommandKeysXTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        editor = host->editor();
        ASSERT_NE(editor, nullptr);
        env.set("ARDEL_WORKSPACES_FILE", (host->scratch() / "Workspaces.json").string());
        env.set("ARDEL_PREFS_FILE", (host->scratch() / "Preferences.json").string());
    }
    void TearDown() override {
        main.reset();
        UiTest::TearDown();
    }
    // The main window as a start builds it, shown and holding the keyboard focus.
    void start() {
        main = std::make_unique<MainComponent>(*editor);
        main->setSize(1600, 960);
        host->show(*main, {0, 0});
        main->grabKeyboardFocus();
        ASSERT_TRUE(host->waitForFocus());
    }
    // Opens Preferences with its key and presses OK without changing anything but what `change`
    // clicks; waits until the dialog has gone.
    void preferencesOk(const std::function<void(morvel::DialogWindow&)>& change = {}) {
        ASSERT_TRUE(host->key("ctrl+comma"));
        morvel::DialogWindow* dialog = UiTestHost::shownDialog();
        ASSERT_NE(dialog, nullptr);
        if (change)
            change(*dialog);
        FlatButton* ok = findIn<FlatButton>(*dialog, [](FlatButton& b) { return b.label == "OK" && b.isVisible(); });
        ASSERT_NE(ok, nullptr);
        ASSERT_TRUE(clickIn(*dialog, *ok, ok->getLocalBounds().getCentre()));
        ASSERT_TRUE(UiTestHost::pumpUntil(noDialog));
    }

    // A click on a component of a window of its own, once the pointer is seen over it.
    static bool clickIn(morvel::DialogWindow& dialog, morvel::Component& c, morvel::Point<int> at) {
        const morvel::Point<int> p = dialog.getLocalPoint(&c, at);
        return UiTestHost::xdotool({"mousemove", "--window", x11test::hexId(widgetxtest::windowOf(dialog)),
                                    std::to_string(p.x), std::to_string(p.y)}) &&
               UiTestHost::pumpUntil([&] { return c.isMouseOver(true); }) && UiTestHost::xdotool({"click", "1"});
    }

    Editor* editor = nullptr;
    test::ScopedEnvironment env;
    std::unique_ptr<MainComponent> main;
};

TEST_F(CommandKeysXTest, AShortcutsFileThereAtStartGivesItsKeyEverywhereAndOkKeepsIt) {
    // Written by hand, compactly: a rewrite of the same override would show in the bytes.
    const fs::path file = host->scratch() / "XDG_CONFIG_HOME" / "Ardel" / "Shortcuts.json";
    const std::string written = R"({"marker":"E"})";
    fs::create_directories(file.parent_path());
    test::writeFile(file, written);
    start();

    ASSERT_TRUE(host->key("e"));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return editor->sequence.markers.size() == 1; }));
    // M gave its command away: the step after it shows it was seen and did nothing.
    const std::int64_t playhead = editor->playhead;
    ASSERT_TRUE(host->key("m"));
    ASSERT_TRUE(host->key("Right"));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return editor->playhead == playhead + 1; }));
    EXPECT_EQ(editor->sequence.markers.size(), 1u);

    std::vector<std::string> markersMenu;
    const morvel::PopupMenu markers = main->getMenuForIndex(4, {});
    for (const auto& item : markers.getItems())
        markersMenu.push_back(item.text.toStdString());
    EXPECT_NE(std::find(markersMenu.begin(), markersMenu.end(), "Add Marker (E)"), markersMenu.end());
    EXPECT_EQ(std::find(markersMenu.begin(), markersMenu.end(), "Add Marker (M)"), markersMenu.end());
    EXPECT_EQ(main->programMonitor.buttons[0]->getTooltip(), "Add Marker (E)");
    EXPECT_EQ(main->timeline.markerButton.getTooltip(), "Add Marker (E)");

    preferencesOk();
    EXPECT_EQ(test::readFile(file), written);
}

// The shares of a button's pixels drawn in the accent colour (a switch that is on) and in the
// plain icon grey (off), as the server shows the window; -1 when there is no picture.
struct Inks {
    double accent = -1.0, grey = -1.0;
};

Inks inksOf(const UiTestHost& host, const morvel::Component& button) {
    const morvel::Point<int> at = host.windowPoint(button, {});
    const fs::path shot = host.scratch() / "button.ppm";
    const std::string crop = fmt::format("{}x{}+{}+{}", button.getWidth(), button.getHeight(), at.x, at.y);
    if (test::run(
            {"import", "-window", fmt::format("0x{:x}", host.windowId()), "-crop", crop, "-depth", "8", shot.string()})
            .exitCode != 0)
        return {};
    const test::CommandResult judged = test::runPython(
        "import sys\n"
        "head, size, depth, px = open(sys.argv[1], 'rb').read().split(b'\\n', 3)\n"
        "w, h = map(int, size.split())\n"
        "def share(rgb):\n"
        "    near = sum(1 for i in range(0, 3 * w * h, 3) if all(abs(px[i + k] - rgb[k]) < 24 for k in range(3)))\n"
        "    return near / (w * h)\n"
        "print(share((0x2d, 0x8c, 0xeb)), share((0xc8, 0xc8, 0xc8)))\n",
        {shot.string()});
    Inks inks;
    std::istringstream(judged.output) >> inks.accent >> inks.grey;
    return inks;
}

TEST_F(CommandKeysXTest, PreferencesSnapSwitchChangesTheTimelineButtonsLook) {
    start();
    ASSERT_TRUE(editor->snapping);
    const morvel::Component& button = main->timeline.snapButton;
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return inksOf(*host, button).accent > 0.02; }));
    preferencesOk([&](morvel::DialogWindow& dialog) {
        morvel::ToggleButton* snap = findIn<morvel::ToggleButton>(
            dialog, [](morvel::ToggleButton& t) { return t.getButtonText() == "Snap in Timeline"; });
        ASSERT_NE(snap, nullptr);
        ASSERT_TRUE(clickIn(dialog, *snap, {8, snap->getHeight() / 2}));
        ASSERT_TRUE(UiTestHost::pumpUntil([&] { return !snap->getToggleState(); }));
    });
    EXPECT_FALSE(editor->snapping);
    // Once painted again after the dialog: grey, no accent.
    EXPECT_TRUE(UiTestHost::pumpUntil([&] {
        const Inks inks = inksOf(*host, button);
        return inks.grey > 0.02 && inks.accent == 0.0;
    }));
    EXPECT_FALSE(main->timeline.snapButton.active);
}

TEST_F(CommandKeysXTest, TheKeypadsPlusAndMinusZoomInAndOut) {
    start();
    const double zoom = main->timeline.zoom;
    ASSERT_TRUE(host->key("KP_Add"));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return main->timeline.zoom > zoom; }));
    EXPECT_NEAR(main->timeline.zoom, zoom * 1.5, 1e-9);
    ASSERT_TRUE(host->key("KP_Subtract"));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return main->timeline.zoom < zoom * 1.5; }));
    EXPECT_NEAR(main->timeline.zoom, zoom, 1e-9);
}

}  // namespace
}  // namespace ardel
