// Stopping the listener while requests wait: it never waits on the message thread it runs on.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "tests/app/mcp/transports/TransportFixture.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

constexpr const char* kEcho = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"echo",)"
                              R"("arguments":{"text":"hi"}}})";
constexpr const char* kWait = R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"wait_for_cancel"}})";

TEST(McpStop, AnswersWaitingRequestsBusyAtOnceAndKeepsSessionsForTheRestart) {
    LiveService live;  // the full two-minute wait for the message thread
    const std::string url = live.start();
    ASSERT_FALSE(url.empty());
    const int port = live.service().httpPort();
    auto initialized = std::async(std::launch::async, [&] { return postJson(url, kInitialize); });
    const morvel::HttpResponse initialize = pumpUntil(initialized);
    ASSERT_EQ(initialize.status, 200);
    const std::string session = initialize.getHeader("Mcp-Session-Id").toStdString();

    // The message thread (this one) is held: the echo parks behind it, the background call runs.
    auto parked = std::async(std::launch::async, [&] { return postJson(url, kEcho, session); });
    auto background = std::async(std::launch::async, [&] { return postJson(url, kWait, session); });
    ASSERT_TRUE(ardel::test::waitUntil(
        [&] { return waitingForCancel.load() == 1 && live.service().callsWaitingForMessageThread() == 1; }));

    const auto before = std::chrono::steady_clock::now();
    live.service().stopHttp();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::seconds(30));  // not the two minutes of the wait
    EXPECT_EQ(parked.get().status, 503);
    const morvel::HttpResponse cancelled = background.get();
    EXPECT_EQ(cancelled.status, 503);
    EXPECT_NE(cancelled.bodyAsString().toStdString().find("Ardel is busy"), std::string::npos);
    EXPECT_EQ(waitingForCancel.load(), 0);
    EXPECT_TRUE(live.service().endpointUrl().isEmpty());

    ASSERT_TRUE(live.service().startHttp(port));
    auto again = std::async(std::launch::async, [&] { return postJson(url, kEcho, session); });
    const morvel::HttpResponse echoed = pumpUntil(again);
    EXPECT_EQ(echoed.status, 200);
    EXPECT_NE(echoed.bodyAsString().toStdString().find("\"text\":\"hi\""), std::string::npos);
}

}  // namespace
}  // namespace ardel::mcp::test
