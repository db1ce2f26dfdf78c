// Messages answered while allocations fail: from the Nth allocation on (and the Nth alone),
// handle and handleMessage never throw, and what they send is still a JSON-RPC reply.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "app/mcp/McpService.h"
#include "framework/core/JSON.h"
#include "framework/system/MessageLoop.h"
#include "tests/app/mcp/protocol/McpTestSupport.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"

namespace {

// Allocations still allowed before they fail; negative: no failures.
std::atomic<long> allocationsLeft{-1};
// Whether allocations after the failing one succeed again.
std::atomic<bool> failOnce{false};
std::atomic<long> failures{0};
// When set, only the test's own thread and the stdio reader count and fail: the editor's
// timer and job threads are not what is under test.
std::atomic<bool> servingThreadsOnly{false};

bool isServingThread() {
    if (::gettid() == ::getpid())
        return true;
    char name[16] = {};
    ::prctl(PR_GET_NAME, name);
    return std::string_view(name) == "mcp stdio";
}

void* allocate(std::size_t size) {
    const long left = allocationsLeft.load(std::memory_order_relaxed);
    if (left >= 0 && (!servingThreadsOnly.load(std::memory_order_relaxed) || isServingThread())) {
        if (left == 0) {
            ++failures;
            if (failOnce.load(std::memory_order_relaxed))
                allocationsLeft.store(-1, std::memory_order_relaxed);
            throw std::bad_alloc();
        }
        allocationsLeft.store(left - 1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// The nothrow forms too (std::stable_sort's buffer uses them), so that every delete of the
// executable frees what this malloc gave.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace ardel::mcp::test {
namespace {

using morvel::Var;

// A reply object or a non-empty batch of them.
bool isReply(const Var& reply) {
    if (const Var::Array* batch = reply.getArray()) {
        bool all = !batch->empty();
        for (const Var& element : *batch)
            all = all && isReply(element);
        return all;
    }
    return reply["jsonrpc"].toString() == "2.0" && reply.hasProperty("id") &&
           (reply["result"].isObject() || reply["error"]["code"].isInt());
}

const char* const kMessages[] = {
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})",
    R"([{"jsonrpc":"2.0","id":1,"method":"tools/list"},{"jsonrpc":"2.0","method":"ping"},5,)"
    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"echo","arguments":{"a":[1,"ü"]}}}])",
    R"({"jsonrpc":"2.0","id":"r","method":"resources/read","params":{"uri":"ardel://clip/12"}})",
    R"({"jsonrpc":"2.0","id":3,"method":"prompts/get","params":{"name":"rough_cut","arguments":{"goal":"x"}}})",
    R"({"jsonrpc":"2.0","id":4,"method":"no/such"})",
    "not json",
};

// Server::handle of the message with the 0th, 1st, ... allocation failing (from it on, or it
// alone), until a call makes no allocation fail; every reply sent must be a JSON-RPC reply, and
// `check` sees each one parsed.
template <typename Check>
void sweepMessage(const Server& server, std::string_view message, bool once, Check&& check) {
    bool failed = true;
    for (long n = 0; failed; ++n) {
        Session session;
        morvel::String reply;
        failOnce = once;
        failures = 0;
        allocationsLeft = n;
        EXPECT_NO_THROW(reply = server.handle(message, session)) << message;
        allocationsLeft = -1;
        failed = failures > 0;
        if (reply.isEmpty())
            continue;
        const auto parsed = morvel::JSON::parse(reply.toStringView());
        EXPECT_TRUE(parsed && isReply(parsed.getValue()))
            << message << " failing at " << n << ": " << reply.toStdString();
        if (parsed)
            check(parsed.getValue(), n);
    }
}

void sweep(bool once) {
    const auto server = makeFixtureServer();
    for (const char* message : kMessages)
        sweepMessage(*server, message, once, [](const Var&, long) {});
}

TEST(OutOfMemory, FromTheNthAllocationOn) {
    sweep(false);
}

TEST(OutOfMemory, AtTheNthAllocationOnly) {
    sweep(true);
}

TEST(OutOfMemory, HandleMessageToo) {
    const auto server = makeFixtureServer();
    const Var message = morvel::JSON::parse(kMessages[1]).takeValue();
    failOnce = false;
    bool failed = true;
    for (long n = 0; failed; ++n) {
        Session session;
        Var reply;
        failures = 0;
        allocationsLeft = n;
        EXPECT_NO_THROW(reply = server->handleMessage(message, session));
        allocationsLeft = -1;
        failed = failures > 0;
        EXPECT_TRUE(reply.isNull() || isReply(reply)) << n;
    }
}

// The reading tools of the Ardel catalogue on the fixture project, get_timeline first (its reply
// is the project's size): whatever allocation fails, the reply is a JSON-RPC reply, with the
// request's id once the request could be read.
TEST(OutOfMemory, ArdelToolsAnswerWithAnErrorResult) {
    const ToolBench bench = makeToolBench();
    // The editor's own threads (its timer, the media pool's jobs) would die of a failure meant
    // for the request: only the thread that answers it fails.
    servingThreadsOnly = true;
    for (const char* tool : {"get_timeline", "get_project", "list_media", "get_clip"}) {
        const std::string message = std::string(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":")") +
                                    tool + R"(","arguments":{"include_effects":true,"clip_id":1}}})";
        for (const bool once : {true, false})
            sweepMessage(*bench.server, message, once, [&](const Var& reply, long n) {
                // Null only while the message itself could not be read.
                EXPECT_TRUE(reply["id"].toInt64() == 7 || reply["id"].isNull()) << tool << " failing at " << n;
            });
    }
    servingThreadsOnly = false;
}

// `ardel --mcp`'s reader writes each answer itself: an allocation that fails there, as well as
// in the job on the message thread, gives the client an answer line and ends nothing.
TEST(OutOfMemory, TheStdioReaderAnswersWhereverMemoryRunsOut) {
    const ToolBench bench = makeToolBench(false);
    auto& loop = morvel::MessageLoop::getInstance();
    const std::string line = R"({"jsonrpc":"2.0","id":3,"method":"ping"})"
                             "\n";
    // Pumped until an answer's line has come whole (60 s at most); reading the pipe allocates
    // nothing.
    const auto nextLine = [&](int from) {
        char byte = 0;
        std::array<char, 512> got{};
        std::size_t size = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (byte != '\n' && size < got.size() && std::chrono::steady_clock::now() < deadline) {
            try {
                loop.runFor(2);
            } catch (const std::bad_alloc&) {
            }
            pollfd ready{from, POLLIN, 0};
            while (::poll(&ready, 1, 0) == 1 && byte != '\n' && ::read(from, &byte, 1) == 1)
                got[size++] = byte;
        }
        return std::array<char, 512>(got);
    };
    servingThreadsOnly = true;
    bool failed = true;
    for (long n = 0; failed; ++n) {
        int input[2], output[2];
        ASSERT_EQ(::pipe(input), 0);
        ASSERT_EQ(::pipe(output), 0);
        std::string answer;
        {
            McpService service(*bench.editor, toolLayerTable(), 30'000);
            bool inputEnded = false;
            service.startStdio(input[0], output[1], [&inputEnded] { inputEnded = true; });
            // A first line answered in full: the reader is waiting for the next one.
            ASSERT_EQ(::write(input[1], line.data(), line.size()), ssize_t(line.size()));
            nextLine(output[0]);
            ASSERT_EQ(::write(input[1], line.data(), line.size()), ssize_t(line.size()));
            failOnce = true;
            failures = 0;
            allocationsLeft = n;
            const auto got = nextLine(output[0]);
            allocationsLeft = -1;
            failed = failures > 0;
            answer.assign(got.data(), std::find(got.begin(), got.end(), '\n') - got.begin());
            ::close(input[1]);  // the reader ends at the end of its input
            // Its descriptors are closed once it has said so: it may still be reading them.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!inputEnded && std::chrono::steady_clock::now() < deadline)
                loop.runFor(2);
            EXPECT_TRUE(inputEnded) << "the reader did not end at the end of its input";
        }
        ::close(output[0]);
        ::close(output[1]);
        ::close(input[0]);
        const Var reply = morvel::JSON::fromString(answer);
        EXPECT_TRUE(isReply(reply)) << "failing at " << n << ": " << answer;
    }
    servingThreadsOnly = false;
}

}  // namespace
}  // namespace ardel::mcp::test
