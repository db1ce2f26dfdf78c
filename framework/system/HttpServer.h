#pragma once
// A small HTTP/1.1 server: one listening TCP socket, one accept thread and one thread per
// connection. Each complete request goes to one handler, which turns an HttpServerRequest into
// an HttpServerResponse; the server frames requests and responses, enforces its limits and
// answers malformed or oversized requests by itself. No routing, no authentication, no TLS;
// the caller chooses the host (the editor listens on 127.0.0.1 only). Nothing is logged.
//
// The handler runs on the connection threads, several at once, and must be safe for that; it
// may block for a long time. stop() joins every thread of the server, so it is called from
// outside them (never from the handler), and returns once every running handler has returned.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/String.h"
#include "framework/system/TcpSocket.h"

namespace morvel {

class HttpBodyBudget;
class HttpRequestParser;

using HttpHeaders = std::vector<std::pair<String, String>>;

struct HttpServerRequest {
    String method;              // the request line's first word, as sent
    String target;              // everything between the request line's first and last space
    String path;                // target before its first "?", percent-decoded ("+" stays "+")
    String query;               // target after its first "?", raw; empty without "?"
    String version;             // the request line's last word, e.g. "HTTP/1.1"
    HttpHeaders headers;        // in the order received; duplicates stay
    std::vector<uint8_t> body;  // the decoded body (de-chunked)
    String remoteAddress;       // the peer's numeric address
    int remotePort = -1;        // the peer's port
    int localPort = -1;         // the port the request came in on

    // The value of the first header of that name under ASCII case folding; empty when none.
    String getHeader(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    String bodyAsString() const;
};

struct HttpServerResponse {
    HttpServerResponse() = default;
    // Adds ("Content-Type", contentType) unless the content type is empty.
    HttpServerResponse(int status, String body, std::string_view contentType);

    // Replaces the value of the first header of that name (ASCII case folding; its name stays
    // as written) or appends the pair.
    HttpServerResponse& setHeader(String name, String value);

    // The status line's phrase: the usual one for common statuses, else by class ("OK" below
    // 300, "Redirect", "Client Error", "Server Error").
    static const char* reasonPhrase(int status);

    // The bytes the server writes: status line, the headers but Connection, Transfer-Encoding
    // and any whose name is not a token or whose value holds CR, LF or NUL, a Content-Length
    // unless the handler gave one, the Connection header, and the body unless head-only (a HEAD
    // answer carries the full body's length).
    std::string toWire(bool keepAlive, bool headOnly) const;

    int status = 200;
    HttpHeaders headers;  // written in this order
    String body;
};

class HttpServer {
public:
    using Handler = std::function<HttpServerResponse(const HttpServerRequest&)>;

    // Limits; set them before start (the server's threads read them). The defaults suit the
    // MCP endpoint.
    std::uint64_t maxBodyBytes = 64 * 1024 * 1024;  // largest request body accepted (413 above)
    std::uint64_t maxHeaderBytes = 64 * 1024;       // bytes buffered without a header's end (431 above)
    int idleTimeoutMs = 30'000;                     // silence allowed before the first byte of a request
    int requestTimeoutMs = 10'000;                  // silence allowed inside a request, and for a stalled write
    // Total time for a request's head from its first byte, and for its body from the head's end
    // plus a second for every minBodyBytesPerSecond bytes received (none when not above 0), but
    // never past requestDeadlineMs from the request's first byte. Past them the request is
    // answered 408 and the connection closed, so that clients which trickle bytes just inside
    // the allowed silence cannot hold connections for ever.
    int headerTimeoutMs = 30'000;
    int bodyTimeoutMs = 30'000;
    int minBodyBytesPerSecond = 500;
    int requestDeadlineMs = 120'000;
    // Asked of every accepted connection on the accept thread, before a byte of it is read; one it
    // refuses is closed at once and counts against none of the limits below (empty: all pass).
    std::function<bool(const TcpSocket&)> acceptFilter;
    // Connections served at once. At the cap a new connection closes the one that has waited
    // longest between requests; when none waits, the new one is answered 503 and closed.
    int maxConnections = 64;
    // Request body bytes buffered by all connections together; a request whose body would take
    // the total past it is answered 503 "server busy" and its connection closed.
    std::uint64_t maxBufferedBodyBytes = 256 * 1024 * 1024;
    static constexpr int kPollSliceMs = 100;   // every wait looks at `stopping` this often
    static constexpr int kReadChunk = 16'384;  // bytes read at a time
    static constexpr int kLingerMs = 2'000;    // draining after an answer that ends a connection

    HttpServer();
    ~HttpServer();  // stop
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Stops a running server, then listens on the port (0: any free one) of the host (empty:
    // every IPv6 and IPv4 address) and serves with the handler; false when it cannot listen.
    bool start(int port, std::string_view host, Handler handler);
    // Stops accepting, ends every connection at its next wait, and joins all threads; a handler
    // in progress finishes and its answer goes out with "Connection: close".
    void stop();

    bool isRunning() const { return running_.load(); }
    // The bound port, -1 when not running.
    int getPort() const { return boundPort_.load(); }

private:
    struct Connection {
        std::unique_ptr<TcpSocket> socket;
        std::thread thread;
        std::atomic<bool> finished{false};
        // busy → idle while it waits for a next request's first byte (since idleSinceMs); idle →
        // busy when bytes come, or idle → evicted by the accept thread, after which it ends.
        enum State { busy, idle, evicted };
        std::atomic<int> state{busy};
        std::atomic<std::int64_t> idleSinceMs{0};
    };
    // A connection turned away at the cap: answered, then drained until the peer closes.
    struct Rejected {
        std::unique_ptr<TcpSocket> socket;
        std::int64_t deadlineMs;
    };

    void acceptLoop();
    bool passesFilter(const TcpSocket& socket) const;
    void admit(std::unique_ptr<TcpSocket> socket);
    void reject(std::unique_ptr<TcpSocket> socket);
    void drainRejected(bool closeAll);
    void reapFinished();
    // Under the lock: room for one more connection, made by evicting the longest-idle one
    // when the cap is reached; false when every connection is busy.
    bool makeRoomLocked();
    void serve(Connection& connection);
    // Waits up to the allowed silence, but not past the deadline (kNoDeadline: none), for bytes
    // and appends them; `idle` marks the wait between requests, when the connection may be
    // evicted. The count appended, 0 when the connection is to end without an answer,
    // kPastDeadline when the deadline came first.
    static constexpr std::int64_t kNoDeadline = -1;
    static constexpr int kPastDeadline = -1;
    int receive(Connection& connection, HttpRequestParser& parser, int allowedSilenceMs, std::int64_t deadlineMs,
                bool idle);
    bool send(TcpSocket& socket, std::string_view bytes);
    void lingeringClose(TcpSocket& socket);

    std::unique_ptr<TcpSocket> listener_;
    std::thread acceptThread_;
    std::mutex connectionsLock_;  // guards `connections` only
    std::vector<std::shared_ptr<Connection>> connections_;
    std::vector<Rejected> rejected_;              // the accept thread's own
    std::unique_ptr<HttpBodyBudget> bodyBudget_;  // made by start, for the connections' parsers
    Handler handler_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> boundPort_{-1};
};

}  // namespace morvel
