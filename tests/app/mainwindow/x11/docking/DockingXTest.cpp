// The docking workspace on a real X server through the UI test host, driven by xdotool: tabs
// dragged into another strip and onto a frame's bottom quarter; with openbox, an undocked
// panel's decorated window and its close through the window manager; and the main component
// with the real panels, whose picture equals its software frame.
#include <gtest/gtest.h>

#include <array>

#include "app/mainwindow/window/MainComponent.h"
#include "framework/core/JSON.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "tests/app/mainwindow/StandInPanels.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

// The workspace over test panels inside the window's drag container.
struct Workspace : morvel::Component, morvel::DragAndDropContainer, test::dock::StandInPanels {
    Workspace() {
        DockingWorkspace::Panels p = standIns();
        p.timelineTitle = "Sequence 01";
        docking = std::make_unique<DockingWorkspace>(std::move(p));
        addAndMakeVisible(*docking);
        setSize(1600, 960);
    }
    ~Workspace() override { docking.reset(); }
    void resized() override { docking->setBounds(getLocalBounds()); }

    std::unique_ptr<DockingWorkspace> docking;
};

morvel::Point<int> tabCentre(const PanelFrame& frame, int index) {
    const PanelFrame::Tab& t = frame.tabs()[std::size_t(index)];
    return {int((t.startX + t.endX) / 2.0f), 12};
}

TEST_F(UiTest, TabsDraggedIntoAStripAndOntoABottomQuarter) {
    Workspace w;
    host->show(w, {0, 0});
    ASSERT_TRUE(host->waitForFrame());
    DockingWorkspace& d = *w.docking;
    morvel::Component& effects = w.panels[DockingWorkspace::effects];
    // Effects from bottomLeft into topLeft's strip.
    const morvel::Point<int> into = host->windowPoint(d.topLeft(), {300, 10}) - host->windowPoint(d.bottomLeft(), {});
    ASSERT_TRUE(host->drag(d.bottomLeft(), tabCentre(d.bottomLeft(), 1), into));
    ASSERT_TRUE(host->pumpUntil([&] { return d.frameOf(&effects) == &d.topLeft(); }));
    // Markers onto the bottom quarter of topRight.
    ASSERT_TRUE(host->waitForFrame());
    const morvel::Rectangle<int> tr = d.topRight().getLocalBounds();
    const morvel::Point<int> below =
        host->windowPoint(d.topRight(), {tr.width / 2, tr.height - 12}) - host->windowPoint(d.bottomLeft(), {});
    ASSERT_TRUE(host->drag(d.bottomLeft(), tabCentre(d.bottomLeft(), 1), below));
    ASSERT_TRUE(host->pumpUntil([&] { return d.frameByName("dock1") != nullptr; }));
    const morvel::Var v = DockingWorkspace::layoutToVar(d.captureLayout());
    EXPECT_EQ(morvel::JSON::toString(v["frames"]["topLeft"]).toStdString(),
              R"(["source","effectControls","scopes","mixer","effects"])");
    EXPECT_EQ(morvel::JSON::toString(v["frames"]["dock1"]).toStdString(), R"(["markers"])");
    EXPECT_NE(v["docks"].toString().toStdString().find(
                  R"("tr":{"v":true,"r":0.6000000238418579,"a":{"leaf":"topRight"},"b":{"leaf":"dock1"}})"),
              std::string::npos);
}

TEST_F(UiTest, TheTabMenuUndocksThePanel) {
    Workspace w;
    host->show(w, {0, 0});
    ASSERT_TRUE(host->waitForFrame());
    DockingWorkspace& d = *w.docking;
    morvel::Component& ai = w.panels[DockingWorkspace::ai];
    ASSERT_TRUE(host->mouseMove(d.right(), tabCentre(d.right(), 2)));
    ASSERT_TRUE(test::ui::UiTestHost::xdotool({"click", "3"}));
    ASSERT_TRUE(host->pumpUntil([] { return morvel::PopupMenu::getNumActiveMenus() == 1; }));
    EXPECT_EQ(d.right().currentComponent(), &ai);
    host->settle();
    ASSERT_TRUE(test::ui::UiTestHost::xdotool({"mousemove_relative", "--", "30", "12"}));
    host->settle();
    ASSERT_TRUE(test::ui::UiTestHost::xdotool({"click", "1"}));
    ASSERT_TRUE(host->pumpUntil([&] { return d.isFloating(&ai); }));
    EXPECT_EQ(d.frameOf(&ai), nullptr);
}

struct WithWindowManager : UiTest {
    test::ui::HostOptions hostOptions() const override { return {.windowManager = true, .serverArgs = {}}; }
};

TEST_F(WithWindowManager, AnUndockedPanelGetsADecoratedWindowThatClosesBackIntoItsFrame) {
    Workspace w;
    host->show(w, {0, 0});
    ASSERT_TRUE(host->waitForFrame());
    DockingWorkspace& d = *w.docking;
    morvel::Component& history = w.panels[DockingWorkspace::history];
    history.setName("History");
    d.undockPanel(&history);
    ASSERT_TRUE(d.isFloating(&history));
    // The window manager maps it with its frame; the client is at least 400 x 300.
    std::string info;
    ASSERT_TRUE(host->pumpUntil([&] {
        info = test::run({"xwininfo", "-name", "History"}, {}, true).output;
        return info.find("IsViewable") != std::string::npos;
    })) << info;
    const auto field = [&](const std::string& name) {
        const std::size_t at = info.find(name + ": ");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size() + 2));
    };
    EXPECT_GE(field("Width"), 400) << info;
    EXPECT_GE(field("Height"), 300) << info;
    const std::string extents = test::run({"xprop", "-name", "History", "_NET_FRAME_EXTENTS"}, {}, true).output;
    EXPECT_EQ(extents.find("not found"), std::string::npos) << extents;
    EXPECT_EQ(extents.find("= 0, 0, 0, 0"), std::string::npos) << extents;

    ASSERT_EQ(test::run({"wmctrl", "-c", "History"}).exitCode, 0);
    ASSERT_TRUE(host->pumpUntil([&] { return !d.isFloating(&history); }));
    EXPECT_EQ(d.frameOf(&history), &d.bottomLeft());
    EXPECT_EQ(d.bottomLeft().tabs().back().component, &history);
}

TEST_F(UiTest, TheMainComponentWithTheRealPanelsLooksLikeItsSoftwareFrame) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    MainComponent main(*editor);
    main.setSize(1600, 960);
    host->show(main, {0, 0});
    ASSERT_TRUE(host->waitForFrame());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

}  // namespace
}  // namespace ardel
