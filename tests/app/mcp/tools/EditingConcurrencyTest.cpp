// Editing tool calls posted from eight threads through MessageLoop::callAsync, as the endpoint's
// connection threads post them, while the message thread runs Editor commands and undos of its
// own: the history must hold exactly both sets of steps, each call's steps together. Also run
// under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <thread>

#include "framework/core/JSON.h"
#include "framework/system/MessageLoop.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"

namespace ardel::mcp::test {
namespace {

using morvel::String;
using morvel::Var;

std::string toolCall(std::string_view name, const std::string& arguments) {
    return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + std::string(name) +
           R"(","arguments":)" + arguments + "}}";
}

TEST(EditingConcurrency, PostedCallsAndMessageThreadCommandsShareOneHistory) {
    ToolBench bench = makeToolBench(false);
    Editor& editor = *bench.editor;
    editor.sequence = ardel::test::editor::smallProject(1);
    editor.undoLevels = 1 << 20;
    auto& loop = morvel::MessageLoop::getInstance();

    constexpr int kThreads = 8;
    constexpr int kCalls = 12;
    std::atomic<int> running{kThreads};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                // One step each: "New Sequence" (with its settings) or "Track Settings".
                const std::string message =
                    i % 2 == 0 ? toolCall("new_sequence", R"({"name":"t)" + std::to_string(t) + "-" +
                                                              std::to_string(i) + R"(","fps":25})")
                               : toolCall("set_track", R"({"track":"A1","pan":)" + std::to_string(t) + "}");
                std::promise<String> reply;
                loop.callAsync([&] {
                    Session session;
                    reply.set_value(bench.server->handle(message, session));
                });
                const Var answer = morvel::JSON::fromString(reply.get_future().get().toStringView());
                if (!answer["result"].isObject() || answer["result"]["isError"].toBool())
                    ++failures;
            }
            --running;
        });

    // The message thread's own steps, each undone and redone once now and then.
    int ownSteps = 0;
    while (running.load() > 0) {
        editor.edit("Main " + std::to_string(ownSteps++), [&](Sequence& s) {
            s.markers.push_back({ownSteps, "m", 0xff3cb371, 0, ""});
        });
        if (ownSteps % 3 == 0) {
            editor.undo();
            editor.redo();
        }
        loop.runFor(1);
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);

    const std::vector<String> history = editor.historyNames();
    std::map<std::string, int> counts;
    int nextOwn = 0;
    for (size_t i = 0; i < history.size(); ++i) {
        const std::string name = history[i].toStdString();
        ++counts[name.rfind("Main ", 0) == 0 ? "Main" : name];
        if (name.rfind("Main ", 0) == 0) {
            EXPECT_EQ(name, "Main " + std::to_string(nextOwn++)) << "the message thread's steps keep their order";
        }
    }
    EXPECT_EQ(counts["Main"], ownSteps);
    EXPECT_EQ(counts["New Sequence"], kThreads * kCalls / 2);
    EXPECT_EQ(counts["Sequence Settings"], 0) << "a new sequence with settings is one step";
    EXPECT_EQ(counts["Track Settings"], kThreads * kCalls / 2);
    EXPECT_EQ(history.size(), std::size_t(ownSteps + kThreads * kCalls));
    EXPECT_EQ(editor.sequenceList().size(), std::size_t(1 + kThreads * kCalls / 2));
}

}  // namespace
}  // namespace ardel::mcp::test
