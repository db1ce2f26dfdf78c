#pragma once
// A docking workspace over sixteen test panels that paint nothing, on the recording platform
// with one 1920 x 1080 display, and a walk that finds where every panel is.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "app/mainwindow/docking/DockingWorkspace.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/system/MessageLoop.h"
#include "tests/app/mainwindow/StandInPanels.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace ardel::test::dock {

// Stands in for the main window: the drag container over the workspace.
struct Window : widgettest::Host, morvel::DragAndDropContainer {
    Window(int w, int h) : Host(w, h) {}
};

struct Fixture : StandInPanels {
    explicit Fixture(int width = 1600, int height = 960, bool withExport = true) : window(width, height) {
        platform.screens = {
            {morvel::Rectangle<float>{0, 0, 1920, 1080}, morvel::Rectangle<float>{0, 0, 1920, 1050}, 1.0f, true}};
        for (int i = 0; i < DockingWorkspace::kPanelCount; ++i)
            panels[std::size_t(i)].setName(DockingWorkspace::kPanels[std::size_t(i)].id);
        DockingWorkspace::Panels p = standIns();
        // A null entry stands for a panel the workspace does not have; places() later skips it
        // because panelById() returns null.
        if (!withExport)
            p.byIndex[DockingWorkspace::exportForm] = nullptr;
        p.timelineTitle = "Sequence 01";
        p.titleOverride = [this](morvel::Component* c) -> std::optional<morvel::String> {
            if (c == &panels[DockingWorkspace::program])
                return morvel::String("Program: Sequence 01");
            return std::nullopt;
        };
        p.icon = [this](morvel::Component* c) -> std::optional<theme::Icon> {
            for (std::size_t i = 0; i < panels.size(); ++i)
                if (c == &panels[i])
                    return theme::Icon(int(theme::Icon::sourceMonitor) + int(i % 8));
            return std::nullopt;
        };
        workspace = std::make_unique<DockingWorkspace>(std::move(p));
        window.addAndMakeVisible(*workspace);
        workspace->setBounds(0, 0, width, height);
    }
    // The workspace goes first, and the messages still pending are then delivered while the window
    // and the platform exist.
    ~Fixture() {
        workspace.reset();
        morvel::MessageLoop::getInstance().dispatchPending();
    }

    morvel::Component& panel(const char* id) { return *workspace->panelById(id); }
    // Handling one message can post another, so a few rounds are run instead of one.
    void drain() {
        for (int i = 0; i < 4; ++i)
            morvel::MessageLoop::getInstance().dispatchPending();
    }

    // Every panel's place: "frame name" or "floating"; a panel found twice (or nowhere) fails.
    std::map<std::string, std::string> places() {
        std::map<std::string, std::string> out;
        const auto note = [&](morvel::Component* c, const std::string& where) {
            const std::string id = workspace->panelId(c);
            EXPECT_FALSE(id.empty());
            // emplace() does not overwrite, so a second sighting fails here and the message can
            // name both places.
            EXPECT_TRUE(out.emplace(id, where).second) << id << " is in " << out[id] << " and " << where;
        };
        for (PanelFrame* f : workspace->tabFrames()) {
            const std::string name = workspace->frameName(f);
            for (const PanelFrame::Tab& t : f->tabs())
                note(t.component, name);
            // A frame is shown by exactly one area, once.
            int shown = 0;
            // Counts over all areas together, so a frame missing from the trees (0) and one shown
            // twice (2) both fail.
            for (DockArea* a : workspace->areas())
                for (morvel::Component* leaf : a->leaves())
                    shown += leaf == f ? 1 : 0;
            EXPECT_EQ(shown, 1) << name;
        }
        for (const auto& w : workspace->floatingPanels())
            note(&w->panel(), "floating");
        for (std::size_t i = 0; i < panels.size(); ++i)
            if (workspace->panelById(DockingWorkspace::kPanels[i].id) != nullptr) {
                EXPECT_TRUE(out.contains(DockingWorkspace::kPanels[i].id)) << DockingWorkspace::kPanels[i].id;
            }
        return out;
    }

    // Members are built in this order and destroyed in reverse, so the platform is there before
    // the window and outlasts it.
    guitest::RecordingPlatform platform;
    Window window;
    std::unique_ptr<DockingWorkspace> workspace;
};

}  // namespace ardel::test::dock
