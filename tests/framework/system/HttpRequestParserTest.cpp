// Framing of HTTP/1.x requests: request lines, headers, bodies by length and by chunks, the
// limits, keep-alive rules and the interim 100 Continue, and the strict framing that leaves no
// two readings of the same bytes. Every case is fed whole and one byte at a time, which must
// come out the same.
#include <gtest/gtest.h>

#include "framework/system/HttpRequestParser.h"

namespace morvel {
namespace {

// Holds what one run of parse() saw: the requests in order, and how the run ended. When failure is
// 0 the input ran out, and only then does wantsMore mean anything.
struct Outcome {
    std::vector<HttpServerRequest> requests;
    // Filled in step with requests, so keepAlive[i] belongs to requests[i].
    std::vector<bool> keepAlive;
    int continues = 0;
    int failure = 0;  // the status of the error answer, 0 when none
    std::string message;
    // True when the input ended inside a request. It stays false after a failure, because parse()
    // returns before setting it.
    bool wantsMore = false;

    // Requests count as equal when target, body and headers match. The other request fields are
    // checked directly in the tests that care about them.
    bool operator==(const Outcome& o) const {
        // Must come first: the loop indexes o.requests with this object's count.
        if (requests.size() != o.requests.size())
            return false;
        for (size_t i = 0; i < requests.size(); ++i)
            if (requests[i].target != o.requests[i].target || requests[i].body != o.requests[i].body ||
                requests[i].headers != o.requests[i].headers)
                return false;
        return keepAlive == o.keepAlive && continues == o.continues && failure == o.failure && message == o.message &&
               wantsMore == o.wantsMore;
    }
};

// 64 MiB, that is 64 * 1024 * 1024. The ContentLength test spells out this number and the one
// after it as text, so the cases there must change along with it.
constexpr std::uint64_t kMaxBody = 67'108'864;
constexpr std::uint64_t kMaxHeader = 65'536;

// Drives the parser the way a connection would: it asks next() first and appends bytes only when
// told to. The step is the largest number of bytes per append and must be at least 1, or a
// non-empty wire would never be used up and the loop would not end. Requests parsed before a
// failure stay in the result.
Outcome parse(std::string_view wire, size_t step, std::uint64_t maxBody = kMaxBody,
              std::uint64_t maxHeader = kMaxHeader) {
    HttpRequestParser parser(maxBody, maxHeader);
    Outcome out;
    size_t fed = 0;
    for (;;) {
        switch (parser.next()) {
            case HttpRequestParser::Step::needBytes:
                // Running out of input is the normal end. isIdle() then tells a stop between two
                // requests from a stop in the middle of one.
                if (fed == wire.size()) {
                    out.wantsMore = !parser.isIdle();
                    return out;
                }
                parser.append(wire.data() + fed, std::min(step, wire.size() - fed));
                // Advanced only after the append, so that both lines compute the same count from
                // the same old value of fed.
                fed += std::min(step, wire.size() - fed);
                break;
            case HttpRequestParser::Step::sendContinue:
                ++out.continues;
                break;
            case HttpRequestParser::Step::request:
                out.keepAlive.push_back(parser.keepAlive());
                out.requests.push_back(parser.takeRequest());
                break;
            case HttpRequestParser::Step::fail:
                out.failure = parser.failureStatus();
                out.message = parser.failureMessage();
                return out;
        }
    }
}

// Parsed whole; checked to match the byte-at-a-time parse.
Outcome parseBoth(std::string_view wire, std::uint64_t maxBody = kMaxBody, std::uint64_t maxHeader = kMaxHeader) {
    // A step longer than the wire hands over everything in the first append.
    Outcome whole = parse(wire, wire.size() + 1, maxBody, maxHeader);
    Outcome bytewise = parse(wire, 1, maxBody, maxHeader);
    // Fed one byte at a time, no request body is ever already buffered with its header, so
    // only the interim answer may differ.
    bytewise.continues = whole.continues;
    // EXPECT rather than ASSERT, because gtest's fatal macros return without a value and this
    // function returns an Outcome. The wire is cut to 200 characters to keep the message readable
    // for large inputs.
    EXPECT_TRUE(whole == bytewise) << wire.substr(0, 200);
    return whole;
}

std::string text(const std::vector<uint8_t>& body) {
    return std::string(body.begin(), body.end());
}

// Three requests sit back to back in one wire. Only the path is decoded: %2F becomes a slash,
// while %zz is not hexadecimal and stays as written, and so does the plus sign. Target and query
// keep their escapes, and a lower-case method is passed on unchanged.
TEST(HttpRequestParsing, RequestLineAndTarget) {
    const auto out = parseBoth(
        "GET /a%20b HTTP/1.1\r\nHost: h\r\n\r\n"
        "POST /x%2Fy%zz+1?a=%41 HTTP/1.0\r\n\r\n"
        "get * HTTP/1.1\r\nHost: h\r\n\r\n");
    // Fatal, since the lines below index the requests.
    ASSERT_EQ(out.requests.size(), 3u);
    EXPECT_EQ(out.requests[0].method, "GET");
    EXPECT_EQ(out.requests[0].target, "/a%20b");
    EXPECT_EQ(out.requests[0].path, "/a b");
    EXPECT_EQ(out.requests[0].version, "HTTP/1.1");
    EXPECT_EQ(out.requests[1].path, "/x/y%zz+1");
    EXPECT_EQ(out.requests[1].query, "a=%41");
    EXPECT_EQ(out.requests[2].method, "get");
    EXPECT_EQ(out.requests[2].query, "");
    EXPECT_FALSE(out.wantsMore);

    // A decoded NUL or slash stays in the path.
    EXPECT_EQ(parseBoth("GET /%00%2f HTTP/1.0\r\n\r\n").requests.at(0).path.toStdString(), std::string("/\0/", 3));
}

// The request line is judged in two steps: a broken shape gives 400, and a well-shaped line with
// another version gives 505. Several of the 505 cases carry no Host header, so the version must be
// refused before the missing header is.
TEST(HttpRequestParsing, MalformedRequests) {
    // The entry with an explicit length contains NUL bytes, at which a string_view made from a
    // plain literal would stop. Its 23 is 11 raw bytes, 8 for " garbage" and 4 for the two line
    // ends; the count must follow any edit of the text.
    const std::pair<std::string_view, int> cases[] = {
        {"\r\nGET / HTTP/1.1\r\n\r\n", 400},
        {"GET\r\n\r\n", 400},
        {"GET /\r\n\r\n", 400},
        {"GET / HTTP/2.0\r\n\r\n", 505},
        {"GET / HTTP/1\r\n\r\n", 505},
        {"GET / http/1.1\r\n\r\n", 505},
        {"GET / HTTP/1.2\r\nHost: h\r\n\r\n", 505},
        {"GET / HTTP/1.10\r\nHost: h\r\n\r\n", 505},
        {std::string_view("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 garbage\r\n\r\n", 23), 400},
        // One space on each side of the target and nothing else: a method that is a token, a
        // target of visible ASCII.
        {"POST /mcp x HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"GET  / HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"GET  HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"GET / HTTP/1.1 \r\nHost: h\r\n\r\n", 400},
        {"PO\x01ST /mcp HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"P(ST /mcp HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"GET /a\tb HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"GET /a\x7f HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"GET /\xc3\xa9 HTTP/1.1\r\nHost: h\r\n\r\n", 400},
    };
    for (const auto& [wire, status] : cases) {
        const auto out = parseBoth(wire);
        EXPECT_EQ(out.failure, status) << wire;
        EXPECT_TRUE(out.requests.empty());
    }
    EXPECT_EQ(parseBoth("\r\n\r\n").message, "malformed request line");
    // Three tokens with single spaces are a well-formed line, so it is the third token, not a
    // version, that decides the answer.
    EXPECT_EQ(parseBoth("A B C\r\n\r\n").message, "HTTP/1.x only");
}

// Spaces and tabs around a value are trimmed, but the space inside it stays. Repeated names are
// kept as separate entries, in order and in the case they were sent.
TEST(HttpRequestParsing, HeaderLines) {
    const auto out = parseBoth(
        "GET / HTTP/1.1\r\n"
        "Host:localhost\r\n"
        "X-Pad: \t  spaced value \t \r\n"
        "X-Dup: 1\r\n"
        "x-dup: 2\r\n"
        "Empty:\r\n\r\n");
    ASSERT_EQ(out.requests.size(), 1u);
    const auto& request = out.requests[0];
    const HttpHeaders expected = {
        {"Host", "localhost"}, {"X-Pad", "spaced value"}, {"X-Dup", "1"}, {"x-dup", "2"}, {"Empty", ""}};
    EXPECT_EQ(request.headers, expected);
    // Lookup ignores case and returns the first of the two X-Dup values, neither the last nor a
    // joined list.
    EXPECT_EQ(request.getHeader("X-DUP"), "1");
    // A prefix of X-Pad is no match. A missing header reads as an empty string, just as the header
    // named Empty does, so hasHeader() is needed to tell the two apart.
    EXPECT_EQ(request.getHeader("x-pa"), "");
    EXPECT_TRUE(request.hasHeader("EMPTY"));
    EXPECT_FALSE(request.hasHeader("Missing"));
}

// Header lines that the parser must refuse, with the answer it gives.
struct Refusal {
    // Header lines without their final line end, which the tests add. A std::string rather than a
    // char pointer, because one case has a NUL inside.
    std::string head;
    int status;
    const char* message;
};

TEST(HttpRequestParsing, FieldLinesThatCouldBeReadTwoWaysAreRefused) {
    // The case built with a length of 17 is 9 bytes of Host line plus the 8 bytes of "X-A: a", NUL
    // and "b". Without the length the string would end at the NUL and the case would test a valid
    // header.
    const Refusal cases[] = {
        {"Host: h\r\nContent-Length : 5", 400, "malformed header"},  // white space before the colon
        {"Host: h\r\n Content-Length: 5", 400, "malformed header"},  // folded onto the line before
        {"Host: h\r\nX: a\r\n\tfolded", 400, "malformed header"},
        {"Host: h\r\nno colon here", 400, "malformed header"},
        {"Host: h\r\n: empty name", 400, "malformed header"},
        {"Host: h\r\nX-A: 1\nContent-Length: 5", 400, "malformed header"},  // bare LF
        {"Host: h\r\nX-A: 1\rContent-Length: 5", 400, "malformed header"},  // bare CR
        {std::string("Host: h\r\nX-A: a\0b", 17), 400, "malformed header"},
        {"X: no host", 400, "missing Host header"},
        {"Host: a\r\nHost: b", 400, "more than one Host header"},
    };
    for (const Refusal& c : cases) {
        // A valid request follows each bad one, so an empty request list also shows that the
        // parser did not skip the bad head and go on with the next. The temporary string lives
        // until the whole statement ends, which covers the string_view taken by parseBoth().
        const auto out = parseBoth("GET / HTTP/1.1\r\n" + c.head + "\r\n\r\nGET /second HTTP/1.1\r\nHost: h\r\n\r\n");
        EXPECT_EQ(out.failure, c.status) << c.head;
        EXPECT_EQ(out.message, c.message) << c.head;
        EXPECT_TRUE(out.requests.empty()) << c.head;
    }
    // HTTP/1.0 names no host of its own.
    EXPECT_EQ(parseBoth("GET / HTTP/1.0\r\n\r\n").requests.size(), 1u);
}

// Only digits count, with leading zeros allowed, and a list is accepted when its members agree:
// "3, 3" is 3, "0, 50" is refused. An empty value is an error, not zero.
TEST(HttpRequestParsing, ContentLength) {
    struct Case {
        const char* value;
        int failure;
        const char* body;
    };
    // Longer than any accepted length in the table. With "12" the 8 bytes left over look like the
    // start of another request without a line end, so they cause no failure.
    const std::string body(20, 'b');
    // 67108865 is kMaxBody plus one. 18446744073709551616 is 2 to the 64th, which would wrap to 0
    // in a 64-bit counter and pass as an empty body; it has to give 413 like any other length that
    // is too large.
    const Case cases[] = {
        {"12", 0, "bbbbbbbbbbbb"},
        {"0", 0, ""},
        {"007", 0, "bbbbbbb"},
        {"3, 3", 0, "bbb"},
        {"12abc", 400, ""},
        {" +3", 400, ""},
        {"+0", 400, ""},
        {"-0", 400, ""},
        {"0x10", 400, ""},
        {"0, 50", 400, ""},
        {"3,", 400, ""},
        {"", 400, ""},
        {"abc", 400, ""},
        {"-1", 400, ""},
        {"67108865", 413, ""},
        {"18446744073709551616", 413, ""},
        {"99999999999999999999999999", 413, ""},
    };
    for (const auto& c : cases) {
        const auto out =
            parseBoth("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::string(c.value) + "\r\n\r\n" + body);
        EXPECT_EQ(out.failure, c.failure) << c.value;
        if (c.failure == 0) {
            ASSERT_FALSE(out.requests.empty()) << c.value;
            EXPECT_EQ(text(out.requests[0].body), c.body) << c.value;
        }
    }
    EXPECT_EQ(parseBoth("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: x\r\n\r\n").message, "bad Content-Length");
    // Lines that agree are one length; lines that differ are refused, whichever comes first.
    EXPECT_EQ(text(parseBoth("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nxy")
                       .requests.at(0)
                       .body),
              "xy");
    EXPECT_EQ(parseBoth("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxy").failure, 400);

    // The limit itself is accepted, one more byte is not (small limits, same rule).
    EXPECT_EQ(parseBoth("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\n0123456789", 10).requests.size(), 1u);
    // No body byte is sent, so the refusal comes from the announced length alone.
    EXPECT_EQ(parseBoth("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 11\r\n\r\n", 10).failure, 413);
    // Exactly kMaxBody, accepted on its header. The body is left out, so only the absence of a
    // failure is checked.
    EXPECT_EQ(parse("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 67108864\r\n\r\n", 1 << 20).failure, 0);

    // A large body, arriving in reads, is held once and costs no more than its length.
    HttpRequestParser parser(kMaxBody, kMaxHeader);
    const std::string head = "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n";
    // 52 bytes of head, 100000 of body and 31 of a second request make 100083. In reads of 16384
    // the seventh and last carries the final 1748 body bytes together with the whole second
    // request.
    const std::string wire = head + std::string(100'000, 'z') + "GET /next HTTP/1.1\r\nHost: h\r\n\r\n";
    std::vector<HttpServerRequest> got;
    for (size_t fed = 0; fed < wire.size(); fed += 16384) {
        parser.append(wire.data() + fed, std::min<size_t>(16384, wire.size() - fed));
        // One read can finish more than one request, as the last one does here, so the parser is
        // drained before the next append.
        for (auto step = parser.next(); step == HttpRequestParser::Step::request; step = parser.next())
            got.push_back(parser.takeRequest());
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].body, std::vector<uint8_t>(100'000, 'z'));
    // Capacity cannot be below the size, so this demands an exact allocation. A buffer left to
    // grow by doubling could end up with spare room.
    EXPECT_LE(got[0].body.capacity(), 100'000u);
    EXPECT_EQ(got[1].path, "/next");

    // Half a body waits for the rest.
    const auto half = parseBoth("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nab");
    EXPECT_TRUE(half.requests.empty());
    EXPECT_TRUE(half.wantsMore);
}

TEST(HttpRequestParsing, HeaderLimit) {
    // The block is cut by the limit only while its blank line has not arrived.
    const std::string head = "GET / HTTP/1.1\r\nHost: h\r\nX: ";
    // The head is 28 bytes, so 65508 letters fill the limit to the last byte without ending the
    // line.
    const std::string exactly = head + std::string(kMaxHeader - head.size(), 'a');
    auto out = parse(exactly, 16384);
    EXPECT_EQ(out.failure, 0);
    EXPECT_TRUE(out.wantsMore);
    // One byte past the limit, with the blank line still not seen, is enough for the refusal.
    EXPECT_EQ(parse(exactly + "a", 16384).failure, 431);
    EXPECT_EQ(parse(exactly + "a", 16384).message, "request header too large");
    // The limit also holds when not even the request line has ended. Fed singly, the bytes must
    // fail in the same way as when all 100 arrive together.
    EXPECT_EQ(parseBoth(std::string(100, 'x'), kMaxBody, 64).failure, 431);
}

// The body limit is 10 here and counts decoded bytes, not the size lines, extensions or trailers
// around them. A chunk of hexadecimal A, which is 10, therefore just fits.
TEST(HttpRequestParsing, ChunkedBodies) {
    struct Case {
        std::string chunks;
        int failure;
        std::string body;
    };
    // Sizes are bare hexadecimal digits in either case, with no sign, prefix or leading space, and
    // "00" ends the body as "0" does. Twenty F digits exceed 64 bits and must give 413 rather than
    // wrap to a small size.
    const Case cases[] = {
        {"5\r\nhello\r\n0\r\n\r\n", 0, "hello"},
        {"5;name=value\r\nhello\r\n0\r\n\r\n", 0, "hello"},
        {"5 ; name\r\nhello\r\n0;last\r\n\r\n", 0, "hello"},
        {"5;a=\"x; \\\"y\\\"\" ;b = c\r\nhello\r\n0\r\n\r\n", 0, "hello"},
        // Extensions as RFC 9112 writes them, or 400: a quoted value must close, a name and a
        // value after "=" must be there.
        {"2;a=\"\r\nhi\r\n0\r\n\r\n", 400, ""},
        {"2;a=\r\nhi\r\n0\r\n\r\n", 400, ""},
        {"2;=b\r\nhi\r\n0\r\n\r\n", 400, ""},
        {"2;\r\nhi\r\n0\r\n\r\n", 400, ""},
        {"2;a b\r\nhi\r\n0\r\n\r\n", 400, ""},
        {"2;a=\"b\"c\r\nhi\r\n0\r\n\r\n", 400, ""},
        {"2;a=\"\x01\"\r\nhi\r\n0\r\n\r\n", 400, ""},
        {"A\r\n0123456789\r\n0\r\nTrailer: 1\r\nOther: 2\r\n\r\n", 0, "0123456789"},
        {"a\r\n0123456789\r\n00\r\n\r\n", 0, "0123456789"},
        {"5\r\nhelloXY0\r\n\r\n", 400, ""},  // no CR LF after the data
        {"5\r\nhello\n0\r\n\r\n", 400, ""},
        {"0x5\r\nhello\r\n0\r\n\r\n", 400, ""},
        {" 5\r\nhello\r\n0\r\n\r\n", 400, ""},
        {"+5\r\nhello\r\n0\r\n\r\n", 400, ""},
        {"5x\r\nhello\r\n0\r\n\r\n", 400, ""},
        {"\r\nhello\r\n0\r\n\r\n", 400, ""},
        {"zz\r\n", 400, ""},
        {"-1\r\n", 400, ""},
        {"0\r\nBad Trailer: 1\r\n\r\n", 400, ""},
        {"FFFFFFFFFFFFFFFFFFFF\r\n", 413, ""},
        {"7\r\n0123456\r\n4\r\n0123\r\n", 413, ""},  // 11 bytes collected against a limit of 10
    };
    for (const auto& c : cases) {
        // The capital C shows that the name of the coding is matched without regard to case.
        const auto out = parseBoth("POST /u HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: Chunked\r\n\r\n" + c.chunks, 10);
        EXPECT_EQ(out.failure, c.failure) << c.chunks;
        if (c.failure == 0) {
            ASSERT_EQ(out.requests.size(), 1u) << c.chunks;
            EXPECT_EQ(text(out.requests[0].body), c.body) << c.chunks;
        }
    }
    const std::string chunked = "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n";
    EXPECT_EQ(parseBoth(chunked + "q\r\n").message, "bad chunk size");
    // The chunk is the single byte x; YZ stands where its CR LF belongs.
    EXPECT_EQ(parseBoth(chunked + "1\r\nxYZ").message, "bad chunk end");

    // Size lines and trailers are bounded like a header block.
    EXPECT_EQ(parseBoth(chunked + std::string(80, '1'), kMaxBody, 64).failure, 431);
    std::string trailers = chunked + "0\r\n";
    // Ten lines of 10 bytes each: none comes near 64 alone, so it is the total that must be
    // limited.
    for (int i = 0; i < 10; ++i)
        trailers += "T: 12345\r\n";
    EXPECT_EQ(parseBoth(trailers, kMaxBody, 64).failure, 431);
}

// Transfer-Encoding is accepted only as one header with the one value chunked. Beside a
// Content-Length it gives 400 in either order, other codings and repeats give 501, and an empty
// value still counts as present.
TEST(HttpRequestParsing, TransferEncodingIsChunkedAloneOrRefused) {
    const Refusal cases[] = {
        {"Transfer-Encoding: chunked\r\nContent-Length: 3", 400, "Transfer-Encoding with Content-Length"},
        {"Content-Length: 3\r\nTransfer-Encoding: chunked", 400, "Transfer-Encoding with Content-Length"},
        {"Transfer-Encoding: gzip, chunked", 501, "unsupported Transfer-Encoding"},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked", 501, "unsupported Transfer-Encoding"},
        {"Transfer-Encoding: chunked, identity", 501, "unsupported Transfer-Encoding"},
        {"Transfer-Encoding: xchunked", 501, "unsupported Transfer-Encoding"},
        {"Transfer-Encoding:", 501, "unsupported Transfer-Encoding"},
    };
    for (const Refusal& c : cases) {
        // The bytes after the head show why both headers together are refused: read as chunks the
        // body is empty, while a Content-Length of 3 would take "0", CR and LF as the body.
        const auto out = parseBoth("POST / HTTP/1.1\r\nHost: h\r\n" + c.head + "\r\n\r\n0\r\n\r\nabc");
        EXPECT_EQ(out.failure, c.status) << c.head;
        EXPECT_EQ(out.message, c.message) << c.head;
    }
    EXPECT_EQ(parseBoth("POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n").message,
              "Transfer-Encoding in HTTP/1.0");
}

// Uses parse() with chosen steps instead of parseBoth(), because whether the interim answer is due
// depends on which bytes arrive together.
TEST(HttpRequestParsing, ExpectContinue) {
    const std::string head = "POST / HTTP/1.1\r\nHost: h\r\nExpect: 100-Continue\r\nContent-Length: 4\r\n\r\n";
    auto waiting = parse(head, head.size());
    EXPECT_EQ(waiting.continues, 1);
    EXPECT_TRUE(waiting.requests.empty());
    EXPECT_EQ(parse(head + "body", head.size() + 4).continues, 0);  // the body came with it
    // A step of head.size() makes the first append exactly the head and the second the 4 body
    // bytes. The interim answer is given once, although next() is called again before the body is
    // there.
    auto split = parse(head + "body", head.size());
    EXPECT_EQ(split.continues, 1);
    ASSERT_EQ(split.requests.size(), 1u);
    EXPECT_EQ(text(split.requests[0].body), "body");
    // A body that would be refused is refused at once, before the client sends it.
    auto tooLarge = parse("POST / HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 99\r\n\r\n", 1000, 10);
    EXPECT_EQ(tooLarge.continues, 0);
    EXPECT_EQ(tooLarge.failure, 413);
}

TEST(HttpRequestParsing, SharedBodyBudget) {
    // Two connections' parsers under a budget of 10 bytes: a body that would pass it is refused
    // 503, before any 100 Continue; the bytes held come free once the next request begins.
    HttpBodyBudget budget(10);
    HttpRequestParser first(kMaxBody, kMaxHeader, &budget), second(kMaxBody, kMaxHeader, &budget);
    const std::string six = "POST / HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 6\r\n\r\n";
    first.append(six.data(), six.size());
    EXPECT_EQ(first.next(), HttpRequestParser::Step::sendContinue);
    // The whole announced length is reserved with the header, before any body byte has arrived.
    EXPECT_EQ(budget.reserved(), 6u);
    second.append(six.data(), six.size());
    // 6 reserved plus 6 announced is 12, over the budget of 10. The refused body reserves nothing,
    // as the unchanged count below shows.
    EXPECT_EQ(second.next(), HttpRequestParser::Step::fail);
    EXPECT_EQ(second.failureStatus(), 503);
    EXPECT_STREQ(second.failureMessage(), "server busy");
    EXPECT_EQ(budget.reserved(), 6u);

    // Chunks are counted as they are announced.
    HttpRequestParser chunked(kMaxBody, kMaxHeader, &budget);
    // On top of the 6 bytes already held, the chunk of 3 fits and makes 9; the chunk of 2 would
    // make 11 and is refused.
    const std::string wire = "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n";
    chunked.append(wire.data(), wire.size());
    EXPECT_EQ(chunked.next(), HttpRequestParser::Step::fail);
    EXPECT_EQ(chunked.failureStatus(), 503);
    // The failed parser still holds its first chunk's 3 bytes.
    EXPECT_EQ(budget.reserved(), 9u);

    first.append("123456", 6);
    EXPECT_EQ(first.next(), HttpRequestParser::Step::request);
    EXPECT_EQ(first.takeRequest().body.size(), 6u);
    // Taking the request is not the point of release; this call moves on to the next one and gives
    // back the 6. The 3 left belong to the chunked parser.
    EXPECT_EQ(first.next(), HttpRequestParser::Step::needBytes);
    EXPECT_EQ(budget.reserved(), 3u);
}

TEST(HttpRequestParsing, KeepAliveRules) {
    struct Case {
        const char* version;
        const char* connection;  // null: no header
        bool keepAlive;
    };
    // The Connection value is compared as a whole and without regard to case. "close, TE" is
    // neither known word, so the version decides: HTTP/1.1 stays open, and HTTP/1.0 closes even
    // with "keep-alive, TE".
    const Case cases[] = {
        {"HTTP/1.0", nullptr, false},     {"HTTP/1.0", "keep-alive", true}, {"HTTP/1.0", "Keep-Alive", true},
        {"HTTP/1.0", "close", false},     {"HTTP/1.1", nullptr, true},      {"HTTP/1.1", "CLOSE", false},
        {"HTTP/1.1", "keep-alive", true}, {"HTTP/1.1", "close, TE", true},  {"HTTP/1.0", "keep-alive, TE", false},
    };
    for (const auto& c : cases) {
        std::string wire = std::string("GET / ") + c.version + "\r\nHost: h\r\n";
        if (c.connection != nullptr)
            wire += std::string("Connection: ") + c.connection + "\r\n";
        const auto out = parseBoth(wire + "\r\n");
        ASSERT_EQ(out.keepAlive.size(), 1u);
        // A null char pointer must not be streamed, so a dash is printed for the cases without the
        // header.
        EXPECT_EQ(out.keepAlive[0], c.keepAlive) << c.version << " " << (c.connection ? c.connection : "-");
    }
}

TEST(HttpRequestParsing, LongKeepAliveSessionStaysSmall) {
    // Many pipelined requests through one parser: each comes out whole, in order.
    HttpRequestParser parser(kMaxBody, kMaxHeader);
    int served = 0;
    for (int round = 0; round < 2000; ++round) {
        const std::string wire =
            "POST /" + std::to_string(round) + " HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc";
        parser.append(wire.data(), wire.size() / 2);
        // The second length is what the first half left over, so an odd byte is not lost: 51 bytes
        // split into 25 and 26.
        parser.append(wire.data() + wire.size() / 2, wire.size() - wire.size() / 2);
        while (parser.next() == HttpRequestParser::Step::request) {
            // The path carries the round number, so a request that was lost, repeated or out of
            // order would not match the count served.
            EXPECT_EQ(parser.takeRequest().path, "/" + std::to_string(served));
            ++served;
        }
    }
    EXPECT_EQ(served, 2000);
    // Nothing is left over after the last body, neither stray bytes nor a half-read request.
    EXPECT_TRUE(parser.isIdle());
}

}  // namespace
}  // namespace morvel
