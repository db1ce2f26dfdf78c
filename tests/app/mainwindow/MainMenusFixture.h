#pragma once
// The menu tests' fixture (MenuTestFixture.h) with what the Sequence, Markers, Graphics, Window
// and Help menus add: the GPU off unless a suite asks for it, menus judged by Python against
// compact golden files (fields at their defaults left out), any window or box on screen found
// by its type, and the About window closed after each case.
#include <functional>
#include <string>

#include "app/dialogs/AboutWindow.h"
#include "tests/app/mainwindow/MenuTestFixture.h"

namespace ardel::menutest {

enum Top : int { file = 0, edit, clip, sequence, markers, graphics, window, help };

struct MainMenus : test::menus::MenuTest {
    // The GPU is off unless a suite says otherwise before the first probe, so that the
    // acceleration entry does not depend on the machine.
    static void SetUpTestSuite() {
        MenuTest::SetUpTestSuite();
        if (std::getenv("MORVEL_SOFTWARE_GPU") == nullptr)
            setenv("MORVEL_NO_GPU", "1", 0);
    }
    ~MainMenus() override { AboutWindow::close(); }

    // The item of the menu with that label; null when absent.
    static const morvel::PopupMenu::Item* find(const morvel::PopupMenu& m, const morvel::String& label) {
        for (const morvel::PopupMenu::Item& item : m.getItems())
            if (!item.isSeparator && item.text == label)
                return &item;
        return nullptr;
    }

    // Empty when the menu matches the golden file tests/data/mainwindow/menus/NAME.json, else
    // the judge's diff.
    std::string judge(const std::string& name, const morvel::PopupMenu& m) {
        const auto ours = dir / (name + ".ours.json");
        test::writeFile(ours, ::test::menus::dumpJson(m));
        const auto golden = test::dataDir() / "mainwindow" / "menus" / (name + ".json");
        const auto result = test::runPythonScript("app/timeline/menu_json_judge.py", {golden.string(), ours.string()});
        return result.exitCode == 0 ? std::string() : name + ":\n" + result.output;
    }

    static bool sameJson(const std::string& a, const std::string& b) { return comparedInPython(a, b) == "same\n"; }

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
};

}  // namespace ardel::menutest
