#pragma once
// The running editor's MCP endpoint: one protocol server over the Editor, reached over
// loopback HTTP at "/mcp" and over standard input and output. Every message that may touch
// the project runs on the message thread while the connection (or the standard-input reader)
// waits for its answer; calls of background tools run on their connection threads. While the
// listener runs, its address is published in the port file, so that a later `ardel --mcp`
// can find this editor and relay to it.
//
// Who may talk to it: only connections whose client socket belongs to this process's user
// (every local account can reach 127.0.0.1; any other is closed as it is accepted, before a byte
// of it is read, so that it holds no connection slot and no body budget), from no web page of
// another origin (Origin and
// Host checked, and a POST must say application/json, which a page cannot send without the
// preflight that we never answer).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/mcp/protocol/Server.h"
#include "framework/core/String.h"
#include "framework/core/Var.h"
#include "framework/system/File.h"
#include "framework/system/HttpServer.h"

namespace ardel {

class Editor;
namespace mcp {
struct ToolTable;
}

class McpService {
public:
    // How long a connection or the standard-input reader waits for the message thread.
    static constexpr int kMessageThreadTimeoutMs = 120'000;
    // Sessions kept at most; a new one beyond it pushes out the one used least recently.
    static constexpr std::size_t kMaxSessions = 4096;
    // How long findRunningEndpoint waits for the published port to accept a connection.
    static constexpr int kProbeTimeoutMs = 500;
    // The largest port file read; a larger one is not ours.
    static constexpr std::size_t kMaxPortFileBytes = 64 * 1024;

    // Builds the server with Ardel's identity and instructions and the tools of the table (it
    // throws when a catalogue row the table does not leave out has no handler); does not
    // listen. Made on the message thread. The time-out replaces kMessageThreadTimeoutMs
    // (tests shorten it).
    McpService(Editor& editor, const mcp::ToolTable& tools, int messageThreadTimeoutMs = kMessageThreadTimeoutMs);
    // Wakes every wait for the message thread, stops the listener (removing the port file),
    // and detaches the standard-input reader, which may be blocked in a read.
    ~McpService();
    McpService(const McpService&) = delete;
    McpService& operator=(const McpService&) = delete;

    // Registration happens here, before the first message (the lists never change later).
    mcp::Server& server() noexcept { return server_; }
    const mcp::Server& server() const noexcept { return server_; }
    Editor& editor() noexcept { return editor_; }

    // (Re)starts the listener on 127.0.0.1 (port 0: any free one) and writes the port file;
    // false, with no listener and no port file of ours, when it cannot listen. Sessions survive.
    bool startHttp(int port);
    // Answers every request still waiting with 503, raises the cancel flag of background calls,
    // then stops the listener and removes the port file; nothing when it is not running.
    void stopHttp();
    // "http://127.0.0.1:{port}/mcp" while listening, else empty.
    morvel::String endpointUrl() const;
    int httpPort() const;  // -1 when not listening
    int activeSessions() const;
    // Calls that wait for the message thread now (a test parks one there before it acts).
    int callsWaitingForMessageThread() const;

    // One message as text through the server, on the caller's thread.
    morvel::String handle(std::string_view text, mcp::Session& session) const;

    // MessageLoop::callAndWait for at most timeoutMs, given up as soon as `abandon` reads true
    // or the service is being destroyed: then `busy` is set and null comes back (a job that had
    // not begun never runs). An exception of the function is rethrown here.
    morvel::Var onMessageThread(std::function<morvel::Var()> function, int timeoutMs, bool& busy,
                                const std::atomic<bool>* abandon = nullptr);

    // ARDEL_MCP_PORT_FILE when set and not empty, else "mcp.json" in appDataDir.
    static morvel::File portFile();
    // Written owner-only through a fresh sibling renamed over it; failures are silent.
    void writePortFile() const;
    // Removes the port file only when it names this process.
    void removePortFile() const;
    // "http://127.0.0.1:{port}/mcp" of a running editor, when the port file names a process that
    // runs and a port that this user listens on at 127.0.0.1 and that accepts a connection within
    // kProbeTimeoutMs; else empty. The file's "url" is not followed.
    static morvel::String findRunningEndpoint();

    // The endpoint's answer to one request (path, Origin, Host, version, method, session).
    morvel::HttpServerResponse handleHttp(const morvel::HttpServerRequest& request);

    // Serves one message a line from `input` to `output` on a reader thread of its own and
    // returns at once; at the end of input (or once the output cannot be written) the callback
    // is posted to the message thread. Called at most once.
    void startStdio(int input, int output, std::function<void()> onInputEnd);

    // What the jobs posted to the message thread and the standard-input reader share with the
    // service, and keep after it is gone.
    struct Shared;

private:
    struct SessionEntry {
        std::shared_ptr<mcp::Session> session;
        std::uint64_t lastUse = 0;
    };

    morvel::HttpServerResponse handlePost(const morvel::HttpServerRequest& request);
    morvel::HttpServerResponse deleteSession(const morvel::HttpServerRequest& request);
    std::shared_ptr<mcp::Session> newSession();
    std::shared_ptr<mcp::Session> findSession(const std::string& id);
    void stdioLoop(int input, int output, std::function<void()> onInputEnd);

    Editor& editor_;
    mcp::Server server_;
    const int timeoutMs_;
    morvel::HttpServer http_;
    mutable std::mutex sessionsLock_;
    std::map<std::string, SessionEntry> sessions_;
    std::uint64_t sessionUses_ = 0;
    std::shared_ptr<mcp::Session> defaultSession_;
    std::shared_ptr<Shared> shared_;
    std::thread stdioThread_;
};

// How long the bridge waits for one answer: longer than the service's wait for the message
// thread, so that the editor's own busy answer comes first.
inline constexpr int kBridgePostTimeoutMs = McpService::kMessageThreadTimeoutMs + 10'000;
// Relays `ardel --mcp`'s standard input to a running editor's endpoint and its answers to the
// output: 0 at the end of input (after deleting the session), 1 when the output cannot be
// written. Every request gets an answer, an error with its id when no reply came in time.
int runMcpStdioBridge(const morvel::String& endpoint, int input, int output, int postTimeoutMs = kBridgePostTimeoutMs);

namespace mcp {

// Whether a Host header or an Origin's authority names this machine: "localhost", "127.0.0.1"
// or "[::1]", with or without a port, spelt exactly so; the empty text too.
bool isLocalHostName(std::string_view text);
// {"jsonrpc":"2.0","id":null,"error":{"code":code,"message":message}} as application/json.
morvel::HttpServerResponse rpcErrorResponse(int status, std::int32_t code, std::string_view message);
morvel::HttpServerResponse jsonResponse(int status, morvel::String body);
// 32 lowercase hexadecimal digits from MT19937-64 seeded by /dev/urandom.
morvel::String newSessionId();

// What a port file says.
struct PortFileContents {
    morvel::String url;
    std::int64_t port = -1;
    std::int64_t pid = 0;
};
// The file's text: two-space indented JSON, members url, port, pid, no final newline.
morvel::String portFileText(const PortFileContents& contents);
// Nothing when the text is not a JSON object.
std::optional<PortFileContents> readPortFileText(std::string_view text);

}  // namespace mcp

}  // namespace ardel
