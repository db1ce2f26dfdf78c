/*
 * Turns the raw output of a command-line agent into AiEvents. Bytes are cut into lines, each line
 * is sorted into JSON events or other output, and the provider's parser maps the events onto text,
 * tool call and tool result. The parsers also keep what the caller needs afterwards: the session
 * id, stored in the caller's own string, the error text, and whether a result arrived. Input may
 * come in pieces of any size, and finish must follow the last one, so that a final line without a
 * newline still counts.
 */
#include "app/ai/CliStream.h"

#include <optional>

#include "app/ai/AiSettings.h"
#include "app/ai/TextCut.h"
#include "app/base/Language.h"
#include "framework/core/JSON.h"

namespace ardel {

using morvel::String;
using morvel::Var;

namespace {

// A member's text without a copy when it is a string (type names, long tool outputs); other
// kinds go through the text conversion into scratch.
std::string_view textOf(const Var& value, String& scratch) {
    if (const String* text = value.getStringPointer())
        return text->toStringView();
    // The returned view now points into scratch, so it is good only until scratch is reused or
    // destroyed.
    scratch = value.toString();
    return scratch.toStringView();
}

// Runs for each Claude or Gemini event, so it compares before copying; a line without an id leaves
// the known one in place.
void storeSession(const Var& line, String& sessionId) {
    if (!line.hasProperty("session_id"))
        return;
    String scratch;
    if (const std::string_view id = textOf(line["session_id"], scratch); id != sessionId.toStringView())
        sessionId = String(id);
}

}  // namespace

CliStream::CliStream(int provider, AiEmit emit, String& sessionId, std::mutex* lock)
    : provider_(provider), emit_(std::move(emit)), sessionId_(sessionId), lock_(lock) {}

void CliStream::feed(std::string_view bytes) {
    // Whole lines are parsed where they lie; only a line that spans reads is gathered.
    const auto withoutReturn = [](std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    };
    // Example: after the reads {"a" and :1}\n{"b" the first waits in pending_, the second
    // completes and parses {"a":1}, and {"b" is left waiting.
    if (!pending_.empty()) {
        const size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            pending_.append(bytes);
            return;
        }
        pending_.append(bytes.substr(0, end));
        parseLine(withoutReturn(pending_));
        // Cleared only after parsing, since the line handed to parseLine is a view into pending_.
        pending_.clear();
        bytes.remove_prefix(end + 1);
    }
    for (size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1))
        parseLine(withoutReturn(bytes.substr(0, end)));
    // What follows the last newline, often nothing, waits for the next read.
    pending_.assign(bytes);
}

void CliStream::finish() {
    if (!pending_.empty()) {
        std::string last;
        // Swapping empties pending_, so a second finish does nothing.
        last.swap(pending_);
        parseLine(last);
    }
}

void CliStream::parseLine(std::string_view line) {
    const Var value = morvel::JSON::fromString(line);
    // Valid JSON that is not an object, such as a bare number, counts as other output too. runCli
    // searches that text for known messages and quotes it when the agent fails.
    if (!value.isObject()) {
        if (!line.empty()) {
            otherOutput_.append(line);
            otherOutput_ += '\n';
        }
        return;
    }
    sawJson_ = true;
    String scratch;
    const std::string_view type = textOf(value["type"], scratch);
    std::optional<std::lock_guard<std::mutex>> guard;
    // Held while the parser runs, because it may write the session id that the agent shares. The
    // emit callback is called under it and so must not take the same mutex; the agent's only posts
    // to the message loop.
    if (lock_ != nullptr)
        guard.emplace(*lock_);
    if (provider_ == Claude)
        parseClaude(value, type);
    else if (provider_ == Codex)
        parseCodex(value, type);
    else
        parseGemini(value, type);
}

void CliStream::parseClaude(const Var& line, std::string_view type) {
    storeSession(line, sessionId_);
    // Claude reports tool calls in assistant messages and their results in user messages, so one
    // loop handles both.
    if (type == "assistant" || type == "user") {
        if (const auto* content = line["message"]["content"].getArray())
            for (const auto& block : *content) {
                String scratch;
                const std::string_view kind = textOf(block["type"], scratch);
                if (kind == "text") {
                    text(block["text"], false);
                } else if (kind == "tool_use") {
                    toolCall(block["name"], block["input"]);
                } else if (kind == "tool_result") {
                    const Var& result = block["content"];
                    // The block carries no tool name, so none is passed. Content is either plain
                    // text or an array of blocks, of which only the first one's text is shown.
                    toolResult({}, !block["is_error"].toBool(), result.isArray() ? result[size_t(0)]["text"] : result);
                }
            }
    } else if (type == "result") {
        // Set for a failed result as well: runCli then goes by the error text instead of the exit
        // code.
        gotResult_ = true;
        if (line["is_error"].toBool()) {
            errorText_ = line["result"].toString();
            // runCli sees a failure here only through a non-empty error text, so the subtype
            // stands in.
            if (errorText_.isEmpty())
                errorText_ = line["subtype"].toString();
        }
    }
}

void CliStream::parseCodex(const Var& line, std::string_view type) {
    // Events without an item give an empty itemType, which matches none of the item branches.
    const Var& item = line["item"];
    String scratch;
    const std::string_view itemType = textOf(item["type"], scratch);
    if (type == "thread.started") {
        // cliArguments passes this id to "resume" on the next turn.
        sessionId_ = line["thread_id"].toString();
    } else if (type == "item.completed" && itemType == "agent_message") {
        text(item["text"], false);
    } else if (type == "item.started" && itemType == "mcp_tool_call") {
        toolCall(item["tool"], item["arguments"]);
    } else if (type == "item.completed" && itemType == "mcp_tool_call") {
        toolResult(item["tool"], item["status"].toString() != "failed", {});
    } else if (type == "turn.failed" || type == "error") {
        // Two shapes are read: {"error":{"message":"x"}} and, when that gives nothing,
        // {"message":"x"}.
        errorText_ = line["error"]["message"].toString();
        if (errorText_.isEmpty())
            errorText_ = line["message"].toString();
    } else if (type == "turn.completed") {
        gotResult_ = true;
    }

    // The older event form: {"msg": {"type": ...}}.
    const Var& msg = line["msg"];
    if (!msg.isObject())
        return;
    // Reuses scratch, which itemType may still view, so itemType must not be read from here on.
    const std::string_view msgType = textOf(msg["type"], scratch);
    if (msgType == "session_configured") {
        sessionId_ = msg["session_id"].toString();
    } else if (msgType == "agent_message") {
        text(msg["message"], false);
    } else if (msgType == "mcp_tool_call_begin") {
        toolCall(msg["invocation"]["tool"], msg["invocation"]["arguments"]);
    } else if (msgType == "mcp_tool_call_end") {
        toolResult(msg["invocation"]["tool"], true, {});
    } else if (msgType == "error") {
        errorText_ = msg["message"].toString();
    } else if (msgType == "task_complete") {
        gotResult_ = true;
    }
}

void CliStream::parseGemini(const Var& line, std::string_view type) {
    storeSession(line, sessionId_);
    if (type == "message" && line["role"].toString() == "assistant") {
        // A delta continues the chunk before it: "Hel" and then "lo" with delta set show as
        // "Hello". Messages of other roles are skipped.
        text(line["content"], line["delta"].toBool());
    } else if (type == "tool_use") {
        toolCall(line["tool_name"], line["parameters"]);
    } else if (type == "tool_result") {
        toolResult({}, line["status"].toString() != "error", line["output"]);
    } else if (type == "error") {
        errorText_ = line["message"].toString();
    } else if (type == "result") {
        gotResult_ = true;
        // The fixed text keeps the error non-empty, so runCli reports a failure even when Gemini
        // gives no message.
        if (line["status"].toString() == "error") {
            errorText_ = line["error"]["message"].toString();
            if (errorText_.isEmpty())
                errorText_ = tr(String("Gemini returned an error"));
        }
    }
}

void CliStream::text(const Var& value, bool append) const {
    String said = value.toString();
    if (said.isEmpty())
        return;
    AiEvent event = AiEvent::of(AiEvent::Text, std::move(said));
    event.append = append;
    emit_(std::move(event));
}

void CliStream::toolCall(const Var& name, const Var& arguments) const {
    String tool = name.toString();
    // The panel gets the bare tool name; one without the prefix passes unchanged.
    if (tool.startsWith(kToolPrefix))
        tool = String(tool.toStringView().substr(kToolPrefix.size()));
    AiEvent event = AiEvent::of(AiEvent::ToolCall, std::move(tool));
    // Null arguments leave the detail empty instead of showing "null".
    if (!arguments.isNull())
        event.detail = morvel::JSON::toString(arguments);
    emit_(std::move(event));
}

// Callers pass {} for what their stream lacks: the name for Claude and Gemini, the detail for
// Codex.
void CliStream::toolResult(const Var& name, bool ok, const Var& detail) const {
    AiEvent event = AiEvent::of(AiEvent::ToolResult, name.toString());
    event.ok = ok;
    String scratch;
    event.detail = cutText(textOf(detail, scratch), kToolDetailBytes);
    emit_(std::move(event));
}

}  // namespace ardel
