// The UI kit on a real X server through the UI test host: keys from xdotool through the
// shortcut map (a German AltGr among them), the server's picture of buttons, fields and icons
// against the software frame, and a value field dragged by xdotool as one Editor gesture.
#include <gtest/gtest.h>

#include <future>

#include "app/ui/FlatButton.h"
#include "app/ui/IconButton.h"
#include "app/ui/ShortcutMap.h"
#include "app/ui/TimecodeField.h"
#include "app/ui/ValueField.h"
#include "framework/gui/KeyPress.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

// Passes every key press through the map and keeps what the dispatch would act on.
struct KeyProbe : morvel::Component {
    KeyProbe() {
        setWantsKeyboardFocus(true);
        setSize(200, 100);
    }
    bool keyPressed(const morvel::KeyPress& key) override {
        pressed.push_back(key);
        const std::optional<morvel::KeyPress> out = map.translate(key);
        translated.push_back(out ? out->getDescription().toStdString() : "(none)");
        return true;
    }
    void paint(morvel::Graphics& g) override { g.fillAll(morvel::Colour(0xff202020)); }

    ShortcutMap map;
    std::vector<morvel::KeyPress> pressed;
    std::vector<std::string> translated;
};

TEST_F(UiTest, KeysReachTheDispatchThroughTheShortcutMap) {
    KeyProbe probe;
    test::writeFile(host->scratch() / "Shortcuts.json", R"({"addEdit": "cmd + E"})");
    probe.map.load(morvel::File((host->scratch() / "Shortcuts.json").string()));
    host->show(probe);
    ASSERT_TRUE(host->waitForFocus());
    probe.grabKeyboardFocus();
    ASSERT_TRUE(host->pumpUntil([&] { return probe.hasKeyboardFocus(false); }));

    ASSERT_TRUE(host->key("ctrl+e"));
    ASSERT_TRUE(host->pumpUntil([&] { return probe.translated.size() == 1; }));
    ASSERT_TRUE(host->key("ctrl+k"));
    ASSERT_TRUE(host->pumpUntil([&] { return probe.translated.size() == 2; }));
    ASSERT_TRUE(host->key("j"));
    ASSERT_TRUE(host->pumpUntil([&] { return probe.translated.size() == 3; }));
    EXPECT_EQ(probe.translated, (std::vector<std::string>{"cmd + K", "(none)", "J"}));

    // On a German layout AltGr+Q types "@": the press is Q (its level-0 key) without Alt, so no
    // "alt + Q" binding can take it.
    ASSERT_EQ(test::run({"setxkbmap", "de"}).exitCode, 0);
    host->settle();
    probe.map.assign("clearIn", morvel::KeyPress::createFromDescription("alt + Q"));
    ASSERT_TRUE(test::ui::UiTestHost::xdotool({"key", "ISO_Level3_Shift+q"}));
    ASSERT_TRUE(host->pumpUntil([&] { return probe.translated.size() == 4; }));
    EXPECT_EQ(probe.pressed.back().getKeyCode(), int('Q'));
    EXPECT_FALSE(probe.pressed.back().getModifiers().isAltDown());
    EXPECT_EQ(probe.translated.back(), "Q");
}

// Buttons, fields and icons of the kit side by side.
struct KitPanel : morvel::Component {
    KitPanel() {
        setSize(360, 120);
        ok.primary = true;
        for (morvel::Component* c : std::initializer_list<morvel::Component*>{&ok, &cancel, &play, &lock, &value, &tc})
            addAndMakeVisible(c);
        ok.setBounds(20, 20, 90, 28);
        cancel.setBounds(120, 20, 90, 28);
        play.setBounds(230, 16, 36, 36);
        lock.setBounds(280, 16, 36, 36);
        lock.active = true;
        value.setBounds(20, 70, 100, 24);
        value.value = 12.5;
        value.suffix = " px";
        tc.setBounds(150, 70, 160, 24);
        tc.setFrame(3725, 25.0);
    }
    void paint(morvel::Graphics& g) override { g.fillAll(morvel::Colour(0xff1e1e1e)); }

    FlatButton ok{"OK"}, cancel{"Cancel"};
    IconButton play{theme::Icon::play, "Play", {}}, lock{theme::Icon::lock, "Lock", {}};
    ValueField value;
    TimecodeField tc{14.0f};
};

TEST_F(UiTest, TheServersPictureOfTheKitIsTheSoftwareFrame) {
    KitPanel panel;
    host->show(panel);
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    // Hovered, the flat button and the icon button change: still the same picture.
    ASSERT_TRUE(host->mouseMove(panel.play, {18, 18}));
    ASSERT_TRUE(host->pumpUntil([&] { return panel.play.isMouseOver(); }));
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

TEST_F(UiTest, ADraggedValueFieldIsOneStepThatUndoRestores) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    const std::string saved = host->projectJson();
    const std::vector<std::string> history = host->historyNames();

    ValueField volume;
    volume.setSize(120, 24);
    volume.minimum = -60.0;
    volume.maximum = 12.0;
    volume.onBegin = [&] { editor->beginGesture("Track Volume"); };
    volume.onChange = [&](double v) { editor->updateGesture([v](Sequence& s) { s.audio[0].volume = v; }); };
    volume.onEnd = [&] { editor->endGesture(); };
    host->show(volume);
    ASSERT_TRUE(host->drag(volume, {10, 12}, {30, 12}));
    EXPECT_EQ(editor->sequence.audio[0].volume, 12.0);  // 20 pixels, held at the maximum

    std::vector<std::string> expected = history;
    expected.push_back("Track Volume");
    EXPECT_EQ(host->historyNames(), expected);
    EXPECT_NE(host->projectJson(), saved);
    editor->undo();
    EXPECT_EQ(host->projectJson(), saved);
}

TEST_F(UiTest, TheEditorAnswersOverMcp) {
    ASSERT_NE(host->editor(), nullptr);
    const std::string url = host->startMcp();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    const std::string request =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
        R"("capabilities":{},"clientInfo":{"name":"ui-test","version":"1"}}})";
    auto answer = std::async(std::launch::async, [&] {
        return test::run({"curl", "-s", "-H", "Content-Type: application/json", "-H",
                          "Accept: application/json, text/event-stream", "-d", request, url});
    });
    ASSERT_TRUE(host->pumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_NE(answer.get().output.find("\"serverInfo\""), std::string::npos);
}

}  // namespace
}  // namespace ardel
