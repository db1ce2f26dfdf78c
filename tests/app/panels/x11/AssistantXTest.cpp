// The assistant panel on a real X server through the UI test host, against a loopback stub that
// answers with one add_marker call: a request typed by xdotool and sent with Return shows the
// tool line and the answer, the edit is one "Add Marker" step that undo takes back, and the
// server's picture of the panel is its software frame before and after.
#include <gtest/gtest.h>

#include "app/panels/AiPanel.h"
#include "tests/app/ai/FakeProvider.h"
#include "tests/app/base/EnvironmentScope.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using morvel::JSON;
using morvel::Var;
using test::ui::UiTest;

TEST_F(UiTest, ARequestTypedIntoTheAssistantIsOneStepThatUndoRestores) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    const auto reply = [](const char* content, const char* stop) {
        return Var::object({{"body", Var::object({{"content", JSON::fromString(content)}, {"stop_reason", stop}})}});
    };
    test::FakeProvider stub(
        Var::array(
            {reply(R"([{"type": "tool_use", "id": "tu_1", "name": "add_marker", "input": {"at": 10}}])", "tool_use"),
             reply(R"([{"type": "text", "text": "Marked."}])", "end_turn")}),
        "anthropic");
    test::EnvironmentScope env;
    const auto settings = host->scratch() / "ai.json";
    env.set("ARDEL_AI_FILE", settings.string());
    env.set("ARDEL_PREFS_FILE", (host->scratch() / "Preferences.json").string());
    env.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    env.set("ANTHROPIC_API_KEY", "sk-test");
    test::writeFile(settings, R"({"provider": "claude", "providers": {"claude": {"mode": "apiKey", "baseUrl": ")" +
                                  stub.baseUrl() + R"("}}})");
    const std::string saved = host->projectJson();
    std::vector<std::string> expected = host->historyNames();

    AiPanel panel(*editor);
    panel.setSize(360, 520);
    host->show(panel);
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    ASSERT_TRUE(host->click(panel.input, panel.input.getLocalBounds().getCentre()));
    ASSERT_TRUE(host->pumpUntil([&] { return panel.input.hasKeyboardFocus(true); }));
    ASSERT_TRUE(test::ui::UiTestHost::xdotool({"type", "mark frame 10"}));
    ASSERT_TRUE(host->pumpUntil([&] { return panel.input.getText() == "mark frame 10"; }));
    ASSERT_TRUE(host->key("Return"));
    ASSERT_TRUE(host->pumpUntil([&] { return !panel.agent.isBusy() && panel.entries.size() >= 3; }, 120000));
    ASSERT_EQ(panel.entries.size(), 3u);
    EXPECT_EQ(panel.entries[0].text, "mark frame 10");
    EXPECT_EQ(panel.entries[1].kind, AiPanel::Entry::tool);
    EXPECT_EQ(panel.entries[1].text, "add_marker");
    EXPECT_TRUE(panel.entries[1].ok);
    EXPECT_EQ(panel.entries[2].text, "Marked.");
    EXPECT_TRUE(panel.input.getText().isEmpty());
    expected.push_back("Add Marker");
    EXPECT_EQ(host->historyNames(), expected);
    EXPECT_NE(host->projectJson(), saved);
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    editor->undo();
    EXPECT_EQ(host->projectJson(), saved);
}

}  // namespace
}  // namespace ardel
