// The agent on a headless editor: its own server's tools called from a worker through the
// message thread, what the model and the panel see of a reply, one API turn end to end
// against a fake provider, the conversation's life across turns, and teardown that never
// waits for what it is stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "app/ai/internal/ToolReply.h"
#include "app/mcp/tools/ArdelTools.h"
#include "app/model/io/ProjectFile.h"
#include "framework/core/JSON.h"
#include "tests/app/ai/AgentHarness.h"
#include "tests/app/ai/FakeProvider.h"
#include "tests/app/base/EnvironmentScope.h"

namespace ardel {
namespace {

using morvel::JSON;
using morvel::String;
using morvel::Var;
using test::AgentHarness;
using test::FakeProvider;

AiSettings apiSettings(AiProvider provider, const std::string& baseUrl) {
    AiSettings settings;
    settings.provider = provider;
    settings.providers[provider].mode = AiMode::ApiKey;
    settings.providers[provider].apiKey = "key-canary-52";
    settings.providers[provider].baseUrl = baseUrl;
    return settings;
}

Var claudeReply(const char* content, const char* stop = "end_turn", double delay = 0) {
    return Var::object(
        {{"delay", delay}, {"body", Var::object({{"content", JSON::fromString(content)}, {"stop_reason", stop}})}});
}

constexpr const char* kGetProject = R"([{"type": "tool_use", "id": "tu_1", "name": "get_project", "input": {}}])";

// Runs fn on a worker thread while the message loop runs here.
template <typename Fn>
auto onWorker(Fn fn) {
    decltype(fn()) result{};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = fn();
        done = true;
    });
    AgentHarness::pumpUntil([&] { return done.load(); });
    worker.join();
    return result;
}

TEST(AgentTools, TheServerListsTheEditorsToolsInCatalogueOrder) {
    AgentHarness h;
    const auto* tools = h.agent->tools().getArray();
    ASSERT_NE(tools, nullptr);
    ASSERT_GE(tools->size(), 6u);
    size_t next = 0;
    for (const auto& tool : *tools) {
        const auto catalogue = mcp::toolCatalogue();
        while (next < catalogue.size() && catalogue[next].name != tool["name"].toString().toStringView())
            ++next;
        EXPECT_LT(next, catalogue.size()) << tool["name"].toString().toStdString() << " out of order or unknown";
        EXPECT_TRUE(tool["inputSchema"].isObject());
    }
}

TEST(AgentTools, CallsFromAWorkerRunOnTheMessageThread) {
    AgentHarness h;
    std::vector<AiEvent> events;
    std::mutex lock;
    const AiEmit emit = [&](AiEvent event) {
        std::lock_guard guard(lock);
        events.push_back(std::move(event));
    };
    const ToolOutput project = onWorker([&] { return h.agent->runTool("get_project", Var::object(), emit); });
    EXPECT_FALSE(project.isError) << project.text.toStdString();
    EXPECT_TRUE(JSON::fromString(project.text.toStringView()).isObject()) << project.text.toStdString();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, AiEvent::ToolCall);
    EXPECT_EQ(events[0].text, "get_project");
    EXPECT_EQ(events[0].detail, "{}");
    EXPECT_EQ(events[1].kind, AiEvent::ToolResult);
    EXPECT_TRUE(events[1].ok);
    EXPECT_EQ(events[1].detail.sizeInBytes(), std::min(project.text.sizeInBytes(), kToolDetailBytes + 3));

    // A picture reaches the panel decoded; the model gets the text and the Base64 data.
    events.clear();
    const ToolOutput frame = onWorker(
        [&] { return h.agent->runTool("render_frame", JSON::fromString(R"({"format":"png","width":160})"), emit); });
    ASSERT_FALSE(frame.isError) << frame.text.toStdString();
    ASSERT_EQ(frame.images.size(), 1u);
    EXPECT_EQ(frame.images[0].mimeType, "image/png");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].image.getWidth(), 160);

    // An unknown tool is the server's JSON-RPC error; called on the message thread it runs at once.
    const ToolOutput unknown = h.agent->runTool("no_such_tool", Var::object(), emit);
    EXPECT_TRUE(unknown.isError);
    EXPECT_NE(unknown.text.toStdString().find("no_such_tool"), std::string::npos) << unknown.text.toStdString();
}

TEST(AgentTools, WhatTheModelIsToldOfAReply) {
    struct Case {
        const char* reply;
        const char* text;
        bool isError;
        size_t images;
    };
    // clang-format off
    const Case cases[] = {
        {"null", "Ardel did not answer (busy?)", true, 0},
        {R"({"error": {"code": -32602, "message": "bad clip_id"}})", "bad clip_id", true, 0},
        {R"({"result": {"content": [{"type": "text", "text": "one"}, {"type": "text", "text": "two"}]}})", "one\ntwo", false, 0},
        {R"({"result": {"content": [{"type": "image", "mimeType": "image/png", "data": "AAAA"}]}})", "", false, 1},
        {R"({"result": {"isError": true, "content": [{"type": "audio"}, {"type": "text", "text": "failed"}]}})", "failed", true, 0},
        {R"({"id": 1})", "", false, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        const ToolOutput output = detail::toolOutputOf(JSON::fromString(c.reply));
        EXPECT_EQ(output.text, c.text) << c.reply;
        EXPECT_EQ(output.isError, c.isError) << c.reply;
        EXPECT_EQ(output.images.size(), c.images) << c.reply;
    }
}

TEST(AgentTurn, AToolTurnEndToEnd) {
    FakeProvider fake(Var::array({claudeReply(kGetProject, "tool_use"),
                                  claudeReply(R"([{"type": "text", "text": "It has two sequences."}])")}),
                      "anthropic");
    AgentHarness h;
    h.turn("what is in it?", apiSettings(Claude, fake.baseUrl()));
    EXPECT_EQ(h.kinds(), "CRTF") << h.errorText();
    EXPECT_EQ(h.events[2].text, "It has two sequences.");
    EXPECT_FALSE(h.busyAtFinished);
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The tool list is the server's, and the project text went back whole.
    EXPECT_EQ(requests[0]["body"]["tools"].size(), h.agent->tools().size());
    const Var& result = requests[1]["body"]["messages"][size_t(2)]["content"][size_t(0)];
    EXPECT_EQ(result["type"].toString(), "tool_result");
    EXPECT_TRUE(JSON::fromString(result["content"][size_t(0)]["text"].toString().toStringView()).isObject());
}

// The agent edits only through the tools, so its edits are the user's own undo steps: a turn
// that adds a marker and moves a clip leaves exactly those two named steps, and undoing them
// gives the project back.
TEST(AgentTurn, ItsEditsAreNamedStepsTheUserCanUndo) {
    AgentHarness h;
    Editor& editor = *h.editor;
    const Clip* moved = nullptr;
    for (const Track& track : editor.sequence.video)
        if (!track.locked && !track.clips.empty() && moved == nullptr)
            moved = &track.clips.front();
    ASSERT_NE(moved, nullptr);
    const std::int32_t movedId = moved->id;
    const std::string calls = fmt::format(
        R"([{{"type": "tool_use", "id": "tu_1", "name": "add_marker", "input": {{"at": 10, "name": "From the agent"}}}},
            {{"type": "tool_use", "id": "tu_2", "name": "move_clips", "input": {{"clip_ids": [{}], "delta_frames": 5}}}}])",
        movedId);
    FakeProvider fake(
        Var::array({claudeReply(calls.c_str(), "tool_use"), claudeReply(R"([{"type": "text", "text": "Done."}])")}),
        "anthropic");
    const auto sequencesJson = [&] {
        ProjectData data;
        data.sequence = editor.sequence;
        data.sequences = editor.sequences;
        return projectToJson(data).toStdString();
    };
    const std::string before = sequencesJson();
    const std::vector<String> history = editor.historyNames();
    const std::size_t undoable = editor.undoStack.size();
    const std::int64_t startBefore = editor.sequence.clip(movedId)->start;

    h.turn("mark frame 10 and nudge the first clip", apiSettings(Claude, fake.baseUrl()));
    EXPECT_EQ(h.errorText(), "");
    EXPECT_EQ(h.events.back().kind, AiEvent::Finished);
    std::vector<String> added = editor.historyNames();
    ASSERT_GE(added.size(), history.size());
    added.erase(added.begin(), added.begin() + std::ptrdiff_t(history.size()));
    EXPECT_EQ(added, (std::vector<String>{"Add Marker", "Move"}));
    EXPECT_EQ(editor.sequence.clip(movedId)->start, startBefore + 5);

    editor.undo();
    editor.undo();
    EXPECT_EQ(editor.undoStack.size(), undoable);
    EXPECT_EQ(editor.redoStack.size(), 2u);
    EXPECT_EQ(sequencesJson(), before);
}

TEST(AgentTurn, ASendDuringATurnIsIgnored) {
    // The reply waits for the gate, opened once the second send has been made.
    test::TempDir folder;
    const std::string gate = (folder / "gate").string();
    Var held = claudeReply(R"([{"type": "text", "text": "slow"}])");
    held.setProperty("until", morvel::String(gate));
    FakeProvider fake(Var::array({held}));
    AgentHarness h;
    h.send("first", apiSettings(Claude, fake.baseUrl()));
    ASSERT_TRUE(h.agent->isBusy());
    bool called = false;
    h.agent->send("second", apiSettings(Claude, fake.baseUrl()), [&](const AiEvent&) { called = true; });
    test::writeFile(gate, "");
    ASSERT_TRUE(AgentHarness::pumpUntil([&] { return h.finished(); }));
    EXPECT_EQ(h.kinds(), "TF");
    EXPECT_FALSE(called);
    EXPECT_EQ(fake.requests().size(), 1u);
}

TEST(AgentTurn, FailuresBeforeAnyModelCall) {
    test::EnvironmentScope env;
    for (const char* name : {"ANTHROPIC_API_KEY", "OPENAI_API_KEY", "GEMINI_API_KEY", "GOOGLE_API_KEY"})
        env.set(name, nullptr);
    AgentHarness h;
    AiSettings settings = apiSettings(Codex, "http://127.0.0.1:1");
    settings.providers[Codex].apiKey = {};
    h.turn("hi", settings);
    EXPECT_EQ(h.kinds(), "EF");
    EXPECT_EQ(h.errorText(),
              "No Codex API key: enter one in AI Settings or set the OPENAI_API_KEY environment variable.");
}

TEST(AgentTurn, AnotherProviderOrModeStartsAFreshConversationAnotherModelDoesNot) {
    FakeProvider claude(Var::array({claudeReply(R"([{"type": "text", "text": "ok"}])")}));
    AgentHarness h;
    const auto historyLength = [&] { return claude.requests().back()["body"]["messages"].size(); };
    AiSettings settings = apiSettings(Claude, claude.baseUrl());
    h.turn("one", settings);
    settings.providers[Claude].model = "claude-other";
    h.turn("two", settings);
    EXPECT_EQ(historyLength(), 3u);  // one, ok, two
    AiSettings gemini = apiSettings(Gemini, "http://127.0.0.1:1");
    h.turn("elsewhere", gemini);
    h.turn("three", settings);
    EXPECT_EQ(historyLength(), 1u);
    settings.providers[Claude].mode = AiMode::LocalSession;
    settings.providers[Claude].cliPath = "/nonexistent/claude";
    h.turn("local", settings);
    settings.providers[Claude].mode = AiMode::ApiKey;
    h.turn("four", settings);
    EXPECT_EQ(historyLength(), 1u);
    h.agent->reset();
    h.turn("five", settings);
    EXPECT_EQ(historyLength(), 1u);
}

// Stopping never waits for what it stops: a provider holding its reply, or a tool queued
// behind a message thread that is busy (here: the thread that stops the turn). Either would
// hold a join for ten minutes (the fake's hold, past the test's time-out) or 120 s (the tool
// wait): a stop that takes a minute, the tests' patience, waited for one of them.
TEST(AgentTeardown, StoppingNeverWaitsForTheReplyOrTheTool) {
    constexpr double kHoldSeconds = 600;
    enum class Stop { cancel, reset, destroy };
    struct Case {
        const char* what;
        bool toolFirst;
        Stop stop;
    };
    const Case cases[] = {
        {"reply held, cancel", false, Stop::cancel},   {"reply held, reset", false, Stop::reset},
        {"reply held, destroy", false, Stop::destroy}, {"tool waiting, cancel", true, Stop::cancel},
        {"tool waiting, reset", true, Stop::reset},    {"tool waiting, destroy", true, Stop::destroy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProvider fake(c.toolFirst ? Var::array({claudeReply(kGetProject, "tool_use"),
                                                    claudeReply("[]", "end_turn", kHoldSeconds)})
                                      : Var::array({claudeReply("[]", "end_turn", kHoldSeconds)}),
                          "anthropic");
        AgentHarness h;
        h.send("hi", apiSettings(Claude, fake.baseUrl()));
        // Wait without running the loop: a tool call stays queued behind this busy thread.
        ASSERT_TRUE(test::waitUntil(
            [&] { return !fake.requests().empty() && (!c.toolFirst || h.agent->toolCallsWaiting() == 1); }));
        ASSERT_EQ(fake.requests().size(), 1u);

        const auto started = std::chrono::steady_clock::now();
        if (c.stop == Stop::cancel) {
            h.agent->cancel();
            ASSERT_TRUE(AgentHarness::pumpUntil([&] { return h.finished(); }));
        } else if (c.stop == Stop::reset) {
            h.agent->reset();
        } else {
            h.agent.reset();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, test::kPatience);
        if (c.stop == Stop::destroy) {
            AgentHarness::pumpUntil([] { return true; });
            EXPECT_TRUE(h.events.empty()) << "an event reached the panel after the agent went";
            continue;
        }
        ASSERT_TRUE(AgentHarness::pumpUntil([&] { return h.finished(); }));
        // A stopped turn reports no error: only the tool it cut short, then Finished.
        EXPECT_EQ(h.kinds(), c.toolFirst ? "CRF" : "F");
        EXPECT_EQ(fake.requests().size(), 1u);
    }
}

}  // namespace
}  // namespace ardel
