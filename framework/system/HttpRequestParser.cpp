#include "framework/system/HttpRequestParser.h"

#include <algorithm>
#include <limits>

#include "framework/core/Unicode.h"
#include "framework/system/HttpSyntax.h"
#include "framework/system/Url.h"

namespace morvel {

namespace detail {

bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace detail

namespace {

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

// Decimal or hexadecimal digits only, at least one. A value beyond 64 bits saturates, which
// lies above any body limit.
bool parseDigits(std::string_view text, int base, std::uint64_t& value) {
    if (text.empty())
        return false;
    value = 0;
    for (const char c : text) {
        const int digit = base == 16 ? unicode::hexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            return false;
        value = value > (kSaturated - std::uint64_t(digit)) / std::uint64_t(base)
                    ? kSaturated
                    : value * std::uint64_t(base) + std::uint64_t(digit);
    }
    return true;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// CR and LF come only as the pair that ends a line, and NUL not at all.
bool lineEndsArePaired(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ||
            (c == '\n' && (i == 0 || text[i - 1] != '\r')))
            return false;
    }
    return true;
}

// A field line: a token right up to its colon, then the value with the spaces and tabs around
// it removed. A line without a colon, with white space before it, or folded onto the line
// before (it then begins with white space) is none.
bool splitFieldLine(std::string_view line, std::string_view& name, std::string_view& value) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !detail::isHttpToken(line.substr(0, colon)))
        return false;
    name = line.substr(0, colon);
    value = trimSpacesAndTabs(line.substr(colon + 1));
    return true;
}

bool headerIs(const HttpServerRequest& request, std::string_view name, std::string_view value) {
    for (const auto& [key, text] : request.headers)
        if (detail::asciiEqualsIgnoreCase(key, name))
            return detail::asciiEqualsIgnoreCase(text, value);
    return false;
}

int countHeaders(const HttpServerRequest& request, std::string_view name) {
    int count = 0;
    for (const auto& header : request.headers)
        count += detail::asciiEqualsIgnoreCase(header.first, name) ? 1 : 0;
    return count;
}

// The one length that every Content-Length line, and every element of a list in one, gives
// as digits. False when one is anything else or they differ.
bool contentLength(const HttpServerRequest& request, std::uint64_t& length) {
    bool seen = false;
    for (const auto& [name, value] : request.headers) {
        if (!detail::asciiEqualsIgnoreCase(name, "Content-Length"))
            continue;
        std::string_view rest = value;
        for (;;) {
            const size_t comma = rest.find(',');
            std::uint64_t element = 0;
            if (!parseDigits(trimSpacesAndTabs(rest.substr(0, comma)), 10, element) || (seen && element != length))
                return false;
            length = element;
            seen = true;
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    return true;
}

// The Transfer-Encoding lines joined as one list, as a recipient must read them.
std::string transferCodings(const HttpServerRequest& request) {
    std::string joined;
    for (const auto& [name, value] : request.headers)
        if (detail::asciiEqualsIgnoreCase(name, "Transfer-Encoding"))
            joined.append(joined.empty() ? "" : ", ").append(value.toStringView());
    return joined;
}

}  // namespace

bool HttpBodyBudget::reserve(std::uint64_t bytes) {
    std::uint64_t held = reserved_.load();
    do {
        if (bytes > limit_ || held > limit_ - bytes)
            return false;
    } while (!reserved_.compare_exchange_weak(held, held + bytes));
    return true;
}

HttpRequestParser::HttpRequestParser(std::uint64_t maxBody, std::uint64_t maxHeader, HttpBodyBudget* budget)
    : maxBodyBytes_(maxBody), maxHeaderBytes_(maxHeader), budget_(budget) {}

HttpRequestParser::~HttpRequestParser() {
    releaseBody();
}

bool HttpRequestParser::reserveBody(std::uint64_t bytes) {
    if (budget_ == nullptr || bytes == 0)
        return true;
    if (!budget_->reserve(bytes)) {
        failWith(503, "server busy");
        return false;
    }
    reserved_ += bytes;
    return true;
}

void HttpRequestParser::releaseBody() {
    if (budget_ != nullptr && reserved_ > 0)
        budget_->release(reserved_);
    reserved_ = 0;
}

void HttpRequestParser::append(const char* data, std::size_t size) {
    // Body bytes go straight into the body when nothing is buffered before them, so a large
    // body is held once, not twice.
    if ((state_ == State::fixedBody || state_ == State::chunkData) && begin_ == buffer_.size()) {
        const size_t direct = static_cast<size_t>(std::min<std::uint64_t>(size, remaining_));
        takeBody(data, direct);
        data += direct;
        size -= direct;
        if (size == 0)
            return;
    }
    // Drop what was consumed before growing, so a long keep-alive connection stays small.
    if (begin_ == buffer_.size()) {
        buffer_.clear();
        begin_ = 0;
    } else if (begin_ > 0 && begin_ >= buffer_.size() / 2) {
        buffer_.erase(0, begin_);
        begin_ = 0;
    }
    buffer_.append(data, size);
}

void HttpRequestParser::consume(std::size_t count) {
    begin_ += count;
    scanned_ = 0;
    if (begin_ == buffer_.size()) {
        buffer_.clear();
        begin_ = 0;
    }
}

std::size_t HttpRequestParser::find(std::string_view terminator) {
    const std::string_view bytes = pending();
    const size_t at = bytes.find(terminator, scanned_);
    if (at == std::string_view::npos)
        scanned_ = bytes.size() >= terminator.size() ? bytes.size() - terminator.size() + 1 : 0;
    return at;
}

HttpRequestParser::Step HttpRequestParser::failWith(int status, const char* message) {
    errorStatus_ = status;
    errorMessage_ = message;
    return Step::fail;
}

HttpRequestParser::Step HttpRequestParser::next() {
    for (;;) {
        switch (state_) {
            case State::header: {
                releaseBody();  // the request before has been served
                const size_t end = find("\r\n\r\n");
                if (end == std::string_view::npos) {
                    if (buffered() > maxHeaderBytes_)
                        return failWith(431, "request header too large");
                    return Step::needBytes;
                }
                current_ = HttpServerRequest();
                const bool parsed = parseHeaderBlock(pending().substr(0, end));
                consume(end + 4);
                if (!parsed)
                    return Step::fail;
                state_ = State::bodyStart;
                break;
            }
            case State::bodyStart:
                // The body's framing and size are judged before the client is asked to send it.
                if (!startBody())
                    return Step::fail;
                if (headerIs(current_, "Expect", "100-continue") && buffered() == 0)
                    return Step::sendContinue;
                break;
            case State::fixedBody:
                if (!takeBufferedBody())
                    return Step::needBytes;
                state_ = State::header;
                return Step::request;
            case State::chunkSize: {
                const size_t end = find("\r\n");
                if (end == std::string_view::npos) {
                    if (buffered() > maxHeaderBytes_)
                        return failWith(431, "request header too large");
                    return Step::needBytes;
                }
                // Hex digits, then nothing or well-formed extensions (ignored).
                const std::string_view line = pending().substr(0, end);
                const size_t digits = std::min(line.find_first_of(" \t;"), line.size());
                std::uint64_t size = 0;
                const bool readable =
                    parseDigits(line.substr(0, digits), 16, size) && detail::isChunkExtensionList(line.substr(digits));
                consume(end + 2);
                if (!readable)
                    return failWith(400, "bad chunk size");
                if (size == 0) {
                    state_ = State::trailers;
                    trailerBytes_ = 0;
                } else if (size > maxBodyBytes_ - current_.body.size()) {
                    return failWith(413, "request body too large");
                } else if (!reserveBody(size)) {
                    return Step::fail;
                } else {
                    remaining_ = size;
                    bodyCeiling_ = maxBodyBytes_;
                    state_ = State::chunkData;
                }
                break;
            }
            case State::chunkData:
                if (!takeBufferedBody())
                    return Step::needBytes;
                state_ = State::chunkEnd;
                break;
            case State::chunkEnd:
                if (buffered() < 2)
                    return Step::needBytes;
                if (pending().substr(0, 2) != "\r\n")
                    return failWith(400, "bad chunk end");
                consume(2);
                state_ = State::chunkSize;
                break;
            case State::trailers: {
                const size_t end = find("\r\n");
                if (end == std::string_view::npos) {
                    if (trailerBytes_ + buffered() > maxHeaderBytes_)
                        return failWith(431, "request header too large");
                    return Step::needBytes;
                }
                // Trailers are discarded, but framed like header lines.
                std::string_view name, value;
                const bool fieldLine = end == 0 || (splitFieldLine(pending().substr(0, end), name, value) &&
                                                    lineEndsArePaired(pending().substr(0, end)));
                trailerBytes_ += end + 2;
                consume(end + 2);
                if (!fieldLine)
                    return failWith(400, "malformed header");
                if (end == 0) {
                    state_ = State::header;
                    return Step::request;
                }
                if (trailerBytes_ > maxHeaderBytes_)
                    return failWith(431, "request header too large");
                break;
            }
        }
    }
}

bool HttpRequestParser::parseHeaderBlock(std::string_view block) {
    const size_t lineEnd = block.find("\r\n");
    const std::string_view requestLine = block.substr(0, lineEnd);
    // method SP request-target SP HTTP-version: exactly two spaces, a token before the first and
    // visible ASCII between them, so that no reader can take the line apart another way.
    const size_t firstSpace = requestLine.find(' ');
    const size_t lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace ||
        requestLine.find(' ', firstSpace + 1) != lastSpace || !detail::isHttpToken(requestLine.substr(0, firstSpace)) ||
        !detail::isHttpRequestTarget(requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1))) {
        failWith(400, "malformed request line");
        return false;
    }
    if (!lineEndsArePaired(block)) {
        failWith(400, "malformed header");
        return false;
    }
    current_.method = String(requestLine.substr(0, firstSpace));
    current_.target = String(requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1));
    current_.version = String(requestLine.substr(lastSpace + 1));
    if (current_.version != "HTTP/1.1" && current_.version != "HTTP/1.0") {
        failWith(505, "HTTP/1.x only");
        return false;
    }

    const std::string_view target = current_.target;
    const size_t question = target.find('?');
    current_.path = Url::decode(target.substr(0, question), false);
    if (question != std::string_view::npos)
        current_.query = String(target.substr(question + 1));

    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : block.substr(lineEnd + 2);
    while (lineEnd != std::string_view::npos) {
        const size_t end = rest.find("\r\n");
        std::string_view name, value;
        if (!splitFieldLine(rest.substr(0, end), name, value)) {
            failWith(400, "malformed header");
            return false;
        }
        current_.headers.emplace_back(String(name), String(value));
        if (end == std::string_view::npos)
            break;
        rest = rest.substr(end + 2);
    }

    // Which host the target belongs to must be said once in HTTP/1.1.
    const int hosts = countHeaders(current_, "Host");
    if (hosts > 1 || (hosts == 0 && current_.version == "HTTP/1.1")) {
        failWith(400, hosts == 0 ? "missing Host header" : "more than one Host header");
        return false;
    }

    headRequest_ = current_.method == "HEAD";
    if (current_.version == "HTTP/1.0")
        keepAliveAfter_ = headerIs(current_, "Connection", "keep-alive");
    else
        keepAliveAfter_ = !headerIs(current_, "Connection", "close");
    return true;
}

bool HttpRequestParser::startBody() {
    remaining_ = 0;
    state_ = State::fixedBody;
    const bool hasLength = current_.hasHeader("Content-Length");
    if (current_.hasHeader("Transfer-Encoding")) {
        // Two framings of one body, or one that HTTP/1.0 does not know, could be read apart by
        // two readers; only chunked is decoded here.
        if (hasLength || current_.version == "HTTP/1.0") {
            failWith(400, hasLength ? "Transfer-Encoding with Content-Length" : "Transfer-Encoding in HTTP/1.0");
            return false;
        }
        if (!detail::asciiEqualsIgnoreCase(transferCodings(current_), "chunked")) {
            failWith(501, "unsupported Transfer-Encoding");
            return false;
        }
        state_ = State::chunkSize;
        return true;
    }
    if (!hasLength)
        return true;
    if (!contentLength(current_, remaining_)) {
        failWith(400, "bad Content-Length");
        return false;
    }
    if (remaining_ > maxBodyBytes_) {
        failWith(413, "request body too large");
        return false;
    }
    if (!reserveBody(remaining_))
        return false;
    bodyCeiling_ = remaining_;
    return true;
}

void HttpRequestParser::takeBody(const char* data, std::size_t count) {
    auto& body = current_.body;
    // Grow by doubling, but never past what the body can still reach, so a declared length
    // costs no more than itself.
    if (body.capacity() - body.size() < count) {
        const std::uint64_t needed = body.size() + count;
        const std::uint64_t doubled = std::max<std::uint64_t>(needed, body.capacity() * 2);
        body.reserve(static_cast<size_t>(std::max(needed, std::min(doubled, bodyCeiling_))));
    }
    body.insert(body.end(), data, data + count);
    remaining_ -= count;
}

bool HttpRequestParser::takeBufferedBody() {
    const size_t take = static_cast<size_t>(std::min<std::uint64_t>(buffered(), remaining_));
    takeBody(pending().data(), take);
    consume(take);
    return remaining_ == 0;
}

}  // namespace morvel
