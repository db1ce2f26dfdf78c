// Background tool calls on eight threads at once while the message thread answers lists and
// changes the shared session's log level: every reply must be the one the same message gets
// alone. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/core/JSON.h"
#include "tests/app/mcp/protocol/McpTestSupport.h"

namespace ardel::mcp::test {
namespace {

using morvel::String;
using morvel::Var;

TEST(Concurrency, BackgroundCallsBesideTheMessageThread) {
    auto server = makeFixtureServer();
    server->addTool({.name = "generate_image",
                     .inputSchema = morvel::JSON::parse(R"({"type":"object","required":["prompt"]})").takeValue(),
                     .background = true,
                     .handler = [](const Var& arguments) {
                         // The reply is built from the prompt alone, in both its text and its
                         // image size, so a reply mixed up between threads shows as a mismatch.
                         // "shot 0-0" is 8 bytes and gives 24 bytes of image data.
                         const String prompt = arguments["prompt"].toString();
                         std::vector<std::uint8_t> pixels(prompt.sizeInBytes() * 3, 0x7f);
                         return ToolResult::json(Var::object({{"prompt", prompt}, {"size", int(pixels.size())}}))
                             .addImage(pixels, "image/png");
                     }});
    constexpr int kThreads = 8;
    constexpr int kCalls = 200;
    // Ids repeat from thread to thread, but the prompt holds both thread and call number, so no
    // two calls share a prompt.
    const auto call = [](int thread, int i) {
        return morvel::JSON::parse(
                   R"({"jsonrpc":"2.0","id":)" + std::to_string(i) +
                   R"(,"method":"tools/call","params":{"name":"generate_image","arguments":{"prompt":"shot )" +
                   std::to_string(thread) + "-" + std::to_string(i) + R"("}}})")
            .takeValue();
    };
    const std::vector<std::string> listRequests = {
        R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})", R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})",
        R"({"jsonrpc":"2.0","id":3,"method":"prompts/list"})",
        R"({"jsonrpc":"2.0","id":4,"method":"resources/read","params":{"uri":"ardel://clip/3"}})"};

    // What each message gets when nothing else runs.
    Session session;
    // The expected replies are gathered on one thread before any worker starts. They are compared
    // as text, so the same message must give the same bytes each time.
    std::vector<String> listReplies;
    for (const std::string& text : listRequests)
        listReplies.push_back(server->handle(text, session));
    std::vector<std::vector<String>> callReplies(kThreads);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kCalls; ++i)
            callReplies[t].push_back(morvel::JSON::toString(server->handleMessage(call(t, i), session)));

    std::atomic<int> running{kThreads};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference, which holds because the workers are joined before those locals go out of scope.
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                const Var message = call(t, i);
                EXPECT_TRUE(server->isBackgroundCall(message));
                if (morvel::JSON::toString(server->handleMessage(message, session)) != callReplies[t][size_t(i)])
                    ++mismatches;
            }
            --running;
        });
    int rounds = 0;
    // Runs for as long as any worker does, and for at least ten rounds, so the lists are checked
    // even if the workers finish first.
    while (running.load() > 0 || rounds < 10) {
        for (size_t i = 0; i < listRequests.size(); ++i)
            if (server->handle(listRequests[i], session) != listReplies[i])
                ++mismatches;
        // Writes to the session that the workers are passing to handleMessage at that moment. It
        // has no id, so there is no reply to compare.
        server->handle(R"({"jsonrpc":"2.0","method":"logging/setLevel","params":{"level":"debug"}})", session);
        ++rounds;
    }
    // Joining comes before the final checks, so no worker can still touch the counter or the
    // session when they are read.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(session.logLevel, "debug");
}

}  // namespace
}  // namespace ardel::mcp::test
