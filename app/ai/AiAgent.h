#pragma once
// The assistant's conversation. The chat panel owns one agent on the application's Editor and
// hands it one request at a time; the agent runs the turn on a worker thread, through a model
// provider's HTTP API or through the provider's command-line agent, and reports what happens
// as AiEvents that reach the panel's callback on the message thread, in order, the last one
// always Finished.
//
// The model changes the project only through the editor's MCP tools: the agent holds an MCP
// server of its own with the editor's tools and calls it in process, each call hopping to the
// message thread (background tools run on the worker). Construction, send, cancel, reset and
// destruction belong to the message thread; reset and destruction stop a running turn at
// once, whatever it waits for (a reply, a tool, a command-line agent and its helpers).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/ai/AiEvent.h"
#include "app/ai/AiSettings.h"
#include "app/ai/ConversationLoops.h"
#include "app/ai/ToolRunner.h"
#include "app/mcp/protocol/Server.h"
#include "framework/core/StringArray.h"
#include "framework/core/Var.h"
#include "framework/system/ChildProcess.h"

namespace ardel {

class Editor;

class AiAgent final : private ToolRunner {
public:
    // How long the worker waits for a tool that runs on the message thread.
    static constexpr int kToolWaitMs = 120'000;
    // How long a command-line agent may take to end once its output has ended.
    static constexpr int kCliExitWaitMs = 5000;
    // The most of a failed command-line agent's own output shown in the error.
    static constexpr size_t kCliOutputBytes = 1200;

    using OnEvent = std::function<void(const AiEvent&)>;

    // Builds the in-process server with the editor's tools, resources and prompts and shakes
    // hands with it. The editor must outlive the agent.
    explicit AiAgent(Editor& editor);
    // Stops the running turn (without waiting for a reply or a tool) and joins the worker;
    // events still queued for the panel are dropped.
    ~AiAgent() override;
    AiAgent(const AiAgent&) = delete;
    AiAgent& operator=(const AiAgent&) = delete;

    // Starts one turn and returns at once; does nothing while a turn runs.
    void send(const morvel::String& prompt, const AiSettings& settings, OnEvent onEvent);
    // Asks the running turn to stop; it ends with Finished only. Returns at once.
    void cancel();
    // Stops the running turn, waits for it, and forgets the conversation.
    void reset();
    bool isBusy() const { return busy_.load(); }
    // Tool calls that wait for the message thread now (a test stops a turn while one waits).
    int toolCallsWaiting() const;

    // The server's JSON-RPC reply to one tools/call; null when none came in time, or the turn
    // was stopped while waiting.
    morvel::Var callTool(const morvel::String& name, const morvel::Var& arguments);
    // callTool, with its ToolCall and ToolResult events.
    ToolOutput runTool(const morvel::String& name, const morvel::Var& arguments, const AiEmit& emit) override;
    // The "tools" of the server's tools/list answer.
    const morvel::Var& tools() const override { return tools_; }

    // The command line of the provider's command-line agent, the program first.
    morvel::StringArray cliArguments(const AiSettings& settings, const morvel::String& prompt,
                                     const morvel::String& workFolder) const;

private:
    // What the closures posted to the message thread share with the agent, so that they never
    // touch an agent that is going or gone.
    struct Shared {
        std::atomic<bool> alive{true};
        std::mutex mutex;
        std::condition_variable wake;  // a tool answered, or the turn is to stop
        int waiting = 0;               // tool calls waiting for the message thread, under the mutex
    };

    void runApi(const morvel::String& prompt, const AiSettings& settings, const AiEmit& emit);
    // endpoint: the editor's MCP endpoint as send found it (empty when it is off).
    void runCli(const morvel::String& prompt, const AiSettings& settings, const morvel::String& endpoint,
                const AiEmit& emit);
    // Sets cancelled, wakes a tool wait and kills the command-line agent's process group.
    void stopTurn();
    void forgetConversation();

    Editor& editor_;
    mcp::Server server_;
    mcp::Session session_;
    morvel::Var tools_;
    std::thread worker_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> cancelled_{false};
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();

    // The API loops' state, under its own lock.
    Conversation conversation_;
    // Guards the child and the command-line state below.
    std::mutex mutex_;
    int lastProvider_ = -1;
    int lastMode_ = -1;
    morvel::String cliSessionId_;
    bool cliResume_ = false;
    bool cliRetrying_ = false;
    std::unique_ptr<morvel::ChildProcess> child_;
};

}  // namespace ardel
