#pragma once
// The main component over a headless Editor on the editor tests' small project (V1: 1 | 2 | 3
// and 4 after a gap, 1 grouped with V2's 5; A1: 11 | 12 | 13 linked to 1, 2, 3; captions),
// installed as the menu bar's model; menus compared with hand-written goldens, items run through
// the bar, the project as its file writes it, and the message box or dialog that is open.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/base/Language.h"
#include "app/mainwindow/window/MainComponent.h"
#include "app/model/io/ProjectFile.h"
#include "framework/core/JSON.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/menus/NativeMenuBar.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/mainwindow/MainFixture.h"
#include "tests/app/mainwindow/MenuDump.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::menus {

namespace fs = std::filesystem;

inline constexpr int kFile = 0, kEdit = 1, kClip = 2;

// Turkish for the life of the value.
struct ScopedTurkish {
    ScopedTurkish() { setLanguage(Language::Turkish); }
    ~ScopedTurkish() { setLanguage(Language::English); }
};

class MenuTest : public test::MainFixture {
protected:
    MenuTest() { morvel::NativeMenuBar::setModel(main.get()); }
    ~MenuTest() override {
        closeWindows();
        morvel::NativeMenuBar::setModel(nullptr);
    }

    morvel::PopupMenu menu(int index) { return main->getMenuForIndex(index, {}); }

    // The golden names the state; it is parsed and written again in the dump's form, so that a
    // difference names the item.
    void expectGolden(int index, const std::string& golden) {
        const fs::path path = test::dataDir() / "mainwindow" / "menus" / (golden + ".json");
        const auto parsed = morvel::JSON::parse(test::readFile(path));
        ASSERT_TRUE(parsed.succeeded()) << path;
        morvel::JSON::FormatOptions options;
        options.layout = morvel::JSON::Layout::indented;
        const std::string expected = morvel::JSON::toString(parsed.getValue(), options).toStdString() + "\n";
        EXPECT_EQ(::test::menus::dumpJson(menu(index)), expected) << golden;
    }

    // The position of the entry with that label in the top menu; -1 when there is none.
    int indexOf(int index, const morvel::String& label) {
        const auto items = menu(index).getItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].text == label)
                return int(i);
        return -1;
    }
    // Chosen through the bar as a click chooses it; false when the bar ran nothing.
    bool choose(int index, const morvel::String& label) {
        const int at = indexOf(index, label);
        EXPECT_GE(at, 0) << label.toStdString();
        return morvel::NativeMenuBar::performItem(index, at);
    }
    // An entry of a sub-menu, chosen through the bar.
    bool chooseInSubMenu(int index, const morvel::String& subMenu, const morvel::String& label) {
        for (const auto& entry : morvel::NativeMenuBar::refillTopMenu(index))
            if (entry.shown.title == subMenu)
                for (const auto& inner : entry.subMenu)
                    if (inner.shown.title == label) {
                        if (!inner.shown.enabled)
                            return false;
                        morvel::NativeMenuBar::choose(inner);
                        return true;
                    }
        ADD_FAILURE() << "no " << label.toStdString() << " in " << subMenu.toStdString();
        return false;
    }

    std::vector<std::string> history() const {
        std::vector<std::string> names;
        for (const auto& n : editor->historyNames())
            names.push_back(n.toStdString());
        return names;
    }
    // The sequences as the project file writes them.
    std::string projectJson() const {
        ProjectData data;
        data.sequence = editor->sequence;
        data.sequences = editor->sequences;
        return projectToJson(data).toStdString();
    }
    // Python's verdict on two project texts: "same" or what differs.
    static std::string comparedInPython(const std::string& before, const std::string& after) {
        return test::runPython(
                   "import json, sys; a, b = json.loads(sys.argv[1]), json.loads(sys.argv[2]);"
                   " print('same' if a == b else 'differs')",
                   {before, after})
            .output;
    }

    template <class Window>
    static Window* shown() {
        for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
            if (auto* w = dynamic_cast<Window*>(&morvel::ComponentPeer::getPeer(i)->getComponent()))
                return w;
        return nullptr;
    }
    // The message box shown over the window (a child of the host) or as a window of its own.
    morvel::AlertWindow* alert() {
        for (morvel::Component* child : host.getChildren())
            if (auto* w = dynamic_cast<morvel::AlertWindow*>(child))
                return w;
        return shown<morvel::AlertWindow>();
    }
    void closeWindows() {
        for (int guard = 0; guard < 20; ++guard) {
            morvel::Component* window = alert();
            if (window == nullptr)
                window = shown<morvel::DialogWindow>();
            if (window == nullptr)
                return;
            window->exitModalState(0);
            guitest::drainMessages();
        }
    }
};

}  // namespace ardel::test::menus
