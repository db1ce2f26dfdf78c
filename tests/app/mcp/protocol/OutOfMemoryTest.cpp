// Messages answered while allocations fail: from the Nth allocation on (and the Nth alone),
// handle and handleMessage never throw, and what they send is still a JSON-RPC reply.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "framework/core/JSON.h"
#include "tests/app/mcp/protocol/McpTestSupport.h"

namespace {

// Allocations still allowed before they fail; negative: no failures.
std::atomic<long> allocationsLeft{-1};
// Whether allocations after the failing one succeed again.
std::atomic<bool> failOnce{false};
std::atomic<long> failures{0};

void* allocate(std::size_t size) {
    const long left = allocationsLeft.load(std::memory_order_relaxed);
    if (left >= 0) {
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

void sweep(bool once) {
    const auto server = makeFixtureServer();
    for (const char* message : kMessages) {
        bool failed = true;
        for (long n = 0; failed; ++n) {
            Session session;
            morvel::String reply;
            failOnce = once;
            failures = 0;
            allocationsLeft = n;
            EXPECT_NO_THROW(reply = server->handle(message, session)) << message;
            allocationsLeft = -1;
            failed = failures > 0;
            if (reply.isNotEmpty()) {
                const auto parsed = morvel::JSON::parse(reply.toStringView());
                EXPECT_TRUE(parsed && isReply(parsed.getValue()))
                    << message << " failing at " << n << ": " << reply.toStdString();
            }
        }
    }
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

}  // namespace
}  // namespace ardel::mcp::test
