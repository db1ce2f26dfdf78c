#pragma once
// Components that paint nothing, standing in for the sixteen panels and the strip's three,
// and the docking workspace's panels made of them: for the tests, the benchmark and the fuzz
// target of the docking layer, which need no real panel.
#include <array>
#include <cstddef>

#include "app/mainwindow/docking/DockingWorkspace.h"
#include "framework/gui/Component.h"

namespace ardel::test::dock {

struct StandInPanels {
    // Every stand-in in its place of the registry, and the strip's three.
    DockingWorkspace::Panels standIns() {
        DockingWorkspace::Panels p;
        for (std::size_t i = 0; i < panels.size(); ++i)
            p.byIndex[i] = &panels[i];
        p.tools = &tools;
        p.timeline = &timeline;
        p.meters = &meters;
        return p;
    }

    std::array<morvel::Component, DockingWorkspace::kPanelCount> panels;
    morvel::Component tools, timeline, meters;
};

}  // namespace ardel::test::dock
