/*
 * Gives the transport tests a live MCP service with tools of predictable behaviour, and a blocking
 * POST to reach it. LiveService points the environment at a temporary folder, makes the editor,
 * then the service, and registers the records before a listener starts. Tools not marked
 * background need the message thread, so a client has to post from another thread while the loop
 * is pumped. The counter waitingForCancel lets a test see from outside how many cancellable calls
 * are running.
 */
#include "tests/app/mcp/transports/TransportFixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "app/mcp/protocol/CallCancel.h"
#include "framework/core/JSON.h"

namespace ardel::mcp::test {

using morvel::String;
using morvel::Var;

namespace {

// Builds a JSON Schema for an object whose properties carry nothing but a type. Empty lists give
// an empty properties object and an empty required array, as wait_for_cancel uses.
Var schema(std::initializer_list<const char*> required,
           std::initializer_list<std::pair<const char*, const char*>> properties) {
    Var props = Var::object();
    for (const auto& [name, type] : properties)
        props.setProperty(name, Var::object({{"type", type}}));
    Var names = Var::array();
    for (const char* name : required)
        names.append(name);
    return Var::object({{"type", "object"}, {"properties", props}, {"required", names}});
}

}  // namespace

std::atomic<int> waitingForCancel{0};

// Blocks the calling thread until the answer is there. Called on the message thread, it would hold
// up the very tool it waits for, so tests run it through std::async and pump meanwhile.
morvel::HttpResponse postJson(const std::string& url, const std::string& body, const std::string& sessionId) {
    morvel::HttpRequest request;
    request.url = morvel::Url(url);
    request.method = "POST";
    // MCP's streamable HTTP transport has clients accept both a plain JSON answer and an event
    // stream.
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json, text/event-stream"}};
    // The initialize call has no session yet, so an empty id sends no header at all instead of an
    // empty one.
    if (!sessionId.empty())
        request.headers.emplace_back("Mcp-Session-Id", sessionId);
    request.body = morvel::MemoryBlock(body.data(), body.size());
    request.timeoutMs = 30'000;
    return morvel::HttpClient::perform(request);
}

void registerTransportRecords(Server& server) {
    Tool echo;
    echo.name = "echo";
    echo.title = "Echo";
    echo.description = "Gives its text back";
    echo.inputSchema = schema({"text"}, {{"text", "string"}});
    echo.readOnly = echo.idempotent = true;
    echo.handler = [](const Var& arguments) { return ToolResult::text(arguments["text"].toString()); };
    server.addTool(std::move(echo));

    Tool hold;
    hold.name = "hold";
    hold.description = "Keeps the message thread busy until a file exists";
    hold.inputSchema = schema({"until"}, {{"until", "string"}});
    // Blocks its thread on purpose, looking for the file every 2 ms. After 60 seconds it gives up,
    // so a test that fails to make the file cannot hang; the answer is "held" in both cases.
    hold.handler = [](const Var& arguments) {
        const std::filesystem::path gate = arguments["until"].toString().toStdString();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(gate) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return ToolResult::text("held");
    };
    server.addTool(std::move(hold));

    Tool waitForCancel;
    waitForCancel.name = "wait_for_cancel";
    waitForCancel.description = "Runs until its call is cancelled";
    waitForCancel.inputSchema = schema({}, {});
    waitForCancel.background = true;
    // The counter goes up before the wait and down before the answer. A test can wait for 1 to
    // know that the call is running, and expect 0 once it has been answered.
    waitForCancel.handler = [](const Var&) {
        ++waitingForCancel;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!callCancelled() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --waitingForCancel;
        // The flag is read again after the loop, since the loop also ends when the 60 seconds run
        // out.
        return ToolResult::text(callCancelled() ? "cancelled" : "not cancelled");
    };
    server.addTool(std::move(waitForCancel));

    Tool add;
    add.name = "add";
    add.description = "Adds two numbers off the message thread";
    add.inputSchema = schema({"a", "b"}, {{"a", "number"}, {"b", "number"}});
    // As a background tool it can answer while the message thread is held by another call.
    add.background = true;
    add.handler = [](const Var& arguments) {
        return ToolResult::text(String(std::to_string(arguments["a"].toInt64() + arguments["b"].toInt64())));
    };
    server.addTool(std::move(add));

    Resource greeting;
    greeting.uri = "test://greeting";
    greeting.name = "greeting";
    greeting.mimeType = "text/plain";
    greeting.read = [] { return ResourceContents{"text/plain", "hello", {}, false}; };
    server.addResource(std::move(greeting));

    ResourceTemplate item;
    item.uriTemplate = "test://item/{id}";
    item.name = "item";
    item.mimeType = "application/json";
    item.read = [](const TextMap& variables) {
        return ResourceContents{"application/json", "{\"id\":\"" + variables.at("id").toStdString() + "\"}", {}, false};
    };
    server.addResourceTemplate(std::move(item));

    Prompt greet;
    greet.name = "greet";
    greet.title = "Greet";
    greet.description = "Asks for a greeting";
    greet.arguments = {{"name", "Who to greet", true}};
    greet.build = [](const TextMap& arguments) { return String("Say hello to ") + arguments.at("name"); };
    server.addPrompt(std::move(greet));
}

LiveService::LiveService(int messageThreadTimeoutMs) {
    ::unsetenv("DISPLAY");
    ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
    ::setenv("MORVEL_NO_GPU", "1", 1);
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ardel-mcp-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    // Only the path is fixed here; the file appears when HTTP starts.
    portFile_ = folder_ + "/mcp.json";
    ::setenv("ARDEL_MCP_PORT_FILE", portFile_.c_str(), 1);
    editor_ = std::make_unique<Editor>();
    // The service is built on a reference to the editor, so the editor is made first and destroyed
    // last.
    service_ = std::make_unique<McpService>(*editor_, messageThreadTimeoutMs);
    registerTransportRecords(service_->server());
}

LiveService::~LiveService() {
    service_.reset();
    editor_.reset();
    // Jobs left behind by busy answers run now and find the service gone.
    morvel::MessageLoop::getInstance().dispatchPending();
    // With an error code remove_all reports a failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    ::unsetenv("ARDEL_MCP_PORT_FILE");
}

// Port 0 asks for any free port, so tests can run side by side. An empty string means the start
// failed, which callers assert on.
std::string LiveService::start() {
    if (!service_->startHttp(0))
        return {};
    return service_->endpointUrl().toStdString();
}

}  // namespace ardel::mcp::test
