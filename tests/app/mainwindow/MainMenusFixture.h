#pragma once
// The main component over a headless Editor holding the small project, installed as the
// menu bar's model, with what the menu tests ask of it: a top menu as the bar refills it, an
// item chosen through the bar, a menu judged by Python against its golden file, and the
// project as JSON.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/dialogs/AboutWindow.h"
#include "app/mainwindow/MainComponent.h"
#include "app/model/io/ProjectFile.h"
#include "app/ui/Dialogs.h"
#include "framework/core/JSON.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/AlertWindow.h"
#include "framework/widgets/DialogWindow.h"
#include "framework/widgets/NativeMenuBar.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/mainwindow/MenuDump.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::menutest {

enum Top : int { file = 0, edit, clip, sequence, markers, graphics, window, help };

struct MainMenus : ::testing::Test {
    // The GPU is off unless a case says otherwise before the first probe, so that the
    // acceleration entry does not depend on the machine.
    static void SetUpTestSuite() {
        test::editor::goHeadless();
        if (std::getenv("MORVEL_SOFTWARE_GPU") == nullptr)
            setenv("MORVEL_NO_GPU", "1", 0);
    }
    MainMenus() {
        env.set("ARDEL_WORKSPACES_FILE", (dir.path() / "Workspaces.json").string());
        env.set("ARDEL_LAYOUT_FILE", (dir.path() / "Layout.json").string());
        platform.screens = {
            {morvel::Rectangle<float>{0, 0, 1920, 1080}, morvel::Rectangle<float>{0, 0, 1920, 1050}, 1.0f, true}};
        editor->sequence = test::editor::smallProject(1);
        editor->notify(&Editor::Listener::sequenceChanged);
        main = std::make_unique<MainComponent>(*editor);
        main->setBounds(0, 0, 1600, 960);
        host.addAndMakeVisible(*main);
        morvel::NativeMenuBar::setModel(main.get());
    }
    ~MainMenus() override {
        closeWindows();
        morvel::NativeMenuBar::setModel(nullptr);
        main.reset();
        morvel::MessageLoop::getInstance().dispatchPending();
    }

    // The first W on screen, a window of its own or a box covering another window; else null.
    template <class W>
    static W* shownWindow() {
        W* found = nullptr;
        forEachShown([&found](morvel::Component& c) {
            if (found == nullptr)
                found = dynamic_cast<W*>(&c);
        });
        return found;
    }
    static int countShown(const std::function<bool(morvel::Component&)>& which) {
        int n = 0;
        forEachShown([&](morvel::Component& c) { n += which(c) ? 1 : 0; });
        return n;
    }
    static void forEachShown(const std::function<void(morvel::Component&)>& visit) {
        std::function<void(morvel::Component&)> walk = [&](morvel::Component& c) {
            visit(c);
            for (morvel::Component* child : c.getChildren())
                walk(*child);
        };
        for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
            walk(morvel::ComponentPeer::getPeer(i)->getComponent());
    }
    // Dismisses every message box and dialog a case left open.
    static void closeWindows() {
        AboutWindow::close();
        for (int guard = 0; guard < 20; ++guard) {
            if (auto* alert = shownWindow<morvel::AlertWindow>())
                alert->triggerButtonClick(alert->getButton(alert->getNumButtons() - 1)->getButtonText());
            else if (auto* dialog = shownWindow<morvel::DialogWindow>())
                closeDialog(dialog->getContentComponent(), 0);
            else
                break;
            guitest::drainMessages();
        }
    }

    morvel::PopupMenu menu(int index) { return main->getMenuForIndex(index, {}); }

    // The item of the top menu with that label, found again in a fresh build; null when absent.
    static const morvel::PopupMenu::Item* find(const morvel::PopupMenu& m, const morvel::String& label) {
        for (const morvel::PopupMenu::Item& item : m.getItems())
            if (!item.isSeparator && item.text == label)
                return &item;
        return nullptr;
    }

    // Chooses the top-level item through the bar, as a click does; false when the bar did not
    // run it (absent, disabled, a separator or a sub-menu).
    bool choose(int index, const morvel::String& label) {
        const std::vector<morvel::NativeMenuBar::MenuEntry> entries = morvel::NativeMenuBar::refillTopMenu(index);
        for (int i = 0; i < int(entries.size()); ++i)
            if (entries[std::size_t(i)].shown.title == label)
                return morvel::NativeMenuBar::performItem(index, i);
        ADD_FAILURE() << "no item " << label.toStdString();
        return false;
    }

    // Chooses an item of a top menu's sub-menu through the model, as the bar does.
    void chooseInSubMenu(int index, const morvel::String& subMenu, const morvel::String& label) {
        const morvel::PopupMenu m = menu(index);
        const morvel::PopupMenu::Item* parent = find(m, subMenu);
        ASSERT_TRUE(parent != nullptr && parent->subMenu != nullptr) << subMenu.toStdString();
        const morvel::PopupMenu::Item* item = find(*parent->subMenu, label);
        ASSERT_NE(item, nullptr) << label.toStdString();
        main->invokeItem(*item, index);
    }

    // Empty when the menu matches the golden file tests/data/mainwindow/menus/NAME.json, else
    // the judge's diff.
    std::string judge(const std::string& name, const morvel::PopupMenu& m) {
        const auto ours = dir.path() / (name + ".ours.json");
        test::writeFile(ours, ::test::menus::dumpJson(m));
        const auto golden = test::dataDir() / "mainwindow" / "menus" / (name + ".json");
        const auto result = test::runPythonScript("app/timeline/menu_json_judge.py", {golden.string(), ours.string()});
        return result.exitCode == 0 ? std::string() : name + ":\n" + result.output;
    }

    // The project as saved: the active sequence and the others.
    std::string projectJson() const {
        ProjectData data;
        data.sequence = editor->sequence;
        data.sequences = editor->sequences;
        return projectToJson(data).toStdString();
    }

    // Whether Python reads the two texts as the same JSON value.
    bool sameJson(const std::string& a, const std::string& b) {
        test::writeFile(dir.path() / "a.json", a);
        test::writeFile(dir.path() / "b.json", b);
        const auto result =
            test::runPython("import json,sys\nsys.exit(json.load(open(sys.argv[1])) != json.load(open(sys.argv[2])))",
                            {(dir.path() / "a.json").string(), (dir.path() / "b.json").string()});
        return result.exitCode == 0;
    }

    guitest::RecordingPlatform platform;
    test::TempDir dir;
    test::ScopedEnvironment env;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    widgettest::Host host{1600, 960};
    std::unique_ptr<MainComponent> main;
};

}  // namespace ardel::menutest
