// The call-out box: which side it takes, its sizes for a 240 x 260 content, the arrow tip kept
// inside the body, hitTest, no arrow at size 0, re-placing on content and parent resizes,
// Escape, a click outside, a callback called once and a parent that goes first.
#include <gtest/gtest.h>

#include "framework/gui/KeyPress.h"
#include "framework/widgets/windows/CallOutBox.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;
using guitest::drainMessages;
using guitest::RecordingPlatform;

namespace {

struct Content : Component {
    Content(int w = 240, int h = 260) { setSize(w, h); }
};

// Counts its placements through its resizes.
struct Watched : CallOutBox {
    using CallOutBox::CallOutBox;
    void resized() override {
        ++resizes;
        CallOutBox::resized();
    }
    int resizes = 0;
};

}  // namespace

TEST(CallOutBox, SideAndSize) {
    RecordingPlatform platform;
    struct Case {
        const char* name;
        int parentW, parentH;
        Rectangle<int> target;
        CallOutBox::Side side;
        Rectangle<int> bounds;
        Point<float> tip;  // box coordinates
    };
    // A 240 x 260 content: a body of 260 x 280, a box of 260 x 292 or 272 x 280.
    const Case cases[] = {
        {"the top half: below", 800, 600, {300, 100, 40, 20}, CallOutBox::below, {190, 120, 260, 292}, {130, 0}},
        {"the bottom edge: above", 800, 600, {300, 560, 40, 20}, CallOutBox::above, {190, 268, 260, 292}, {130, 292}},
        {"short and wide, at the left: right",
         800,
         200,
         {4, 90, 30, 20},
         CallOutBox::right,
         {34, 4, 272, 280},
         {0, 96}},
        {"short and wide, at the right: left",
         800,
         200,
         {760, 90, 30, 20},
         CallOutBox::left,
         {488, 4, 272, 280},
         {272, 96}},
        // No side has room: the most room minus need, right before left on a tie; it runs past.
        {"nowhere fits", 300, 300, {100, 100, 100, 100}, CallOutBox::right, {200, 10, 272, 280}, {0, 140}},
        // Near the right edge: the body kept 4 inside, the tip over the target's centre ...
        {"near the right edge", 800, 600, {760, 100, 30, 20}, CallOutBox::below, {536, 120, 260, 292}, {239, 0}},
        // ... until the centre is less than 6 + 12 inside the body's end.
        {"at the right edge", 800, 600, {785, 100, 10, 20}, CallOutBox::below, {536, 120, 260, 292}, {242, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host parent(c.parentW, c.parentH);
        CallOutBox box(std::make_unique<Content>(), c.target, parent);
        EXPECT_EQ(box.getParentComponent(), &parent);
        EXPECT_EQ(box.getArrowSide(), c.side);
        EXPECT_EQ(box.getBounds(), c.bounds);
        EXPECT_EQ(box.getArrowTip(), c.tip);
        EXPECT_EQ(box.getBodyArea().getWidth(), 260);
        EXPECT_EQ(box.getBodyArea().getHeight(), 280);
        EXPECT_EQ(box.getContent()->getBounds(), box.getBodyArea().reduced(10, 10));
        // The outline holds the body and reaches the tip.
        const Rectangle<float> outline = box.getOutline().getBounds();
        EXPECT_TRUE(outline.contains(box.getBodyArea().toFloat()));
        EXPECT_TRUE(outline.expanded(0.01f, 0.01f).contains(box.getArrowTip()));
    }
}

TEST(CallOutBox, NoContentNoArrowAndHitTest) {
    RecordingPlatform platform;
    Host parent(800, 600);
    CallOutBox empty(nullptr, {300, 100, 40, 20}, parent);
    EXPECT_EQ(empty.getBodyArea().getWidth(), 20);  // two borders
    // A body narrower than twice the inset: the tip in the middle of the two limits.
    EXPECT_EQ(empty.getArrowTip().x, 10.0f);

    CallOutBox box(std::make_unique<Content>(), {300, 100, 40, 20}, parent);
    const struct {
        int x, y;
        bool hit;
    } points[] = {{0, 12, true},     {259, 291, true}, {10, 291, true},
                  {130, 5, false},   {130, 11, false},  // the arrow lets clicks through
                  {260, 100, false}, {100, 292, false}};
    for (const auto& p : points)
        EXPECT_EQ(box.hitTest(p.x, p.y), p.hit) << p.x << "," << p.y;
    box.setArrowSize(0);
    EXPECT_EQ(box.getBounds().getHeight(), 280);
    EXPECT_EQ(box.getOutline().getBounds(), box.getBodyArea().toFloat());
    box.setArrowSize(-5);  // clamped to 0
    EXPECT_EQ(box.getBounds().getHeight(), 280);
}

TEST(CallOutBox, FollowsItsContentAndItsParent) {
    RecordingPlatform platform;
    Host parent(800, 600);
    Watched box(std::make_unique<Content>(), {300, 300, 40, 20}, parent);
    box.resizes = 0;
    box.getContent()->setSize(100, 100);  // re-placed once
    EXPECT_EQ(box.resizes, 1);
    EXPECT_EQ(box.getBounds(), (Rectangle<int>{320 - 60, 320, 120, 132}));
    parent.setTopLeftPosition(50, 50);  // a move alone: nothing
    EXPECT_EQ(box.resizes, 1);
    parent.setSize(800, 400);  // now it does not fit below: above
    EXPECT_EQ(box.getArrowSide(), CallOutBox::above);
}

TEST(CallOutBox, ClosingIt) {
    RecordingPlatform platform;
    Host host(800, 600);
    int dismissed = 0;
    const struct {
        const char* how;
        std::function<void(CallOutBox&)> close;
    } ways[] = {
        {"Escape", [](CallOutBox& b) { EXPECT_TRUE(b.keyPressed(KeyPress(KeyPress::escapeKey))); }},
        {"Shift Escape", [](CallOutBox& b) { EXPECT_TRUE(b.keyPressed(KeyPress(KeyPress::escapeKey, 1))); }},
        {"Escape through the window",
         [&host](CallOutBox&) {
             host.peer().onKey(Key::escape, true, false, {});
             host.peer().onKey(Key::escape, false, false, {});
         }},
        {"a click outside",
         [&host](CallOutBox&) {
             host.press(700, 500);
             host.release(700, 500);
         }},
        {"a click on the arrow",
         [&host](CallOutBox& b) {
             const Point<int> tip = host.getLocalPoint(&b, Point<int>{130, 3});
             host.press(float(tip.x), float(tip.y));
             host.release(float(tip.x), float(tip.y));
         }},
        {"dismiss twice, then Escape",
         [](CallOutBox& b) {
             b.dismiss();
             b.dismiss();
             b.keyPressed(KeyPress(KeyPress::escapeKey));
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        dismissed = 0;
        CallOutBox& box = CallOutBox::launchAsynchronously(std::make_unique<Content>(), {300, 100, 40, 20}, host,
                                                           [&dismissed] { ++dismissed; });
        const Component::SafePointer<CallOutBox> safe(&box);
        EXPECT_TRUE(box.isCurrentlyModal());
        EXPECT_FALSE(box.keyPressed(KeyPress('a')));
        host.press(350, 200);  // inside the body: not an input attempt
        host.release(350, 200);
        EXPECT_EQ(dismissed, 0);
        w.close(box);
        EXPECT_EQ(dismissed, 1);
        drainMessages();
        EXPECT_EQ(safe, nullptr);  // deleted by the modal manager
        EXPECT_EQ(host.getNumChildComponents(), 0);
    }

    // Against a target component, in its window; the window destroyed while it shows.
    auto window = std::make_unique<Host>(500, 400);
    Component target;
    target.setBounds(100, 50, 30, 20);
    window->addAndMakeVisible(target);
    dismissed = 0;
    CallOutBox& box =
        CallOutBox::launchAsynchronously(std::make_unique<Content>(40, 40), target, [&dismissed] { ++dismissed; });
    EXPECT_EQ(box.getParentComponent(), window.get());
    EXPECT_EQ(box.getArrowTip() + box.getPosition().toFloat(), (Point<float>{115, 70}));
    window.reset();  // ASan: the box lets go of its parent
    EXPECT_EQ(dismissed, 1);
    drainMessages();
}
