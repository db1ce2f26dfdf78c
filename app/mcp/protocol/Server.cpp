// The message layer: parsing, batches, requests against notifications, and turning whatever
// a method throws into an error reply.
#include "app/mcp/protocol/Server.h"

#include <algorithm>
#include <exception>
#include <new>

#include <fmt/format.h>

#include "framework/core/JSON.h"
#include "framework/core/Unicode.h"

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

// When memory runs out the client still gets a short error, with the request's id when it had
// one, if even that can be made.
Var outOfMemoryReply(const Var& message) noexcept {
    try {
        return rpcError(message.isObject() ? message["id"] : Var(), kInternalError, "Internal error: out of memory");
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

// The messages of a batch with those of its nested batches (an empty one counts as the one
// error it is answered with), counted up to just past the limit.
std::size_t countMessages(const Var& message, std::size_t limit) {
    const Var::Array* batch = message.getArray();
    if (batch == nullptr || batch->empty())
        return 1;
    std::size_t count = 0;
    for (const Var& element : *batch) {
        count += countMessages(element, limit - std::min(count, limit));
        if (count > limit)
            break;
    }
    return count;
}

// About the length of the value's compact JSON text (strings as their bytes, numbers as their
// longest form), so that a batch's replies can be weighed before any text is made.
std::size_t textSizeOf(const Var& value) {
    if (const String* text = value.getStringPointer())
        return text->sizeInBytes() + 2;
    if (const Var::Array* elements = value.getArray()) {
        std::size_t size = 2;
        for (const Var& element : *elements)
            size += textSizeOf(element) + 1;
        return size;
    }
    if (const Var::Object* pairs = value.getObject()) {
        std::size_t size = 2;
        for (const auto& [key, member] : *pairs)
            size += key.sizeInBytes() + 4 + textSizeOf(member);
        return size;
    }
    if (const morvel::MemoryBlock* bytes = value.getBinary())
        return bytes->getSize() / 3 * 4 + 6;
    return 24;
}

// A request (an object of JSON-RPC 2.0 naming a method) that a batch past its reply limit does
// not run.
bool wouldRun(const Var& message) {
    return message.isObject() && speaksJsonRpc2(message) && message.hasProperty("method");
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
    Var request;  // the message without its arguments, for an answer when memory runs out
    Var reply;
    try {
        if (const auto message = parseMessage(text, reply)) {
            if (message->isObject())
                request = Var::object({{"id", (*message)["id"]}});
            reply = handleMessage(*message, session);
        }
    } catch (const std::bad_alloc&) {
        reply = outOfMemoryReply(request);
    }  // the request goes before the reply is written, so large arguments are not held twice
    return answerText(std::move(reply), request);
}

String Server::answerText(Var reply, const Var& message) noexcept {
    try {
        return replyText(reply);
    } catch (const std::bad_alloc&) {
    }
    reply = Var();  // what it held makes room for the short answer
    try {
        return replyText(outOfMemoryReply(message));
    } catch (const std::bad_alloc&) {
        return String();
    }
}

std::optional<Var> Server::parseMessage(std::string_view text, Var& errorReply) {
    morvel::JSON::ParseOptions options;
    options.maxValues = kMaxMessageValues;
    auto parsed = morvel::JSON::parse(text, options);
    if (parsed)
        return parsed.takeValue();
    if (parsed.getError().toStringView() == "out of memory")
        errorReply = outOfMemoryReply(Var());
    else if (parsed.getError().toStringView().starts_with(morvel::JSON::kTooManyValues))
        errorReply = rpcError(Var(), kInvalidRequest,
                              fmt::format("Invalid Request: more than {} values in one message", kMaxMessageValues));
    else
        errorReply = rpcError(Var(), kParseError, "Parse error");
    return std::nullopt;
}

String Server::replyText(const Var& reply) {
    if (reply.isNull())
        return String();
    String text = morvel::JSON::toString(reply);
    if (morvel::unicode::isValidUTF8(text.toStringView()))
        return text;
    return String(morvel::unicode::toValidUTF8(text.toStringView()));
}

Var Server::handleMessage(const Var& message, Session& session) const {
    try {
        return answer(message, session);
    } catch (const std::bad_alloc&) {
        return outOfMemoryReply(message);
    }
}

Var Server::answer(const Var& message, Session& session) const {
    if (const Var::Array* batch = message.getArray()) {
        if (countMessages(message, kMaxBatchMessages) > kMaxBatchMessages)
            return rpcError(Var(), kInvalidRequest,
                            fmt::format("Invalid Request: a batch of more than {} messages", kMaxBatchMessages));
        std::size_t replyBytes = 0;
        return answerBatch(*batch, session, replyBytes);
    }
    return answerOne(message, session);
}

Var Server::answerBatch(const Var::Array& batch, Session& session, std::size_t& replyBytes) const {
    if (batch.empty())
        return rpcError(Var(), kInvalidRequest, "Invalid Request: empty batch");
    Var replies = Var::array();
    for (const Var& element : batch) {
        Var reply;
        if (const Var::Array* nested = element.getArray()) {
            reply = answerBatch(*nested, session, replyBytes);
        } else if (replyBytes > kMaxBatchReplyBytes && wouldRun(element)) {
            if (isRequest(element))
                reply = rpcError(element["id"], kInternalError, "Internal error: the batch's reply is too large");
        } else {
            reply = answerOne(element, session);
            replyBytes += textSizeOf(reply);
        }
        if (!reply.isNull())
            replies.append(std::move(reply));
    }
    return replies.size() > 0 ? replies : Var();
}

Var Server::answerOne(const Var& message, Session& session) const {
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
