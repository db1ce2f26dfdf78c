// The HTTP side of McpService: the checks of one request, its session, and where it runs.
#include <algorithm>
#include <cstdio>
#include <random>

#include <fmt/format.h>

#include "app/mcp/McpService.h"
#include "app/mcp/internal/ServiceShared.h"
#include "app/mcp/protocol/CallCancel.h"
#include "framework/core/JSON.h"
#include "framework/system/HttpRequestParser.h"

namespace ardel {

using morvel::HttpServerRequest;
using morvel::HttpServerResponse;
using morvel::String;
using morvel::Var;

namespace {

constexpr const char* kPlainText = "text/plain; charset=utf-8";
constexpr const char* kBusy = "Ardel is busy (a dialog may be open); try again";

HttpServerResponse plain(int status, std::string_view body) {
    return HttpServerResponse(status, String(body), kPlainText);
}

// HTTP requires a 405 answer to carry an Allow header, so both refusals in handleHttp come through
// here; a method added there must be added to this list too.
HttpServerResponse notAllowed(std::string_view body) {
    HttpServerResponse response = plain(405, body);
    response.setHeader("Allow", "POST, DELETE");
    return response;
}

// The media type before any parameters, as RFC 9110 compares it: without case.
bool isJsonContentType(std::string_view value) {
    // Without a ';' find returns npos and substr keeps the whole value. " Application/JSON ;
    // charset=utf-8" is cut to " Application/JSON ", then trimmed on both sides, and the
    // comparison ignores case.
    value = value.substr(0, value.find(';'));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    return morvel::detail::asciiEqualsIgnoreCase(value, "application/json");
}

bool isSupportedVersion(std::string_view version) {
    const auto& versions = mcp::supportedProtocolVersions();
    return std::any_of(versions.begin(), versions.end(),
                       [&](const String& supported) { return supported.toStringView() == version; });
}

}  // namespace

// The path, Origin, Host and protocol version are checked before the method is looked at, so a
// refused request never reaches a session or the server.
HttpServerResponse McpService::handleHttp(const HttpServerRequest& request) {
    if (request.path != "/mcp")
        return plain(404, "Ardel MCP endpoint: /mcp");
    const String origin = request.getHeader("Origin");
    if (!origin.isEmpty()) {
        const auto scheme = origin.toStringView().find("://");
        if (scheme == std::string_view::npos || !mcp::isLocalHostName(origin.toStringView().substr(scheme + 3)))
            return plain(403, "Forbidden origin");
    }
    if (!mcp::isLocalHostName(request.getHeader("Host")))
        return plain(403, "Forbidden origin");
    const String version = request.getHeader("MCP-Protocol-Version");
    // An empty version passes; only a version that is named and not in the supported list is
    // refused.
    if (!version.isEmpty() && !isSupportedVersion(version))
        return mcp::rpcErrorResponse(400, mcp::kInvalidRequest,
                                     "Unsupported MCP-Protocol-Version: " + version.toStdString());
    if (request.method == "GET")
        return notAllowed("Ardel does not open server-to-client streams");
    if (request.method == "DELETE")
        return deleteSession(request);
    if (request.method == "POST")
        return handlePost(request);
    return notAllowed("");
}

HttpServerResponse McpService::deleteSession(const HttpServerRequest& request) {
    const String id = request.getHeader("Mcp-Session-Id");
    {
        std::lock_guard lock(sessionsLock_);
        // This drops the map's reference only: a request still running with the session keeps it
        // alive through its own shared_ptr. A second DELETE with the same id erases nothing and
        // gets the 404.
        if (!id.isEmpty() && sessions_.erase(id.toStdString()) == 1)
            return plain(200, "");
    }
    return plain(404, "Unknown session");
}

HttpServerResponse McpService::handlePost(const HttpServerRequest& request) {
    // A page of any origin may POST text/plain without asking first; JSON needs a preflight,
    // which this endpoint never grants.
    if (!isJsonContentType(request.getHeader("Content-Type")))
        return plain(415, "Content-Type must be application/json");
    Var refusal;
    const auto parsed = mcp::Server::parseMessage(request.bodyAsString().toStringView(), refusal);
    if (!parsed)
        return mcp::jsonResponse(400, mcp::Server::replyText(refusal));
    const Var& message = *parsed;

    std::shared_ptr<mcp::Session> session;
    const bool initialize = mcp::Server::isInitialize(message);
    // An initialize message gets a new session even when it carries a session id. A message with
    // neither falls back to defaultSession_, which all such clients share.
    if (initialize) {
        session = newSession();
    } else if (const String id = request.getHeader("Mcp-Session-Id"); !id.isEmpty()) {
        session = findSession(id.toStdString());
        if (!session)
            return mcp::rpcErrorResponse(404, mcp::kInvalidRequest, "Session not found; initialize again");
    } else {
        session = defaultSession_;
    }

    const std::atomic<bool>* stopping = &shared_->httpStopping;
    // The session pointer and the message are captured by value, so the job does not lean on this
    // function's locals.
    auto onServer = [this, session, message] { return server_.handleMessage(message, *session); };
    // Notifications have no reply that could carry an error, so the client gets 202 with an empty
    // body and neither the result nor busy is read.
    if (!mcp::Server::hasRequests(message)) {
        bool busy = false;
        onMessageThread(onServer, timeoutMs_, busy, stopping);
        return HttpServerResponse(202, String(), "");
    }
    Var reply;
    // A background call runs right here on the calling thread instead of waiting for the message
    // thread. The stopping flag is read again afterwards, so a result produced while the service
    // shuts down is replaced by the 503.
    if (server_.isBackgroundCall(message)) {
        mcp::CallCancelScope cancel(stopping);
        reply = server_.handleMessage(message, *session);
        if (stopping->load(std::memory_order_acquire))
            return mcp::rpcErrorResponse(503, mcp::kInternalError, kBusy);
    } else {
        bool busy = false;
        reply = onMessageThread(onServer, timeoutMs_, busy, stopping);
        if (busy)
            return mcp::rpcErrorResponse(503, mcp::kInternalError, kBusy);
    }
    HttpServerResponse response = mcp::jsonResponse(200, mcp::Server::answerText(std::move(reply), message));
    // Only the answer to initialize names the session; the client has to send this id back for
    // findSession to match its later requests.
    if (initialize)
        response.setHeader("Mcp-Session-Id", session->id);
    return response;
}

std::shared_ptr<mcp::Session> McpService::newSession() {
    auto session = std::make_shared<mcp::Session>();
    session->id = mcp::newSessionId();
    std::lock_guard lock(sessionsLock_);
    // Evicting before the insert keeps the map at kMaxSessions entries or fewer. The entry with
    // the smallest lastUse goes: of 4, 9 and 6, the one with 4. The limit must stay above zero,
    // since min_element on an empty map gives end(), which cannot be erased.
    if (sessions_.size() >= kMaxSessions) {
        const auto oldest = std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        sessions_.erase(oldest);
    }
    // sessionUses_ is a counter, not a clock, and is raised only under sessionsLock_, so no two
    // uses share a stamp and the order of eviction is definite.
    sessions_[session->id.toStdString()] = SessionEntry{session, ++sessionUses_};
    return session;
}

std::shared_ptr<mcp::Session> McpService::findSession(const std::string& id) {
    std::lock_guard lock(sessionsLock_);
    const auto found = sessions_.find(id);
    if (found == sessions_.end())
        return nullptr;
    // Each lookup renews the stamp, so eviction follows the last use and not the age. The
    // shared_ptr returned stays valid after the lock is released, even if the entry is evicted
    // meanwhile.
    found->second.lastUse = ++sessionUses_;
    return found->second.session;
}

namespace mcp {

bool isLocalHostName(std::string_view text) {
    if (text.empty())
        return true;
    std::string_view name = text;
    // A bracketed IPv6 address holds colons itself, so it is cut at ']' and not at the last colon:
    // "[::1]:8080" gives "[::1]", while "localhost:8080" gives "localhost". The whole name is then
    // compared, so "localhost.example.com" does not match.
    if (name.front() == '[') {
        const auto close = name.find(']');
        if (close == std::string_view::npos)
            return false;
        name = name.substr(0, close + 1);
    } else if (const auto colon = name.rfind(':'); colon != std::string_view::npos) {
        name = name.substr(0, colon);
    }
    return name == "localhost" || name == "127.0.0.1" || name == "[::1]";
}

HttpServerResponse rpcErrorResponse(int status, std::int32_t code, std::string_view message) {
    Var error = Var::object();
    error.setProperty("code", code);
    error.setProperty("message", message);
    Var body = Var::object();
    body.setProperty("jsonrpc", "2.0");
    // The id is an empty Var because these errors refuse the HTTP request as a whole and are not
    // matched to one call inside it.
    body.setProperty("id", Var());
    body.setProperty("error", std::move(error));
    return jsonResponse(status, Server::replyText(body));
}

HttpServerResponse jsonResponse(int status, String body) {
    return HttpServerResponse(status, std::move(body), "application/json");
}

String newSessionId() {
    std::uint32_t draws[2] = {0, 0};
    bool drawn = false;
    if (std::FILE* device = std::fopen("/dev/urandom", "rb")) {
        // Both words must arrive; a short read leaves drawn false and the fallback overwrites
        // both.
        drawn = std::fread(draws, sizeof(draws[0]), 2, device) == 2;
        std::fclose(device);
    }
    if (!drawn) {
        // Without the device, the library's own source still differs per process and call.
        std::random_device fallback;
        draws[0] = fallback();
        draws[1] = fallback();
    }
    // The first draw is widened before the shift, since shifting a 32-bit value by 32 is
    // undefined. Draws of 1 and 2 give 0x0000000100000002.
    std::mt19937_64 generator((std::uint64_t(draws[0]) << 32) | draws[1]);
    const std::uint64_t high = generator();
    const std::uint64_t low = generator();
    // Zero padding keeps the id at 32 hex digits even when a half is small: 1 is written as
    // 0000000000000001.
    return String(fmt::format("{:016x}{:016x}", high, low));
}

}  // namespace mcp

}  // namespace ardel
