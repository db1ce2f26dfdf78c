// The top-level window family on the recording platform: style words, resize limits, the
// constrainer, the content scale, launchAsync's sizes and placement, Escape, the modal callback
// and the window's end, the window kind, the corner resizer and sizes from bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/gui/ComponentPeer.h"
#include "framework/gui/KeyPress.h"
#include "framework/gui/ModalComponentManager.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;
using guitest::drainMessages;
using guitest::RecordingPlatform;
using guitest::RecordingView;

namespace {

// The platform is a member, so each test gets a fresh one and it still stands while TearDown runs:
// views recorded in one test can't be counted in the next.
class WindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Some tests leave dialogs modal. Cancelling comes first because the end of a modal window
        // is only completed by messages, which the drain then runs while the platform still
        // exists.
        ModalComponentManager::getInstance().cancelAllModalComponents();
        drainMessages();
    }
    static bool logged(const RecordingView* view, const std::string& call) {
        // The whole entry has to match, arguments included, as in "setModal 1"; a part of one
        // doesn't count.
        return std::find(view->calls.begin(), view->calls.end(), call) != view->calls.end();
    }
    RecordingPlatform platform;
};

// The size is set before the content is handed over, since launchAsync takes the dialog's size
// from it.
std::unique_ptr<Component> sized(int w, int h) {
    auto c = std::make_unique<Component>();
    c->setSize(w, h);
    return c;
}

}  // namespace

TEST_F(WindowTest, StyleWords) {
    struct Case {
        const char* name;
        // A maker rather than a window, because every case is built twice, once opaque and once
        // transparent, and neither round may inherit the other's state.
        std::function<std::unique_ptr<TopLevelWindow>()> make;
        int flags;
    };
    // Native resizing adds 0x10 to the word (0x1A9 to 0x1B9, and 0x189 to 0x199 for a dialog).
    // Resizing by the corner leaves it at 0x1A9, as the window then does that work itself.
    const Case cases[] = {
        {"top-level", [] { return std::make_unique<TopLevelWindow>("t", false); }, 0x1A9},
        {"resizable natively",
         [] {
             auto w = std::make_unique<ResizableWindow>("r", false);
             w->setResizable(true, false);
             return w;
         },
         0x1B9},
        {"resizable by its corner",
         [] {
             auto w = std::make_unique<ResizableWindow>("r", false);
             w->setResizable(true, true);
             return w;
         },
         0x1A9},
        {"main window: buttons 7, drawn title bar",
         [] {
             auto w = std::make_unique<DocumentWindow>("m", Colour(0xff000000), DocumentWindow::allButtons, false);
             w->setUsingNativeTitleBar(false);
             w->setResizable(true, false);
             return w;
         },
         0x1F1},
        {"dialog", [] { return std::make_unique<DialogWindow>("d", Colour(0xff000000), true, false); }, 0x189},
        {"resizable dialog",
         [] {
             auto w = std::make_unique<DialogWindow>("d", Colour(0xff000000), true, false);
             w->setResizable(true, false);
             return w;
         },
         0x199},
    };
    for (const Case& c : cases)
        for (const bool transparent : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (transparent ? ", transparent" : ""));
            auto w = c.make();
            w->setWindowTransparent(transparent);
            // Transparency adds its one flag to the word and changes no other bit; it also makes
            // the component not opaque.
            const int want = c.flags | (transparent ? ComponentPeer::windowIsSemiTransparent : 0);
            EXPECT_EQ(w->getDesktopWindowStyleFlags(), want);
            EXPECT_EQ(w->isOpaque(), !transparent);
            // The word is checked twice: as the window works it out beforehand, and as the peer
            // got it once the window is shown.
            w->setVisible(true);
            ASSERT_NE(w->getPeer(), nullptr);
            EXPECT_EQ(w->getPeer()->getStyleFlags(), want);
        }
}

TEST_F(WindowTest, ResizeLimits) {
    struct Case {
        int minW, minH, maxW, maxH;
        double aspect;
        int width, height;
    };
    // Each window starts at 800 x 600, and the limits act on it at once. With 1000 x 640 as the
    // minimum it grows to that; with 500 x 400 as the maximum it shrinks to that. A negative
    // minimum holds nothing back. With aspect 2 the height stays and the width follows: 600 * 2 =
    // 1200. A NaN aspect counts as none.
    const Case cases[] = {
        {1000, 640, 10000, 8000, 0, 1000, 640},
        {100, 100, 500, 400, 0, 500, 400},
        {1000, 640, 500, 300, 0, 800, 600},  // the wrong way round: taken as 500 x 300 to 1000 x 640
        {-50, -50, 300, 200, 0, 300, 200},
        {100, 100, 5000, 5000, 2.0, 1200, 600},
        {100, 100, 5000, 5000, std::numeric_limits<double>::quiet_NaN(), 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minW) + " " + std::to_string(c.maxW) + " " + std::to_string(c.aspect));
        ResizableWindow w("r", false);
        w.setBounds(30, 40, 800, 600);
        // Set before the limits, because it is the call to setResizeLimits after it that has to
        // bring the bounds into line with both.
        w.getConstrainer().setFixedAspectRatio(c.aspect);
        w.setResizeLimits(c.minW, c.minH, c.maxW, c.maxH);
        // Only the size is corrected; the position stays at (30, 40).
        EXPECT_EQ(w.getBounds(), (Rectangle<int>{30, 40, c.width, c.height}));
        // Holds for the reversed pair too, so code that clamps between the two never meets a
        // minimum above the maximum.
        EXPECT_LE(w.getConstrainer().getMinimumWidth(), w.getConstrainer().getMaximumWidth());
    }
}

TEST_F(WindowTest, CheckBounds) {
    struct Case {
        const char* name;
        double aspect;
        bool limited;  // to 50 x 50 ... 1000 x 500
        Rectangle<int> asked;
        bool top, left, bottom, right;
        Rectangle<int> got;
    };
    // The rectangle before the drag, with its right edge at 250 and its bottom at 175. The edges
    // that aren't dragged are measured from it.
    const Rectangle<int> before{100, 100, 150, 75};
    // With aspect 2, a corner drag to 300 x 100 keeps the height and gives 100 * 2 = 200 wide,
    // while a right-edge drag keeps the width and gives 300 / 2 = 150 high. For the left edge at
    // its minimum, the asked rectangle ends at 200, yet the result ends at 250 as before: x = 250
    // - 50 = 200. So the edge that stays comes from the old bounds, not from the asked ones.
    const Case cases[] = {
        {"aspect 2, corner drag: the height rules",
         2.0,
         false,
         {100, 100, 300, 100},
         false,
         false,
         true,
         true,
         {100, 100, 200, 100}},
        {"aspect 2, right edge: the width rules",
         2.0,
         false,
         {100, 100, 300, 100},
         false,
         false,
         false,
         true,
         {100, 100, 300, 150}},
        {"aspect 2, left edge keeps the right",
         2.0,
         false,
         {40, 100, 210, 100},
         false,
         true,
         false,
         false,
         {40, 100, 210, 105}},
        {"top edge keeps the bottom", 0, false, {100, 20, 150, 155}, true, false, false, false, {100, 20, 150, 155}},
        {"limits", 0, true, {100, 100, 5, 9000}, false, false, true, true, {100, 100, 50, 500}},
        {"left edge at the minimum", 0, true, {190, 100, 10, 75}, false, true, false, false, {200, 100, 50, 75}},
        {"no ratio for 0", 0, false, {100, 100, 300, 100}, false, false, true, true, {100, 100, 300, 100}},
        {"no ratio for a negative one",
         -2.0,
         false,
         {100, 100, 300, 100},
         false,
         false,
         true,
         true,
         {100, 100, 300, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentBoundsConstrainer k;
        if (c.limited)
            k.setSizeLimits(50, 50, 1000, 500);
        // Set in every case: 0 and negative values must themselves mean "no ratio", leaving 300 x
        // 100 as asked.
        k.setFixedAspectRatio(c.aspect);
        // checkBounds corrects the rectangle in place, so it works on a copy and the case table
        // stays const.
        Rectangle<int> r = c.asked;
        k.checkBounds(r, before, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ(r, c.got);
    }
}

TEST_F(WindowTest, ContentScale) {
    struct Case {
        const char* name;
        AffineTransform transform;
        int width, height;
    };
    // The content has to cover the 400 x 300 window after its transform, so its own size is the
    // window's divided by the scale: 400 / 2 = 200 and 300 / 2 = 150, or 800 x 600 at 0.5. A
    // transform that isn't a usable uniform scale, including one as small as 0.005, is left out of
    // the sum, and the content gets the plain window size.
    const Case cases[] = {
        {"none", {}, 400, 300},
        {"uniform 2", AffineTransform::scale(2.0f), 200, 150},
        {"uniform 0.5", AffineTransform::scale(0.5f), 800, 600},
        {"not uniform", AffineTransform::scale(2.0f, 1.0f), 400, 300},
        {"rotated", AffineTransform::rotation(0.3f), 400, 300},
        {"too small", AffineTransform::scale(0.005f), 400, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResizableWindow w("r", false);
        w.setSize(400, 300);
        Component content;
        content.setTransform(c.transform);
        w.setContentNonOwned(&content, false);
        EXPECT_EQ(content.getBounds(), (Rectangle<int>{0, 0, c.width, c.height}));
        // The content is declared after the window and so destroyed before it; the window must let
        // go of it while it still lives.
        w.setContentNonOwned(nullptr, false);
    }
    // Fitted to a scaled content, and following it.
    ResizableWindow w("r", false);
    auto content = std::make_unique<Component>();
    content->setTransform(AffineTransform::scale(2.0f));
    content->setSize(100, 50);
    // Ownership passes to the window below, so the test keeps a pointer that turns null when the
    // content is deleted.
    Component::SafePointer<Component> safe(content.get());
    // With true the window takes its size from the content as seen through the transform: 100 x 50
    // at scale 2 makes 200 x 100, and the later 120 wide makes 240.
    w.setContentOwned(content.release(), true);
    EXPECT_EQ(w.getWidth(), 200);
    EXPECT_EQ(w.getHeight(), 100);
    safe->setSize(120, 60);
    EXPECT_EQ(w.getWidth(), 240);
    w.clearContentComponent();
    EXPECT_EQ(safe.getComponent(), nullptr);  // owned: destroyed
}

TEST_F(WindowTest, LaunchAsyncSizes) {
    struct Case {
        int contentW, contentH;
        int windowW, windowH;
    };
    // A content with both sides set rules, even a small one such as 40 x 20. If either side is 0
    // both are replaced: 50 x 0 gives 100 x 60, not 50 x 60.
    const Case cases[] = {{400, 300, 400, 300}, {40, 20, 40, 20}, {0, 0, 100, 60}, {50, 0, 100, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.contentW) + " x " + std::to_string(c.contentH));
        DialogWindow::LaunchOptions o;
        o.content = sized(c.contentW, c.contentH);
        // Taken before the launch, which moves the content out of the options and leaves them
        // null.
        Component* content = o.content.get();
        DialogWindow* dialog = o.launchAsync();
        EXPECT_EQ(o.content, nullptr);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getWidth(), c.windowW);
        EXPECT_EQ(dialog->getHeight(), c.windowH);
        EXPECT_EQ(content->getBounds(), (Rectangle<int>{0, 0, c.windowW, c.windowH}));
        EXPECT_TRUE(dialog->isCurrentlyModal());
        EXPECT_EQ(dialog->getDesktopWindowStyleFlags(), 0x189);
        // Ends this dialog before the next case, so that only one is modal at a time.
        dialog->exitModalState(0);
        drainMessages();
    }
    // No content: the native default, and closing calls back with 0.
    std::vector<int> results;
    DialogWindow::LaunchOptions o;
    o.modalCallback = [&](int r) { results.push_back(r); };
    DialogWindow* dialog = o.launchAsync();
    // Without a content the 100 x 60 floor doesn't apply; the size is the peer's default.
    EXPECT_EQ(dialog->getWidth(), ComponentPeer::kDefaultWidth);
    EXPECT_EQ(dialog->getHeight(), ComponentPeer::kDefaultHeight);
    dialog->userTriedToCloseWindow();
    drainMessages();
    EXPECT_EQ(results, std::vector<int>{0});
}

TEST_F(WindowTest, TheCallbackRunsAfterExitAndTheWindowGoesAfterIt) {
    std::vector<std::string> events;
    Component::SafePointer<Component> safe;
    DialogWindow::LaunchOptions o;
    o.content = sized(200, 100);
    o.modalCallback = [&](int r) {
        // Captured by reference: the pointer is filled in only after launchAsync returns, and is
        // read when the callback runs.
        events.push_back("callback " + std::to_string(r) + (safe != nullptr ? " alive" : " gone"));
    };
    DialogWindow* dialog = o.launchAsync();
    safe = dialog;
    // Ending the modal state only queues the rest. The callback comes with the next messages, gets
    // the 3 and still finds the window alive; the window is deleted after it, within the same
    // drain. Code that calls this may therefore still use the dialog on the next line.
    dialog->exitModalState(3);
    events.push_back("exit returned");
    drainMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"exit returned", "callback 3 alive"}));
    EXPECT_EQ(safe.getComponent(), nullptr);
}

TEST_F(WindowTest, Escape) {
    struct Case {
        bool escapeCloses;
        KeyPress key;
        bool used;
    };
    // Modifiers held with Escape make no difference. Another key, or Escape with the option off,
    // is reported as unused and leaves the dialog open.
    const Case cases[] = {
        {true, KeyPress(KeyPress::escapeKey), true},
        {true, KeyPress(KeyPress::escapeKey, ModifierKeys::shiftModifier), true},
        {true, KeyPress(KeyPress::escapeKey, ModifierKeys::commandModifier | ModifierKeys::altModifier), true},
        {true, KeyPress(KeyPress::returnKey), false},
        {false, KeyPress(KeyPress::escapeKey), false},
    };
    for (const Case& c : cases) {
        std::vector<int> results;
        DialogWindow::LaunchOptions o;
        o.escapeKeyTriggersCloseButton = c.escapeCloses;
        o.modalCallback = [&](int r) { results.push_back(r); };
        DialogWindow* dialog = o.launchAsync();
        EXPECT_EQ(dialog->keyPressed(c.key), c.used) << c.key.getDescription().toStdString();
        drainMessages();
        EXPECT_EQ(results, c.used ? std::vector<int>{0} : std::vector<int>{});
        if (!c.used) {
            // The callback holds a reference to this round's results, so a dialog that is still
            // open must be ended before they go out of scope.
            dialog->exitModalState(0);
            drainMessages();
        }
    }
}

TEST_F(WindowTest, KindOwnerAndPlacement) {
    platform.screens = {{{0, 0, 1920, 1080}, {0, 30, 1920, 1050}, 1.0f, true}};
    DocumentWindow main("Main", Colour(0xff000000), DocumentWindow::allButtons, true);
    main.setSize(1000, 700);
    main.getPeer()->setScreenPosition({200, 100});
    EXPECT_EQ(RecordingPlatform::viewOf(main)->options.kind, WindowKind::normal);

    Component inside;
    main.setContentNonOwned(&inside, false);
    DialogWindow::LaunchOptions o;
    o.content = sized(400, 300);
    // A component inside the window is enough: the dialog's owner becomes the view of the
    // top-level window around it.
    o.parentComponent = &inside;
    DialogWindow* over = o.launchAsync();
    RecordingView* view = RecordingPlatform::viewOf(*over);
    EXPECT_EQ(view->options.kind, WindowKind::dialog);
    EXPECT_EQ(view->owner, RecordingPlatform::viewOf(main));
    // 200 + (1000 - 400) / 2 = 500 and 100 + (700 - 300) / 2 = 300.
    EXPECT_EQ(view->position(), (Point<float>{500, 300}));  // centred over the main window
    EXPECT_TRUE(logged(view, "setModal 1"));

    DialogWindow::LaunchOptions alone;
    alone.content = sized(400, 300);
    DialogWindow* centred = alone.launchAsync();
    // (1920 - 400) / 2 = 760 and 30 + (1050 - 300) / 2 = 405; centring on the full screen would
    // give 390.
    EXPECT_EQ(RecordingPlatform::viewOf(*centred)->position(), (Point<float>{760, 405}));  // the usable area
    EXPECT_EQ(RecordingPlatform::viewOf(*centred)->owner, nullptr);
    main.setContentNonOwned(nullptr, false);
}

TEST_F(WindowTest, TopLevelWindowList) {
    // Counts and indexes are taken relative to this, so windows that already exist don't matter.
    // New ones go at the end, in order of creation.
    const int before = TopLevelWindow::getNumTopLevelWindows();
    auto a = std::make_unique<TopLevelWindow>("a", false);
    TopLevelWindow b("b", true);
    EXPECT_EQ(TopLevelWindow::getNumTopLevelWindows(), before + 2);
    EXPECT_EQ(TopLevelWindow::getTopLevelWindow(before), a.get());
    EXPECT_EQ(TopLevelWindow::getTopLevelWindow(-1), nullptr);
    EXPECT_EQ(TopLevelWindow::getTopLevelWindow(before + 2), nullptr);
    Component child;
    child.setWantsKeyboardFocus(true);
    b.addAndMakeVisible(child);
    b.setVisible(true);
    child.grabKeyboardFocus();
    // A window is active when the keyboard focus is on it or, as here, on a component inside it.
    EXPECT_TRUE(b.isActiveWindow());
    EXPECT_FALSE(a->isActiveWindow());
    EXPECT_EQ(TopLevelWindow::getActiveTopLevelWindow(), &b);
    // A window can't own itself: the request leaves it without an owner.
    b.setOwnerWindow(&b);
    EXPECT_EQ(b.getOwnerWindow(), nullptr);
    b.setOwnerWindow(a.get());
    EXPECT_EQ(b.getOwnerWindow(), a.get());
    // The owner isn't kept alive by the window it owns; once it is deleted, getOwnerWindow gives
    // null rather than a dangling pointer.
    a.reset();
    EXPECT_EQ(b.getOwnerWindow(), nullptr);
    EXPECT_EQ(TopLevelWindow::getNumTopLevelWindows(), before + 1);
}

TEST_F(WindowTest, NativeTitleBarMinimiseAndFullScreen) {
    DocumentWindow w("w", Colour(0xff000000), DocumentWindow::minimiseButton | DocumentWindow::closeButton, true);
    EXPECT_EQ(w.getDesktopWindowStyleFlags(), 0x1A9);
    const std::size_t views = platform.views.size();
    w.setUsingNativeTitleBar(true);
    EXPECT_EQ(platform.views.size(), views);  // no change: the window stays
    w.setUsingNativeTitleBar(false);
    // Changing the title bar on the desktop makes a new view, recorded after the old one, which
    // stays in the list. Anything fetched from the earlier peer has to be fetched again.
    EXPECT_EQ(platform.views.size(), views + 1);
    EXPECT_EQ(w.getPeer()->getStyleFlags(), 0x1A1);
    EXPECT_FALSE(platform.views.back()->options.titleBar);
    w.setMinimised(true);
    EXPECT_TRUE(w.isMinimised());
    w.setFullScreen(true);
    EXPECT_TRUE(w.isFullScreen());
    DocumentWindow off("o", Colour(0xff000000), 0, false);
    off.setMinimised(true);
    EXPECT_FALSE(off.isMinimised());
}

TEST_F(WindowTest, TheCornerResizerKeepsToTheConstrainer) {
    ResizableWindow w("r", true);
    w.setSize(300, 200);
    w.setResizable(true, true);
    w.setResizeLimits(200, 150, 500, 400);
    w.setVisible(true);
    ResizableCornerComponent* corner = w.getCornerResizer();
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->getBounds(), (Rectangle<int>{284, 184, 16, 16}));
    EXPECT_FALSE(corner->hitTest(2, 3));  // the upper-left half lets the mouse through
    EXPECT_TRUE(corner->hitTest(4, 4));
    EXPECT_EQ(corner->getMouseCursor(), MouseCursor::bottomRightCornerResizeCursor);
    ComponentPeer& peer = *w.getPeer();
    // The move puts the mouse over the corner before the press, as a real pointer would.
    peer.onMouseMove(295, 195, {});
    peer.onMouseDown(MouseButton::left, 295, 195, {}, 1);
    EXPECT_TRUE(corner->isDragging());
    peer.onMouseMove(345.7f, 230.2f, {});
    // The drag adds whole pixels: 345.7 counts as 345, so 300 + (345 - 295) = 350, and 200 + (230
    // - 195) = 235. Rounding to the nearest would give 351.
    EXPECT_EQ(w.getWidth(), 350);
    EXPECT_EQ(w.getHeight(), 235);
    peer.onMouseMove(900, 900, {});
    // Unlimited, the drag would reach 300 + 605 = 905 wide; the maximum of 500 x 400 stops it.
    EXPECT_EQ(w.getWidth(), 500);
    EXPECT_EQ(w.getHeight(), 400);
    peer.onMouseUp(MouseButton::left, 900, 900, {});
    EXPECT_FALSE(corner->isDragging());
    w.setResizable(false, false);
    EXPECT_EQ(w.getCornerResizer(), nullptr);
}

TEST_F(WindowTest, SizesFromBadInput) {
    struct Case {
        const char* name;
        int width, height;
        int gotW, gotH;
    };
    // Each side is cut to the maximum by itself, so a giant width leaves a height of 300 alone.
    // Sizes without area fall back to the peer's default once the window is shown.
    const Case cases[] = {
        {"giant", 1'000'000'000, 1'000'000'000, TopLevelWindow::kMaxSide, TopLevelWindow::kMaxSide},
        {"giant width", 1'000'000'000, 300, TopLevelWindow::kMaxSide, 300},
        {"negative", -20, -30, ComponentPeer::kDefaultWidth, ComponentPeer::kDefaultHeight},
        {"empty", 0, 0, ComponentPeer::kDefaultWidth, ComponentPeer::kDefaultHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentWindow w("w", Colour(0xff000000), 7, false);
        w.setSize(c.width, c.height);
        w.setVisible(true);
        EXPECT_EQ(w.getWidth(), c.gotW);
        EXPECT_EQ(w.getHeight(), c.gotH);
        // The native view is created with the corrected size, so the giant one never reaches the
        // platform.
        EXPECT_EQ(RecordingPlatform::viewOf(w)->options.width, float(c.gotW));
        w.setSize(c.width, c.height);  // again on the desktop
        EXPECT_LE(w.getWidth(), TopLevelWindow::kMaxSide);
        EXPECT_LE(w.getHeight(), TopLevelWindow::kMaxSide);
    }
    // A dialog for a giant content.
    DialogWindow::LaunchOptions o;
    // Still within a 32-bit int, whose largest value is 2'147'483'647, but doubling it would
    // overflow.
    o.content = sized(2'000'000'000, 50);
    DialogWindow* dialog = o.launchAsync();
    EXPECT_EQ(dialog->getWidth(), TopLevelWindow::kMaxSide);
    EXPECT_EQ(dialog->getHeight(), 50);  // the content's: the 60 floor is for a content without size
}
