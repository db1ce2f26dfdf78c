#include "framework/system/HttpServer.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

#include "framework/system/HttpRequestParser.h"
#include "framework/system/HttpSyntax.h"
#include "framework/system/Thread.h"

namespace morvel {

namespace {

constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool isNamed(const String& name, std::string_view wanted) {
    return detail::asciiEqualsIgnoreCase(name, wanted);
}

HttpServerResponse plainText(int status, String text) {
    return HttpServerResponse(status, std::move(text), kTextPlain);
}

}  // namespace

// ---- Request and response ----

String HttpServerRequest::getHeader(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (isNamed(key, name))
            return value;
    return {};
}

bool HttpServerRequest::hasHeader(std::string_view name) const {
    for (const auto& header : headers)
        if (isNamed(header.first, name))
            return true;
    return false;
}

String HttpServerRequest::bodyAsString() const {
    return String(reinterpret_cast<const char*>(body.data()), body.size());
}

HttpServerResponse::HttpServerResponse(int statusCode, String bodyText, std::string_view contentType)
    : status(statusCode), body(std::move(bodyText)) {
    if (!contentType.empty())
        headers.emplace_back("Content-Type", String(contentType));
}

HttpServerResponse& HttpServerResponse::setHeader(String name, String value) {
    for (auto& header : headers)
        if (isNamed(header.first, name)) {
            header.second = std::move(value);
            return *this;
        }
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

const char* HttpServerResponse::reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 411:
            return "Length Required";
        case 413:
            return "Content Too Large";
        case 415:
            return "Unsupported Media Type";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            break;
    }
    if (status < 300)
        return "OK";
    if (status < 400)
        return "Redirect";
    if (status < 500)
        return "Client Error";
    return "Server Error";
}

std::string HttpServerResponse::toWire(bool keepAlive, bool headOnly) const {
    std::string out;
    size_t headerSize = 64;
    for (const auto& [name, value] : headers)
        headerSize += name.sizeInBytes() + value.sizeInBytes() + 4;
    out.reserve(headerSize + (headOnly ? 0 : body.sizeInBytes()));

    out.append("HTTP/1.1 ").append(String::fromNumber(status).toStringView()).append(" ");
    out.append(reasonPhrase(status)).append("\r\n");
    bool hasLength = false;
    for (const auto& [name, value] : headers) {
        if (isNamed(name, "Connection") || isNamed(name, "Transfer-Encoding"))
            continue;
        // A handler may copy request text into a header; a field that could end its line
        // early or add one of its own is dropped rather than split the response.
        if (!detail::isHttpToken(name) || !detail::isSafeHttpFieldValue(value))
            continue;
        hasLength = hasLength || isNamed(name, "Content-Length");
        out.append(name.toStringView()).append(": ").append(value.toStringView()).append("\r\n");
    }
    if (!hasLength)
        out.append("Content-Length: ").append(String::fromNumber(body.sizeInBytes()).toStringView()).append("\r\n");
    out.append(keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n");
    if (!headOnly)
        out.append(body.toStringView());
    return out;
}

// ---- Server ----

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::start(int port, std::string_view host, Handler newHandler) {
    stop();
    auto socket = std::make_unique<TcpSocket>();
    if (!socket->createListener(port, host))
        return false;
    listener_ = std::move(socket);
    bodyBudget_ = std::make_unique<HttpBodyBudget>(maxBufferedBodyBytes);
    handler_ = std::move(newHandler);
    stopping_ = false;
    boundPort_ = listener_->getBoundPort();
    running_ = true;
    try {
        acceptThread_ = std::thread([this] {
            Thread::setCurrentThreadName("http accept");
            acceptLoop();
        });
    } catch (const std::system_error&) {
        running_ = false;
        listener_.reset();
        boundPort_ = -1;
        return false;
    }
    return true;
}

void HttpServer::stop() {
    if (!running_.exchange(false))
        return;
    stopping_ = true;
    if (acceptThread_.joinable())
        acceptThread_.join();
    listener_.reset();
    drainRejected(true);

    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard lock(connectionsLock_);
        all.swap(connections_);
    }
    for (auto& connection : all)
        if (connection->thread.joinable())
            connection->thread.join();
    boundPort_ = -1;
}

void HttpServer::acceptLoop() {
    while (!stopping_) {
        auto socket = listener_->waitForNextConnection(kPollSliceMs);
        reapFinished();
        drainRejected(false);
        if (socket != nullptr && passesFilter(*socket))
            admit(std::move(socket));
    }
}

bool HttpServer::passesFilter(const TcpSocket& socket) const {
    if (!acceptFilter)
        return true;
    try {
        return acceptFilter(socket);
    } catch (...) {
        return false;  // a filter that cannot decide lets nobody in
    }
}

void HttpServer::admit(std::unique_ptr<TcpSocket> socket) {
    socket->setNoDelay(true);
    auto connection = std::make_shared<Connection>();
    connection->socket = std::move(socket);
    bool admitted = false;
    {
        std::lock_guard lock(connectionsLock_);
        if (makeRoomLocked()) {
            connections_.push_back(connection);
            admitted = true;
        }
    }
    if (!admitted) {
        reject(std::move(connection->socket));
        return;
    }
    Connection* raw = connection.get();
    try {
        // The record outlives the thread: it is dropped only after a join.
        raw->thread = std::thread([this, raw] {
            Thread::setCurrentThreadName("http connection");
            try {
                serve(*raw);
            } catch (...) {
                // Out of memory while serving: the connection ends, the server goes on.
            }
            raw->socket->close();
            raw->finished = true;
        });
    } catch (const std::system_error&) {
        {
            std::lock_guard lock(connectionsLock_);
            std::erase(connections_, connection);
        }
        reject(std::move(connection->socket));
    }
}

bool HttpServer::makeRoomLocked() {
    const size_t cap = static_cast<size_t>(std::max(maxConnections, 0));
    size_t live = 0, leaving = 0;
    Connection* longestIdle = nullptr;
    for (const auto& c : connections_) {
        if (c->finished)
            continue;
        if (c->state == Connection::evicted) {
            ++leaving;
            continue;
        }
        ++live;
        if (c->state == Connection::idle && (longestIdle == nullptr || c->idleSinceMs < longestIdle->idleSinceMs))
            longestIdle = c.get();
    }
    if (live < cap)
        return true;
    // An evicted connection ends at its next poll slice; so that a burst of connections cannot
    // pile up threads meanwhile, no more wait to end than the cap.
    if (longestIdle == nullptr || leaving >= cap)
        return false;
    int expected = Connection::idle;
    return longestIdle->state.compare_exchange_strong(expected, Connection::evicted);
}

void HttpServer::reject(std::unique_ptr<TcpSocket> socket) {
    const std::string answer = plainText(503, "too many connections").toWire(false, false);
    socket->writeAvailable(answer.data(), static_cast<int>(answer.size()));
    socket->shutdownOutput();
    // Kept open a little, so that the peer reads the answer before our close can reset it.
    if (rejected_.size() < static_cast<size_t>(std::max(maxConnections, 1)))
        rejected_.push_back({std::move(socket), nowMs() + kLingerMs});
}

void HttpServer::drainRejected(bool closeAll) {
    const std::int64_t now = nowMs();
    char scratch[4096];
    std::erase_if(rejected_, [&](Rejected& entry) {
        if (closeAll || now >= entry.deadlineMs)
            return true;
        for (int reads = 0; reads < 16; ++reads) {
            const int ready = entry.socket->waitUntilReady(true, 0);
            if (ready == 0)
                return false;
            if (ready < 0 || entry.socket->read(scratch, sizeof(scratch), false) <= 0)
                return true;
        }
        return false;
    });
}

void HttpServer::reapFinished() {
    std::vector<std::shared_ptr<Connection>> done;
    {
        std::lock_guard lock(connectionsLock_);
        for (size_t i = 0; i < connections_.size();) {
            if (connections_[i]->finished) {
                done.push_back(std::move(connections_[i]));
                connections_[i] = std::move(connections_.back());
                connections_.pop_back();
            } else {
                ++i;
            }
        }
    }
    for (auto& connection : done)
        connection->thread.join();
}

void HttpServer::serve(Connection& connection) {
    TcpSocket& socket = *connection.socket;
    HttpRequestParser parser(maxBodyBytes, maxHeaderBytes, bodyBudget_.get());
    // The part of the current request being waited for, since when, and the bytes it brought;
    // and when the current request's first bytes came.
    enum class Phase { none, idle, head, body };
    Phase phase = Phase::none;
    std::int64_t phaseBeganMs = 0;
    std::int64_t phaseBytes = 0;
    std::int64_t requestBeganMs = 0;
    while (!stopping_) {
        switch (parser.next()) {
            case HttpRequestParser::Step::needBytes: {
                const Phase now = parser.isIdle() ? Phase::idle : parser.isReadingHead() ? Phase::head : Phase::body;
                if (now != phase) {
                    if (phase == Phase::none || phase == Phase::idle)
                        requestBeganMs = nowMs();  // the request's first bytes have just come
                    phase = now;
                    phaseBeganMs = nowMs();
                    phaseBytes = 0;
                }
                std::int64_t deadlineMs = kNoDeadline;
                if (phase == Phase::head)
                    deadlineMs = phaseBeganMs + headerTimeoutMs;
                else if (phase == Phase::body)
                    deadlineMs = phaseBeganMs + bodyTimeoutMs +
                                 (minBodyBytesPerSecond > 0 ? phaseBytes * 1000 / minBodyBytesPerSecond : 0);
                if (phase != Phase::idle)
                    deadlineMs = std::min(deadlineMs, requestBeganMs + requestDeadlineMs);
                const int count = receive(connection, parser, phase == Phase::idle ? idleTimeoutMs : requestTimeoutMs,
                                          deadlineMs, phase == Phase::idle);
                if (count == kPastDeadline) {
                    send(socket, plainText(408, "request took too long").toWire(false, false));
                    lingeringClose(socket);
                    return;
                }
                if (count == 0)
                    return;
                phaseBytes += count;
                break;
            }
            case HttpRequestParser::Step::sendContinue:
                if (!send(socket, HttpRequestParser::kContinueLine))
                    return;
                break;
            case HttpRequestParser::Step::fail:
                send(socket, plainText(parser.failureStatus(), parser.failureMessage()).toWire(false, false));
                lingeringClose(socket);
                return;
            case HttpRequestParser::Step::request: {
                phase = Phase::none;  // the next request's clocks start afresh
                HttpServerRequest request = parser.takeRequest();
                request.remoteAddress = socket.getHost();
                request.remotePort = socket.getPeerPort();
                request.localPort = socket.getBoundPort();
                HttpServerResponse response;
                if (!handler_) {
                    response = plainText(404, "no handler");
                } else {
                    try {
                        response = handler_(request);
                    } catch (const std::exception& e) {
                        response = plainText(500, String("handler error: ") + e.what());
                    } catch (...) {
                        response = plainText(500, "handler error");
                    }
                }
                const bool keepAlive = parser.keepAlive() && !stopping_;
                if (!send(socket, response.toWire(keepAlive, parser.headOnly())))
                    return;
                if (!keepAlive) {
                    lingeringClose(socket);
                    return;
                }
                break;
            }
        }
    }
}

int HttpServer::receive(Connection& connection, HttpRequestParser& parser, int allowedSilenceMs,
                        std::int64_t deadlineMs, bool idle) {
    TcpSocket& socket = *connection.socket;
    if (idle) {
        connection.idleSinceMs = nowMs();
        connection.state = Connection::idle;
    }
    for (int silentMs = 0; silentMs < allowedSilenceMs; silentMs += kPollSliceMs) {
        if (stopping_ || connection.state == Connection::evicted)
            return 0;
        if (deadlineMs != kNoDeadline && nowMs() >= deadlineMs)
            return kPastDeadline;
        const int ready = socket.waitUntilReady(true, kPollSliceMs);
        if (ready < 0)
            return 0;
        if (ready == 0)
            continue;
        // Bytes of a next request: from now on the connection is not evicted, unless the accept
        // thread has just done so.
        int expected = Connection::idle;
        if (idle && !connection.state.compare_exchange_strong(expected, Connection::busy))
            return 0;
        char chunk[kReadChunk];
        const int count = socket.read(chunk, sizeof(chunk), false);
        if (count <= 0)
            return 0;
        parser.append(chunk, static_cast<size_t>(count));
        return count;
    }
    return 0;
}

bool HttpServer::send(TcpSocket& socket, std::string_view bytes) {
    int silentMs = 0;
    while (!bytes.empty()) {
        const int chunk = static_cast<int>(std::min<size_t>(bytes.size(), 1u << 30));
        const int sent = socket.writeAvailable(bytes.data(), chunk);
        if (sent < 0)
            return false;
        if (sent > 0) {
            bytes.remove_prefix(static_cast<size_t>(sent));
            silentMs = 0;
            continue;
        }
        // A peer that stops reading holds a thread only for the in-request silence, and a
        // stopping server not at all once the writes stall.
        if (stopping_ || silentMs >= requestTimeoutMs)
            return false;
        if (socket.waitUntilReady(false, kPollSliceMs) < 0)
            return false;
        silentMs += kPollSliceMs;
    }
    return true;
}

void HttpServer::lingeringClose(TcpSocket& socket) {
    // Closing with unread bytes queued would reset the connection and could destroy the answer
    // before the peer reads it; so end our side and drain until the peer closes.
    if (!socket.shutdownOutput())
        return;
    char scratch[4096];
    for (const std::int64_t deadline = nowMs() + kLingerMs; !stopping_ && nowMs() < deadline;) {
        const int ready = socket.waitUntilReady(true, kPollSliceMs);
        if (ready < 0 || (ready > 0 && socket.read(scratch, sizeof(scratch), false) <= 0))
            return;
    }
}

}  // namespace morvel
