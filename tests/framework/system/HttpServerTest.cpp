// The HTTP server against real clients: curl (keep-alive, HTTP/1.0, HEAD, chunked uploads,
// 100-continue), raw Python sockets (pipelining, limits, slow, half-sent and garbage requests),
// ApacheBench for load; the connection cap, stop with idle clients, and no leaked threads or
// descriptors.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "framework/core/MemoryBlock.h"
#include "framework/system/HttpServer.h"
#include "tests/support/TestSupport.h"

namespace morvel {
namespace {

using Clock = std::chrono::steady_clock;
// The socket calls in these tests take their timeout as an int of milliseconds, so the shared
// patience is converted once here; the comparison with a measured duration uses the chrono value
// itself.
constexpr int kPatienceMs = int(std::chrono::milliseconds(ardel::test::kPatience).count());
using ardel::test::run;

// The count includes "." and "..", and for /proc/self/fd also the descriptor that opendir holds
// while it reads. These extras are the same on each call, so only the difference between two
// counts means anything. A folder that cannot be opened counts as 0.
int countEntries(const char* folder) {
    int count = 0;
    if (DIR* dir = opendir(folder)) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

// The threads of this process whose name starts with the prefix. Counting only the server's own
// threads ("http accept", "http connection") keeps the count blind to helper threads that a
// sanitizer's runtime starts whenever it likes.
int countThreadsNamed(std::string_view prefix) {
    int count = 0;
    // Linux lists one folder per thread here, named by thread id, and its "comm" file holds the
    // thread's name. The kernel keeps at most 15 characters of a name, which "http connection"
    // fills exactly.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        // A thread that ends between the listing and this open leaves the name empty, and an empty
        // name does not match a prefix such as "http ".
        std::getline(std::ifstream(task.path() / "comm"), name);
        count += name.starts_with(prefix) ? 1 : 0;
    }
    return count;
}

// The raw client reads one step per line, so bytes that contain CR, LF or NUL can only travel to
// it encoded.
std::string hex(std::string_view bytes) {
    return String::toHexString(bytes.data(), bytes.size()).toStdString();
}

// The test's handler: /echo returns the body with the request's facts in headers, /throw and
// /throw-other throw, /status/N answers N, /framing sets headers the server must rework,
// /copy puts the request's X-Copy value into a response header, /slow sleeps before answering
// (and says when it began and ended).
std::atomic<bool> slowBegan{false}, slowEnded{false};
// A path that matches no branch falls through to the echo answer at the end, and so does /slow
// after its sleep. The handler sets the two flags while a test thread polls them, which is why
// they are atomic.
HttpServerResponse handle(const HttpServerRequest& request) {
    if (request.path == "/throw")
        throw std::runtime_error("boom");
    if (request.path == "/throw-other")
        throw 42;
    // "/status/" has 8 characters, so "/status/299" leaves "299" and the answer gets status 299.
    // The empty content type keeps the Content-Type header out of the answer.
    if (request.path.startsWith("/status/"))
        return HttpServerResponse(request.path.substring(8).getIntValue(), "", "");
    if (request.path == "/framing") {
        // The body has 6 bytes but the handler claims 3, and it also sets two fields that belong
        // to the server. The tests expect the claimed length to stay, Connection to be the
        // server's own and Transfer-Encoding to be gone.
        HttpServerResponse response(200, "abcdef", "text/plain");
        response.setHeader("content-length", "3")
            .setHeader("Connection", "upgrade")
            .setHeader("Transfer-Encoding", "chunked");
        // Setting a field again replaces it, including the Content-Type that came from the
        // constructor, so the answer carries one Content-Type only.
        response.setHeader("Content-Type", "text/x-replaced");
        return response;
    }
    if (request.path == "/copy") {
        HttpServerResponse response(200, "", "");
        response.setHeader("X-Copied", request.getHeader("X-Copy"));
        return response;
    }
    if (request.path == "/slow") {
        // This is set before the sleep so that a test can wait for it and then act while the
        // handler is known to be running. The second flag is set before the answer is built, so it
        // is true by the time a client can read that answer.
        slowBegan = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        slowEnded = true;
    }
    HttpServerResponse response(200, request.bodyAsString(), "application/octet-stream");
    response.setHeader("X-Method", request.method).setHeader("X-Remote", request.remoteAddress);
    return response;
}

// The result of one raw exchange. The defaults stand when the client script gave no usable output:
// an empty end matches none of the three outcomes, so a test that checks for "eof" fails.
struct Raw {
    std::string bytes;  // everything received
    std::string end;    // "eof", "reset" or "timeout"
    double seconds = 0;
};

// A raw Python socket to the port that runs the steps ("send:HEX", "sleep:MS", "shut"; given on
// its standard input, as they can be longer than one argument may be) and then reads until the
// server closes (or 5 s pass).
Raw rawExchange(int port, const std::vector<std::string>& steps) {
    std::string input;
    for (const auto& step : steps)
        input += step + "\n";
    const auto result = ardel::test::runPythonScript("framework/system/raw_client.py", {std::to_string(port)}, input);
    // An EXPECT and not an ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const StringArray lines = String(result.output).splitLines();
    Raw out;
    // The script prints three lines: the received bytes in hex, how the connection ended, and the
    // seconds taken. With fewer lines there is nothing to decode and the defaults are returned.
    if (lines.size() >= 3) {
        MemoryBlock block;
        block.loadFromHexString(lines[0]);
        // The size is passed along because the received bytes may contain NULs.
        out.bytes.assign(reinterpret_cast<const char*>(block.getData()), block.getSize());
        out.end = lines[1].toStdString();
        out.seconds = lines[2].getDoubleValue();
    }
    return out;
}

std::string send(std::string_view bytes) {
    return "send:" + hex(bytes);
}

// Each test gets a fresh server on loopback with a port the system picks, so tests do not collide
// over a fixed number. Tests that need other limits stop the server, set them and start it again;
// url() and raw() ask for the port on each call and so follow the restart.
class HttpServerTest : public ::testing::Test {
protected:
    // If the start fails, this fatal assertion makes GoogleTest skip the test body, so no test
    // talks to a port of -1.
    void SetUp() override { ASSERT_TRUE(server.start(0, "127.0.0.1", handle)); }

    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(server.getPort()) + std::string(path);
    }

    Raw raw(const std::vector<std::string>& steps) const { return rawExchange(server.getPort(), steps); }

    HttpServer server;
};

// Builds the exact bytes of an answer the server words itself. The tests compare whole answers
// with it, so the order and spelling of the headers matter. For status 400 with the message
// "malformed header" it gives Content-Length: 16, and with keepAlive false it gives Connection:
// close.
std::string plainAnswer(int status, const char* phrase, std::string_view body, bool keepAlive) {
    return "HTTP/1.1 " + std::to_string(status) + " " + phrase + "\r\nContent-Type: text/plain; charset=utf-8\r\n" +
           "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: " + (keepAlive ? "keep-alive" : "close") + "\r\n\r\n" + std::string(body);
}

TEST(HttpServerResponses, WireForm) {
    // The names are set in odd letter cases on purpose: the server has to recognise its own
    // framing fields whatever their case. The length set by the handler keeps its spelling and its
    // place after Content-Type.
    HttpServerResponse framing(200, "abcdef", "text/plain");
    framing.setHeader("content-length", "3")
        .setHeader("CONNECTION", "upgrade")
        .setHeader("transfer-encoding", "chunked");
    framing.setHeader("Content-Type", "text/html");
    // The first argument of toWire chooses between keep-alive and close; the second asks for the
    // answer to a HEAD request.
    EXPECT_EQ(
        framing.toWire(true, false),
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\ncontent-length: 3\r\nConnection: keep-alive\r\n\r\nabcdef");

    // An empty content type leaves that header out, but Content-Length: 0 is still written, since
    // a client on a connection that stays open needs it to know where the answer ends.
    const HttpServerResponse empty(202, "", "");
    EXPECT_EQ(empty.toWire(false, false), "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    const HttpServerResponse head(200, "12345", "text/plain");
    // For HEAD the length is that of the body a GET would have brought, here 5, while the body
    // itself is left out.
    EXPECT_EQ(head.toWire(true, true),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_EQ(HttpServerResponse().status, 200);

    // Codes with no phrase of their own get the one of their class: 299 reads "OK", 399
    // "Redirect", 418 "Client Error" and 502 "Server Error". Numbers outside the usual range go to
    // the nearest end, so -7 reads "OK" and 999 "Server Error".
    const std::pair<int, const char*> phrases[] = {
        {200, "OK"},
        {299, "OK"},
        {100, "OK"},
        {-7, "OK"},
        {302, "Found"},
        {399, "Redirect"},
        {413, "Content Too Large"},
        {431, "Request Header Fields Too Large"},
        {418, "Client Error"},
        {502, "Server Error"},
        {503, "Service Unavailable"},
        {505, "HTTP Version Not Supported"},
        {999, "Server Error"},
    };
    for (const auto& [status, phrase] : phrases)
        EXPECT_STREQ(HttpServerResponse::reasonPhrase(status), phrase) << status;
}

TEST(HttpServerResponses, FieldsThatWouldSplitTheResponseAreDropped) {
    HttpServerResponse response(200, "ok", "text/plain");
    // A field is refused as a whole, not cleaned up. The values fail for CR, LF or NUL; the names
    // fail for line breaks, a space, a colon or being empty. The NUL case passes its length, as a
    // plain literal would end at the NUL and become the harmless "a".
    const std::pair<std::string, std::string> refused[] = {
        {"X-Crlf", "a\r\nSet-Cookie: session=evil"},
        {"X-Lf", "a\nSet-Cookie: x"},
        {"X-Cr", "a\rb"},
        {"X-Nul", std::string("a\0b", 3)},
        {"Set-Cookie: x\r\nX-Name", "v"},
        {"X Space", "v"},
        {"X:Colon", "v"},
        {"", "empty name"},
        {"Content-Length", "0\r\n\r\nHTTP/1.1 200 OK"},
    };
    for (const auto& [name, value] : refused)
        response.setHeader(name, value);
    // The other side of the rule: a tab, bytes above 0x7F and DEL cannot end a header line, so
    // they pass through unchanged.
    response.setHeader("X-Kept", "tab\tand \xC3\xA9 and \x7F");
    // The refused Content-Length leaves the server's own.
    EXPECT_EQ(response.toWire(true, false),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Kept: tab\tand \xC3\xA9 and \x7F\r\n"
              "Content-Length: 2\r\nConnection: keep-alive\r\n\r\nok");
}

TEST(HttpServerLifecycle, StartStopAndPorts) {
    HttpServer server;
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.getPort(), -1);
    // Stopping a server that was never started must do nothing and leave it able to start.
    server.stop();
    ASSERT_TRUE(server.start(0, "127.0.0.1", nullptr));
    const int port = server.getPort();
    EXPECT_GT(port, 0);
    EXPECT_TRUE(server.isRunning());

    // No handler: 404 "no handler", and the connection stays open.
    const auto out =
        run({"curl", "-s", "-w", " %{http_code} %{num_connects}", "http://127.0.0.1:" + std::to_string(port) + "/",
             "http://127.0.0.1:" + std::to_string(port) + "/"});
    // num_connects is the number of new connections curl opened for a transfer, so 1 and then 0
    // shows that the second request reused the first connection. The write-out has no newline,
    // which is why the two results run together.
    EXPECT_EQ(out.output, "no handler 404 1no handler 404 0");

    HttpServer second;
    // A failed start must leave the object as if start had never been called: not running, and
    // with port -1.
    EXPECT_FALSE(second.start(port, "127.0.0.1", nullptr));  // the port is taken
    EXPECT_FALSE(second.isRunning());
    EXPECT_EQ(second.getPort(), -1);

    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.getPort(), -1);
}

TEST_F(HttpServerTest, CurlKeepAliveHttp10AndHead) {
    // Two requests on one connection; the status, the handler's headers and the peer address.
    auto out = run({"curl", "-s", "-w", " %{http_code} %{num_connects}\n", "--data-binary", "hello", url("/echo?x=1"),
                    url("/status/299")});
    // curl sends the data to both addresses. The first answer is the echoed "hello"; the second
    // has an empty body, so its line begins with the space of the write-out format.
    EXPECT_EQ(out.output, "hello 200 1\n 299 0\n");

    // HTTP/1.0 without keep-alive: every request on its own connection, each closed.
    out = run({"curl", "-s", "--http1.0", "-D", "-", "-o", "/dev/null", "-w", "%{num_connects}\n", url("/echo"),
               url("/echo")});
    EXPECT_NE(out.output.find("HTTP/1.1 200 OK\r\n"), std::string::npos) << out.output;
    EXPECT_NE(out.output.find("Connection: close\r\n"), std::string::npos) << out.output;
    // The headers go to standard output and the echoed body is empty, so the connection count
    // follows directly after the blank line that ends the headers. A 1 must appear there, and the
    // next check allows no 0.
    EXPECT_NE(out.output.find("\r\n\r\n1\n"), std::string::npos) << out.output;
    EXPECT_EQ(out.output.find("\r\n\r\n0\n"), std::string::npos) << out.output;
    out = run({"curl", "-s", "--http1.0", "-H", "Connection: keep-alive", "-o", "/dev/null", "-w", "%{num_connects}",
               url("/echo"), url("/echo")});
    // Not ten, but a 1 and a 0: the first request opens a connection and the second reuses it,
    // because the client asked an HTTP/1.0 server connection to stay open.
    EXPECT_EQ(out.output, "10");

    // HEAD: the GET answer's headers, its length, no body (curl would complain of extra bytes).
    out = run({"curl", "-s", "-I", "-H", "X-Any: 1", url("/framing")});
    EXPECT_EQ(out.output,
              "HTTP/1.1 200 OK\r\nContent-Type: text/x-replaced\r\ncontent-length: 3\r\n"
              "Connection: keep-alive\r\n\r\n");
    out = run({"curl", "-s", "-D", "-", url("/echo"), "-H", "X-A: b"});
    // Handler headers go out in the order in which they were set, after the Content-Type.
    EXPECT_NE(out.output.find("X-Method: GET\r\nX-Remote: 127.0.0.1\r\n"), std::string::npos) << out.output;
}

TEST_F(HttpServerTest, CurlUploadsChunkedAndWithExpectContinue) {
    ardel::test::TempDir dir;
    // The fixed seed gives the same payload on each run. Random bytes over the whole range also
    // bring NUL, CR and LF into the body, which must not be taken for framing.
    std::mt19937 random(7);
    std::string payload(300'000, '\0');
    for (auto& b : payload)
        b = static_cast<char>(random());
    ardel::test::writeFile(dir / "payload", payload);

    auto out = run({"curl", "-s", "-H", "Transfer-Encoding: chunked", "--data-binary", "@" + (dir / "payload").string(),
                    "-o", (dir / "chunked").string(), "-w", "%{http_code}", url("/echo")});
    EXPECT_EQ(out.output, "200");
    // Compared inside EXPECT_TRUE so that a failure does not print 300,000 bytes of binary data.
    EXPECT_TRUE(ardel::test::readFile(dir / "chunked") == payload);

    // The interim 100 answer never reaches the output file. It shows only in the trace that -v
    // writes to standard error, so the captured output has to include that stream.
    out = run({"curl", "-sv", "-H", "Expect: 100-continue", "--data-binary", "@" + (dir / "payload").string(), "-o",
               (dir / "continued").string(), url("/echo")},
              {}, true);
    EXPECT_NE(out.output.find("HTTP/1.1 100 Continue"), std::string::npos) << out.output;
    EXPECT_TRUE(ardel::test::readFile(dir / "continued") == payload);
}

TEST_F(HttpServerTest, HandlerExceptionsKeepTheConnection) {
    const auto out =
        run({"curl", "-s", "-w", " %{http_code} %{num_connects}\n", url("/throw"), url("/throw-other"), url("/echo")});
    // An exception derived from std::exception has its message in the answer; anything else
    // thrown, like the int 42, gives the bare text. The zeros show that both failures leave the
    // connection open for the next request.
    EXPECT_EQ(out.output, "handler error: boom 500 1\nhandler error 500 0\n 200 0\n");
}

TEST_F(HttpServerTest, PipelinedRequestsAnsweredInOrder) {
    // Four requests go out in a single send. The "hi" after the HEAD request must be consumed as
    // its body, or it would be read as the start of the POST line. The third request asks for the
    // connection to close, so the fourth must not be answered.
    const auto out =
        raw({send("HEAD /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\n\r\nhi"
                  "POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello"
                  "GET /status/204 HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n"
                  "GET /never HTTP/1.1\r\nHost: h\r\n\r\n")});
    const std::string echoHead = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nX-Method: ";
    // The HEAD answer reports the 2 bytes its echo would have had but sends none of them, so the
    // next status line follows at once. Comparing the full bytes proves both the order and the
    // absence of anything for /never.
    EXPECT_EQ(out.bytes,
              echoHead + "HEAD\r\nX-Remote: 127.0.0.1\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\n" +
                  echoHead + "POST\r\nX-Remote: 127.0.0.1\r\nContent-Length: 5\r\nConnection: keep-alive\r\n\r\nhello" +
                  "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(out.end, "eof");
}

TEST_F(HttpServerTest, RequestTextCopiedIntoAHeaderCannotSplitTheAnswer) {
    // A lone LF inside a field never reaches the handler, whose answer could copy it.
    const auto out = raw({send("GET /copy HTTP/1.1\r\nHost: h\r\nX-Copy: a\nSet-Cookie: evil\r\n\r\n")});
    // The refusal is the server's own answer: had the handler run, there would be an X-Copied
    // header and status 200.
    EXPECT_EQ(out.bytes, plainAnswer(400, "Bad Request", "malformed header", false));
    EXPECT_EQ(out.end, "eof");
}

TEST_F(HttpServerTest, AmbiguousFramingIsRefusedAndNothingAfterItIsServed) {
    // Each shape, with a second request behind it in the same packet: only the refusal comes
    // back and the connection closes; a good request on a fresh connection is answered.
    struct Case {
        // A std::string and not a char pointer, since one of the cases contains a NUL.
        std::string head;
        int status;
        const char* phrase;
        const char* message;
    };
    // In most shapes two readers could disagree on where the request ends: lengths 0 and 50
    // together, or a length next to chunked coding. In "3 abcXY0" the size takes "abc", and XY
    // stands where the chunk's CR LF is due. The NUL case gives its length, 39: 20 for the request
    // line, 9 for Host, 8 for the X field and 2 for the blank line.
    const Case cases[] = {
        {"POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 0x10\r\n\r\n", 400, "Bad Request", "bad Content-Length"},
        {"POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: +0\r\n\r\n", 400, "Bad Request", "bad Content-Length"},
        {"POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 0, 50\r\n\r\n", 400, "Bad Request", "bad Content-Length"},
        {"POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\nContent-Length: 50\r\n\r\n", 400, "Bad Request",
         "bad Content-Length"},
        {"POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400,
         "Bad Request", "Transfer-Encoding with Content-Length"},
        {"POST /echo HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", 501, "Not Implemented",
         "unsupported Transfer-Encoding"},
        {"POST /echo HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcXY0\r\n\r\n", 400, "Bad Request",
         "bad chunk end"},
        {"POST /echo HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n0x3\r\nabc\r\n0\r\n\r\n", 400,
         "Bad Request", "bad chunk size"},
        {"GET /echo HTTP/1.1\r\nHost: h\r\nContent-Length : 5\r\n\r\n", 400, "Bad Request", "malformed header"},
        {"GET /echo HTTP/1.1\r\nHost: h\r\nX: a\r\n Content-Length: 5\r\n\r\n", 400, "Bad Request", "malformed header"},
        {"GET /echo HTTP/1.1\r\nHost: h\r\nX: a\rContent-Length: 5\r\n\r\n", 400, "Bad Request", "malformed header"},
        {"GET /echo HTTP/1.1\r\nHost: h\r\nX: a\nContent-Length: 5\r\n\r\n", 400, "Bad Request", "malformed header"},
        {std::string("GET /echo HTTP/1.1\r\nHost: h\r\nX: a\0b\r\n\r\n", 39), 400, "Bad Request", "malformed header"},
        {"GET /echo HTTP/1.1\r\n\r\n", 400, "Bad Request", "missing Host header"},
        {"GET /echo HTTP/1.2\r\nHost: h\r\n\r\n", 505, "HTTP Version Not Supported", "HTTP/1.x only"},
    };
    // A complete and valid request. If the server went on reading after a refusal, this would draw
    // a 200 and the exact comparison below would fail.
    const std::string second = "GET /echo HTTP/1.1\r\nHost: h\r\nX-Second: 1\r\n\r\n";
    for (const auto& c : cases) {
        const auto out = raw({send(c.head + second)});
        EXPECT_EQ(out.bytes, plainAnswer(c.status, c.phrase, c.message, false)) << c.head;
        EXPECT_EQ(out.end, "eof") << c.head;
        const auto fresh = raw({send("GET /echo HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n")});
        // "HTTP/1.1 200 OK" is 15 characters and its CR LF makes 17.
        EXPECT_EQ(fresh.bytes.substr(0, 17), "HTTP/1.1 200 OK\r\n") << c.head;
    }
    // A body past the limit is refused before the client is asked for it.
    server.stop();
    // The limit is changed while the server is stopped. The declared 11 bytes are just one over
    // it, and because the whole answer is compared, a 100 Continue sent before the 413 would fail
    // the test.
    server.maxBodyBytes = 10;
    ASSERT_TRUE(server.start(0, "127.0.0.1", handle));
    const auto out =
        raw({send("POST /echo HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 11\r\n\r\n")});
    EXPECT_EQ(out.bytes, plainAnswer(413, "Content Too Large", "request body too large", false));
}

TEST_F(HttpServerTest, MalformedAndOversizedRequestsAreAnsweredThenClosed) {
    // There is no blank line at the end, so the server has to refuse while the header is still
    // unfinished instead of waiting for the rest.
    const std::string bigHeader = "GET / HTTP/1.1\r\nHost: h\r\nX: " + std::string(70'000, 'a');
    struct Case {
        std::string wire;
        std::string answer;
    };
    // The HTTP/2.0 request also lacks a Host, and its 505 shows that the version is judged first.
    // 67108865 is one more than 64 MiB. The chunk size in Fs has more digits than the 16 that fill
    // 64 bits, so it must count as too large and not wrap round to a small number.
    const Case cases[] = {
        {"\r\nGET / HTTP/1.1\r\nHost: h\r\n\r\n", plainAnswer(400, "Bad Request", "malformed request line", false)},
        {"\x16\x03\x01\x02 garbage\r\n\r\n", plainAnswer(400, "Bad Request", "malformed request line", false)},
        {"GET / HTTP/2.0\r\n\r\n", plainAnswer(505, "HTTP Version Not Supported", "HTTP/1.x only", false)},
        {bigHeader, plainAnswer(431, "Request Header Fields Too Large", "request header too large", false)},
        {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 67108865\r\n\r\n" + std::string(100'000, 'b'),
         plainAnswer(413, "Content Too Large", "request body too large", false)},
        {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: ten\r\n\r\n",
         plainAnswer(400, "Bad Request", "bad Content-Length", false)},
        {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFFF\r\n",
         plainAnswer(413, "Content Too Large", "request body too large", false)},
        {"POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\nnope\r\n",
         plainAnswer(400, "Bad Request", "bad chunk size", false)},
    };
    for (const auto& c : cases) {
        const auto out = raw({send(c.wire)});
        // Only the first 60 characters go into the failure message, as some of the requests are
        // far longer.
        EXPECT_EQ(out.bytes, c.answer) << c.wire.substr(0, 60);
        // Closing a TCP socket that still holds unread input can send a reset, and a reset can
        // destroy the answer on its way to the client. The refusal with 100,000 body bytes behind
        // it is the hard case here.
        EXPECT_EQ(out.end, "eof") << c.wire.substr(0, 60);  // closed cleanly, not reset
    }
}

TEST(HttpServerTimeouts, SlowHalfSentAndIdleRequests) {
    HttpServer server;
    server.requestTimeoutMs = 600;
    server.idleTimeoutMs = 400;
    ASSERT_TRUE(server.start(0, "127.0.0.1", handle));
    // Closed cleanly, not before the pauses and silences allowed (0.3 s at the least), and
    // well within 3 s.
    auto closedInTime = [](const Raw& out) { return out.end == "eof" && out.seconds >= 0.25 && out.seconds < 3; };
    // Pieces arriving with pauses shorter than the allowed silence are one request.
    std::vector<std::string> steps;
    // Four pieces with 200 ms after each make 800 ms, more than either timeout, so the request
    // only succeeds if the timeouts measure silence and not total time. The cuts fall inside the
    // version, a header name and the body.
    for (const char* piece : {"POST /echo HT", "TP/1.1\r\nHost: h\r\nContent-", "Length: 4\r\n\r\nab", "cd"})
        steps.insert(steps.end(), {send(piece), "sleep:200"});
    steps.push_back("shut");
    Raw out = rawExchange(server.getPort(), steps);
    EXPECT_NE(out.bytes.find("\r\n\r\nabcd"), std::string::npos) << out.bytes;
    EXPECT_TRUE(closedInTime(out)) << out.end << " " << out.seconds;
    // A request cut short, and a connection that never sends: closed without an answer.
    out = rawExchange(server.getPort(), {send("GET / HTTP/1.1\r\nHost: x")});
    EXPECT_EQ(out.bytes, "");
    EXPECT_TRUE(closedInTime(out)) << out.end << " " << out.seconds;
    // With no steps the client connects and only listens, so it is the idle timeout that has to
    // end the connection.
    out = rawExchange(server.getPort(), {});
    EXPECT_EQ(out.bytes, "");
    EXPECT_TRUE(closedInTime(out)) << out.end << " " << out.seconds;
}

TEST(HttpServerTimeouts, TricklingClientsMeetADeadline) {
    HttpServer server;
    server.requestTimeoutMs = 1000;  // never reached: a byte comes every 100 ms
    // Each byte ends the silence and so restarts requestTimeoutMs. Only limits on the total time,
    // these two, can stop such a client.
    server.headerTimeoutMs = 800;
    server.bodyTimeoutMs = 800;
    ASSERT_TRUE(server.start(0, "127.0.0.1", handle));
    // Sends the start of a request, then one byte every 100 ms until the server answers or
    // closes (at most 4 s), then reads until it closes.
    const char* trickle = "framework/system/trickle_client.py";
    // The trickle falls in a different phase each time: inside a header value, inside a body of
    // known length, and inside a chunked body. Each phase must be under a deadline.
    const char* starts[] = {
        "GET /echo HTTP/1.1\r\nHost: h\r\nX-Slow: ",
        "POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n",
        "POST /echo HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n",
    };
    for (const char* start : starts) {
        const auto result = ardel::test::runPythonScript(trickle, {std::to_string(server.getPort()), hex(start)});
        // The script prints the seconds until the server reacted and then the answer in hex,
        // separated by a space.
        const StringArray words = StringArray::fromTokens(String(result.output).trim(), " ", "");
        ASSERT_GE(words.size(), 1) << result.output;
        MemoryBlock answer;
        // Without a second word the answer stays empty, so the comparison fails with a readable
        // message instead of reading past the end of the list.
        answer.loadFromHexString(words.size() > 1 ? words[1] : String());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.getData()), answer.getSize()),
                  plainAnswer(408, "Request Timeout", "request took too long", false))
            << start;
        // The lower bound is a little under the 800 ms deadline to allow for timer slack. The
        // upper one is below the 4 s after which the client gives up by itself, so it was the
        // server that ended the exchange.
        EXPECT_GE(words[0].getDoubleValue(), 0.7) << start;
        EXPECT_LT(words[0].getDoubleValue(), 3.0) << start;
    }
}

TEST_F(HttpServerTest, DeadlinesSpareSteadyClients) {
    server.stop();
    server.headerTimeoutMs = 800;
    server.bodyTimeoutMs = 800;
    ASSERT_TRUE(server.start(0, "127.0.0.1", handle));

    // Each request on a kept-alive connection has its own head deadline: three heads of 600 ms.
    std::vector<std::string> steps;
    const std::string requests[] = {"GET /echo HTTP/1.1\r\nHost: h\r\nX-Pad: 123456789\r\n\r\n",
                                    "GET /echo HTTP/1.1\r\nHost: h\r\nX-Pad: 123456789\r\n\r\n",
                                    "GET /echo HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n"};
    // Each request is cut into six pieces: 49 bytes give (49 + 5) / 6 = 9 per piece, so five of 9
    // and one of 4, and the 50-byte one ends with 5. At 100 ms a piece a head takes about 600 ms,
    // within 800, while the three together take 1.8 s and would break a deadline counted from the
    // connection's start.
    for (const auto& request : requests)
        for (size_t at = 0; at < request.size(); at += (request.size() + 5) / 6) {
            steps.push_back(send(request.substr(at, (request.size() + 5) / 6)));
            steps.push_back("sleep:100");
        }
    const std::string echoed =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nX-Method: GET\r\n"
        "X-Remote: 127.0.0.1\r\nContent-Length: 0\r\nConnection: ";
    auto out = raw(steps);
    EXPECT_EQ(out.bytes, echoed + "keep-alive\r\n\r\n" + echoed + "keep-alive\r\n\r\n" + echoed + "close\r\n\r\n");

    // Also when the next head begins in the packet that ends this one: its clock starts after
    // the 400 ms handler, so the head that follows until about 1 s is in time.
    steps = {send("GET /slow HTTP/1.1\r\nHost: h\r\nX-Pad:"), "sleep:100", send(" 1\r\n\r\nGET /echo HT"), "sleep:450"};
    // The handler runs from about 100 to 500 ms, and these pieces leave at about 550, 700, 850 and
    // 1000 ms. Counted from the end of the handler the head takes some 500 ms and is in time;
    // counted from its first bytes at 100 ms it would take 900 and miss the 800 ms deadline.
    for (const char* piece : {"TP/1.1\r\nHost: h\r\n", "Connection", ": close\r\n", "\r\n"}) {
        steps.push_back(send(piece));
        steps.push_back("sleep:150");
    }
    out = raw(steps);
    EXPECT_EQ(out.bytes, echoed + "keep-alive\r\n\r\n" + echoed + "close\r\n\r\n");

    // A body that comes faster than the least rate may take longer than bodyTimeoutMs.
    steps = {send("POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 12000\r\nConnection: close\r\n\r\n")};
    // Twelve pieces of 1000 bytes, 100 ms apart, take well over a second, beyond bodyTimeoutMs,
    // but arrive at about 10,000 bytes a second. Each piece has its own letter, so misplaced data
    // can be told apart.
    for (int piece = 0; piece < 12; ++piece) {
        steps.push_back(send(std::string(1000, char('a' + piece))));
        steps.push_back("sleep:100");
    }
    out = raw(steps);
    EXPECT_EQ(out.bytes.substr(0, 15), "HTTP/1.1 200 OK");
    // The echoed body is the last 12,000 bytes of the answer, so its first thousand must be the
    // letter a. The size check keeps the subtraction from wrapping round when the answer is too
    // short.
    EXPECT_EQ(out.bytes.size() > 12000 ? out.bytes.substr(out.bytes.size() - 12000, 1000) : "", std::string(1000, 'a'));
    EXPECT_EQ(out.end, "eof");
}

TEST(HttpServerLimits, AtTheCapTheLongestIdleConnectionMakesRoom) {
    HttpServer server;
    server.maxConnections = 3;
    ASSERT_TRUE(server.start(0, "127.0.0.1", handle));
    const std::string target = "http://127.0.0.1:" + std::to_string(server.getPort()) + "/echo";
    const std::string request = "GET /echo HTTP/1.1\r\nHost: h\r\n\r\n";
    char answer[512];

    std::vector<std::unique_ptr<TcpSocket>> clients;
    for (int i = 0; i < 3; ++i) {
        auto socket = std::make_unique<TcpSocket>();
        ASSERT_TRUE(socket->connect("127.0.0.1", server.getPort(), kPatienceMs));
        ASSERT_EQ(socket->write(request.data(), int(request.size())), int(request.size()));
        // Reading the answer matters for more than the check: a connection only becomes idle, and
        // so a candidate for closing, once its request has been answered.
        ASSERT_GT(socket->read(answer, sizeof(answer), false), 0);  // admitted and served
        clients.push_back(std::move(socket));
        // The pauses give the connections clearly different idle times, which makes clients[0] the
        // one that has been idle the longest.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A new client is served; the connection idle the longest is closed for it, the others stay.
    auto out = run({"curl", "-s", "-w", "%{http_code}", target});
    EXPECT_EQ(out.output, "200");
    // A closed connection also counts as ready to read, and the read then returns 0. Waiting first
    // keeps a connection that was wrongly left open from blocking the test.
    ASSERT_EQ(clients[0]->waitUntilReady(true, kPatienceMs), 1);
    EXPECT_EQ(clients[0]->read(answer, sizeof(answer), false), 0);
    for (int i = 1; i < 3; ++i) {
        ASSERT_EQ(clients[size_t(i)]->write(request.data(), int(request.size())), int(request.size()));
        EXPECT_GT(clients[size_t(i)]->read(answer, sizeof(answer), false), 0) << i;
    }

    // When every connection is inside a request, a new one is turned away.
    clients[0] = std::make_unique<TcpSocket>();
    ASSERT_TRUE(clients[0]->connect("127.0.0.1", server.getPort(), kPatienceMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // curl's connection is reaped
    // The new client and the two kept ones fill all three slots. Part of a request line puts each
    // of them inside a request, so none is idle and none may be closed to make room.
    for (auto& client : clients)
        ASSERT_EQ(client->write("GET /echo HT", 12), 12);
    // Gives the server time to read the fragments; until then the connections would still look
    // idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    out = run({"curl", "-s", "-w", " %{http_code}", target});
    EXPECT_EQ(out.output, "too many connections 503");
}

TEST(HttpServerLimits, RefusedConnectionsAreClosedUnreadAndTakeNoSlot) {
    HttpServer server;
    // With a single slot, one refused connection that still held it would be enough to shut out
    // the curl request at the end.
    server.maxConnections = 1;
    std::atomic<bool> refusing{true};
    std::atomic<int> asked{0};
    // The server calls this while the test thread goes on, so the counter and the switch are
    // atomic. The peer's port is checked to show that the filter gets a connected socket.
    server.acceptFilter = [&](const TcpSocket& socket) {
        ++asked;
        EXPECT_GT(socket.getPeerPort(), 0);
        return !refusing.load();
    };
    ASSERT_TRUE(server.start(0, "127.0.0.1", handle));
    std::vector<std::unique_ptr<TcpSocket>> refused;
    for (int i = 0; i < 3; ++i) {
        auto socket = std::make_unique<TcpSocket>();
        ASSERT_TRUE(socket->connect("127.0.0.1", server.getPort(), 2000));
        const std::string head = "POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 1000\r\n\r\n";
        // The result is ignored on purpose, as the server may have closed the connection before
        // the write.
        socket->write(head.data(), int(head.size()));
        char answer[64];
        // Reset (-1) or at its end: no byte of an answer either way.
        const int ready = socket->waitUntilReady(true, 30'000);
        // 0 would mean that nothing happened within 30 s, so the refused client was left hanging.
        ASSERT_NE(ready, 0) << i;
        EXPECT_TRUE(ready < 0 || socket->read(answer, sizeof(answer), false) <= 0) << i;
        refused.push_back(std::move(socket));
    }
    // The filter is asked once for each connection. The check comes before the curl request, which
    // would add a fourth call.
    EXPECT_EQ(asked.load(), 3);
    refusing = false;
    const auto out =
        run({"curl", "-s", "-w", "%{http_code}", "http://127.0.0.1:" + std::to_string(server.getPort()) + "/echo"});
    EXPECT_EQ(out.output, "200");
}

TEST(HttpServerLimits, TheListenerQueuesABurstOfConnects) {
    // A short queue drops the SYNs of a burst, whose clients then wait seconds to retry: the
    // kernel's own table (ss shows a listener's queue length as its Send-Q) must show the
    // largest queue the system allows.
    HttpServer server;
    ASSERT_TRUE(server.start(0, "127.0.0.1", handle));
    // The options ask for listening TCP sockets with numeric ports and no heading, so the output
    // is the one line of this server.
    const auto listed = run({"ss", "-ltnH", "sport = :" + std::to_string(server.getPort())});
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    std::istringstream columns(listed.output);
    std::string state;
    int received = -1, queue = -1;
    // The first three columns are the state, Recv-Q and Send-Q. If the line cannot be parsed, the
    // queue does not become a plausible value and the check below fails.
    columns >> state >> received >> queue;
    std::ifstream somaxconn("/proc/sys/net/core/somaxconn");
    int systemLimit = 0;
    somaxconn >> systemLimit;
    EXPECT_EQ(state, "LISTEN") << listed.output;
    // The kernel silently cuts the length given to listen() down to somaxconn, so the most a
    // listener can get is the smaller of the two numbers.
    EXPECT_EQ(queue, std::min(SOMAXCONN, systemLimit)) << listed.output;
}

TEST(HttpServerLimits, ManyIdleKeepAliveClientsCannotShutOthersOut) {
    HttpServer server;
    ASSERT_TRUE(server.start(0, "127.0.0.1", handle));
    const auto out =
        ardel::test::runPythonScript("framework/system/slow_clients.py",
                                     {std::to_string(server.getPort()), "idle", std::to_string(server.maxConnections)});
    // With as many idle connections as the cap allows, the newcomer is served at the cost of
    // closing exactly one of them.
    EXPECT_EQ(out.output, "new HTTP/1.1 200 OK\nclosed 1\n");
}

TEST(HttpServerLimits, TricklingBodiesMeetTheRequestDeadline) {
    HttpServer server;
    server.requestDeadlineMs = 6000;  // well after the new client that comes a second in
    ASSERT_TRUE(server.start(0, "127.0.0.1", handle));
    const auto out = ardel::test::runPythonScript(
        "framework/system/slow_clients.py",
        {std::to_string(server.getPort()), "trickle", std::to_string(server.maxConnections)});
    const StringArray lines = String(out.output).splitLines();
    ASSERT_EQ(lines.size(), 3) << out.output;
    // These connections are all inside a request, so unlike idle ones they are not closed for a
    // newcomer, who gets a 503 until the deadline frees their slots.
    EXPECT_EQ(lines[0], "during HTTP/1.1 503 Service Unavailable");
    // The second line holds a word, the number of connections that ended and the seconds it took.
    const StringArray ended = StringArray::fromTokens(lines[1], " ", "");
    ASSERT_EQ(ended.size(), 3) << out.output;
    EXPECT_EQ(ended[1].getIntValue(), server.maxConnections);
    // Slightly under the 6 s deadline to allow for timer slack; an earlier end would mean that
    // some other limit had cut the clients off.
    EXPECT_GE(ended[2].getDoubleValue(), 5.9);
    EXPECT_LT(ended[2].getDoubleValue(), 60.0);  // 6 s and the lingering close, not hours
    EXPECT_EQ(lines[2], "after HTTP/1.1 200 OK");
}

TEST(HttpServerLimits, BufferedBodiesShareOneBudget) {
    HttpServer server;
    // Each body is 60,000 bytes. The first fits the budget, the second would bring the total to
    // 120,000 and is refused, and the third fits again once the first has given its share back.
    // The second line is printed first because that refusal comes while the first body is still
    // held.
    server.maxBufferedBodyBytes = 100'000;
    ASSERT_TRUE(server.start(0, "127.0.0.1", handle));
    const auto out = ardel::test::runPythonScript("framework/system/slow_clients.py",
                                                  {std::to_string(server.getPort()), "budget", "60000"});
    EXPECT_EQ(out.output, "second HTTP/1.1 503 Service Unavailable\nfirst HTTP/1.1 200 OK\nthird HTTP/1.1 200 OK\n");
}

TEST(HttpServerStop, PromptWithIdleClientsAndWaitsForARunningHandler) {
    HttpServer server;
    server.idleTimeoutMs = 600'000;  // a stop that waited for the idle clients would take ten minutes
    ASSERT_TRUE(server.start(0, "127.0.0.1", handle));
    const std::string request = "GET /echo HTTP/1.1\r\nHost: h\r\n\r\n";
    std::vector<std::unique_ptr<TcpSocket>> clients;
    for (int i = 0; i < 8; ++i) {
        auto socket = std::make_unique<TcpSocket>();
        ASSERT_TRUE(socket->connect("127.0.0.1", server.getPort(), kPatienceMs));
        ASSERT_EQ(socket->write(request.data(), int(request.size())), int(request.size()));
        char answer[512];
        // The answer is read so that each client is known to be admitted and idle before the stop.
        ASSERT_GT(socket->read(answer, sizeof(answer), false), 0);
        clients.push_back(std::move(socket));
    }
    auto began = Clock::now();
    server.stop();
    EXPECT_LT(Clock::now() - began, ardel::test::kPatience);
    for (auto& client : clients) {
        char byte;
        EXPECT_EQ(client->waitUntilReady(true, kPatienceMs), 1);
        EXPECT_EQ(client->read(&byte, 1, false), 0);  // closed by the server
    }

    // A handler in progress finishes; its answer says the connection closes.
    ASSERT_TRUE(server.start(0, "127.0.0.1", handle));
    TcpSocket slow;
    ASSERT_TRUE(slow.connect("127.0.0.1", server.getPort(), kPatienceMs));
    const std::string slowRequest = "GET /slow HTTP/1.1\r\nHost: h\r\n\r\n";
    // The flags are shared by all tests in the process, and an earlier request to /slow leaves
    // them true. They must be cleared before this request is sent, or the wait below would end at
    // once.
    slowBegan = slowEnded = false;
    ASSERT_EQ(slow.write(slowRequest.data(), int(slowRequest.size())), int(slowRequest.size()));
    // Stopping earlier could close the connection before its request was read, and then no handler
    // would be running to wait for.
    ASSERT_TRUE(ardel::test::waitUntil([] { return slowBegan.load(); }));
    server.stop();
    EXPECT_TRUE(slowEnded.load());  // the stop waited for the handler
    // Zero-filled and read with one byte to spare, so the text is terminated when it is turned
    // into a string below.
    char answer[512] = {};
    ASSERT_GT(slow.read(answer, sizeof(answer) - 1, false), 0);
    EXPECT_NE(std::string(answer).find("Connection: close\r\n"), std::string::npos) << answer;
}

TEST(HttpServerLoad, ApacheBenchKeepAliveWithoutErrorsOrLeaks) {
    ardel::test::TempDir dir;
    ardel::test::writeFile(dir / "body", std::string(128, 'x'));
    // Taken after the temporary folder is made and before the server exists, so that a difference
    // at the end can come only from the server and the load run.
    const int fdsBefore = countEntries("/proc/self/fd");
    // Threads left behind by an earlier test would spoil the count at the end, so there must be
    // none at the start.
    ASSERT_EQ(countThreadsNamed("http "), 0);
    {
        // The inner block destroys the server before the final counts, so anything it holds until
        // its destructor is released by then.
        HttpServer server;
        ASSERT_TRUE(server.start(0, "127.0.0.1", [](const HttpServerRequest& request) {
            return HttpServerResponse(200, request.bodyAsString(), "text/plain");
        }));
        // 20,000 POST requests go over 16 connections at a time, with -k asking for them to be
        // kept open.
        const auto out = run({"ab", "-q", "-k", "-n", "20000", "-c", "16", "-p", (dir / "body").string(), "-T",
                              "text/plain", "http://127.0.0.1:" + std::to_string(server.getPort()) + "/echo"});
        EXPECT_EQ(out.exitCode, 0) << out.output;
        EXPECT_NE(out.output.find("Complete requests:      20000"), std::string::npos) << out.output;
        // ab also counts an answer as failed when its length differs from the first one, so this
        // catches mixed-up or truncated bodies too.
        EXPECT_NE(out.output.find("Failed requests:        0"), std::string::npos) << out.output;
        // ab counts only answers that kept the connection open, so the full number means that the
        // server never fell back to closing. The spaces belong to ab's column layout and must
        // match exactly.
        EXPECT_NE(out.output.find("Keep-Alive requests:    20000"), std::string::npos) << out.output;
        EXPECT_NE(out.output.find("Total transferred:"), std::string::npos) << out.output;
        // ab prints this line only when there were such answers, so its absence means that each
        // status was in the 200 range.
        EXPECT_EQ(out.output.find("Non-2xx"), std::string::npos) << out.output;
        server.stop();
    }
    // Both counts include the same extras from countEntries, so they can be compared for equality.
    // A single socket left open would make the second one larger.
    EXPECT_EQ(countEntries("/proc/self/fd"), fdsBefore);
    EXPECT_EQ(countThreadsNamed("http "), 0);
}

}  // namespace
}  // namespace morvel
