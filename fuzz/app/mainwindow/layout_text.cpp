// Layout.json text applied to a workspace of test panels: nothing crashes, and afterwards
// every panel is a tab of exactly one frame or the content of one window, every frame is shown
// by exactly one dock area, and a captured layout applies back to itself (window bounds aside).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>

#include "app/mainwindow/docking/DockingWorkspace.h"
#include "framework/core/JSON.h"
#include "framework/system/MessageLoop.h"
#include "tests/app/mainwindow/StandInPanels.h"

namespace {

using ardel::DockingWorkspace;

struct Fixture : ardel::test::dock::StandInPanels {
    Fixture() {
        DockingWorkspace::Panels p = standIns();
        workspace = std::make_unique<DockingWorkspace>(std::move(p));
        workspace->setBounds(0, 0, 1600, 960);
    }
    std::unique_ptr<DockingWorkspace> workspace;
};

void checkEveryPanelOnce(DockingWorkspace& w) {
    std::map<const morvel::Component*, int> seen;
    for (ardel::PanelFrame* frame : w.tabFrames()) {
        for (const ardel::PanelFrame::Tab& tab : frame->tabs())
            ++seen[tab.component];
        int shown = 0;
        for (ardel::DockArea* area : w.areas())
            for (morvel::Component* leaf : area->leaves())
                shown += leaf == frame ? 1 : 0;
        if (shown != 1)
            std::abort();
    }
    for (const auto& window : w.floatingPanels())
        ++seen[&window->panel()];
    if (seen.size() != std::size_t(DockingWorkspace::kPanelCount))
        std::abort();
    for (const auto& [panel, count] : seen)
        if (count != 1 || w.panelId(panel).empty())
            std::abort();
}

// The layout's text with the floating windows' bounds left out: without a display (as here)
// saved bounds are not restored, and a window takes the size its panel had in its frame.
morvel::String withoutWindowBounds(DockingWorkspace::Layout layout) {
    for (DockingWorkspace::Layout::Floating& window : layout.floating)
        window.x = window.y = window.w = window.h = 0;
    return morvel::JSON::toString(DockingWorkspace::layoutToVar(layout));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture f;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    f.workspace->applySessionText(text);
    morvel::MessageLoop::getInstance().dispatchPending();
    checkEveryPanelOnce(*f.workspace);
    const DockingWorkspace::Layout first = f.workspace->captureLayout();
    f.workspace->applyLayout(first);
    checkEveryPanelOnce(*f.workspace);
    if (withoutWindowBounds(f.workspace->captureLayout()) != withoutWindowBounds(first))
        std::abort();
    // The layout object as such too, whatever the file around it.
    if (const morvel::Var v = morvel::JSON::fromString(text); v.isObject()) {
        f.workspace->applyLayout(DockingWorkspace::layoutFromVar(v));
        checkEveryPanelOnce(*f.workspace);
    }
    return 0;
}
