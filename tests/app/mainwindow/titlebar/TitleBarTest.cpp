// The drawn title bar over the recording platform, whose native views write down their
// positions, sizes, minimising and full-screen state: the band's geometry, its pixels, the
// window buttons' press and release rules, the title-bar drag (with the 4-pixel slack of a
// maximised window), the double-click maximise to the display's usable area, and the four
// built-in workspaces.
#include <cmath>

#include <fmt/format.h>

#include "framework/core/JSON.h"
#include "framework/widgets/windows/DocumentWindow.h"
#include "tests/app/mainwindow/MainFixture.h"

namespace ardel {
namespace {

using Button = MainComponent::WindowButton;

// The main component as the content of a borderless document window at (100, 80).
struct TitleBar : test::MainFixture {
    // The order matters. The component leaves the fixture's host before it becomes the window's
    // content, which the window does not own: main still belongs to the fixture. The peer exists
    // only once the window is on the desktop, so the position is set after addToDesktop.
    TitleBar() {
        host.removeChildComponent(main.get());
        window.setUsingNativeTitleBar(false);
        window.setContentNonOwned(main.get(), true);
        window.addToDesktop();
        window.getPeer()->setScreenPosition({100.0f, 80.0f});
        window.setVisible(true);
    }
    ~TitleBar() override {
        // The window holds main without owning it and, as a member, outlives this body. Clearing
        // the content first keeps it from being left with a pointer to the component that
        // main.reset() destroys.
        window.clearContentComponent();
        closeDialogs();
        main.reset();
    }
    guitest::RecordingView& view() { return *static_cast<guitest::RecordingView*>(window.getPeer()->getView()); }
    morvel::ComponentPeer& peer() { return *window.getPeer(); }
    // A point of the main component in the window's coordinates.
    morvel::Point<float> at(float x, float y) { return window.getLocalPoint(main.get(), morvel::Point<float>{x, y}); }
    // The pointer is moved to the spot before the button goes down, as a real mouse would be.
    // Points are given in the main component's coordinates and turned into the window's, which the
    // peer expects.
    void press(float x, float y, int clicks = 1) {
        const morvel::Point<float> p = at(x, y);
        peer().onMouseMove(p.x, p.y, {});
        peer().onMouseDown(morvel::MouseButton::left, p.x, p.y, {}, clicks);
    }
    void dragTo(float x, float y) {
        const morvel::Point<float> p = at(x, y);
        peer().onMouseMove(p.x, p.y, {});
    }
    // The mouse at a screen point, wherever the window has moved to.
    void moveOnScreen(float x, float y) {
        // The window's position is read anew at each call, because the drag moves it. With the
        // window at (100, 80) the screen point (450, 110) is (350, 30) inside it; once it stands
        // at (150, 100), the screen point (350, 80) is (200, -20).
        const morvel::Point<float> p = morvel::Point<float>{x, y} - peer().getScreenPosition();
        peer().onMouseMove(p.x, p.y, {});
    }
    void releaseOnScreen(float x, float y) {
        const morvel::Point<float> p = morvel::Point<float>{x, y} - peer().getScreenPosition();
        peer().onMouseUp(morvel::MouseButton::left, p.x, p.y, {});
    }
    void release(float x, float y) {
        const morvel::Point<float> p = at(x, y);
        peer().onMouseUp(morvel::MouseButton::left, p.x, p.y, {});
    }
    void click(float x, float y) {
        press(x, y);
        release(x, y);
    }
    void doubleClick(float x, float y) {
        // A whole single click comes first and then a press with click count 2, so whatever a
        // single click does at that spot happens too.
        click(x, y);
        press(x, y, 2);
        release(x, y);
    }
    std::string placed() {
        const morvel::Point<float> p = peer().getScreenPosition();
        return fmt::format("{} {} {}x{}", p.x, p.y, window.getWidth(), window.getHeight());
    }
    morvel::Image picture() { return peer().renderToImage(1.0f); }
    std::uint32_t pixel(const morvel::Image& image, float x, float y) {
        const morvel::Point<float> p = at(x, y);
        return image.getPixelAt(int(p.x), int(p.y)).getARGB();
    }

    morvel::DocumentWindow window{"Ardel", morvel::Colour(0xff0f0f0f), morvel::DocumentWindow::allButtons, false};
};

TEST_F(TitleBar, GeometryOfAThousandPixelWideWindow) {
    window.setSize(1000, 700);
    ASSERT_EQ(main->getWidth(), 1000);
    // The tabs are laid out by painting: the list is empty until picture() has run once. Tests
    // that read tab areas paint first for that reason.
    EXPECT_TRUE(main->workspaceTabs.empty());
    (void)picture();
    ASSERT_EQ(main->workspaceTabs.size(), 4u);
    EXPECT_EQ(main->workspaceTabs[0].name, morvel::String("Editing"));
    EXPECT_EQ(main->workspaceTabs[0].area.x, 340.0f);
    const morvel::Font regular = theme::font(12.0f);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& tab = main->workspaceTabs[i];
        // Each tab is its name's width plus 24, with 4 between neighbours. The regular font is the
        // measure for the current tab too, so the tabs do not shift when the workspace changes.
        EXPECT_FLOAT_EQ(tab.area.width, regular.getStringWidth(tab.name.toStringView()) + 24.0f) << i;
        EXPECT_EQ(tab.area.height, 34.0f);
        if (i > 0) {
            EXPECT_FLOAT_EQ(tab.area.x, main->workspaceTabs[i - 1].area.getRight() + 4.0f) << i;
        }
    }
    // The buttons fill the right end from 1000 - 4 * 46 = 816: full screen at 816, minimise at
    // 862, maximise at 908, close at 954. The clicks in the other tests use these ranges, such as
    // x 870 for minimise and 915 for maximise.
    for (const int b : {1, 2, 3, 4})
        EXPECT_EQ(main->windowButtonBounds(Button(b)), (morvel::Rectangle<int>{816 + 46 * (b - 1), 0, 46, 34})) << b;
    struct Hit {
        float x, y;
        Button button;
    };
    // Left and top edges belong to a button, right and bottom ones do not: 861.9 is still full
    // screen, 862 is minimise, while 1000 and y = 34 hit nothing. y = -0.5 would be cut to 0 by a
    // conversion to int and hit the close button, so the comparison must be made on the fractions.
    for (const Hit& h : {Hit{815.9f, 10, Button::noButton},
                         {816, 10, Button::fullScreenButton},
                         {861.9f, 33.9f, Button::fullScreenButton},
                         {862, 0, Button::minimiseButton},
                         {908, 20, Button::maximiseButton},
                         {999.9f, 5, Button::closeButton},
                         {1000, 5, Button::noButton},
                         {954, 34, Button::noButton},
                         {954, -0.5f, Button::noButton}})
        EXPECT_EQ(main->buttonAt({h.x, h.y}), h.button) << h.x << "," << h.y;
}

TEST_F(TitleBar, ThePaintedBand) {
    window.setSize(1600, 960);
    main->hoveredButton = Button::closeButton;
    const morvel::Image image = picture();
    const float w = 1600.0f;
    EXPECT_EQ(pixel(image, 100, 17), 0xff161616u) << "the band's fill before the menu names";
    EXPECT_EQ(pixel(image, w / 2 - 165, 17), 0xff161616u);
    EXPECT_EQ(pixel(image, 12, 12), 0xff35a8eau) << "the logo's blue part";
    EXPECT_EQ(pixel(image, 30, 20), 0xffc456d0u) << "the logo's violet part";
    EXPECT_EQ(pixel(image, w - 3, 3), 0xffe81123u) << "the hovered close button";
    EXPECT_EQ(pixel(image, w - 46 - 3, 3), 0xff161616u) << "the maximise button, not hovered";
    const auto& editing = main->workspaceTabs[0].area;
    EXPECT_EQ(pixel(image, editing.x + 10, 32), 0xff2d8cebu) << "the current tab's underline";
    const auto& color = main->workspaceTabs[1].area;
    EXPECT_EQ(pixel(image, color.x + 10, 32), 0xff161616u) << "no underline under another tab";
    // The underline follows the workspace; an index beyond the four marks no tab.
    main->setWorkspace(1);
    const morvel::Image second = picture();
    EXPECT_EQ(pixel(second, color.x + 10, 32), 0xff2d8cebu);
    EXPECT_EQ(pixel(second, editing.x + 10, 32), 0xff161616u);
    main->setWorkspace(5);
    const morvel::Image none = picture();
    for (const auto& tab : main->workspaceTabs)
        EXPECT_EQ(pixel(none, tab.area.x + 10, 32), 0xff161616u);
}

// The project title is right-aligned in (W - 544, 0, 350, 34): a name too long for it gives way
// to the ellipsis, while the modified mark keeps its place at the right end.
TEST_F(TitleBar, ALongNameNeverCutsAwayTheModifiedMark) {
    window.setSize(1600, 960);
    // W - 194 is the right end of the title's area: 1600 - 544 + 350 = 1406. The star's width is
    // rounded up so that the columns compared cover the whole mark.
    const float right = 1600.0f - 194.0f;
    const int star = int(std::ceil(theme::font(11.0f).getStringWidth("*")));
    // The pixels of the title's last `star` columns.
    std::vector<std::vector<std::uint32_t>> ends;
    const auto end = [&](const std::string& name, bool modified) {
        // Saving under a name gives the title its text and clears the modified state, so the edit
        // must come after it. Each call saves anew, which makes the third one unmodified again.
        ASSERT_EQ(editor->saveProject(morvel::String((dir / (name + ".ardel")).string())), morvel::String());
        if (modified)
            editor->edit("Mark", [](Sequence& s) { s.in = 3; });
        ASSERT_EQ(editor->modified, modified);
        const morvel::Image image = picture();
        ends.emplace_back();
        for (int y = 0; y < 34; ++y)
            for (int x = int(right) - star; x < int(right); ++x)
                ends.back().push_back(pixel(image, float(x), float(y)));
    };
    end("short", true);
    end(std::string(120, 'n'), true);
    end(std::string(120, 'n'), false);
    // An ASSERT inside end leaves only the lambda, so the count is checked before ends[2] is read.
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[1], ends[0]) << "the long modified title ends with the mark";
    EXPECT_NE(ends[2], ends[1]) << "the unmodified one with its ellipsis";
}

TEST_F(TitleBar, AButtonActsOnlyWhenReleasedOverItself) {
    window.setSize(1000, 700);
    click(870, 10);  // minimise
    EXPECT_TRUE(window.isMinimised());
    view().setMinimised(false);
    press(870, 10);
    EXPECT_EQ(main->pressedButton, Button::minimiseButton);
    // Pressed on minimise and let go on maximise at x 915: neither acts, and the pressed button is
    // forgotten all the same.
    release(915, 10);  // over maximise
    EXPECT_EQ(main->pressedButton, Button::noButton);
    EXPECT_FALSE(window.isMinimised());
    EXPECT_FALSE(main->windowMaximised);
    EXPECT_EQ(placed(), "100 80 1000x700");
    click(830, 10);  // full screen
    EXPECT_TRUE(main->isFullScreen());
    click(830, 10);
    EXPECT_FALSE(main->isFullScreen());
}

TEST_F(TitleBar, MaximiseInFullScreenLeavesFullScreenFirst) {
    window.setSize(1000, 700);
    main->toggleFullScreen();
    ASSERT_TRUE(main->isFullScreen());
    // The recorded window keeps its width in full screen, so the maximise button is still under x
    // 915.
    click(915, 10);
    EXPECT_FALSE(main->isFullScreen());
    EXPECT_TRUE(main->windowMaximised);
    EXPECT_EQ(placed(), "0 0 1920x1050");
}

TEST_F(TitleBar, ADoubleClickMaximisesToTheUsableAreaAndBack) {
    window.setSize(1000, 700);
    doubleClick(600, 20);  // over the project title
    EXPECT_TRUE(main->windowMaximised);
    EXPECT_EQ(placed(), "0 0 1920x1050");
    EXPECT_EQ(main->restorePosition, (morvel::Point<float>{100, 80}));
    EXPECT_EQ(main->restoreSize, (morvel::Point<float>{1000, 700}));
    doubleClick(20, 20);  // over the logo
    EXPECT_FALSE(main->windowMaximised);
    EXPECT_EQ(placed(), "100 80 1000x700");
    // Below the band the double click is the panels' business.
    doubleClick(600, 34);
    EXPECT_FALSE(main->windowMaximised);
    // The close button's double click does not maximise.
    doubleClick(980, 10);
    EXPECT_FALSE(main->windowMaximised);
    EXPECT_EQ(placed(), "100 80 1000x700");
}

TEST_F(TitleBar, TheSecondDisplayIsFilledWhenTheWindowsCentreIsOnIt) {
    platform.screens.push_back(
        {morvel::Rectangle<float>{1920, 0, 1280, 1024}, morvel::Rectangle<float>{1920, 30, 1280, 994}, 1.0f, false});
    window.setSize(1000, 700);
    // The left edge is still on the first display, but 1500 + 1000 / 2 = 2000 lies past 1920. The
    // target is the usable area, which starts at y = 30 and is 994 high, not the full 1024.
    peer().setScreenPosition({1500, 100});  // centre at x 2000
    main->toggleMaximised();
    EXPECT_EQ(placed(), "1920 30 1280x994");
}

TEST_F(TitleBar, WithoutAWindowOrADisplayNothingMoves) {
    window.setSize(1000, 700);
    platform.screens.clear();
    main->toggleMaximised();
    EXPECT_FALSE(main->windowMaximised);
    // The size to go back to is noted even when no display is found, while windowMaximised stays
    // false.
    EXPECT_EQ(main->restoreSize, (morvel::Point<float>{1000, 700}));
    EXPECT_EQ(placed(), "100 80 1000x700");
    // The component as its own top level: no window to move.
    window.clearContentComponent();
    main->toggleMaximised();
    EXPECT_FALSE(main->windowMaximised);
    main->toggleFullScreen();
    main->minimiseWindow();
    EXPECT_FALSE(main->isFullScreen());
}

TEST_F(TitleBar, DraggingTheBandMovesTheWindow) {
    window.setSize(1000, 700);
    ASSERT_EQ(at(300, 10), (morvel::Point<float>{300, 10}));
    press(300, 10);  // the screen's (400, 90)
    EXPECT_TRUE(main->draggingWindow);
    moveOnScreen(450, 110);
    EXPECT_EQ(placed(), "150 100 1000x700");
    // Counted from the press at (400, 90), the screen point (350, 80) is 50 to the left and 10
    // above, which takes the window from its first place (100, 80) to (50, 70).
    moveOnScreen(350, 80);
    EXPECT_EQ(placed(), "50 70 1000x700");
    releaseOnScreen(350, 80);
    EXPECT_FALSE(main->draggingWindow);
    moveOnScreen(500, 500);
    EXPECT_EQ(placed(), "50 70 1000x700");
    // A press on a tab applies the workspace and drags nothing.
    (void)picture();
    const auto& effects = main->workspaceTabs[2].area;
    press(effects.getCentre().x, 10);
    EXPECT_FALSE(main->draggingWindow);
    // The workspace changes on the press already, unlike the window buttons, which wait for the
    // release.
    EXPECT_EQ(main->workspace(), 2);
    release(effects.getCentre().x, 10);
}

TEST_F(TitleBar, AMaximisedWindowFollowsTheDragOnlyPastFourPixels) {
    window.setSize(1000, 700);
    main->toggleMaximised();
    ASSERT_EQ(placed(), "0 0 1920x1050");
    press(960, 10);  // halfway across the 1920 pixels
    // 3 right and 3 down is 4.2 along the diagonal and still does not pull the window loose, so
    // the slack is taken on each axis by itself; 5 to the right is enough.
    moveOnScreen(963, 13);
    EXPECT_EQ(placed(), "0 0 1920x1050");
    EXPECT_TRUE(main->windowMaximised);
    moveOnScreen(965, 10);
    EXPECT_FALSE(main->windowMaximised);
    // Back to the size before the maximise, halfway across it under the mouse: 960 - 500, moved by 5.
    EXPECT_EQ(placed(), "465 0 1000x700");
    moveOnScreen(975, 20);
    EXPECT_EQ(placed(), "475 10 1000x700");
    releaseOnScreen(975, 20);
}

TEST_F(TitleBar, HoverFollowsTheButtonsAndLeavesWithTheMouse) {
    window.setSize(1000, 700);
    dragTo(990, 10);
    EXPECT_EQ(main->hoveredButton, Button::closeButton);
    dragTo(870, 10);
    EXPECT_EQ(main->hoveredButton, Button::minimiseButton);
    dragTo(500, 10);
    EXPECT_EQ(main->hoveredButton, Button::noButton);
    dragTo(870, 33);
    EXPECT_EQ(main->hoveredButton, Button::minimiseButton);
    // mouseExit is called directly with the mouse still over minimise, so the hover is cleared by
    // the leaving itself and not by a move off the button.
    main->mouseExit(morvel::MouseEvent({}, {}, main.get(), main.get(), 0.0, {}, 0.0, 1, false));
    EXPECT_EQ(main->hoveredButton, Button::noButton);
}

TEST_F(TitleBar, TheFourWorkspaces) {
    DockingWorkspace& d = main->docking();
    struct Row {
        int index;
        const char* splits;  // main, top, bottom, right
        morvel::Component* topLeft;
        morvel::Component* bottomLeft;
    };
    d.bottomLeft().setCurrentTab(3);
    // Workspace 0 is not first, so its row has to undo what 1 and 2 set and cannot pass on the
    // layout the component starts with. Audio, index 3, is last because the checks after the loop
    // look at what it left.
    const Row rows[] = {{1, "0.62 0.36 0.25 0.74", &main->effectControls, &main->captions},
                        {2, "0.55 0.45 0.25 0.80", &main->effectControls, &main->effects},
                        {0, "0.50 0.50 0.30 0.80", &main->sourceMonitor, &main->project},
                        {3, "0.42 0.50 0.22 0.82", &main->sourceMonitor, &main->project}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        main->setWorkspace(r.index);
        EXPECT_EQ(main->workspace(), r.index);
        EXPECT_EQ(fmt::format("{:.2f} {:.2f} {:.2f} {:.2f}", d.mainSplit().getRatio(), d.topSplit().getRatio(),
                              d.bottomSplit().getRatio(), d.rightSplit().getRatio()),
                  r.splits);
        EXPECT_EQ(d.topLeft().currentComponent(), r.topLeft);
        EXPECT_EQ(d.bottomLeft().currentComponent(), r.bottomLeft);
    }
    // Audio brought the sound panel forward in an active frame.
    EXPECT_EQ(PanelFrame::active, &d.right());
    EXPECT_TRUE(MainComponent::activePanelShows(&main->essentialSound));
    // Any other index is only recorded.
    const std::string before = morvel::JSON::toString(DockingWorkspace::layoutToVar(d.captureLayout())).toStdString();
    main->setWorkspace(5);
    EXPECT_EQ(main->workspace(), 5);
    EXPECT_EQ(morvel::JSON::toString(DockingWorkspace::layoutToVar(d.captureLayout())).toStdString(), before);
}

}  // namespace
}  // namespace ardel
