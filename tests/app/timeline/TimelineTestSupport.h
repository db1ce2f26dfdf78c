#pragma once
// The timeline panel over a headless Editor, in a window of the GUI tests' recording platform,
// driven with native mouse reports as the platform layer would send them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/timeline/TimelinePanel.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace ardel::test::timeline {

using editor::clip;

// Alt is Option, Ctrl is Command, Super is Control.
inline morvel::Modifiers optionKey() {
    morvel::Modifiers m;
    m.option = true;
    return m;
}
inline morvel::Modifiers shiftKey() {
    morvel::Modifiers m;
    m.shift = true;
    return m;
}
using widgettest::ctrlKey;

// A menu as text, one line per item: its label with " [off]" when disabled, " [x]" when ticked
// and " >" before a sub-menu's items (indented); "-" for a separator.
inline void dumpMenu(const morvel::PopupMenu& menu, std::string& out, const std::string& indent = {}) {
    for (const auto& item : menu.getItems()) {
        if (item.isSeparator) {
            out += indent + "-\n";
            continue;
        }
        out += indent + item.text.toStdString() + (item.isEnabled ? "" : " [off]") + (item.isTicked ? " [x]" : "") +
               (item.subMenu ? " >" : "") + "\n";
        if (item.subMenu)
            dumpMenu(*item.subMenu, out, indent + "  ");
    }
}
inline std::string menuText(const morvel::PopupMenu& menu) {
    std::string out;
    dumpMenu(menu, out);
    return out;
}
// The action of the item with that label, searched through the sub-menus too.
inline std::function<void()> actionOf(const morvel::PopupMenu& menu, const std::string& label) {
    for (const auto& item : menu.getItems()) {
        if (item.text.toStdString() == label)
            return item.action;
        if (item.subMenu)
            if (auto a = actionOf(*item.subMenu, label))
                return a;
    }
    return {};
}

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ed = editor::headlessEditor();
        ed->sequence = start();
        ed->sequenceDidChange(true);
        ed->clearHistory();
        host = std::make_unique<widgettest::Host>(width(), height());
        panel = std::make_unique<TimelinePanel>(*ed);
        panel->setBounds(0, 0, width(), height());
        host->addAndMakeVisible(*panel);
    }
    void TearDown() override {
        panel.reset();
        host.reset();
        guitest::drainMessages();
    }
    virtual Sequence start() const { return Sequence::makeDefault(); }
    // The panel over another sequence, with that selection and no history.
    void restart(const Sequence& s, std::vector<std::int32_t> selection = {}) {
        ed->sequence = s;
        ed->sequenceDidChange(true);
        ed->clearSelection();
        if (!selection.empty())
            ed->select(selection, false);
        ed->clearHistory();
    }
    virtual int width() const { return 1000; }
    virtual int height() const { return 500; }

    void press(float x, float y, morvel::Modifiers m = {}, morvel::MouseButton b = morvel::MouseButton::left) {
        host->press(x, y, b, m);
    }
    void drag(float x0, float y0, float x1, float y1, morvel::Modifiers m = {}) {
        host->press(x0, y0, morvel::MouseButton::left, m);
        host->move(x1, y1, m);
        host->release(x1, y1, morvel::MouseButton::left, m);
    }
    std::vector<std::string> history() const {
        std::vector<std::string> out;
        for (const morvel::String& n : ed->historyNames())
            out.push_back(n.toStdString());
        return out;
    }

    guitest::RecordingPlatform platform;
    std::unique_ptr<Editor> ed;
    std::unique_ptr<widgettest::Host> host;
    std::unique_ptr<TimelinePanel> panel;
};

}  // namespace ardel::test::timeline
