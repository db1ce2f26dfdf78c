/*
 * Answers MCP requests that arrive over loopback HTTP or as text passed to handle, and moves work
 * onto the message thread with a time limit. Waiting calls and the service meet in one Shared
 * block: alive and httpStopping tell a waiter to give up, and waiting counts the calls in
 * progress. The block is held by shared_ptr, so a waiter that outlasts the service can still read
 * its flags. Stopping raises the flag before it stops the server, and that order must stay.
 */
#include "app/mcp/McpService.h"

#include <unistd.h>

#include <chrono>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "app/mcp/internal/ServiceShared.h"
#include "app/mcp/tools/ArdelTools.h"
#include "app/mcp/tools/ToolGroups.h"
#include "app/mcp/transports/PeerOwner.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

using morvel::String;
using morvel::Var;

namespace {

constexpr const char* kInstructions =
    "Ardel is a non-linear video editor; these tools edit the project that is open in it (the user sees every "
    "change live, and each tool call is one undo step). Times are sequence frames (integers, at the sequence fps "
    "from get_project) unless a name says seconds; frame arguments also accept timecode \"HH:MM:SS:FF\". Tracks are "
    "named V1, V2, ... (video, V1 at the bottom; higher tracks are drawn on top) and A1, A2, ... (audio). Start "
    "with get_project and list_media / get_timeline; use render_frame to look at the result. Clips with a video "
    "and an audio part are linked and move / trim / delete together unless include_linked is false.";

}  // namespace

McpService::McpService(Editor& editor, const mcp::ToolTable& tools, int messageThreadTimeoutMs)
    : editor_(editor),
      server_("ardel", "Ardel", "0.1.0"),
      timeoutMs_(messageThreadTimeoutMs),
      defaultSession_(std::make_shared<mcp::Session>()),
      shared_(std::make_shared<Shared>()) {
    server_.setInstructions(kInstructions);
    mcp::registerArdelTools(server_, editor, tools);
    mcp::registerArdelResources(server_, editor);
}

// Lowers alive before anything else, so that calls still waiting for the message thread see it and
// give up. The stdio thread is detached rather than joined, so destruction does not wait for it to
// finish.
McpService::~McpService() {
    Shared::raise(shared_->alive, false);
    Shared::raise(shared_->httpStopping);
    if (http_.isRunning()) {
        http_.stop();
        removePortFile();
    }
    if (stdioThread_.joinable())
        stdioThread_.detach();
}

bool McpService::startHttp(int port) {
    // A second start is thus a restart. The flag is cleared below as well, because stopHttp
    // returns early, without touching it, when no server runs.
    stopHttp();
    shared_->httpStopping.store(false, std::memory_order_release);
    // Set before the start, so that the filter is in place for the first connection.
    http_.acceptFilter = [](const morvel::TcpSocket& socket) { return mcp::isOwnConnection(socket); };
    if (!http_.start(port, "127.0.0.1", [this](const morvel::HttpServerRequest& r) { return handleHttp(r); }))
        return false;
    // Written only once the server runs, so a failed start leaves no new port file behind.
    writePortFile();
    return true;
}

void McpService::stopHttp() {
    if (!http_.isRunning())
        return;
    // Handlers waiting for the message thread (which may be this thread) give up first, so
    // that the join below never waits on work queued behind itself.
    Shared::raise(shared_->httpStopping);
    http_.stop();
    removePortFile();
    // Lowered again only after the server has stopped, so that no handler of the old run misses
    // the signal.
    shared_->httpStopping.store(false, std::memory_order_release);
}

String McpService::endpointUrl() const {
    const int port = httpPort();
    return port < 0 ? String() : String(fmt::format("http://127.0.0.1:{}/mcp", port));
}

int McpService::httpPort() const {
    return http_.isRunning() ? http_.getPort() : -1;
}

int McpService::callsWaitingForMessageThread() const {
    return shared_->waiting.load();
}

int McpService::activeSessions() const {
    std::lock_guard lock(sessionsLock_);
    return static_cast<int>(sessions_.size());
}

String McpService::handle(std::string_view text, mcp::Session& session) const {
    return server_.handle(text, session);
}

Var McpService::onMessageThread(std::function<Var()> function, int timeoutMs, bool& busy,
                                const std::atomic<bool>* abandon) {
    return mcp::detail::runOnMessageThread(shared_, std::move(function), timeoutMs, busy, abandon);
}

namespace mcp::detail {

Var runOnMessageThread(const std::shared_ptr<McpService::Shared>& shared, std::function<Var()> function, int timeoutMs,
                       bool& busy, const std::atomic<bool>* abandon) {
    // Counted before the wait begins; the guard's destructor takes the count back on every way
    // out, an exception included.
    ++shared->waiting;
    struct Waiting {
        std::atomic<int>& count;
        ~Waiting() { --count; }
    } waiting{shared->waiting};
    // The predicate ends the wait early when the service goes or the caller's own flag is raised.
    // It holds its own copy of shared, while abandon is a bare pointer that must stay valid for as
    // long as the predicate can run.
    std::optional<Var> value = morvel::MessageLoop::getInstance().callAndWait(
        std::move(function), std::chrono::milliseconds(timeoutMs), [shared, abandon] {
            return !shared->alive.load(std::memory_order_acquire) ||
                   (abandon != nullptr && abandon->load(std::memory_order_acquire));
        });
    // No value means the call timed out or was abandoned. The caller has to read busy, because the
    // empty Var returned then looks the same as an empty result from the function.
    busy = !value;
    return value ? std::move(*value) : Var();
}

}  // namespace mcp::detail

}  // namespace ardel
