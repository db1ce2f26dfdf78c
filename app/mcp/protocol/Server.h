#pragma once
// The Model Context Protocol over JSON-RPC 2.0, without a transport: the tools, resources,
// resource templates and prompts its owner registers, and the answer to every message, as
// JSON text or as parsed values, on behalf of one client session per call.
//
// The owner registers everything before the first message; the lists never change afterwards,
// so any number of threads may call handleMessage at once (background tool calls do) and the
// server takes no lock. Replies share the registered values (schemas, list entries): read
// them, never change them. Nothing a client sends makes handle or handleMessage throw: protocol
// failures become error replies, tool failures tool results with "isError" true.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/mcp/protocol/Errors.h"
#include "app/mcp/protocol/Records.h"
#include "app/mcp/protocol/Session.h"
#include "app/mcp/protocol/ToolResult.h"
#include "app/mcp/protocol/UriTemplate.h"
#include "framework/core/String.h"
#include "framework/core/Var.h"

namespace ardel::mcp {

// {"jsonrpc":"2.0","id":id,"error":{"code":code,"message":message}}, with "data" after the
// message when the data is not null.
morvel::Var rpcError(const morvel::Var& id, std::int32_t code, std::string_view message, const morvel::Var& data = {});

class Server {
public:
    // What one message may cost. A text holding more values (every scalar, array, object and
    // member value counts one) is refused before it is used, with -32600; a batch (nested
    // batches included) of more messages gets one -32600 error; once the replies of a batch
    // pass the byte limit, its remaining requests are not run and each is answered -32603.
    static constexpr std::size_t kMaxMessageValues = std::size_t(1) << 18;
    static constexpr std::size_t kMaxBatchMessages = 1000;
    static constexpr std::size_t kMaxBatchReplyBytes = std::size_t(64) << 20;

    Server(morvel::String name, morvel::String title, morvel::String version);
    // Takes the prompts, templates, resources and tools down in that order, each list from its
    // last entry to its first.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    const morvel::String& name() const noexcept { return name_; }
    const morvel::String& title() const noexcept { return title_; }
    const morvel::String& version() const noexcept { return version_; }
    // Sent in the "initialize" result when not empty.
    const morvel::String& instructions() const noexcept { return instructions_; }
    void setInstructions(morvel::String text) { instructions_ = std::move(text); }

    // Registration appends; a repeated name is not checked (the first one is always found).
    void addTool(Tool tool);
    void addResource(Resource resource);
    void addResourceTemplate(ResourceTemplate resourceTemplate);
    void addPrompt(Prompt prompt);

    const std::vector<Tool>& tools() const noexcept { return tools_; }
    const std::vector<Resource>& resources() const noexcept { return resources_; }
    const std::vector<ResourceTemplate>& resourceTemplates() const noexcept { return resourceTemplates_; }
    const std::vector<Prompt>& prompts() const noexcept { return prompts_; }

    // One message or batch as JSON text; the reply's text (replyText), or the empty text when
    // nothing is to be sent.
    morvel::String handle(std::string_view text, Session& session) const;
    // The message of a text; or nothing, with `errorReply` set to the answer: -32700 "Parse
    // error" for text that is not JSON, -32600 for one past kMaxMessageValues, -32603 when
    // memory ran out (null when not even that could be made).
    static std::optional<morvel::Var> parseMessage(std::string_view text, morvel::Var& errorReply);
    // The compact JSON of a reply with every malformed UTF-8 byte of the texts it echoes
    // (methods, ids, names, paths) written as U+FFFD, so that the reply is UTF-8 as JSON must
    // be; the empty text for null.
    static morvel::String replyText(const morvel::Var& reply);
    // replyText, or when memory runs out for it the -32603 out-of-memory reply (with the
    // message's id, when it is a request), or the empty text when even that cannot be made.
    static morvel::String answerText(morvel::Var reply, const morvel::Var& message) noexcept;
    // The same on a parsed message; null when nothing is to be sent.
    morvel::Var handleMessage(const morvel::Var& message, Session& session) const;

    // The result of one method (null for a notification's); throws RpcError.
    morvel::Var dispatch(std::string_view method, const morvel::Var& params, Session& session) const;
    morvel::Var initialize(const morvel::Var& params, Session& session) const;
    morvel::Var callTool(const morvel::Var& params) const;
    morvel::Var readResource(const morvel::Var& params) const;
    morvel::Var getPrompt(const morvel::Var& params) const;

    // One entry of a "resources/read" result's "contents".
    static morvel::Var contentsToVar(std::string_view uri, ResourceContents contents);

    // Whether the message, or any message of a batch, is an "initialize" request.
    static bool isInitialize(const morvel::Var& message);
    // Whether the message, or any message of a batch, is a request that expects a reply.
    static bool hasRequests(const morvel::Var& message);
    // Whether the message is a single call of a tool registered as background.
    bool isBackgroundCall(const morvel::Var& message) const;

private:
    const Tool* findTool(std::string_view toolName) const noexcept;
    morvel::Var answer(const morvel::Var& message, Session& session) const;
    // The replies of a batch's elements; replyBytes counts the reply text gathered so far.
    morvel::Var answerBatch(const morvel::Var::Array& batch, Session& session, std::size_t& replyBytes) const;
    morvel::Var answerOne(const morvel::Var& message, Session& session) const;
    morvel::Var handleRequest(const morvel::Var& message, Session& session) const;

    morvel::String name_;
    morvel::String title_;
    morvel::String version_;
    morvel::String instructions_;
    std::vector<Tool> tools_;
    std::vector<Resource> resources_;
    std::vector<ResourceTemplate> resourceTemplates_;
    std::vector<Prompt> prompts_;
    // What the four lists publish, one entry per record, made at registration.
    morvel::Var toolEntries_ = morvel::Var::array();
    morvel::Var resourceEntries_ = morvel::Var::array();
    morvel::Var resourceTemplateEntries_ = morvel::Var::array();
    morvel::Var promptEntries_ = morvel::Var::array();
};

}  // namespace ardel::mcp
