/*
 * Sets up a complete main component for each test and takes it down again. The constructor points
 * the settings paths into the scratch folder and fills the editor before it creates the component
 * over that editor, so derived fixtures find everything ready in their own constructors. Teardown
 * closes open dialogs first, then drops the component, then runs what is still queued.
 */
#pragma once
// The main component over a headless Editor with the small project and the real panels, on
// the GUI tests' recording platform with one 1920 x 1080 display (usable area 1920 x 1050);
// its settings, layout, workspaces and recent files in a scratch folder.
#include <memory>

#include <gtest/gtest.h>

#include "app/mainwindow/window/MainComponent.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::test {

struct MainFixture : ::testing::Test {
    static void SetUpTestSuite() { test::editor::goHeadless(); }
    MainFixture() {
        env.set("ARDEL_WORKSPACES_FILE", (dir / "Workspaces.json").string());
        env.set("ARDEL_LAYOUT_FILE", (dir / "Layout.json").string());
        env.set("ARDEL_PREFS_FILE", (dir / "Preferences.json").string());
        env.set("ARDEL_RECENT_FILE", (dir / "Recent.json").string());
        env.set("ARDEL_SHORTCUTS_FILE", (dir / "Shortcuts.json").string());
        platform.screens = {
            {morvel::Rectangle<float>{0, 0, 1920, 1080}, morvel::Rectangle<float>{0, 0, 1920, 1050}, 1.0f, true}};
        // The sequence is assigned directly, so the listeners are told by hand; clearing the
        // history afterwards lets a test start without undo steps.
        editor->sequence = test::editor::smallProject(1);
        editor->notify(&Editor::Listener::sequenceChanged);
        editor->clearHistory();
        main = std::make_unique<MainComponent>(*editor);
        main->setBounds(0, 0, 1600, 960);
        host.addAndMakeVisible(*main);
        // A static flag outlives the component, so a value left by an earlier test is cleared
        // here.
        MainComponent::frameMaximised = false;
    }
    ~MainFixture() override {
        closeDialogs();
        // Released by hand so that messages queued during its destruction are dispatched while the
        // editor and the platform still exist.
        main.reset();
        morvel::MessageLoop::getInstance().dispatchPending();
    }
    // Every dialog and message box a key opened.
    static void closeDialogs() {
        // Closing one window can change the list of peers, so the search starts again from the
        // first peer after each one and ends when a pass finds none.
        for (;;) {
            morvel::Component* window = nullptr;
            for (int i = 0; i < morvel::ComponentPeer::getNumPeers() && window == nullptr; ++i) {
                morvel::Component& c = morvel::ComponentPeer::getPeer(i)->getComponent();
                if (dynamic_cast<morvel::DialogWindow*>(&c) != nullptr ||
                    dynamic_cast<morvel::AlertWindow*>(&c) != nullptr)
                    window = &c;
            }
            if (window == nullptr)
                return;
            window->exitModalState(0);
            guitest::drainMessages();
        }
    }

    // Members are destroyed from the bottom up: the component goes before its host and editor, and
    // the platform goes last.
    guitest::RecordingPlatform platform;
    test::TempDir dir;
    test::ScopedEnvironment env;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    widgettest::Host host{1600, 960};
    std::unique_ptr<MainComponent> main;
};

}  // namespace ardel::test
