#pragma once
// Shared by the transport tests and the stdio harness: a headless editor's MCP service with a
// few tools of its own, and the message loop pumped while a client runs elsewhere.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "app/editor/Editor.h"
#include "app/mcp/McpService.h"
#include "framework/system/HttpClient.h"
#include "framework/system/MessageLoop.h"

namespace ardel::mcp::test {

// "echo" (its "text" back; "text" required), "hold" (keeps the message thread until the file
// "until" exists, a minute at most),
// "wait_for_cancel" (background: returns once its call is cancelled, at most 60 s), "add"
// (background: "a" + "b"), a resource "test://greeting", a template "test://item/{id}" and a
// prompt "greet" with a required "name".
void registerTransportRecords(Server& server);

// A client's first message.
inline constexpr const char* kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"t","version":"1"}}})";

// Background calls of "wait_for_cancel" running now.
extern std::atomic<int> waitingForCancel;

// A POST of JSON as MCP clients send it, with the session header when one is given.
morvel::HttpResponse postJson(const std::string& url, const std::string& body, const std::string& sessionId = {});

// Runs the message loop until the future is ready, then gives its value.
template <typename T>
T pumpUntil(std::future<T>& future) {
    auto& loop = morvel::MessageLoop::getInstance();
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        loop.runFor(5);
    return future.get();
}

// Runs the work on a thread of its own while the message loop runs here, where the endpoint's
// calls hop to, then gives the work's value.
template <typename Work>
auto whilePumping(Work&& work) {
    auto result = std::async(std::launch::async, std::forward<Work>(work));
    return pumpUntil(result);
}

// A headless editor and its service with the records above; the port file lives in a folder
// of its own (ARDEL_MCP_PORT_FILE) for the fixture's life.
class LiveService {
public:
    explicit LiveService(int messageThreadTimeoutMs = McpService::kMessageThreadTimeoutMs);
    ~LiveService();
    McpService& service() { return *service_; }
    Editor& editor() { return *editor_; }
    // Starts HTTP on a free port; its URL.
    std::string start();
    std::string portFilePath() const { return portFile_; }

private:
    std::string folder_;
    std::string portFile_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<McpService> service_;
};

}  // namespace ardel::mcp::test
