// The Window and Help menus: dumps against golden files transcribed from their tables (the
// displays of the desktop, the workspace shown, saved workspaces, a screen recording), the
// panels each item brings forward, the save-workspace flow, full screen per display, and the
// About window.
#include "app/editor/CaptureBackend.h"
#include "tests/app/mainwindow/MainMenusFixture.h"

namespace ardel::menutest {
namespace {

using WindowMenu = MainMenus;
using HelpMenu = MainMenus;

// Records until stopped; the stop's completion is never called, so the recording stays in
// its stopping state.
struct IdleCapture : CaptureBackend {
    // The assignment's value is the answer, so a start always succeeds and the error text is left
    // alone.
    bool start(const morvel::ScreenRecorder::Options&, morvel::String&) override { return running = true; }
    void stop(std::function<void(morvel::String)>) override {
        running = false;
        ++*stops;
    }
    bool recording() const override { return running; }
    double seconds() const override { return 0.0; }
    morvel::Image preview() const override { return {}; }
    bool running = false;
    // Shared with the test, which takes a copy before the capture is moved into the editor and so
    // can still count the stops afterwards, even once the editor has let the capture go.
    std::shared_ptr<int> stops = std::make_shared<int>(0);
};

std::vector<std::string> labels(const morvel::PopupMenu& m) {
    std::vector<std::string> out;
    // Separators take a place of their own as "-", so neighbours in this list are neighbours in
    // the menu.
    for (const morvel::PopupMenu::Item& item : m.getItems())
        out.push_back(item.isSeparator ? "-" : item.text.toStdString());
    return out;
}

TEST_F(WindowMenu, DumpsFollowTheDisplaysTheWorkspacesAndTheRecording) {
    EXPECT_EQ(judge("window-editing-one-display", menu(window)), "");
    platform.screens = {};
    EXPECT_EQ(judge("window-no-display", menu(window)), "");

    // Two displays, the second the main one; Color shown; three saved workspaces, listed in
    // byte order of their names; a screen recording running.
    platform.screens = {
        {morvel::Rectangle<float>{0, 0, 1280, 1024}, morvel::Rectangle<float>{0, 0, 1280, 1024}, 1.0f, false},
        {morvel::Rectangle<float>{1280, 0, 1920, 1080}, morvel::Rectangle<float>{1280, 0, 1920, 1050}, 1.0f, true}};
    ASSERT_TRUE(choose(window, "Workspace: Color"));
    EXPECT_EQ(main->docking().workspace(), 1);
    // Saved in the order Zoom, Review, Alpha, so a menu that listed them as they were saved would
    // not show Alpha, Review, Zoom.
    for (const char* name : {"Zoom", "Review", "Alpha"})
        main->docking().saveWorkspace(name);
    auto capture = std::make_unique<IdleCapture>();
    const std::shared_ptr<int> stops = capture->stops;
    editor->setCaptureBackendForTests(std::move(capture));
    morvel::ScreenRecorder::Options options;
    options.outputFile = (dir.path() / "take.mp4").string();
    ASSERT_EQ(editor->startScreenRecording(options), "");
    EXPECT_EQ(judge("window-color-two-displays-saved-workspaces-recording", menu(window)), "");

    // Chosen: the capture panel comes forward and the recording stops.
    ASSERT_TRUE(choose(window, "Stop Screen Recording"));
    EXPECT_EQ(*stops, 1);
    EXPECT_TRUE(MainComponent::activePanelShows(&main->capture));
    // The label follows the capture the editor still holds, not IdleCapture's running flag, which
    // is already false.
    ASSERT_TRUE(choose(window, "Stop Screen Recording")) << "still stopping: the label stays";
    EXPECT_EQ(*stops, 1) << "a recording already stopping is not stopped twice";
    // The stop's completion never comes, so the capture is dropped by hand to let the menu offer
    // Screen Capture... again.
    editor->activeCapture.reset();
    ASSERT_TRUE(choose(window, "Screen Capture..."));
    EXPECT_TRUE(MainComponent::activePanelShows(&main->capture));
}

TEST_F(WindowMenu, PanelItemsBringTheirPanelForward) {
    struct Row {
        const char* label;
        morvel::Component* panel;
    };
    // The labels are no guide to the members: Dadaduz Ozare opens vovarav, while Vovarav Scopes
    // opens scopes. AI Assistant has to stay last, because the focus check after the loop looks at
    // its prompt.
    const std::vector<Row> rows = {
        {"Source Monitor", &main->sourceMonitor},
        {"Effect Controls", &main->effectControls},
        {"Project", &main->project},
        {"Effects", &main->effects},
        {"Markers", &main->markers},
        {"Vovarav Scopes", &main->scopes},
        {"Audio Track Mixer", &main->mixer},
        {"Dadaduz Ozare", &main->vovarav},
        {"Zezedazad Odido", &main->essentialSound},
        {"Export", main->exportPanel.get()},
        {"Captions", &main->captions},
        {"History", &main->history},
        {"Export Queue", &main->exportQueue},
        {"AI Assistant", &main->ai},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_TRUE(choose(window, row.label));
        EXPECT_TRUE(MainComponent::activePanelShows(row.panel));
    }
    EXPECT_TRUE(main->ai.input.hasKeyboardFocus(true)) << "the assistant's prompt takes the keys";
    EXPECT_TRUE(editor->historyNames().empty());
}

TEST_F(WindowMenu, FullScreenOpensOnTheChosenDisplayAndExitsOnlyWhenOpen) {
    EXPECT_FALSE(choose(window, "Exit Full Screen (Esc)")) << "disabled while nothing is full screen";
    ASSERT_TRUE(choose(window, "Full Screen Program: Display 1 (main)"));
    ASSERT_NE(main->programMonitor.fullscreen, nullptr);
    EXPECT_TRUE(find(menu(window), "Exit Full Screen (Esc)")->isEnabled);
    ASSERT_TRUE(choose(window, "Exit Full Screen (Esc)"));
    EXPECT_EQ(main->programMonitor.fullscreen, nullptr);
}

TEST_F(WindowMenu, SavingAWorkspaceListsItAfterTheBuiltInOnes) {
    // An ASSERT in this lambda leaves only the lambda, and the test goes on with its next line.
    auto saveAs = [this](const char* name, const char* button) {
        ASSERT_TRUE(choose(window, "Save as New Workspace..."));
        auto* alert = shownWindow<morvel::AlertWindow>();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->getTitle(), "Save Workspace");
        EXPECT_EQ(alert->getMessage(), "Workspace name:");
        // The field comes pre-filled, so the case of an empty name has to clear it: setText
        // replaces My Layout with the empty text.
        EXPECT_EQ(alert->getTextEditorContents("name"), "My Layout");
        alert->getTextEditor("name")->setText(name);
        alert->triggerButtonClick(button);
        // The box's answer is handled through the message queue, so it is drained before the box
        // is looked for again or the workspace list is read.
        guitest::drainMessages();
        EXPECT_EQ(shownWindow<morvel::AlertWindow>(), nullptr);
    };
    saveAs("", "Save");
    saveAs("Review", "Cancel");
    EXPECT_TRUE(main->docking().workspaces().empty()) << "an empty name or Cancel stores nothing";

    saveAs("Review", "Save");
    const std::vector<std::string> items = labels(menu(window));
    const auto review = std::find(items.begin(), items.end(), "Workspace: Review");
    ASSERT_NE(review, items.end());
    // The neighbours are read through the iterator, which is why the find is asserted first.
    // Workspace: Audio is listed twice, once in each group of built-in entries, and Review must
    // follow the second.
    EXPECT_EQ(*(review - 1), "Workspace: Audio") << "after the second group of built-in entries";
    EXPECT_EQ(*(review + 1), "Save as New Workspace...");
    EXPECT_EQ(std::count(items.begin(), items.end(), "Workspace: Audio"), 2);

    // Saved again under the same name: one entry, which applies the newer layout.
    main->docking().mainSplit().setRatio(0.3f);
    saveAs("Review", "Save");
    const std::vector<std::string> again = labels(menu(window));
    EXPECT_EQ(std::count(again.begin(), again.end(), "Workspace: Review"), 1);
    // Moved away from the saved 0.3 first, or applying the workspace would change nothing that
    // could be seen.
    main->docking().mainSplit().setRatio(0.7f);
    ASSERT_TRUE(choose(window, "Workspace: Review"));
    EXPECT_FLOAT_EQ(main->docking().mainSplit().getRatio(), 0.3f);
}

TEST_F(WindowMenu, TheSavedLayoutIsTheOneOfTheMomentTheMenuWasBuilt) {
    main->docking().mainSplit().setRatio(0.25f);
    main->docking().saveWorkspace("Review");
    const morvel::PopupMenu built = menu(window);
    main->docking().mainSplit().setRatio(0.6f);
    main->docking().saveWorkspace("Review");
    // By now both the window and the stored workspace have 0.6, so 0.25 can come only from the
    // layout the menu item took with it when it was built.
    main->invokeItem(*find(built, "Workspace: Review"), window);
    EXPECT_FLOAT_EQ(main->docking().mainSplit().getRatio(), 0.25f);
}

TEST_F(WindowMenu, AiSettingsOpensItsDialog) {
    ASSERT_TRUE(choose(window, "AI Settings..."));
    EXPECT_NE(shownWindow<morvel::DialogWindow>(), nullptr);
}

TEST_F(HelpMenu, DumpAndTheAboutWindowOpensOnce) {
    EXPECT_EQ(judge("help", menu(help)), "");
    ASSERT_TRUE(choose(help, "About Ardel"));
    // Choosing the item again must settle for the window already there: current() is set after the
    // first choice, and the count over the shown components stays at 1.
    ASSERT_NE(AboutWindow::current(), nullptr);
    ASSERT_TRUE(choose(help, "About Ardel"));
    EXPECT_EQ(countShown([](morvel::Component& c) { return dynamic_cast<AboutWindow*>(&c) != nullptr; }), 1);
}

}  // namespace
}  // namespace ardel::menutest
