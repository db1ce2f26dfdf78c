// The docking operations on a workspace of test panels: the registry, the frames at start,
// dock frame names, edge docks and their refusals, undocking into windows and back, the posted
// calls, and a tab dragged through the drag container.
#include <gtest/gtest.h>

#include "framework/core/JSON.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "tests/app/mainwindow/docking/DockingFixture.h"

namespace ardel {
namespace {

using test::dock::Fixture;

// A component's bounds in the window's coordinates.
morvel::Rectangle<int> inWindow(Fixture& f, const morvel::Component& c) {
    const morvel::Rectangle<int> window = f.window.getScreenBounds();
    return c.getScreenBounds().translated(-window.x, -window.y);
}

TEST(DockingRegistry, IdsFramesAndTitles) {
    Fixture f(1600, 960, false);
    DockingWorkspace& w = *f.workspace;
    morvel::Component stranger;
    EXPECT_EQ(w.panelId(&stranger), "");
    EXPECT_EQ(w.panelTitle(&stranger), morvel::String());
    EXPECT_EQ(w.panelById("Export"), nullptr);
    EXPECT_EQ(w.panelById("export"), nullptr);  // the export form is absent here
    EXPECT_EQ(w.panelById("history"), &f.panel("history"));
    EXPECT_EQ(w.panelId(&f.panel("capture")), "capture");
    EXPECT_EQ(w.panelTitle(&f.panel("program")), morvel::String("Program: Sequence 01"));
    EXPECT_EQ(w.frameOf(&f.timeline), nullptr);
    EXPECT_EQ(w.frameByName("right"), &w.right());
    EXPECT_EQ(w.frameName(&w.timelineFrame()), "");
}

TEST(DockingRegistry, TheWorkspaceAtStart) {
    Fixture f;
    DockingWorkspace& w = *f.workspace;
    const auto places = f.places();
    const std::map<std::string, std::string> expected{
        {"source", "topLeft"},     {"effectControls", "topLeft"}, {"scopes", "topLeft"},
        {"mixer", "topLeft"},      {"program", "topRight"},       {"project", "bottomLeft"},
        {"effects", "bottomLeft"}, {"markers", "bottomLeft"},     {"captions", "bottomLeft"},
        {"history", "bottomLeft"}, {"exportQueue", "bottomLeft"}, {"export", "bottomLeft"},
        {"vovarav", "right"},      {"essentialSound", "right"},   {"ai", "right"},
        {"capture", "right"}};
    EXPECT_EQ(places, expected);
    EXPECT_EQ(w.topLeft().currentComponent(), &f.panel("source"));
    EXPECT_EQ(w.topRight().currentComponent(), &f.panel("program"));
    EXPECT_EQ(w.bottomLeft().currentComponent(), &f.panel("project"));
    EXPECT_EQ(w.right().currentComponent(), &f.panel("vovarav"));
    EXPECT_EQ(PanelFrame::active, &w.timelineFrame());
    EXPECT_EQ(w.right().tabs()[1].name, morvel::String("Zezedazad Odido"));
    // Under the title bar's strip: the right column keeps 240 pixels, the bottom row 220.
    EXPECT_EQ(w.rightSplit().getBounds(), (morvel::Rectangle<int>{0, 0, 1600, 960}));
    EXPECT_EQ(w.right().getWidth(), 1600 - 4 - 1277);
    w.showPanel(&f.timeline);  // no frame holds it: nothing
    EXPECT_EQ(PanelFrame::active, &w.timelineFrame());
    w.showPanel(&f.panel("history"));
    EXPECT_EQ(PanelFrame::active, &w.bottomLeft());
    EXPECT_EQ(w.bottomLeft().currentComponent(), &f.panel("history"));
}

TEST(DockingFrames, AutomaticNamesSkipRestoredOnes) {
    Fixture f;
    DockingWorkspace& w = *f.workspace;
    w.newDockFrame("dock1");
    w.newDockFrame("dock3");
    EXPECT_EQ(w.frameName(w.newDockFrame({})), "dock2");
    EXPECT_EQ(w.frameName(w.newDockFrame({})), "dock4");
    w.removeDockFrame(&w.topLeft());  // a standard frame is never removed
    EXPECT_EQ(w.topLeft().getNumTabs(), 4);
}

TEST(DockingFrames, EdgeDocksAndTheirRefusals) {
    Fixture f;
    DockingWorkspace& w = *f.workspace;
    // The only tab of a frame: refused onto itself and from a standard frame.
    w.dockTab(w.topRight(), w.topRight(), 0, DockEdge::left);
    w.dockTab(w.topLeft(), w.topRight(), 0, DockEdge::left);
    w.dockTab(w.topLeft(), w.bottomLeft(), 9, DockEdge::left);
    w.dockTab(w.topLeft(), w.bottomLeft(), 0, DockEdge::none);
    EXPECT_TRUE(w.dockFrames().empty());

    w.dockTab(w.topRight(), w.bottomLeft(), 1, DockEdge::bottom);  // effects below the program
    ASSERT_EQ(w.dockFrames().size(), 1u);
    PanelFrame* dock1 = w.frameByName("dock1");
    EXPECT_EQ(w.frameOf(&f.panel("effects")), dock1);
    EXPECT_EQ(w.areaOf(dock1), w.areas()[1]);
    EXPECT_EQ(PanelFrame::active, dock1);
    // Beside the timeline: the new frame is split off beside the whole strip.
    w.dockTab(w.timelineFrame(), w.bottomLeft(), 0, DockEdge::right);
    PanelFrame* dock2 = w.frameByName("dock2");
    EXPECT_EQ(w.areaOf(dock2), w.areas()[3]);
    EXPECT_EQ(w.areas()[3]->leaves(), (std::vector<morvel::Component*>{&w.bottomRight(), dock2}));
    // The only tab of a dock frame may go: the emptied frame goes after the posted call.
    w.dockTab(w.topLeft(), *dock1, 0, DockEdge::top);
    EXPECT_NE(w.frameByName("dock1"), nullptr);
    f.drain();
    EXPECT_EQ(w.frameByName("dock1"), nullptr);
    EXPECT_EQ(w.frameName(w.frameOf(&f.panel("effects"))), "dock3");
    EXPECT_EQ(w.areas()[1]->leaves(), (std::vector<morvel::Component*>{&w.topRight()}));
    f.places();
}

TEST(DockingWindows, UndockAndRedock) {
    Fixture f;
    DockingWorkspace& w = *f.workspace;
    w.undockPanel(&f.panel("program"));  // the only tab of topRight
    EXPECT_FALSE(w.isFloating(&f.panel("program")));

    morvel::Component& history = f.panel("history");
    history.setSize(200, 100);
    w.undockPanel(&history);
    ASSERT_TRUE(w.isFloating(&history));
    EXPECT_EQ(w.floatingPanels().back()->getWidth(), 400);
    EXPECT_EQ(w.floatingPanels().back()->getHeight(), 300);
    EXPECT_TRUE(w.floatingPanels().back()->isOnDesktop());
    EXPECT_EQ(f.places()["history"], "floating");
    // Closed through its button, it comes back after the posted call, at the end of its home.
    w.floatingPanels().back()->closeButtonPressed();
    EXPECT_TRUE(w.isFloating(&history));
    f.drain();
    EXPECT_FALSE(w.isFloating(&history));
    EXPECT_EQ(w.bottomLeft().tabs().back().component, &history);
    EXPECT_EQ(w.bottomLeft().currentComponent(), &history);

    // From dock2, which is then removed: it returns to bottomLeft.
    w.dockTab(w.topLeft(), w.bottomLeft(), 0, DockEdge::left);
    w.dockTab(w.topLeft(), w.bottomLeft(), 0, DockEdge::left);
    PanelFrame* dock2 = w.frameByName("dock2");
    ASSERT_NE(dock2, nullptr);
    morvel::Component* moved = dock2->tabs()[0].component;
    w.undockPanel(moved);
    f.drain();
    EXPECT_EQ(w.frameByName("dock2"), nullptr);  // its only tab floated
    w.redockPanel(moved);
    EXPECT_EQ(w.frameOf(moved), &w.bottomLeft());
    f.places();
}

TEST(DockingWindows, ADestroyedWorkspaceRedocksNothing) {
    auto f = std::make_unique<Fixture>();
    f->workspace->undockPanel(&f->panel("ai"));
    f->workspace->floatingPanels().back()->closeButtonPressed();
    f->workspace.reset();
    morvel::MessageLoop::getInstance().dispatchPending();
    EXPECT_EQ(f->panels[DockingWorkspace::ai].getParentComponent(), nullptr);
}

TEST(DockingDrags, ATabDraggedIntoAStripAndOntoABottomQuarter) {
    Fixture f;
    DockingWorkspace& w = *f.workspace;
    f.window.repainted();  // paints the strips, which measures the tabs
    const auto dragTab = [&](PanelFrame& from, int tab, morvel::Point<float> to) {
        const morvel::Rectangle<int> origin = inWindow(f, from);
        const PanelFrame::Tab& t = from.tabs()[std::size_t(tab)];
        const float x = float(origin.x) + (t.startX + t.endX) / 2.0f, y = float(origin.y) + 12.0f;
        f.window.press(x, y);
        f.window.move(x + 20.0f, y, {});
        f.window.move(to.x, to.y, {});
        f.window.release(to.x, to.y);
        f.drain();
    };
    // Effects (bottomLeft, tab 1) into topLeft's strip.
    const morvel::Rectangle<int> topLeft = inWindow(f, w.topLeft());
    dragTab(w.bottomLeft(), 1, {float(topLeft.x + 300), float(topLeft.y + 10)});
    EXPECT_EQ(w.frameOf(&f.panel("effects")), &w.topLeft());
    // Markers (now bottomLeft's tab 1) onto the bottom quarter of topRight.
    f.window.repainted();
    const morvel::Rectangle<int> tr = inWindow(f, w.topRight());
    dragTab(w.bottomLeft(), 1, {float(tr.x + tr.width / 2), float(tr.getBottom() - 10)});
    const morvel::Var v = DockingWorkspace::layoutToVar(w.captureLayout());
    EXPECT_EQ(morvel::JSON::toString(v["frames"]["topLeft"]).toStdString(),
              R"(["source","effectControls","scopes","mixer","effects"])");
    EXPECT_EQ(morvel::JSON::toString(v["frames"]["dock1"]).toStdString(), R"(["markers"])");
    EXPECT_EQ(v["docks"].toString().toStdString(),
              R"({"tl":{"leaf":"topLeft"},"tr":{"v":true,"r":0.6000000238418579,"a":{"leaf":"topRight"},)"
              R"("b":{"leaf":"dock1"}},"bl":{"leaf":"bottomLeft"},"br":{"leaf":"timeline"},"r":{"leaf":"right"}})");
}

TEST(DockingDrags, TheUndockItemOfATab) {
    Fixture f;
    DockingWorkspace& w = *f.workspace;
    f.window.repainted();
    const morvel::Rectangle<int> at = inWindow(f, w.right());
    const PanelFrame::Tab& ai = w.right().tabs()[2];
    f.window.press(float(at.x) + ai.startX + 5.0f, float(at.y) + 10.0f, morvel::MouseButton::right);
    f.window.release(float(at.x) + ai.startX + 5.0f, float(at.y) + 10.0f, morvel::MouseButton::right);
    EXPECT_EQ(w.right().currentComponent(), &f.panel("ai"));
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 1);
    morvel::PopupMenu::dismissAllActiveMenus();
    f.drain();
}

}  // namespace
}  // namespace ardel
