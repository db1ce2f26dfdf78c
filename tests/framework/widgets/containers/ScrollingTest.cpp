// The scroll bar and the viewport with their documented numbers: thumbs, range clamps, page
// presses repeating on a stepped clock, the wheel and the keys, a listener that destroys the bar,
// deferred notifications; the viewport's visible areas, a shrinking content, wheel amounts,
// scrollToMakeVisible, autoScroll and its keys.
#include <gtest/gtest.h>

#include "framework/gui/KeyPress.h"
#include "framework/widgets/containers/Viewport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;
using guitest::drainMessages;

namespace {

// What the window peer is told of one notch of a classic wheel.
constexpr float kNotch = 50.0f;

}  // namespace

// The thumb takes the visible share of the track: 100 of 1000 on 200 pixels is 20. Its start is a
// share of the remaining travel: 450 of the 900 possible starts, times 180 pixels, is 90.
TEST(ScrollBar, Thumbs) {
    struct Case {
        int width, height;
        bool vertical;
        double start, size;
        int thumbStart, thumbSize;
    };
    // A size of 10 would give 2 pixels, so a minimum applies: 20 on a bar 10 wide, 16 on one 6
    // wide, and no more than the track itself when that is 12 long. A range as large as the total
    // has no thumb.
    const Case cases[] = {
        {10, 200, true, 0, 100, 0, 20}, {10, 200, true, 0, 10, 0, 20},      {6, 200, true, 0, 10, 0, 16},
        {10, 12, true, 0, 10, 0, 12},   {10, 200, true, 900, 100, 180, 20}, {200, 10, false, 450, 100, 90, 20},
        {10, 200, true, 0, 1000, 0, 0}, {10, 200, true, 0, 500, 0, 100},
    };
    for (const Case& c : cases) {
        ScrollBar bar(c.vertical);
        bar.setSize(c.width, c.height);
        bar.setRangeLimits(0, 1000, noNotification);
        bar.setCurrentRange(c.start, c.size, noNotification);
        // Starting at -1 makes an output left unwritten fail, since 0 is an expected answer in
        // several rows.
        int start = -1, size = -1;
        bar.getThumbPosition(start, size);
        EXPECT_EQ(start, c.thumbStart) << c.width << "x" << c.height << " " << c.size;
        EXPECT_EQ(size, c.thumbSize) << c.width << "x" << c.height << " " << c.size;
    }
}

TEST(ScrollBar, RangesKeysAndTheWheel) {
    ScrollBar bar(true);
    bar.setSize(10, 200);
    // Limits given in the wrong order are swapped, so the range runs from 0 to 10.
    bar.setRangeLimits(10, 0, noNotification);
    EXPECT_EQ(bar.getMinimumRangeLimit(), 0.0);
    EXPECT_EQ(bar.getMaximumRangeLimit(), 10.0);
    bar.setCurrentRange(-5, 3, noNotification);
    EXPECT_EQ(bar.getCurrentRangeStart(), 0.0);
    EXPECT_EQ(bar.getCurrentRangeSize(), 3.0);
    // A range that overruns is moved back with its size kept: 9 + 3 passes 10, so the start
    // becomes 7.
    bar.setCurrentRange(9, 3, noNotification);
    EXPECT_EQ(bar.getCurrentRangeStart(), 7.0);
    EXPECT_FALSE(bar.keyPressed(KeyPress(KeyPress::pageDownKey)));  // at the end: on to the parent
    EXPECT_TRUE(bar.keyPressed(KeyPress(KeyPress::endKey)));        // even when nothing moved
    EXPECT_FALSE(bar.keyPressed(KeyPress(KeyPress::leftKey)));      // not a horizontal bar
    EXPECT_TRUE(bar.keyPressed(KeyPress(KeyPress::upKey)));
    // One step up from 7 is 0.1, the step size in force as none was set here; the tolerance covers
    // the rounding of 6.9.
    EXPECT_NEAR(bar.getCurrentRangeStart(), 6.9, 1e-9);
    EXPECT_TRUE(bar.keyPressed(KeyPress(KeyPress::homeKey)));
    EXPECT_EQ(bar.getCurrentRangeStart(), 0.0);
    EXPECT_FALSE(bar.keyPressed(KeyPress('A')));
    // As large as the total: no thumb, the bar hides itself.
    bar.setVisible(true);
    bar.setCurrentRange(0, 10, noNotification);
    // The bar was shown explicitly first, so a false here comes from the range and not from a bar
    // that was never visible.
    EXPECT_FALSE(bar.isVisible());
}

TEST(ScrollBar, ListenersAndDeferredNotifications) {
    guitest::RecordingPlatform platform;
    std::vector<double> heard;
    auto* bar = new ScrollBar(true);
    bar->setSize(10, 200);
    bar->setRangeLimits(0, 100, noNotification);
    bar->setCurrentRange(0, 10, noNotification);
    struct Listener : ScrollBar::Listener {
        // Both listeners and onScroll write to one vector, so it records the order between them
        // and not just the counts.
        std::vector<double>* heard;
        bool deletes = false;
        void scrollBarMoved(ScrollBar* b, double start) override {
            heard->push_back(start);
            if (deletes)
                delete b;
        }
    } first, second;
    first.heard = second.heard = &heard;
    bar->addListener(&first);
    bar->addListener(&second);
    // Negated to tell the callback from the listeners: 20, 20, -20 means that both listeners heard
    // before onScroll.
    bar->onScroll = [&](double start) { heard.push_back(-start); };
    bar->setCurrentRange(20, 10, notifyNow);
    EXPECT_EQ(heard, (std::vector<double>{20, 20, -20}));
    heard.clear();
    bar->setCurrentRange(30, 10, notifyAsync);
    EXPECT_TRUE(heard.empty());
    drainMessages();
    EXPECT_EQ(heard, (std::vector<double>{30, 30, -30}));
    heard.clear();
    // The bar is deleted with this notification still queued; the drain must then find no bar to
    // report on.
    bar->setCurrentRange(40, 10, notifyAsync);
    delete bar;
    drainMessages();  // the bar is gone: nothing
    EXPECT_TRUE(heard.empty());

    auto* doomed = new ScrollBar(true);
    doomed->setRangeLimits(0, 100, noNotification);
    doomed->setCurrentRange(0, 10, noNotification);
    // Armed after the silent range calls, so the deletion happens in the notified change below.
    // The listener logs 50 before it deletes the bar, which accounts for the single entry.
    first.deletes = true;
    doomed->addListener(&first);
    doomed->addListener(&second);
    doomed->onScroll = [&](double) { heard.push_back(-1); };
    doomed->setCurrentRange(50, 10, notifyNow);
    EXPECT_EQ(heard, std::vector<double>{50});  // later listeners and onScroll never run
}

TEST(ScrollBar, PagePressesRepeatWhileHeldOnASteppedClock) {
    guitest::RecordingPlatform platform;
    Host host(100, 300);
    // Declared after the host, so the bar is destroyed before the window that contains it.
    ScrollBar bar(true);
    bar.setBounds(0, 0, 10, 200);
    bar.setRangeLimits(0, 1000, noNotification);
    bar.setCurrentRange(0, 100, noNotification);
    host.addAndMakeVisible(bar);
    // The thumb covers 0 to 20 here. At a start of 300 it covers 60 to 80, so the pointer at 150
    // stays below it and the held press goes on paging down.
    host.press(5, 150);  // below the thumb: one page at once
    EXPECT_EQ(bar.getCurrentRangeStart(), 100.0);
    bar.timerCallback();  // 300 ms later, then every 50 ms
    EXPECT_EQ(bar.getCurrentRangeStart(), 200.0);
    bar.timerCallback();
    EXPECT_EQ(bar.getCurrentRangeStart(), 300.0);
    host.release(5, 150);
    bar.timerCallback();  // released: the timer stops without a page
    EXPECT_EQ(bar.getCurrentRangeStart(), 300.0);
    // A thumb drag moves by the share of the travel.
    int thumbStart = 0, thumbSize = 0;
    bar.getThumbPosition(thumbStart, thumbSize);
    // The thumb is 20 long and starts at 60, so y 65 lies inside it and begins a drag instead of
    // paging.
    host.press(5, float(thumbStart + 5));
    EXPECT_TRUE(bar.isDraggingThumb());
    host.move(5, float(thumbStart + 5 + 18));
    // 18 pixels of the 180 the thumb can travel are a tenth of the 900 possible starts: 300 + 90 =
    // 390.
    EXPECT_NEAR(bar.getCurrentRangeStart(), 300.0 + 900.0 * 18 / (200 - thumbSize), 1e-9);
    host.release(5, float(thumbStart + 23));
    EXPECT_FALSE(bar.isDraggingThumb());
    // The wheel: three steps a notch.
    bar.setSingleStepSize(10);
    host.peer().onWheelAt(5, 100, 0, -kNotch, false, {});
    // A negative delta scrolls towards the end: three steps of 10 take 390 to 420.
    EXPECT_NEAR(bar.getCurrentRangeStart(), 300.0 + 900.0 * 18 / (200 - thumbSize) + 30, 1e-9);
}

TEST(Viewport, VisibleAreas) {
    struct Case {
        const char* name;
        bool showHorizontal;
        int contentW, contentH;
        Rectangle<int> visible;
        bool vertical, horizontal;
    };
    // The bars depend on each other. In the first row, a height of 400 needs the vertical bar,
    // which leaves 290 of the width; 295 no longer fits, so the horizontal bar appears as well and
    // the height drops to 190. The second row forbids that bar, so the full height of 200 remains.
    const Case cases[] = {
        {"both bars", true, 295, 400, {0, 0, 290, 190}, true, true},
        {"the vertical bar only", false, 295, 400, {0, 0, 290, 200}, true, false},
        {"nothing to scroll", true, 300, 200, {0, 0, 300, 200}, false, false},
        {"wider only", true, 500, 100, {0, 0, 300, 190}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewport viewport;
        std::vector<Rectangle<int>> told;
        viewport.onVisibleAreaChanged = [&](const Rectangle<int>& r) { told.push_back(r); };
        viewport.setScrollBarThickness(10);
        viewport.setScrollBarsShown(true, c.showHorizontal);
        viewport.setSize(300, 200);
        auto* content = new Component;
        content->setSize(c.contentW, c.contentH);
        viewport.setViewedComponent(content);
        EXPECT_EQ(viewport.getViewArea(), c.visible);
        // Compares the last report only, so intermediate layouts may be reported on the way to the
        // final area.
        EXPECT_EQ(told.back(), c.visible);
        EXPECT_EQ(viewport.getVerticalScrollBar().isVisible(), c.vertical);
        EXPECT_EQ(viewport.getHorizontalScrollBar().isVisible(), c.horizontal);
    }
}

TEST(Viewport, ScrollingTheContent) {
    guitest::RecordingPlatform platform;
    Host host(400, 300);
    // Stands behind the viewport and counts the wheel events that it passes on.
    struct Counter : Component {
        int wheels = 0;
        void mouseWheelMove(const MouseEvent&, const MouseWheelDetails&) override { ++wheels; }
    } parent;
    parent.setBounds(0, 0, 400, 300);
    host.addAndMakeVisible(parent);
    Viewport viewport;
    viewport.setBounds(0, 0, 300, 200);
    viewport.setScrollBarThickness(10);
    viewport.setScrollBarsShown(true, false);
    parent.addAndMakeVisible(viewport);
    Component content;
    content.setSize(290, 1000);
    // The false keeps ownership here, as this content lives on the stack.
    viewport.setViewedComponent(&content, false);

    viewport.setViewPosition(0, 500);
    EXPECT_EQ(content.getY(), -500);
    EXPECT_EQ(viewport.getVerticalScrollBar().getCurrentRangeStart(), 500.0);
    // The furthest position is content height less view height, 300 - 200 = 100, so the old 500 is
    // pulled back.
    content.setSize(290, 300);  // shrinks under a 200-high view: back to 100
    EXPECT_EQ(viewport.getViewPosition(), (Point<int>{0, 100}));

    content.setSize(290, 1000);
    viewport.setViewPosition(0, 0);
    struct Wheel {
        float dx, dy;
        bool precise;
        int y;
    };
    // The rows run in order from 0 and build on each other. A classic notch moves 60, while a
    // precise delta moves by its own pixels: 60, then 60 + 1.5 * 50 = 135, then 135 - 60 = 75,
    // then 75 - 25 = 50.
    const Wheel wheels[] = {{0, -1, false, 60}, {0, -1.5f, true, 135}, {0, 1, false, 75}, {0, 0.5f, true, 50}};
    for (const Wheel& w : wheels) {
        host.peer().onWheelAt(50, 50, w.dx * kNotch, w.dy * kNotch, w.precise, {});
        EXPECT_EQ(viewport.getViewPosition().y, w.y);
    }
    // The viewport used up the vertical wheels, so the parent has heard none so far.
    EXPECT_EQ(parent.wheels, 0);
    // Horizontal deltas go to the parent with only the vertical bar allowed.
    host.peer().onWheelAt(50, 50, kNotch, 0, false, {});
    EXPECT_EQ(parent.wheels, 1);
    EXPECT_EQ(viewport.getViewPosition().x, 0);

    viewport.setViewPosition(0, 100);
    viewport.scrollToMakeVisible({0, 600, 50, 500});  // taller than the view: its top shows
    EXPECT_EQ(viewport.getViewPosition().y, 600);
    // 650 to 670 already lies within the visible 600 to 800, so nothing moves.
    viewport.scrollToMakeVisible({0, 650, 50, 20});
    EXPECT_EQ(viewport.getViewPosition().y, 600);

    EXPECT_TRUE(viewport.keyPressed(KeyPress(KeyPress::homeKey, ModifierKeys::commandModifier)));
    EXPECT_EQ(viewport.getViewPosition().y, 0);
    // Home without Command is refused and left for others to handle. Page down moves by the view's
    // height, 200.
    EXPECT_FALSE(viewport.keyPressed(KeyPress(KeyPress::homeKey)));
    EXPECT_TRUE(viewport.keyPressed(KeyPress(KeyPress::pageDownKey)));
    EXPECT_EQ(viewport.getViewPosition().y, 200);
    // 800 is the last position, 1000 - 200, so neither key below can move the view and both report
    // the key as unused.
    viewport.setViewPosition(0, 800);
    EXPECT_FALSE(viewport.keyPressed(KeyPress(KeyPress::pageDownKey)));  // at the bottom
    EXPECT_FALSE(viewport.keyPressed(KeyPress(KeyPress::downKey)));
    // The content was declared after the viewport and is destroyed first, so it is detached before
    // that happens.
    viewport.setViewedComponent(nullptr);
}

TEST(Viewport, AutoScroll) {
    Viewport viewport;
    viewport.setSize(300, 200);
    viewport.setScrollBarThickness(10);
    EXPECT_FALSE(viewport.autoScroll(-50, 10, 20, 8));  // nothing viewed
    auto* content = new Component;
    content->setSize(2000, 2000);
    viewport.setViewedComponent(content);
    viewport.setViewPosition(100, 100);
    // The arguments are the pointer's x and y, the width of the active border and the top speed.
    // An x of -50 is far outside and moves the full 8, from 100 to 92; a y of 10 is halfway into
    // the border of 20 and moves 4, to 96.
    EXPECT_TRUE(viewport.autoScroll(-50, 10, 20, 8));
    EXPECT_EQ(viewport.getViewPosition(), (Point<int>{92, 96}));
    EXPECT_FALSE(viewport.autoScroll(150, 100, 20, 8));  // away from the edges
    // A border of 0 turns scrolling off, even with the pointer outside the view.
    EXPECT_FALSE(viewport.autoScroll(-50, 10, 0, 8));
    viewport.setViewPositionProportionately(1.0, 0.5);
    // The proportion applies to the possible positions and not to the content size. Both bars take
    // 10 pixels, so 1.0 gives x = 1710 and 0.5 gives y = 905.
    EXPECT_EQ(viewport.getViewPosition(), (Point<int>{2000 - 290, (2000 - 190) / 2}));
}
