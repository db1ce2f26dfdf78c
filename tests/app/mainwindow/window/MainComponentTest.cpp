// The main component over a headless Editor with a small project and the real panels: every
// panel id resolves to its panel in its home frame, each panel hears the Editor once, and a
// sequence rename retitles the Program and timeline tabs (only the timeline's while the
// program monitor floats).
#include <gtest/gtest.h>

#include "app/mainwindow/window/MainComponent.h"
#include "framework/system/MessageLoop.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/mainwindow/MainFixture.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using Main = test::MainFixture;

// Walks a table of panel ids through the workspace's lookups, then checks the timeline, tools and
// meters frames, the tab titles, the icons and the active frame. The showPanel calls near the end
// change which frame is active, so the checks of the starting state come before them.
TEST_F(Main, EveryPanelIsInItsHomeFrame) {
    DockingWorkspace& d = main->docking();
    struct Row {
        const char* id;
        morvel::Component* panel;
        PanelFrame* home;
    };
    // Ids, members and frames are paired by hand, so a panel given a new id or home needs its row
    // changed too. The export panel is held by pointer, hence get() and the null check in the
    // loop.
    for (const Row& r : {Row{"source", &main->sourceMonitor, &d.topLeft()},
                         {"effectControls", &main->effectControls, &d.topLeft()},
                         {"scopes", &main->scopes, &d.topLeft()},
                         {"mixer", &main->mixer, &d.topLeft()},
                         {"program", &main->programMonitor, &d.topRight()},
                         {"project", &main->project, &d.bottomLeft()},
                         {"effects", &main->effects, &d.bottomLeft()},
                         {"markers", &main->markers, &d.bottomLeft()},
                         {"captions", &main->captions, &d.bottomLeft()},
                         {"history", &main->history, &d.bottomLeft()},
                         {"exportQueue", &main->exportQueue, &d.bottomLeft()},
                         {"export", main->exportPanel.get(), &d.bottomLeft()},
                         {"vovarav", &main->vovarav, &d.right()},
                         {"essentialSound", &main->essentialSound, &d.right()},
                         {"ai", &main->ai, &d.right()},
                         {"capture", &main->capture, &d.right()}}) {
        ASSERT_NE(r.panel, nullptr) << r.id;
        // Three links have to agree: the id finds the panel, the workspace names its frame, and
        // the panel is a direct child of that frame. This holds for tabs behind the front one as
        // well.
        EXPECT_EQ(d.panelById(r.id), r.panel) << r.id;
        EXPECT_EQ(d.frameOf(r.panel), r.home) << r.id;
        EXPECT_EQ(r.panel->getParentComponent(), r.home) << r.id;
    }
    EXPECT_EQ(d.timelineFrame().currentComponent(), &main->timeline);
    EXPECT_EQ(d.toolsFrame().currentComponent(), &main->tools);
    EXPECT_EQ(d.metersFrame().currentComponent(), &main->meters);
    EXPECT_EQ(d.topRight().tabs()[0].name, morvel::String("Program: Sequence 1"));
    EXPECT_EQ(d.timelineFrame().tabs()[0].name, morvel::String("Sequence 1"));
    // Seven rows above have the bottom left frame as home, so index 6 is the last of them. A tab
    // inserted earlier would shift it.
    EXPECT_EQ(d.bottomLeft().tabs()[6].name, morvel::String("Export"));
    EXPECT_EQ(main->panelIcon(&main->timeline), theme::Icon(68));
    // A frame is a component but not a panel, so it has no icon.
    EXPECT_EQ(main->panelIcon(&d.topLeft()), std::nullopt);
    EXPECT_EQ(PanelFrame::active, &d.timelineFrame());
    EXPECT_TRUE(MainComponent::activePanelShows(&main->timeline));
    main->showPanel(&main->timeline);  // no frame holds it: nothing
    EXPECT_EQ(PanelFrame::active, &d.timelineFrame());
    // History and Project share the bottom left frame. Once it is active, only the tab in front
    // counts as shown, so the answer is true for History and false for Project.
    main->showPanel(&main->history);
    EXPECT_TRUE(MainComponent::activePanelShows(&main->history));
    EXPECT_FALSE(MainComponent::activePanelShows(&main->project));
    // 34 + 926 = 960: the workspace starts 34 pixels down and fills the rest of a 1600 x 960
    // window.
    EXPECT_EQ(d.getBounds(), (morvel::Rectangle<int>{0, 34, 1600, 926}));
}

TEST_F(Main, EachPanelHearsTheEditorOnce) {
    const std::vector<morvel::Component*> panels{
        &main->sourceMonitor, &main->programMonitor, &main->effectControls, &main->mixer, &main->project,
        &main->effects,       &main->vovarav,        &main->essentialSound, &main->ai,    &main->markers,
        &main->captions,      &main->history,        &main->exportQueue,    &main->tools, &main->timeline,
        &main->meters};
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // The cast skips a panel that is no listener. The count must be exactly 1, as 0 would mean
        // missed changes and 2 would mean each one handled twice. A failure prints the index in
        // the list, so 4 is the project panel.
        if (auto* listener = dynamic_cast<Editor::Listener*>(panels[i])) {
            EXPECT_EQ(std::count(editor->listeners.begin(), editor->listeners.end(), listener), 1) << i;
        }
    }
    EXPECT_EQ(std::count(editor->listeners.begin(), editor->listeners.end(), main.get()), 1);

    // No messages are pumped between the rename and the checks, so the titles have to change
    // within the call itself.
    editor->renameSequence(editor->sequence.id, "Cut Two");
    DockingWorkspace& d = main->docking();
    EXPECT_EQ(d.topRight().tabs()[0].name, morvel::String("Program: Cut Two"));
    EXPECT_EQ(d.timelineFrame().tabs()[0].name, morvel::String("Cut Two"));

    // The listener pointers are taken while the panels are alive, since a dynamic_cast on a
    // destroyed object is undefined. After main.reset() they are only compared, never followed.
    // The Editor outlives the main component, so one left in its list would be called after its
    // panel is gone.
    std::vector<Editor::Listener*> ours;
    for (morvel::Component* c : panels)
        if (auto* listener = dynamic_cast<Editor::Listener*>(c))
            ours.push_back(listener);
    ours.push_back(main.get());
    main.reset();
    for (Editor::Listener* l : ours) {
        EXPECT_EQ(std::count(editor->listeners.begin(), editor->listeners.end(), l), 0);
    }
}

}  // namespace
// Whatever internal drag ends, on a panel or elsewhere, the timeline's drop preview goes.
TEST_F(Main, AnEndedDragTakesTheTimelinesDropPreview) {
    morvel::DragAndDropTarget::SourceDetails details;
    details.description = morvel::Var::object({{"type", "effect"}, {"name", "Gaussian Blur"}});
    // Somewhere over a clip of the small project: the first point whose drag shows a preview.
    const morvel::Rectangle<int> lanes = main->timeline.getLocalBounds();
    // Both loop conditions read the flag, so the scan stops at the first hit and details keeps
    // that position for the end of the drag.
    for (int y = 0; y < lanes.getHeight() && !main->timeline.dropPreviewShown; y += 4)
        for (int x = 0; x < lanes.getWidth() && !main->timeline.dropPreviewShown; x += 8) {
            details.localPosition = {x, y};
            main->timeline.itemDragMove(details);
        }
    // Without a preview to begin with, the check after the drag's end would pass without proving
    // anything.
    ASSERT_TRUE(main->timeline.dropPreviewShown);
    main->dragOperationEnded(details);
    EXPECT_FALSE(main->timeline.dropPreviewShown);
    // The drag was only hovered and ended, never dropped, so there must be nothing to undo.
    EXPECT_TRUE(editor->undoStack.empty());
}

// Opening a media item in the Source monitor from the project panel, by a double click or its
// menu, brings the Source tab to the front of its frame (here behind Effect Controls).
TEST_F(Main, OpeningAnItemInSourceBringsTheSourceTabForward) {
    MediaInfo movie;
    movie.name = "Interview.mov";
    movie.path = "/nowhere/Interview.mov";
    movie.kind = MediaKind::video;
    movie.duration = 10.0;
    movie.fps = 25.0;
    movie.width = 320;
    movie.height = 240;
    movie.hasVideo = movie.hasAudio = true;
    const std::int32_t id = editor->mediaPool.addOffline(movie);
    // The item went straight into the pool, so the listeners are told by hand. Both ways below
    // start from the project panel, which must know the item by then.
    editor->notify(&Editor::Listener::mediaListChanged);
    DockingWorkspace& d = main->docking();
    const struct {
        const char* how;
        std::function<void()> open;
    } ways[] = {
        {"double click",
         [&] {
             // The row is in the project panel's coordinates and the mouse events are in the
             // host's, hence the conversion. A failed ASSERT here leaves only this lambda; the
             // checks after way.open() still run.
             const morvel::Rectangle<int> row = main->project.boundsOfItem(id);
             ASSERT_FALSE(row.isEmpty());
             const morvel::Point<float> p = host.getLocalPoint(&main->project, row.getCentre().toFloat());
             host.press(p.x, p.y);
             host.release(p.x, p.y);
             host.peer().onMouseDown(morvel::MouseButton::left, p.x, p.y, {}, 2);
             host.release(p.x, p.y);
         }},
        {"menu",
         [&] {
             const morvel::PopupMenu menu = main->project.mediaMenu(id);
             for (const morvel::PopupMenu::Item& item : menu.getItems())
                 if (item.text == morvel::String("Open in Source Monitor"))
                     item.action();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Clears what the previous way opened, so the second one cannot pass on the first one's
        // result. The tab is switched afterwards, so that Effect Controls is in front whatever
        // this call does to the frame.
        editor->openInSource(0);
        d.topLeft().setCurrentTab(1);
        ASSERT_EQ(d.topLeft().currentComponent(), &main->effectControls);
        way.open();
        EXPECT_EQ(editor->sourceMedia, id);
        EXPECT_EQ(d.topLeft().currentComponent(), &main->sourceMonitor);
    }
}

}  // namespace ardel
