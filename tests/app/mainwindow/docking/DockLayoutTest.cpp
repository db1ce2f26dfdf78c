// Layout arithmetic of the docking containers: dock-area splits with their 80-pixel panes,
// split views with their minimums and divider drags, the bottom-right strip at its widths;
// dock-tree edits and the tree form read back, hostile trees included.
#include <gtest/gtest.h>

#include "app/mainwindow/docking/DockArea.h"
#include "app/mainwindow/docking/DockingWorkspace.h"
#include "app/mainwindow/docking/SplitView.h"
#include "framework/core/JSON.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace ardel {
namespace {

using morvel::Component;
using morvel::Rectangle;

TEST(DockArithmetic, PanesFollowTheRatioAndTheirLimits) {
    struct Case {
        bool vertical;
        int size;
        float ratio;
        int first, second;
    };
    for (const Case& c : {Case{false, 150, 0.9f, 75, 71},  // under 160: divided in the middle
                          {false, 1000, 0.9f, 896, 100},   // 0.9 of 996, rounded
                          {false, 400, 0.05f, 80, 316},    // the first pane keeps 80
                          {true, 400, 0.95f, 316, 80},     // and the second
                          {true, 161, 0.5f, 80, 77},       // at 161 both limits are 80
                          {false, 0, 0.5f, 0, 0}}) {
        Component anchor, other;
        DockArea area(anchor);
        // The last argument of split() is the share of the new pane, so the complement is passed
        // to give the anchor the ratio of the row.
        area.split(&anchor, &other, c.vertical ? DockEdge::bottom : DockEdge::right, 1.0f - c.ratio);
        area.setBounds(0, 0, c.vertical ? 300 : c.size, c.vertical ? c.size : 300);
        const Rectangle<int> a = anchor.getBounds(), b = other.getBounds();
        EXPECT_EQ(c.vertical ? a.height : a.width, c.first) << c.size << " @ " << c.ratio;
        EXPECT_EQ(c.vertical ? b.height : b.width, c.second) << c.size << " @ " << c.ratio;
        EXPECT_EQ(c.vertical ? b.y : b.x, c.size == 0 ? 4 : c.first + 4);
    }
}

// The second pane's minimum caps the first at 1000 - 4 - 240 = 756. The first pane's minimum
// counts up to half the width, so 600 acts as 500 and leaves 496. At width 100 both halves are
// fixed at 50 and 46.
TEST(DockArithmetic, SplitViewsKeepTheirMinimumsAndClampDrags) {
    guitest::RecordingPlatform platform;
    struct Case {
        int width, minFirst, minSecond;
        float ratio;
        int first, second;
    };
    for (const Case& c : {Case{1000, 60, 60, 0.5f, 498, 498},
                          {1000, 600, 240, 0.8f, 756, 240},  // 0.8 of 996 would leave the second under 240
                          {1000, 600, 240, 0.3f, 500, 496},  // the first's limit is at most half
                          {100, 60, 60, 0.9f, 50, 46},       // no room: halves
                          {1000, 60, 60, 0.0f, 60, 936}}) {
        Component first, second;
        SplitView view(false, first, second, 0.5f);
        view.minFirst = c.minFirst;
        view.minSecond = c.minSecond;
        view.setBounds(0, 0, c.width, 200);
        view.setRatio(c.ratio);
        EXPECT_EQ(first.getWidth(), c.first) << c.width << " @ " << c.ratio;
        EXPECT_EQ(second.getWidth(), c.second) << c.width << " @ " << c.ratio;
    }
    // A drag far past either end stops at 0.02 / 0.98, the panes still at their minimums.
    widgettest::Host host(1000, 300);
    Component top, bottom;
    SplitView view(true, top, bottom, 0.5f);
    host.addAndMakeVisible(view);
    view.setBounds(0, 0, 1000, 300);
    // At ratio 0.5 the top pane is half of 296, or 148 pixels high, so y = 149 lies on the
    // divider.
    host.press(500, 149);
    host.move(500, 5000);
    // The stored ratio and the layout are limited separately: the ratio goes to 0.98, which alone
    // would leave the bottom pane about 6 pixels, and the layout then holds it at its default
    // minimum of 60.
    EXPECT_FLOAT_EQ(view.getRatio(), 0.98f);
    EXPECT_EQ(bottom.getHeight(), 60);
    host.release(500, 5000);
    // The divider has moved with the first drag, so its position is taken from the top pane's
    // present height.
    host.press(500, top.getHeight() + 1);
    host.move(500, -5000);
    EXPECT_FLOAT_EQ(view.getRatio(), 0.02f);
    EXPECT_EQ(top.getHeight(), 60);
    host.release(500, -5000);
}

// At 1000 the widths add up as 46 + 4 + 882 + 4 + 64. At 100 the timeline is down to nothing and
// its second gap is gone, so the meters get 100 - 46 - 4 = 50. At 40 the tools take the whole
// width.
TEST(DockArithmetic, TheStripGivesWayTimelineFirst) {
    struct Case {
        int width;
        Rectangle<int> tools, timeline, meters;
    };
    for (const Case& c : {Case{40, {0, 0, 40, 90}, {40, 0, 0, 90}, {40, 0, 0, 90}},
                          {100, {0, 0, 46, 90}, {50, 0, 0, 90}, {50, 0, 50, 90}},
                          {1000, {0, 0, 46, 90}, {50, 0, 882, 90}, {936, 0, 64, 90}}}) {
        PanelFrame tools, timeline, meters;
        DockingWorkspace::BottomRight strip(tools, timeline, meters);
        strip.setBounds(0, 0, c.width, 90);
        EXPECT_EQ(tools.getBounds(), c.tools) << c.width;
        EXPECT_EQ(timeline.getBounds(), c.timeline) << c.width;
        EXPECT_EQ(meters.getBounds(), c.meters) << c.width;
    }
}

// Writes the tree as JSON with component names as leaves, so that a whole structure can be
// compared as one string. Components therefore need distinct names in the tests that use it.
std::string treeOf(const DockArea& area) {
    return morvel::JSON::toString(area.toVar([](Component* c) { return c->getName(); })).toStdString();
}

TEST(DockTree, SplitsAndRemovalsEditTheTree) {
    Component anchor("anchor"), left("left"), below("below");
    DockArea area(anchor);
    area.setBounds(0, 0, 800, 600);
    area.split(&anchor, &left, DockEdge::left, 0.4f);
    // "r" is the share of "a", the left or upper child. A pane added on the left becomes "a" and
    // keeps 0.4; one added below becomes "b", so the same 0.4 is stored as 0.6 for the anchor. The
    // long decimals are float values written as doubles.
    EXPECT_EQ(treeOf(area), R"({"v":false,"r":0.4000000059604645,"a":{"leaf":"left"},"b":{"leaf":"anchor"}})");
    area.split(&anchor, &below, DockEdge::bottom, 0.4f);
    EXPECT_EQ(treeOf(area), R"({"v":false,"r":0.4000000059604645,"a":{"leaf":"left"},"b":{"v":true,)"
                            R"("r":0.6000000238418579,"a":{"leaf":"anchor"},"b":{"leaf":"below"}}})");
    EXPECT_TRUE(below.isVisible());
    EXPECT_EQ(area.leaves(), (std::vector<Component*>{&left, &anchor, &below}));
    // Nothing happens for a null component, no edge, or a target outside the tree.
    Component stranger;
    area.split(&anchor, nullptr, DockEdge::top, 0.4f);
    area.split(&anchor, &stranger, DockEdge::none, 0.4f);
    area.split(&stranger, &stranger, DockEdge::top, 0.4f);
    EXPECT_EQ(area.leaves().size(), 3u);

    // The anchor cannot be removed, so the area keeps at least one leaf.
    EXPECT_FALSE(area.removeLeaf(&anchor));
    EXPECT_FALSE(area.removeLeaf(&stranger));
    EXPECT_TRUE(area.removeLeaf(&left));
    // The removed leaf's sibling takes the place of their parent with its own direction and ratio
    // unchanged. The anchor then has the full width and 0.6 of 596 = 357.6, rounded to 358 pixels.
    EXPECT_EQ(treeOf(area), R"({"v":true,"r":0.6000000238418579,"a":{"leaf":"anchor"},"b":{"leaf":"below"}})");
    EXPECT_EQ(left.getParentComponent(), nullptr);
    EXPECT_EQ(anchor.getBounds(), (Rectangle<int>{0, 0, 800, 358}));
    area.reset();
    EXPECT_EQ(treeOf(area), R"({"leaf":"anchor"})");
    EXPECT_EQ(below.getParentComponent(), nullptr);
}

TEST(DockTree, ReadingIsLenientAndKeepsTheAnchor) {
    Component anchor("anchor"), x("x"), y("y");
    // Returns null for an unknown name, which is how a saved tree with a panel that no longer
    // exists reaches fromVar().
    const auto resolve = [&](const morvel::String& name) -> Component* {
        for (Component* c : {&anchor, &x, &y})
            if (c->getName() == name)
                return c;
        return nullptr;
    };
    struct Case {
        const char* tree;
        const char* read;
    };
    // Ratios are held between 0.05 and 0.95, so 2 is read as 0.95, and a number given as text is
    // accepted. A leaf that cannot be resolved gives its place to its sibling. Input without the
    // anchor, or that is no object at all, yields the anchor alone.
    for (const Case& c : {
             Case{R"({"leaf":"nobody"})", R"({"leaf":"anchor"})"},
             {R"({"v":true,"r":2,"a":{"leaf":"anchor"},"b":{"leaf":"x"}})",
              R"({"v":true,"r":0.949999988079071,"a":{"leaf":"anchor"},"b":{"leaf":"x"}})"},
             {R"({"a":{"leaf":"anchor"},"b":{"leaf":"nobody"}})", R"({"leaf":"anchor"})"},
             {R"({"a":{"leaf":"nobody"},"b":{"leaf":"anchor"}})", R"({"leaf":"anchor"})"},
             {R"({"a":{"leaf":"anchor"},"b":{"leaf":"x"}})",  // "r" missing: 0.05; "v" missing: false
              R"({"v":false,"r":0.05000000074505806,"a":{"leaf":"anchor"},"b":{"leaf":"x"}})"},
             {R"({"a":{"leaf":"x"},"b":{"leaf":"y"}})", R"({"leaf":"anchor"})"},  // no anchor: reset
             // A component named twice is shown once.
             {R"({"r":0.5,"a":{"leaf":"x"},"b":{"r":0.5,"a":{"leaf":"anchor"},"b":{"leaf":"x"}}})",
              R"({"v":false,"r":0.5,"a":{"leaf":"x"},"b":{"leaf":"anchor"}})"},
             {R"({"r":"0.5","a":{"leaf":"anchor"},"b":{"leaf":"y"}})",
              R"({"v":false,"r":0.5,"a":{"leaf":"anchor"},"b":{"leaf":"y"}})"},
             {R"([1,2])", R"({"leaf":"anchor"})"},
         }) {
        DockArea area(anchor);
        area.fromVar(morvel::JSON::fromString(c.tree), resolve);
        EXPECT_EQ(treeOf(area), c.read) << c.tree;
        // A component that was resolved but then dropped must not stay behind as a child. In the
        // row without an anchor, for example, x and y are both found and yet neither may have the
        // area as its parent.
        const auto leaves = area.leaves();
        for (Component* leaf : {&x, &y})
            EXPECT_EQ(leaf->getParentComponent() == &area,
                      std::find(leaves.begin(), leaves.end(), leaf) != leaves.end())
                << c.tree;
    }
}

TEST(DockTree, DividerDragsMoveTheOuterSplit) {
    guitest::RecordingPlatform platform;
    widgettest::Host host(1000, 600);
    Component anchor, right, below;
    DockArea area(anchor);
    host.addAndMakeVisible(area);
    area.setBounds(0, 0, 1000, 600);
    area.split(&anchor, &right, DockEdge::right, 0.5f);
    // Splits the left half again, so the divider between anchor and right belongs to the root and
    // the one above "below" to the nested split.
    area.split(&anchor, &below, DockEdge::bottom, 0.5f);
    const int divider = anchor.getWidth();
    host.move(float(divider + 1), 100);
    EXPECT_EQ(guitest::RecordingPlatform::viewOf(host)->cursor, morvel::Cursor::resizeLeftRight);
    host.press(float(divider + 1), 100);
    host.move(float(divider + 1 + 199), 100);
    host.release(float(divider + 200), 100);
    // The ratio moves by the distance dragged, 199 of the 996 pixels left beside the divider,
    // giving about 0.7. Grabbing the divider one pixel inside its edge adds nothing.
    EXPECT_FLOAT_EQ(area.root().ratio, 0.5f + 199.0f / 996.0f);
    host.move(100, float(below.getY() - 2));
    EXPECT_EQ(guitest::RecordingPlatform::viewOf(host)->cursor, morvel::Cursor::resizeUpDown);
}

}  // namespace
}  // namespace ardel
