// The methods: the handshake, the four lists, tool calls, resource reads and prompts.
#include <algorithm>
#include <exception>
#include <new>

#include "app/mcp/protocol/Server.h"
#include "framework/core/Base64.h"

namespace ardel::mcp {

using morvel::String;
using morvel::Var;

namespace {

// Any other method under this prefix is accepted in silence, so a notification this server does
// not know is never an error.
constexpr std::string_view kNotificationPrefix = "notifications/";

// The result shares the entries array instead of copying it. That holds because registration
// replaces the array with a grown one and never appends to one already handed out.
Var listResult(std::string_view key, const Var& entries) {
    Var result = Var::object();
    result.setProperty(key, entries);
    return result;
}

// The list flags are false because the lists are fixed before the first message. What is declared
// here has to agree with what dispatch answers: subscriptions are refused there, while logging and
// completions get a reply.
Var capabilities() {
    const auto noListChanges = [] { return Var::object({{"listChanged", false}}); };
    Var result = Var::object();
    result.setProperty("tools", noListChanges());
    result.setProperty("resources", Var::object({{"subscribe", false}, {"listChanged", false}}));
    result.setProperty("prompts", noListChanges());
    result.setProperty("logging", Var::object());
    result.setProperty("completions", Var::object());
    return result;
}

// The first of the schema's "required" names that the arguments lack or give as null.
const Var* firstMissingArgument(const Var& inputSchema, const Var& arguments) {
    // A schema whose "required" is absent or not an array asks for nothing, so the call goes
    // ahead.
    const Var::Array* required = inputSchema["required"].getArray();
    if (required == nullptr)
        return nullptr;
    // With "required" of ["a", "b"] and arguments {"a": null, "b": 1} this returns "a": a null
    // counts as missing. The pointer leads into the tool's own schema, which stays unchanged while
    // messages are served.
    for (const Var& name : *required)
        if (arguments[name.toString().toStringView()].isNull())
            return &name;
    return nullptr;
}

// Failures become results with isError set rather than RpcErrors. bad_alloc must be caught before
// std::exception, its base, or the short message would never be used. Something thrown that
// matches none of these, or a bad_alloc while the error text is made, goes on to handleRequest.
ToolResult runHandler(const Tool& tool, const Var& arguments) {
    try {
        return tool.handler(arguments);
    } catch (const ToolError& e) {
        return ToolResult::error(e.what());
    } catch (const std::bad_alloc&) {
        // What was made for the call is gone by now, so the short answer fits.
        return ToolResult::error("Tool failed: out of memory");
    } catch (const std::exception& e) {
        return ToolResult::error(String("Tool failed: ") + e.what());
    }
}

}  // namespace

// Returns the bare result or throws RpcError; handleRequest adds the envelope and the id, and
// drops both result and error when the message is a notification. A null result for a message that
// does carry an id goes out as an empty object.
Var Server::dispatch(std::string_view method, const Var& params, Session& session) const {
    if (method == "initialize")
        return initialize(params, session);
    // Has to come before the prefix test below, which would match this name too and leave the
    // session unmarked.
    if (method == "notifications/initialized") {
        session.initialized = true;
        return Var();
    }
    if (method.starts_with(kNotificationPrefix))
        return Var();
    if (method == "ping")
        return Var::object();
    if (method == "tools/list")
        return listResult("tools", toolEntries_);
    if (method == "tools/call")
        return callTool(params);
    if (method == "resources/list")
        return listResult("resources", resourceEntries_);
    if (method == "resources/templates/list")
        return listResult("resourceTemplates", resourceTemplateEntries_);
    if (method == "resources/read")
        return readResource(params);
    // Same code as an unknown method, but with a message that says why.
    if (method == "resources/subscribe" || method == "resources/unsubscribe")
        throw RpcError(kMethodNotFound, "Subscriptions are not supported");
    if (method == "prompts/list")
        return listResult("prompts", promptEntries_);
    if (method == "prompts/get")
        return getPrompt(params);
    if (method == "logging/setLevel") {
        // Kept in the session, since the server is const here and shared by all sessions.
        session.logLevel = params["level"].toString();
        return Var::object();
    }
    // Completions are declared as a capability, so the request gets a valid empty list instead of
    // an error.
    if (method == "completion/complete")
        return Var::object({{"completion", Var::object({{"values", Var::array()}, {"hasMore", false}})}});
    throw RpcError(kMethodNotFound, String("Method not found: ") + method);
}

Var Server::initialize(const Var& params, Session& session) const {
    const String asked = params["protocolVersion"].toString();
    const auto& versions = supportedProtocolVersions();
    const bool supported = std::find(versions.begin(), versions.end(), asked) != versions.end();
    // A version that is not on the list does not fail the handshake: the client is offered the
    // latest one and can decide whether to go on.
    session.protocolVersion = supported ? asked : String(kLatestProtocolVersion);
    session.clientName = params["clientInfo"]["name"].toString();

    Var result = Var::object();
    result.setProperty("protocolVersion", session.protocolVersion);
    result.setProperty("capabilities", capabilities());
    result.setProperty("serverInfo", Var::object({{"name", name_}, {"title", title_}, {"version", version_}}));
    if (instructions_.isNotEmpty())
        result.setProperty("instructions", instructions_);
    return result;
}

// Two kinds of failure leave here. An unknown tool or arguments that are not an object throw
// RpcError, a protocol error; a missing argument or a failing handler gives a normal result with
// "isError" true.
Var Server::callTool(const Var& params) const {
    const String toolName = params["name"].toString();
    const Tool* tool = findTool(toolName.toStringView());
    if (tool == nullptr)
        throw RpcError(kInvalidParams, "Unknown tool: " + toolName);
    const Var& given = params["arguments"];
    if (!given.isNull() && !given.isObject())
        throw RpcError(kInvalidParams, "arguments must be an object");
    // No arguments are a fresh empty object: a handler may change what it is given.
    const Var arguments = given.isNull() ? Var::object() : given;

    ToolResult result;
    // The handler does not run when a required argument is missing.
    if (const Var* missing = firstMissingArgument(tool->inputSchema, arguments))
        result = ToolResult::error("Missing required argument: " + missing->toString());
    else
        result = runHandler(*tool, arguments);

    Var reply = Var::object();
    reply.setProperty("content", std::move(result.content));
    reply.setProperty("isError", result.isError);
    if (!result.structuredContent.isNull())
        reply.setProperty("structuredContent", std::move(result.structuredContent));
    return reply;
}

Var Server::readResource(const Var& params) const {
    const String uri = params["uri"].toString();
    const auto reply = [&uri](ResourceContents contents) {
        return Var::object({{"contents", Var::array({contentsToVar(uri.toStringView(), std::move(contents))})}});
    };
    for (const Resource& resource : resources_)
        if (resource.uri == uri)
            return reply(resource.read());
    for (const ResourceTemplate& resourceTemplate : resourceTemplates_)
        if (auto variables = matchUriTemplate(resourceTemplate.uriTemplate.toStringView(), uri.toStringView()))
            return reply(resourceTemplate.read(*variables));
    throw RpcError(kResourceNotFound, "Resource not found", Var::object({{"uri", uri}}));
}

Var Server::getPrompt(const Var& params) const {
    const String promptName = params["name"].toString();
    const auto found =
        std::find_if(prompts_.begin(), prompts_.end(), [&](const Prompt& prompt) { return prompt.name == promptName; });
    if (found == prompts_.end())
        throw RpcError(kInvalidParams, "Unknown prompt: " + promptName);

    TextMap arguments;
    // Arguments that are absent or not an object count as none given, where callTool would refuse
    // the latter. Each value is turned into text, and names the prompt does not declare are passed
    // on as well.
    if (const Var::Object* given = params["arguments"].getObject())
        for (const auto& [key, value] : *given)
            arguments.insert_or_assign(key, value.toString());
    // Only the key's presence is tested, so a required argument given as null or as empty text
    // passes, unlike in firstMissingArgument.
    for (const PromptArgument& argument : found->arguments)
        if (argument.required && !arguments.contains(argument.name))
            throw RpcError(kInvalidParams, "Missing required argument: " + argument.name);

    Var message = Var::object();
    message.setProperty("role", "user");
    message.setProperty("content", Var::object({{"type", "text"}, {"text", found->build(arguments)}}));
    Var result = Var::object();
    result.setProperty("description", found->description);
    result.setProperty("messages", Var::array({std::move(message)}));
    return result;
}

Var Server::contentsToVar(std::string_view uri, ResourceContents contents) {
    Var entry = Var::object();
    entry.setProperty("uri", uri);
    entry.setProperty("mimeType", contents.mimeType);
    // The flag decides, not the content: an empty blob is still sent as "blob". The bytes 1, 2, 3
    // travel as "AQID".
    if (contents.isBlob)
        entry.setProperty("blob", morvel::Base64::encode(contents.blob.data(), contents.blob.size()));
    else
        entry.setProperty("text", std::move(contents.text));
    return entry;
}

}  // namespace ardel::mcp
