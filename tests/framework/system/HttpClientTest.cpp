// The HTTP client against Python's http.server on 127.0.0.1: statuses and bodies, headers in
// and out, redirects (http only; the caller's secrets stay with the origin they were sent to,
// checked against a second server on another port), content decoding, time-outs, and TLS with
// a self-signed certificate made by openssl, which must be refused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/core/JSON.h"
#include "framework/system/ChildProcess.h"
#include "framework/system/HttpClient.h"
#include "tests/support/TestSupport.h"

namespace morvel {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPatienceMs = int(std::chrono::milliseconds(ardel::test::kPatience).count());

constexpr const char* kServer = "framework/system/http_test_server.py";

// Python's server for the lifetime of the object; killed at the end.
class PythonServer {
public:
    explicit PythonServer(StringArray extraArgs = {}) {
        StringArray args{ardel::test::kPython, ardel::test::testScript(kServer).string()};
        for (const auto& arg : extraArgs)
            args.add(arg);
        EXPECT_TRUE(process.start(args, ChildProcess::stdOut));
        port = process.readAvailableOutput().trim().getIntValue();
        EXPECT_GT(port, 0);
    }
    Url url(std::string_view scheme, std::string_view path) const {
        return Url(std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + std::string(path));
    }
    Url url(std::string_view path) const { return url("http", path); }
    int getPort() const { return port; }

private:
    ChildProcess process;
    int port = 0;
};

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new PythonServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static PythonServer* server;
};
PythonServer* HttpClientTest::server = nullptr;

HttpRequest requestFor(Url url, String method = "GET") {
    HttpRequest request;
    request.url = std::move(url);
    request.method = std::move(method);
    return request;
}

Var echoed(const HttpResponse& response) {
    EXPECT_EQ(response.status, 200) << response.error.toStdString();
    return JSON::fromString(response.bodyAsString());
}

TEST_F(HttpClientTest, StatusesComeBackWithTheirBodies) {
    for (int status : {200, 201, 204, 404, 418, 500, 503}) {
        const auto response = HttpClient::get(server->url("/status/" + std::to_string(status)), kPatienceMs);
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.error, "");
        if (status != 204) {
            EXPECT_EQ(JSON::fromString(response.bodyAsString())["error"]["message"].toString(),
                      "status " + std::to_string(status));
            EXPECT_EQ(response.getHeader("content-type"), "application/json");
            EXPECT_EQ(response.getHeader("CONTENT-LENGTH").getIntValue(), int(response.body.getSize()));
        }
    }
}

TEST_F(HttpClientTest, ResponseHeaders) {
    const auto response = HttpClient::get(server->url("/headers"), kPatienceMs);
    EXPECT_EQ(response.status, 200);
    std::vector<String> multi;
    for (const auto& [name, value] : response.headers)
        if (name == "X-Multi")
            multi.push_back(value);
    EXPECT_EQ(multi, (std::vector<String>{"one", "two"}));
    EXPECT_EQ(response.getHeader("x-multi"), "one");
    EXPECT_EQ(response.getHeader("Server").startsWith("BaseHTTP"), true);
    EXPECT_EQ(response.getHeader("X-Missing"), "");

    // After a redirect only the final answer's headers remain.
    const auto redirected = HttpClient::get(server->url("/redirect"), kPatienceMs);
    EXPECT_EQ(echoed(redirected)["path"].toString(), "/echo/after");
    EXPECT_EQ(redirected.getHeader("X-Redirect-Only"), "");
    EXPECT_EQ(redirected.getHeader("Content-Type"), "application/json");

    // A coded body arrives decoded.
    const auto coded = HttpClient::get(server->url("/gzip"), kPatienceMs);
    EXPECT_EQ(coded.status, 200);
    EXPECT_EQ(coded.bodyAsString(), String::repeatedString("decoded text ", 100));
}

TEST_F(HttpClientTest, DecodedBodiesKeepToTheRequestsLimit) {
    struct Case {
        std::string path;
        std::int64_t limit;  // 0: the default
        std::int64_t kept;   // -1: refused
    };
    const Case cases[] = {
        {"/gzip-zeros/1048576", 1 << 20, 1 << 20},
        {"/gzip-zeros/1048577", 1 << 20, -1},
        {"/bytes/1000", 1000, 1000},
        {"/bytes/1001", 1000, -1},              // refused by its announced length
        {"/gzip-zeros/268435456", 0, -1},       // a quarter of a mebibyte that inflates to 256 MiB
        {"/gzip-zeros/33554432", 0, 33554432},  // the default limit itself
    };
    for (const Case& c : cases) {
        HttpRequest request;
        request.url = server->url(c.path);
        request.timeoutMs = 10 * kPatienceMs;  // the server gzips 256 MiB before it answers
        if (c.limit > 0)
            request.maxResponseBytes = c.limit;
        const auto response = HttpClient::perform(request);
        if (c.kept < 0) {
            EXPECT_EQ(response.status, 0) << c.path;
            EXPECT_EQ(response.error, "response too large") << c.path;
            EXPECT_EQ(response.body.getSize(), 0u) << c.path;
        } else {
            EXPECT_EQ(response.status, 200) << c.path << " " << response.error.toStdString();
            EXPECT_EQ(std::int64_t(response.body.getSize()), c.kept) << c.path;
        }
    }
}

TEST_F(HttpClientTest, RequestsAsSent) {
    HttpRequest request;
    request.url = server->url("/echo?q=a%20b");
    request.method = "PUT";
    request.headers = {{"X-One", "first"}, {"Content-Type", "application/json"}, {"x-one", "second"}, {"X-Empty", ""}};
    request.body = MemoryBlock("{\"k\":1}", 7);
    int calls = 0;
    std::int64_t seen[2] = {-1, -1};
    request.progress = [&](std::int64_t received, std::int64_t total) {
        ++calls;
        seen[0] = received;
        seen[1] = total;
        return false;  // ignored
    };
    const auto response = HttpClient::perform(request);
    const Var json = echoed(response);
    EXPECT_EQ(json["method"].toString(), "PUT");
    EXPECT_EQ(json["path"].toString(), "/echo?q=a%20b");
    EXPECT_EQ(json["body"].toString(), "{\"k\":1}");
    std::vector<std::pair<String, String>> headers;
    for (size_t i = 0; i < json["headers"].size(); ++i)
        headers.emplace_back(json["headers"][i][size_t(0)].toString(), json["headers"][i][size_t(1)].toString());
    auto count = [&](std::string_view name) {
        return std::count_if(headers.begin(), headers.end(),
                             [&](auto& h) { return h.first.compareIgnoreCase(name) == 0; });
    };
    auto value = [&](std::string_view name) {
        for (auto& h : headers)
            if (h.first.compareIgnoreCase(name) == 0)
                return h.second;
        return String();
    };
    EXPECT_EQ(count("X-One"), 1);
    EXPECT_EQ(value("X-One"), "second");
    EXPECT_EQ(count("X-Empty"), 1);
    EXPECT_EQ(value("X-Empty"), "");
    EXPECT_EQ(value("Content-Type"), "application/json");
    EXPECT_EQ(count("Expect"), 0);
    EXPECT_EQ(count("Cookie"), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen[0], std::int64_t(response.body.getSize()));
    EXPECT_EQ(seen[1], std::int64_t(response.body.getSize()));

    // POST with an empty body sends no body; post() sets the one content type.
    const Var empty = echoed(HttpClient::post(server->url("/echo"), "", "text/plain", kPatienceMs));
    EXPECT_EQ(empty["method"].toString(), "POST");
    EXPECT_EQ(empty["body"].toString(), "");
    const Var posted = echoed(HttpClient::post(server->url("/echo"), "a=1", "application/x-test", kPatienceMs));
    EXPECT_EQ(posted["body"].toString(), "a=1");
    EXPECT_NE(JSON::toString(posted["headers"]).indexOf("[\"Content-Type\",\"application/x-test\"]"), -1);
    EXPECT_EQ(echoed(HttpClient::perform(requestFor(server->url("/echo"), "DELETE")))["method"].toString(), "DELETE");
    const auto head = HttpClient::perform(requestFor(server->url("/echo"), "HEAD"));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body.getSize(), 0u);
}

// The given server's /goto, which answers `status` with that Location.
Url redirectVia(const PythonServer& from, int status, std::string_view location) {
    return from.url("/goto/" + std::to_string(status) + "/" +
                    String::toHexString(location.data(), location.size()).toStdString());
}

String echoedHeader(const Var& json, std::string_view name) {
    const Var& headers = json["headers"];
    for (size_t i = 0; i < headers.size(); ++i)
        if (headers[i][size_t(0)].toString().compareIgnoreCase(name) == 0)
            return headers[i][size_t(1)].toString();
    return {};
}

TEST_F(HttpClientTest, RedirectsToAnotherOriginCarryNoSecrets) {
    PythonServer other;
    const int herePort = server->getPort(), therePort = other.getPort();
    const std::string here = "http://127.0.0.1:" + std::to_string(herePort);
    const std::string there = "http://127.0.0.1:" + std::to_string(therePort);
    struct Case {
        Url url;
        int landsOn;
        bool keepsSecrets;
        const char* what;
    };
    const Case cases[] = {
        {redirectVia(*server, 302, "/echo/same"), herePort, true, "relative, same origin"},
        {redirectVia(*server, 307, here + "/echo/same"), herePort, true, "absolute, same origin"},
        {redirectVia(*server, 302, there + "/echo/other"), therePort, false, "another port"},
        {redirectVia(*server, 308, "http://localhost:" + std::to_string(herePort) + "/echo/other"), herePort, false,
         "another host"},
        {redirectVia(*server, 301, redirectVia(other, 302, here + "/echo/back").toString().toStdString()), herePort,
         false, "there and back"},
    };
    const std::pair<const char*, const char*> secrets[] = {
        {"x-api-key", "key-1"},          {"x-goog-api-key", "key-2"},   {"xi-api-key", "key-3"},
        {"Authorization", "Bearer tok"}, {"Mcp-Session-Id", "session"},
    };
    for (const auto& c : cases) {
        HttpRequest request = requestFor(c.url);
        for (const auto& [name, value] : secrets)
            request.headers.emplace_back(name, value);
        request.headers.emplace_back("Accept", "application/json");
        request.headers.emplace_back("User-Agent", "ardel-test");
        const Var json = echoed(HttpClient::perform(request));
        EXPECT_EQ(json["port"].toInt64(), c.landsOn) << c.what;
        for (const auto& [name, value] : secrets)
            EXPECT_EQ(echoedHeader(json, name), c.keepsSecrets ? value : "") << c.what << ": " << name;
        EXPECT_EQ(echoedHeader(json, "Accept"), "application/json") << c.what;
        EXPECT_EQ(echoedHeader(json, "User-Agent"), "ardel-test") << c.what;
    }
}

TEST_F(HttpClientTest, RedirectsChangeTheMethodAsBrowsersDo) {
    struct Case {
        int status;
        const char* method;
        const char* then;
        bool keepsBody;
    };
    const Case cases[] = {
        {301, "POST", "GET", false},   {302, "POST", "GET", false}, {303, "PUT", "GET", false},
        {303, "HEAD", "HEAD", false},  {302, "PUT", "PUT", true},   {307, "POST", "POST", true},
        {308, "PATCH", "PATCH", true},
    };
    for (const auto& c : cases) {
        HttpRequest request = requestFor(redirectVia(*server, c.status, "/echo/next"), c.method);
        request.headers = {{"Content-Type", "text/x-test"}};
        if (String(c.method) != "HEAD")
            request.body = MemoryBlock("payload", 7);
        const auto response = HttpClient::perform(request);
        const std::string what = std::to_string(c.status) + " " + c.method;
        ASSERT_EQ(response.status, 200) << what << ": " << response.error.toStdString();
        if (String(c.then) == "HEAD") {
            EXPECT_EQ(response.getHeader("Content-Type"), "application/json") << what;
            EXPECT_TRUE(response.body.isEmpty()) << what;
            continue;
        }
        const Var json = echoed(response);
        EXPECT_EQ(json["path"].toString(), "/echo/next") << what;
        EXPECT_EQ(json["method"].toString(), c.then) << what;
        EXPECT_EQ(json["body"].toString(), c.keepsBody ? "payload" : "") << what;
        EXPECT_EQ(echoedHeader(json, "Content-Type"), c.keepsBody ? "text/x-test" : "") << what;
    }
}

TEST_F(HttpClientTest, RedirectLimits) {
    const auto looped = HttpClient::get(server->url("/loop"), kPatienceMs);
    EXPECT_EQ(looped.status, 0);
    EXPECT_EQ(looped.error, "too many redirects");

    // A redirect status without a Location is the answer itself.
    const auto unlocated = HttpClient::get(server->url("/status/302"), kPatienceMs);
    EXPECT_EQ(unlocated.status, 302);
    EXPECT_EQ(unlocated.error, "");

    // The time-out covers the whole chain: eleven hops of 300 ms each would outlast it.
    const auto began = Clock::now();
    const auto slow = HttpClient::get(server->url("/slow-loop"), 1000);
    EXPECT_EQ(slow.status, 0);
    EXPECT_NE(slow.error, "");
    EXPECT_NE(slow.error, "too many redirects");
    EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(1000 + HttpClient::kGraceMs));
}

TEST_F(HttpClientTest, FailuresHaveStatusZeroAndAReason) {
    int calls = 0;
    auto counting = [&](std::int64_t, std::int64_t) { return ++calls > 0; };
    struct Case {
        const char* url;
        const char* error;  // the exact text, or a part of the transport's own
        bool exact;
    };
    const Case cases[] = {
        {"just/a/path", "malformed URL", true},
        {"http:///nohost", "malformed URL", true},
        {"http://127.0.0.1:99999/", "malformed URL", true},
        {"http://exa mple.com/", "bad URL", true},
        {"ftp://127.0.0.1/", "not supported", false},
        {"file://localhost/etc/passwd", "not supported", false},
        {"http://no-such-host.invalid/", "resolve", false},
    };
    for (const auto& c : cases) {
        HttpRequest request = requestFor(Url(c.url));
        request.timeoutMs = kPatienceMs;
        request.progress = counting;
        const auto response = HttpClient::perform(request);
        EXPECT_EQ(response.status, 0) << c.url;
        if (c.exact)
            EXPECT_EQ(response.error, c.error) << c.url;
        else
            EXPECT_TRUE(response.error.contains(c.error)) << c.url << ": " << response.error.toStdString();
    }
    // A redirect to another protocol is not followed.
    HttpRequest toFile = requestFor(server->url("/redirect-file"));
    toFile.progress = counting;
    const auto redirected = HttpClient::perform(toFile);
    EXPECT_EQ(redirected.status, 0);
    EXPECT_TRUE(redirected.error.contains("not supported")) << redirected.error.toStdString();
    EXPECT_EQ(calls, 0);

    // Headers that would change the request's framing are refused, not sent.
    HttpRequest injected = requestFor(server->url("/echo"));
    injected.headers = {{"X-A", "1\r\nX-B: 2"}};
    EXPECT_EQ(HttpClient::perform(injected).error, "malformed request");
    HttpRequest badMethod = requestFor(server->url("/echo"), "GET / HTTP/1.1\r\n");
    EXPECT_EQ(HttpClient::perform(badMethod).error, "malformed request");
}

TEST_F(HttpClientTest, SilentServerTimesOut) {
    const auto began = Clock::now();
    const auto response = HttpClient::get(server->url("/silent"), 1000);
    const auto waited = Clock::now() - began;
    EXPECT_EQ(response.status, 0);
    EXPECT_NE(response.error, "");
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::milliseconds(1000 + HttpClient::kGraceMs));
}

// The cancel flag stops a request that is waiting for its answer (soon after it is raised), and
// one not yet begun; the progress callback (which only reports a finished body) is not called
// for either.
TEST_F(HttpClientTest, CancelFlagStopsTheTransfer) {
    std::atomic<bool> cancel{false};
    int calls = 0;
    HttpRequest waiting = requestFor(server->url("/silent"));
    waiting.timeoutMs = 50'000;
    waiting.cancel = &cancel;
    waiting.progress = [&](std::int64_t, std::int64_t) { return ++calls > 0; };
    std::atomic<Clock::rep> raisedAt{0};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        raisedAt = Clock::now().time_since_epoch().count();
        cancel = true;
    });
    const auto response = HttpClient::perform(waiting);
    const auto returnedAt = Clock::now();
    canceller.join();
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, "cancelled");
    // Seen within a few checks of the flag, not at libcurl's once-a-second progress call.
    EXPECT_LT(returnedAt - Clock::time_point(Clock::duration(raisedAt.load())), std::chrono::milliseconds(800));

    HttpRequest early = requestFor(server->url("/echo"));
    early.cancel = &cancel;
    early.progress = waiting.progress;
    EXPECT_EQ(HttpClient::perform(early).error, "cancelled");
    EXPECT_EQ(calls, 0);

    cancel = false;
    EXPECT_EQ(HttpClient::perform(early).status, 200);
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, ConcurrentCalls) {
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                const auto text = std::to_string(t) + ":" + std::to_string(i);
                const auto response = HttpClient::post(server->url("/echo"), text, "text/plain", kPatienceMs);
                if (JSON::fromString(response.bodyAsString())["body"].toString() == text)
                    ++good;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), 40);
}

TEST(HttpClientTls, SelfSignedCertificateIsRefused) {
    ardel::test::TempDir dir;
    const auto key = (dir / "key.pem").string(), cert = (dir / "cert.pem").string();
    const auto made =
        ardel::test::run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                          "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                         {}, true);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    PythonServer tls({String(cert), String(key)});
    const auto response = HttpClient::get(tls.url("https", "/echo"), kPatienceMs);
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.error.containsIgnoreCase("certificate")) << response.error.toStdString();
    EXPECT_TRUE(response.body.isEmpty());
}

}  // namespace
}  // namespace morvel
