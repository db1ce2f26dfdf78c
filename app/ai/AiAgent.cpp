/*
 * Runs the assistant's turns one at a time on a worker thread and posts their events back to the
 * message thread. The constructor acts as client to its own in-process MCP server, so the tool
 * list is ready before the first turn. Each send claims the busy flag, joins the previous worker
 * and starts a new one, which goes through runApi or runCli. Stopping sets a flag that the turn
 * polls, then wakes or kills what it may be blocked on. Where both locks are needed, the agent's
 * mutex is taken before the conversation's.
 */
#include "app/ai/AiAgent.h"

#include <exception>
#include <stdexcept>

#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/mcp/tools/ArdelTools.h"
#include "framework/core/JSON.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

using morvel::String;
using morvel::Var;

AiAgent::AiAgent(Editor& editor) : editor_(editor), server_("ardel", "Ardel", "0.1.0") {
    mcp::registerArdelTools(server_, editor);
    mcp::registerArdelResources(server_, editor);
    server_.handleMessage(morvel::JSON::fromString(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)"
                                                   R"({"protocolVersion":"2025-11-25","capabilities":{},)"
                                                   R"("clientInfo":{"name":"ardel-ai","version":"1"}}})"),
                          session_);
    // MCP wants this after initialize and before requests such as tools/list; having no id, it
    // gets no reply.
    server_.handleMessage(morvel::JSON::fromString(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"),
                          session_);
    const Var list =
        server_.handleMessage(morvel::JSON::fromString(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"), session_);
    tools_ = list["result"]["tools"];
}

AiAgent::~AiAgent() {
    // Cleared first, so events already queued, and those the worker still emits while stopping,
    // are dropped.
    shared_->alive.store(false);
    stopTurn();
    if (worker_.joinable())
        worker_.join();
}

void AiAgent::send(const String& prompt, const AiSettings& settings, OnEvent onEvent) {
    if (busy_.exchange(true))
        return;
    // The last worker may have cleared busy_ and still be posting Finished; assigning over a
    // joinable std::thread would end the process.
    if (worker_.joinable())
        worker_.join();
    // A cancel made while idle leaves the flag set, so it would stop this turn at its start.
    cancelled_.store(false);
    const int provider = settings.provider;
    const AiMode mode = settings.of(provider).mode;
    {
        std::lock_guard lock(mutex_);
        // Neither history carries over: going from Claude by key to Claude by local session (mode
        // 0 to 1) starts afresh.
        if (provider != lastProvider_ || static_cast<int>(mode) != lastMode_) {
            std::lock_guard conversation(conversation_.mutex);
            conversation_.forget();
            cliSessionId_ = {};
            cliResume_ = false;
        }
        lastProvider_ = provider;
        lastMode_ = static_cast<int>(mode);
    }
    // Each event is posted on its own, so the panel sees them in the order they were made;
    // none reaches it once the agent is going.
    AiEmit emit = [callback = std::make_shared<OnEvent>(std::move(onEvent)), shared = shared_](AiEvent event) {
        morvel::MessageLoop::getInstance().callAsync([callback, shared, event = std::move(event)] {
            if (shared->alive.load())
                (*callback)(event);
        });
    };
    worker_ = std::thread([this, prompt, settings, mode, emit = std::move(emit), endpoint = editor_.mcpEndpoint] {
        try {
            if (mode == AiMode::LocalSession)
                runCli(prompt, settings, endpoint, emit);
            else
                runApi(prompt, settings, emit);
        } catch (const std::exception& failure) {
            // An exception that left the thread function would end the process, so failures become
            // events.
            emit(AiEvent::of(AiEvent::Error, String(failure.what())));
        }
        // Cleared before Finished is posted, so a callback that sends the next request on Finished
        // is not turned away.
        busy_.store(false);
        emit(AiEvent::of(AiEvent::Finished, {}));
    });
}

void AiAgent::stopTurn() {
    cancelled_.store(true);
    {
        // Under the waiters' lock, so that a tool wait between its test and its sleep still
        // sees the flag.
        std::lock_guard lock(shared_->mutex);
    }
    shared_->wake.notify_all();
    // The worker resets child_ under this lock, so the pointer cannot go stale between test and
    // kill.
    std::lock_guard lock(mutex_);
    if (child_)
        child_->kill();
}

void AiAgent::cancel() {
    stopTurn();
}

void AiAgent::reset() {
    stopTurn();
    if (worker_.joinable())
        worker_.join();
    forgetConversation();
}

void AiAgent::forgetConversation() {
    std::lock_guard lock(mutex_);
    {
        std::lock_guard conversation(conversation_.mutex);
        conversation_.forget();
    }
    cliSessionId_ = {};
    cliResume_ = false;
    // -1 matches no provider or mode, so the next send counts as a change.
    lastProvider_ = -1;
    lastMode_ = -1;
}

void AiAgent::runApi(const String& prompt, const AiSettings& settings, const AiEmit& emit) {
    const int provider = settings.provider;
    if (settings.effectiveApiKey(provider).isEmpty())
        throw std::runtime_error(trf("No {} API key: enter one in AI Settings or set the {} environment variable.",
                                     tr(AiSettings::providerName(provider)), AiSettings::apiKeyVariable(provider))
                                     .toStdString());
    Turn turn{*this, conversation_, cancelled_, emit};
    switch (provider) {
        case Claude:
            runClaude(prompt, settings, turn);
            break;
        case Codex:
            runOpenAi(prompt, settings, turn);
            break;
        case Gemini:
            runGemini(prompt, settings, turn);
            break;
        default:
            break;
    }
}

}  // namespace ardel
