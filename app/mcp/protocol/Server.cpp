// The message layer: parsing, batches, requests against notifications, and turning whatever
// a method throws into an error reply.
#include "app/mcp/protocol/Server.h"

#include <algorithm>
#include <exception>
#include <new>

#include "framework/core/JSON.h"

namespace ardel::mcp {

using morvel::String;
using morvel::Var;

namespace {

template <typename T>
void destroyLastToFirst(std::vector<T>& list) {
    while (!list.empty())
        list.pop_back();
}

// A request carries an id that is not null; without one (or with null) it is a notification.
bool isRequest(const Var& message) {
    return !message["id"].isNull();
}

bool speaksJsonRpc2(const Var& message) {
    return message["jsonrpc"].toString() == "2.0";
}

// When memory runs out the client still gets a short error, if even that can be made.
Var outOfMemoryReply() noexcept {
    try {
        return rpcError(Var(), kInternalError, "Internal error: out of memory");
    } catch (const std::bad_alloc&) {
        return Var();
    }
}

// Whether the message passes the test, or for a batch (nested ones too) any message in it:
// the classifications see a batch as the server answers it.
template <typename Test>
bool anyMessage(const Var& message, const Test& test) {
    if (const Var::Array* batch = message.getArray())
        return std::any_of(batch->begin(), batch->end(), [&](const Var& m) { return anyMessage(m, test); });
    return test(message);
}

String textOf(const Var& reply) {
    return reply.isNull() ? String() : morvel::JSON::toString(reply);
}

}  // namespace

Var rpcError(const Var& id, std::int32_t code, std::string_view message, const Var& data) {
    Var error = Var::object();
    error.setProperty("code", code);
    error.setProperty("message", message);
    if (!data.isNull())
        error.setProperty("data", data);
    Var reply = Var::object();
    reply.setProperty("jsonrpc", "2.0");
    reply.setProperty("id", id);
    reply.setProperty("error", std::move(error));
    return reply;
}

Server::Server(String name, String title, String version)
    : name_(std::move(name)), title_(std::move(title)), version_(std::move(version)) {}

Server::~Server() {
    destroyLastToFirst(prompts_);
    destroyLastToFirst(resourceTemplates_);
    destroyLastToFirst(resources_);
    destroyLastToFirst(tools_);
}

String Server::handle(std::string_view text, Session& session) const {
    try {
        Var reply;
        {
            const auto parsed = morvel::JSON::parse(text);
            reply = parsed ? handleMessage(parsed.getValue(), session) : rpcError(Var(), kParseError, "Parse error");
        }  // the request goes before the reply is written, so large arguments are not held twice
        return textOf(reply);
    } catch (const std::bad_alloc&) {
        try {
            return textOf(outOfMemoryReply());
        } catch (const std::bad_alloc&) {
            return String();
        }
    }
}

Var Server::handleMessage(const Var& message, Session& session) const {
    try {
        return answer(message, session);
    } catch (const std::bad_alloc&) {
        return outOfMemoryReply();
    }
}

Var Server::answer(const Var& message, Session& session) const {
    if (const Var::Array* batch = message.getArray()) {
        if (batch->empty())
            return rpcError(Var(), kInvalidRequest, "Invalid Request: empty batch");
        Var replies = Var::array();
        for (const Var& element : *batch) {
            Var reply = answer(element, session);
            if (!reply.isNull())
                replies.append(std::move(reply));
        }
        return replies.size() > 0 ? replies : Var();
    }
    if (!message.isObject())
        return rpcError(Var(), kInvalidRequest, "Invalid Request");
    if (!speaksJsonRpc2(message))
        return rpcError(message["id"], kInvalidRequest, "Invalid Request");
    if (!message.hasProperty("method"))
        return Var();  // a response from the client
    return handleRequest(message, session);
}

Var Server::handleRequest(const Var& message, Session& session) const {
    const Var& id = message["id"];
    const bool request = isRequest(message);
    try {
        Var result = dispatch(message["method"].toString().toStringView(), message["params"], session);
        if (!request)
            return Var();
        Var reply = Var::object();
        reply.setProperty("jsonrpc", "2.0");
        reply.setProperty("id", id);
        reply.setProperty("result", result.isNull() ? Var::object() : std::move(result));
        return reply;
    } catch (const RpcError& e) {
        return request ? rpcError(id, e.code(), e.what(), e.data()) : Var();
    } catch (const std::exception& e) {
        return request ? rpcError(id, kInternalError, String("Internal error: ") + e.what()) : Var();
    } catch (...) {
        // A handler may throw anything at all; the client still gets an answer.
        return request ? rpcError(id, kInternalError, "Internal error: unknown exception") : Var();
    }
}

const Tool* Server::findTool(std::string_view toolName) const noexcept {
    for (const Tool& tool : tools_)
        if (tool.name == toolName)
            return &tool;
    return nullptr;
}

bool Server::isInitialize(const Var& message) {
    return anyMessage(message, [](const Var& m) {
        return m.isObject() && m["method"].toString() == "initialize" && m.hasProperty("id");
    });
}

bool Server::hasRequests(const Var& message) {
    return anyMessage(message, [](const Var& m) { return m.isObject() && m.hasProperty("method") && isRequest(m); });
}

bool Server::isBackgroundCall(const Var& message) const {
    if (!message.isObject() || message["method"].toString() != "tools/call")
        return false;
    const Tool* tool = findTool(message["params"]["name"].toString().toStringView());
    return tool != nullptr && tool->background;
}

}  // namespace ardel::mcp
