// The tabbed frame, headless on the recording platform: the current tab after removals, the
// compact strip at its width limit (pixel probes and tooltips), where a drop docks, and what a
// drop does.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>

#include "app/mainwindow/docking/PanelFrame.h"
#include "framework/core/JSON.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/system/MessageLoop.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace ardel {
namespace {

using morvel::Component;

morvel::Image paintOf(PanelFrame& frame) {
    morvel::Image image(morvel::Image::ARGB, frame.getWidth(), frame.getHeight(), true);
    morvel::Graphics g(image);
    frame.paint(g);
    frame.paintOverChildren(g);
    return image;
}

TEST(PanelFrameTabs, TheCurrentTabAfterRemovals) {
    struct Case {
        int current, removed, left;
    };
    for (const Case& c : {Case{2, 0, 2},  // the one now at index 0 (the old tab 1) shows
                          {2, 2, 2},      // the last, current: the new last
                          {0, 1, 2},      // another tab: the one now at that index shows
                          {1, 5, 3}}) {   // out of range: nothing
        PanelFrame frame;
        frame.setBounds(0, 0, 300, 200);
        Component a, b, cc;
        frame.addTab("A", &a);
        frame.addTab("B", &b);
        frame.addTab("C", &cc);
        EXPECT_EQ(frame.currentTab(), 0);  // the first tab added shows; later ones do not change it
        frame.setCurrentTab(c.current);
        Component* removed = frame.removeTab(c.removed);
        EXPECT_EQ(removed == nullptr, c.removed >= 3);
        EXPECT_EQ(frame.getNumTabs(), c.left);
        EXPECT_EQ(frame.currentTab(), c.removed < 3 ? std::min(c.removed, c.left - 1) : c.current);
        for (const PanelFrame::Tab& t : frame.tabs())
            EXPECT_EQ(t.component->isVisible(), t.component == frame.currentComponent());
        if (removed != nullptr) {
            EXPECT_EQ(removed->getParentComponent(), nullptr);
        }
    }
    PanelFrame frame;
    Component only;
    frame.addTab("Only", &only);
    EXPECT_EQ(frame.removeTab(0), &only);
    EXPECT_EQ(frame.currentTab(), -1);
    EXPECT_EQ(frame.removeTab(0), nullptr);
}

struct Strip : ::testing::Test {
    Strip() {
        host.addAndMakeVisible(frame);
        frame.tabIcon = [](Component*) { return theme::Icon::sourceMonitor; };
        for (Component& c : panels)
            frame.addTab("Audio Track Mixer", &c);
        frame.setCurrentTab(1);
    }
    guitest::RecordingPlatform platform;
    widgettest::Host host{1200, 300};
    PanelFrame frame;
    std::array<Component, 5> panels;
};

TEST_F(Strip, CrowdedTabsShrinkToTheirIconsAndNameThemInTooltips) {
    // Five full tabs need about 5 x (18 + text + 18); at 400 pixels they do not fit.
    frame.setBounds(0, 0, 400, 200);
    morvel::Image picture = paintOf(frame);
    ASSERT_TRUE(frame.isCompact());
    for (int i : {0, 2, 3, 4})
        EXPECT_FLOAT_EQ(frame.tabs()[std::size_t(i)].endX - frame.tabs()[std::size_t(i)].startX, 30.0f) << i;
    const PanelFrame::Tab& current = frame.tabs()[1];
    EXPECT_GT(current.endX - current.startX, 100.0f);
    EXPECT_FLOAT_EQ(frame.tabs()[0].startX, 10.0f);
    EXPECT_FLOAT_EQ(current.startX, 42.0f);
    // The strip colour, the closing line, and the current tab's underline in the inactive grey.
    EXPECT_EQ(picture.getPixelAt(395, 3).getARGB(), 0xff1e1e1eu);
    EXPECT_EQ(picture.getPixelAt(5, 25).getARGB(), 0xff2a2a2au);
    EXPECT_EQ(picture.getPixelAt(int(current.startX) + 10, 23).getARGB(), 0xff6a6a6au);
    // Hovering an icon-only tab names it.
    host.move(float(frame.tabs()[3].startX + 15.0f), 12.0f);
    EXPECT_EQ(frame.getTooltip(), morvel::String("Audio Track Mixer"));
    host.move(200.0f, 100.0f);
    EXPECT_EQ(frame.getTooltip(), morvel::String());

    // Active: the underline turns to the accent and the frame is outlined.
    frame.activate();
    picture = paintOf(frame);
    EXPECT_EQ(picture.getPixelAt(int(current.startX) + 10, 24).getARGB(), 0xff2d8cebu);
    EXPECT_EQ(picture.getPixelAt(0, 100).getARGB(), 0xff2d8cebu);
    EXPECT_EQ(picture.getPixelAt(399, 100).getARGB(), 0xff2d8cebu);

    // Wide enough, the full tabs come back and the tooltips stop.
    frame.setBounds(0, 0, 1200, 200);
    paintOf(frame);
    EXPECT_FALSE(frame.isCompact());
    EXPECT_GT(frame.tabs()[3].endX - frame.tabs()[3].startX, 100.0f);
    host.move(float(frame.tabs()[3].startX + 15.0f), 12.0f);
    EXPECT_EQ(frame.getTooltip(), morvel::String());
    PanelFrame::active = nullptr;
}

TEST(PanelFrameDrops, WhereADropDocks) {
    struct Case {
        bool movable;
        float x, y;
        bool fromSelf;
        DockEdge edge;
    };
    for (const Case& c : {Case{true, 200, 10, false, DockEdge::none},  // the strip: a plain tab move
                          {true, 200, 150, false, DockEdge::none},     // the middle of a frame taking tabs
                          {true, 200, 290, false, DockEdge::bottom},   // within 25 % of the bottom
                          {true, 5, 150, false, DockEdge::left},
                          {true, 395, 150, false, DockEdge::right},
                          {true, 200, 40, false, DockEdge::top},
                          {false, 200, 150, false, DockEdge::left},   // edge docks only: the tie goes left
                          {false, 200, 10, false, DockEdge::top},     // its strip counts too
                          {true, 200, 290, true, DockEdge::none}}) {  // its own only tab
        PanelFrame frame;
        frame.setBounds(0, 0, 400, 300);
        Component panel;
        frame.addTab("P", &panel);
        frame.tabsMovable = c.movable;
        frame.edgeDocking = true;
        frame.onDock = [](PanelFrame&, PanelFrame&, int, DockEdge) {};
        PanelFrame other;
        EXPECT_EQ(frame.dropEdgeAt({c.x, c.y}, c.fromSelf ? &frame : &other), c.edge) << c.x << ", " << c.y;
        frame.onDock = nullptr;
        EXPECT_EQ(frame.dropEdgeAt({5, 150}, &other), DockEdge::none);
    }
}

TEST(PanelFrameDrops, ADropMovesOrDocksTheTab) {
    PanelFrame source, target;
    source.setBounds(0, 0, 400, 300);
    target.setBounds(0, 0, 400, 300);
    Component a, b;
    source.addTab("A", &a);
    source.addTab("B", &b);
    std::vector<std::string> calls;
    for (PanelFrame* f : {&source, &target}) {
        f->tabsMovable = f->edgeDocking = true;
        f->onDock = [&](PanelFrame& t, PanelFrame& s, int i, DockEdge e) {
            calls.push_back(fmt::format("dock {} {} {} {}", &t == &target, &s == &source, i, int(e)));
        };
        f->onEmpty = [&](PanelFrame& f) { calls.push_back(fmt::format("empty {}", &f == &source)); };
    }
    const auto details = [](const char* type, int index, morvel::Component* from, int x, int y) {
        return morvel::DragAndDropTarget::SourceDetails{
            morvel::Var::object({{"type", type}, {"index", index}}), from, {x, y}, {}};
    };
    EXPECT_FALSE(target.isInterestedInDragSource(details("media", 0, &source, 0, 0)));
    Component notAFrame;
    EXPECT_FALSE(target.isInterestedInDragSource(details("panelTab", 0, &notAFrame, 0, 0)));
    EXPECT_TRUE(target.isInterestedInDragSource(details("panelTab", 0, &source, 0, 0)));

    target.itemDragMove(details("panelTab", 1, &source, 200, 150));
    EXPECT_TRUE(target.isHighlighted());
    target.itemDragMove(details("panelTab", 1, &source, 200, 290));
    EXPECT_EQ(target.shownDropEdge(), DockEdge::bottom);
    EXPECT_FALSE(target.isHighlighted());
    target.itemDragExit(details("panelTab", 1, &source, 200, 290));
    EXPECT_EQ(target.shownDropEdge(), DockEdge::none);

    target.itemDropped(details("panelTab", 7, &source, 200, 10));   // no such tab
    target.itemDropped(details("panelTab", 0, &source, 200, 290));  // the bottom quarter: a dock request
    EXPECT_EQ(calls, (std::vector<std::string>{"dock true true 0 4"}));
    target.itemDropped(details("panelTab", 1, &source, 200, 10));  // the strip: moved here
    ASSERT_EQ(target.getNumTabs(), 1);
    EXPECT_EQ(target.currentComponent(), &b);
    EXPECT_EQ(PanelFrame::active, &target);
    source.itemDropped(details("panelTab", 0, &source, 200, 10));  // onto its own frame: nothing
    source.isDock = true;
    target.itemDropped(details("panelTab", 0, &source, 200, 10));
    EXPECT_EQ(calls.back(), "empty true");
    EXPECT_EQ(target.getNumTabs(), 2);
    PanelFrame::active = nullptr;
}

}  // namespace
}  // namespace ardel

namespace ardel {
namespace {

struct DragWindow : widgettest::Host, morvel::DragAndDropContainer {
    DragWindow() : Host(600, 300) {}
};

TEST(PanelFrameDrags, ATabDragStartsAtEightPixelsWhenTheFrameMayGiveItAway) {
    guitest::RecordingPlatform platform;
    struct Case {
        int tabs;
        bool movable, isDock;
        float moved;
        bool starts;
    };
    for (const Case& c : {Case{2, true, false, 7.0f, false},
                          {2, true, false, 8.0f, true},
                          {1, true, false, 40.0f, false},  // the only tab of a frame that may not empty
                          {1, true, true, 40.0f, true},    // a dock frame may
                          {2, false, false, 40.0f, false}}) {
        DragWindow window;
        PanelFrame frame;
        window.addAndMakeVisible(frame);
        frame.setBounds(0, 0, 600, 300);
        frame.tabsMovable = c.movable;
        frame.isDock = c.isDock;
        std::array<Component, 2> panels;
        for (int i = 0; i < c.tabs; ++i)
            frame.addTab("Tab", &panels[std::size_t(i)]);
        window.repainted();
        const float x = std::floor((frame.tabs()[0].startX + frame.tabs()[0].endX) / 2.0f);
        window.press(x, 12);
        window.move(x + c.moved, 12);
        EXPECT_EQ(window.isDragAndDropActive(), c.starts) << c.tabs << " " << c.moved << " " << c.isDock;
        if (c.starts) {
            EXPECT_EQ(morvel::JSON::toString(window.getCurrentDragDescription()).toStdString(),
                      R"({"type":"panelTab","index":0})");
        }
        window.release(x + c.moved, 12);
        morvel::MessageLoop::getInstance().dispatchPending();
    }
}

TEST(PanelFrameLayout, TheHeaderComponentAndThePanelArea) {
    PanelFrame frame;
    Component panel, header;
    frame.addTab("P", &panel);
    header.setSize(150, 10);
    frame.setHeaderRight(&header);
    frame.setBounds(0, 0, 400, 300);
    frame.setBounds(0, 0, 400, 300);  // a second layout keeps the width
    EXPECT_EQ(header.getBounds(), (morvel::Rectangle<int>{252, 2, 146, 22}));
    EXPECT_EQ(panel.getBounds(), (morvel::Rectangle<int>{1, 26, 398, 273}));
    // Narrow: the header keeps W - 120 at most; a frame lower than the strip gives the panel nothing.
    frame.setBounds(0, 0, 200, 20);
    EXPECT_EQ(header.getBounds(), (morvel::Rectangle<int>{122, 2, 76, 16}));
    EXPECT_EQ(panel.getBounds(), (morvel::Rectangle<int>{1, 20, 198, 0}));
}

}  // namespace
}  // namespace ardel
