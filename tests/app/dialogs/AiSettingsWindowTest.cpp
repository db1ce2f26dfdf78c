// The assistant settings window over a scratch "ai.json": what Save keeps and writes, the
// limit boxes, the model combo's refresh against a loopback stub (a list, an HTTP 500, bad
// answers, a window closed mid-fetch, a shutdown during a stalled one), a Save while the list
// loads, and a key that shows nowhere.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/dialogs/AiSettingsDialog.h"
#include "app/dialogs/internal/AiSettingsWindow.h"
#include "tests/app/ai/FakeProvider.h"
#include "tests/app/base/EnvironmentScope.h"
#include "tests/app/dialogs/DialogTestSupport.h"

namespace ardel {
namespace {

using morvel::JSON;
using morvel::Var;

constexpr const char* kCanary = "sk-canary-7f3e9b21";

class AiSettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        settingsFile = scratch.path() / "ai.json";
        env.set("ARDEL_AI_FILE", settingsFile.string());
        env.set("DBUS_SESSION_BUS_ADDRESS", nullptr);  // keys in the owner-only file store
        for (const char* name : {"ANTHROPIC_API_KEY", "OPENAI_API_KEY", "GEMINI_API_KEY", "GOOGLE_API_KEY",
                                 "ELEVENLABS_API_KEY", "GOOGLE_CLOUD_PROJECT"})
            env.set(name, nullptr);
    }
    void TearDown() override {
        finishModelRefreshes();
        guitest::drainMessages();
        while (auto* box = test::dialogs::openWindow<morvel::AlertWindow>()) {
            box->exitModalState(0);
            guitest::drainMessages();
        }
    }
    std::string python(const std::string& expression) {
        return test::runPython("import json, sys; d = json.load(open(sys.argv[1])); print(eval(sys.argv[2]))",
                               {settingsFile.string(), expression})
            .output;
    }
    static void type(morvel::TextEditor& box, const std::string& text) {
        box.setHighlightedRegion(0, box.getLength());
        box.insertTextAtCaret(morvel::String(text));
    }
    static void pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 12000 && !done(); ++i) {
            guitest::drainMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(done());
    }
    static int alerts() {
        int n = 0;
        for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
            if (dynamic_cast<morvel::AlertWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()))
                ++n;
        return n;
    }
    // Codex over its API at the stub.
    void useStub(const test::FakeProvider& stub) {
        test::writeFile(settingsFile,
                        R"({"provider": "codex", "providers": {"codex": {"mode": "apiKey", "baseUrl": ")" +
                            stub.baseUrl() + R"(", "model": "gpt-old"}}})");
    }

    guitest::RecordingPlatform platform;
    test::TempDir scratch;
    test::EnvironmentScope env;
    std::filesystem::path settingsFile;
};

TEST_F(AiSettingsWindowTest, SaveKeepsTheGenerationSectionAndUnknownMembers) {
    test::writeFile(settingsFile, R"({"provider": "gemini", "future": {"x": [1, 2]},
        "generation": {"voiceId": "v-1", "speechModel": "m-2", "maxImages": 7}})");
    AiSettingsWindow window(nullptr, 0);
    EXPECT_EQ(window.provider, Gemini);
    type(window.notes, "Reply in Turkish");
    type(window.speechModel, "");  // an empty box keeps the stored value
    type(window.voiceId, "");      // but an empty voice id is stored empty
    ASSERT_TRUE(window.save());
    EXPECT_EQ(python("d['future'], d['generation']['speechModel'], d['generation']['voiceId'],"
                     " d['generation']['maxImages'], d['instructions']"),
              "({'x': [1, 2]}, 'm-2', '', 7, 'Reply in Turkish')\n");
}

TEST_F(AiSettingsWindowTest, LimitBoxesReadLikeStrtolAndAreClamped) {
    test::writeFile(settingsFile, R"({"generation": {"maxImages": 40}})");
    const struct {
        const char* typed;
        int saved;
    } cases[] = {{"5000", 1000}, {"-3", 0}, {"abc", 40}, {"12x", 12}, {"  8", 8}, {"99999999999", 40}, {"", 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        AiSettingsWindow window(nullptr, 1);
        type(window.maxImages, c.typed);
        EXPECT_EQ(window.generationSettings().maxImages, c.saved);
    }
}

TEST_F(AiSettingsWindowTest, ModelComboEntriesAndWhatTheyGive) {
    AiSettingsWindow window(nullptr, 0);
    morvel::ComboBox& combo = window.providers[Claude].model;
    const int items = combo.getNumItems();
    EXPECT_EQ(combo.getItemId(items - 1), kRefreshModelsId);
    EXPECT_EQ(combo.getSelectedId(), 1);
    EXPECT_EQ(modelOf(combo), "");
    combo.setText("my-model   ", morvel::notifyNow);
    EXPECT_EQ(modelOf(combo), "my-model");
    combo.setText("Default please", morvel::notifyNow);
    EXPECT_EQ(modelOf(combo), "");
    // Switching the mode keeps a model of one's own as the combo's text.
    combo.setText("my-model", morvel::notifyNow);
    window.selectProvider(Claude);
    window.setMode(AiMode::ApiKey);
    EXPECT_EQ(modelOf(combo), "my-model");
    EXPECT_TRUE(combo.getItemText(0).startsWith("Default ("));
}

TEST_F(AiSettingsWindowTest, ARefreshFromTheStubFillsTheComboAndASaveMeanwhileKeepsTheModel) {
    const auto gate = scratch.path() / "answer";
    test::FakeProvider stub(JSON::fromString(R"([{"status": 200, "until": ")" + gate.string() +
                                             R"(", "body": {"data": [{"id": "gpt-stub-1"}, {"id": "gpt-stub-2"}]}}])"));
    useStub(stub);
    AiSettingsWindow window(nullptr, 0);
    morvel::ComboBox& combo = window.providers[Codex].model;
    type(window.providers[Codex].apiKey, kCanary);
    EXPECT_EQ(modelOf(combo), "gpt-old");
    combo.setSelectedId(kRefreshModelsId, morvel::notifyNow);
    EXPECT_EQ(combo.getText(), "Loading…");
    EXPECT_EQ(modelOf(combo), "gpt-old");  // never "Loading…"
    ASSERT_TRUE(window.save());
    EXPECT_EQ(python("d['providers']['codex']['model']"), "gpt-old\n");
    test::writeFile(gate, "");
    pumpUntil([&] {
        return combo.getNumItems() > 0 && combo.indexOfItemId(kRefreshModelsId) >= 0 && combo.getText() == "gpt-old" &&
               [&] {
                   for (int i = 0; i < combo.getNumItems(); ++i)
                       if (combo.getItemText(i) == "gpt-stub-2")
                           return true;
                   return false;
               }();
    });
    EXPECT_EQ(alerts(), 0);
    EXPECT_EQ(test::FakeProvider::header(stub.requests().at(0), "Authorization"), morvel::String("Bearer ") + kCanary);
}

TEST_F(AiSettingsWindowTest, AnHttp500GivesOneErrorMessageAndLeavesTheSettings) {
    test::FakeProvider stub(JSON::fromString(R"([{"status": 500, "body": "<html>error page</html>", "raw": true}])"));
    useStub(stub);
    const std::string before = test::readFile(settingsFile);
    {
        AiSettingsWindow window(nullptr, 0);
        type(window.providers[Codex].apiKey, kCanary);
        window.providers[Codex].model.setSelectedId(kRefreshModelsId, morvel::notifyNow);
        pumpUntil([] { return alerts() == 1; });
        EXPECT_EQ(modelOf(window.providers[Codex].model), "gpt-old");
    }
    finishModelRefreshes();
    guitest::drainMessages();
    EXPECT_EQ(alerts(), 1);
    auto* box = test::dialogs::openWindow<morvel::AlertWindow>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getMessage(), "Could not get the model list: HTTP 500");
    EXPECT_EQ(test::readFile(settingsFile), before);
}

TEST_F(AiSettingsWindowTest, ClosingTheWindowDuringASlowReplyIsClean) {
    const auto gate = scratch.path() / "answer";
    test::FakeProvider stub(JSON::fromString(R"([{"status": 200, "until": ")" + gate.string() +
                                             R"(", "body": {"data": [{"id": "gpt-late"}]}}])"));
    useStub(stub);
    {
        AiSettingsWindow window(nullptr, 0);
        type(window.providers[Codex].apiKey, kCanary);
        window.providers[Codex].model.setSelectedId(kRefreshModelsId, morvel::notifyNow);
        pumpUntil([&] { return !stub.requests().empty(); });
    }  // gone while the stub holds its answer
    test::writeFile(gate, "");
    finishModelRefreshes();
    guitest::drainMessages();
    EXPECT_EQ(alerts(), 0);
}

TEST_F(AiSettingsWindowTest, ABadProviderAnswerGivesOneErrorMessageAndLeavesTheSettings) {
    const auto never = (scratch.path() / "never").string();
    const struct {
        const char* name;
        std::string answer;
        const char* message;
    } cases[] = {
        {"invalid JSON", R"({"body": "{\"data\": [{\"id\": ", "raw": true})", "The list came back empty"},
        {"50 MB", R"({"body": "{\"data\": [{\"id\": \"gpt-x\"}, ", "raw": true, "size": 52428800})",
         "Could not connect: response too large"},
        {"error page", R"({"status": 502, "body": "<html>bad gateway</html>", "raw": true})", "HTTP 502"},
        // Held past the fetch's own time-out.
        {"stalled", R"({"until": ")" + never + R"(", "body": {"data": [{"id": "gpt-late"}]}})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeProvider stub(JSON::fromString("[" + c.answer + "]"));
        useStub(stub);
        const std::string before = test::readFile(settingsFile);
        AiSettingsWindow window(nullptr, 0);
        morvel::ComboBox& combo = window.providers[Codex].model;
        type(window.providers[Codex].apiKey, kCanary);
        combo.setSelectedId(kRefreshModelsId, morvel::notifyNow);
        pumpUntil([] { return alerts() > 0; });
        guitest::drainMessages();
        EXPECT_EQ(alerts(), 1);
        auto* box = test::dialogs::openWindow<morvel::AlertWindow>();
        ASSERT_NE(box, nullptr);
        const std::string message = box->getMessage().toStdString();
        EXPECT_TRUE(message.starts_with("Could not get the model list: ")) << message;
        if (c.message != nullptr) {
            EXPECT_EQ(message, std::string("Could not get the model list: ") + c.message);
        }
        EXPECT_EQ(message.find(kCanary), std::string::npos);
        EXPECT_EQ(modelOf(combo), "gpt-old");
        EXPECT_EQ(test::readFile(settingsFile), before);
        box->exitModalState(0);
        guitest::drainMessages();
    }
}

TEST_F(AiSettingsWindowTest, TheShutdownCancelsAStalledRefreshWithoutWaitingForItsTimeOut) {
    const auto never = scratch.path() / "never";
    test::FakeProvider stub(
        JSON::fromString(R"([{"until": ")" + never.string() + R"(", "body": {"data": [{"id": "gpt-late"}]}}])"));
    useStub(stub);
    AiSettingsWindow window(nullptr, 0);
    type(window.providers[Codex].apiKey, kCanary);
    window.providers[Codex].model.setSelectedId(kRefreshModelsId, morvel::notifyNow);
    pumpUntil([&] { return !stub.requests().empty(); });
    // Had it waited for the time-out instead, the refresh would have reported its error.
    finishModelRefreshes();
    guitest::drainMessages();
    EXPECT_EQ(alerts(), 0);
    EXPECT_FALSE(std::filesystem::exists(never));
}

TEST_F(AiSettingsWindowTest, AKeyShowsInNoLabelPlaceholderStatusOrFile) {
    env.set("OPENAI_API_KEY", kCanary);
    AiSettingsWindow window(nullptr, 0);
    type(window.providers[Claude].apiKey, kCanary);
    type(window.elevenKey, kCanary);
    for (const int tab : {0, 1})
        for (const int provider : {Claude, Codex, Gemini})
            for (const AiMode mode : {AiMode::ApiKey, AiMode::LocalSession}) {
                window.showTab(tab);
                window.selectProvider(provider);
                window.setMode(mode);
                for (const auto& label : window.labels)
                    EXPECT_FALSE(label.text.contains(kCanary)) << label.text.toStdString();
                EXPECT_FALSE(window.status(provider).second.contains(kCanary));
            }
    window.selectProvider(Codex);
    window.setMode(AiMode::ApiKey);
    EXPECT_EQ(window.status(Codex).second, "API key set");  // from the variable alone
    EXPECT_EQ(window.providers[Claude].apiKey.getPasswordCharacter(), AiSettingsWindow::kKeyBullet);
    EXPECT_EQ(window.elevenKey.getPasswordCharacter(), AiSettingsWindow::kKeyBullet);
    ASSERT_TRUE(window.save());
    EXPECT_EQ(test::readFile(settingsFile).find(kCanary), std::string::npos);
    EXPECT_EQ(AiSettings::load(AiSettings::file()).of(Claude).apiKey, kCanary);  // in the credential store
}

}  // namespace
}  // namespace ardel
