// Registration, and the list entries the clients see. The lists never change once messages
// flow, so each entry is made once, when its record is added; "tools/list" and the others
// then only wrap the entries they share.
#include "app/mcp/protocol/Server.h"

namespace ardel::mcp {

using morvel::String;
using morvel::Var;

namespace {

void setIfNotEmpty(Var& object, std::string_view key, const String& text) {
    if (text.isNotEmpty())
        object.setProperty(key, text);
}

Var toolEntry(const Tool& tool) {
    Var annotations = Var::object();
    annotations.setProperty("readOnlyHint", tool.readOnly);
    annotations.setProperty("destructiveHint", tool.destructive);
    annotations.setProperty("idempotentHint", tool.idempotent);
    annotations.setProperty("openWorldHint", false);
    setIfNotEmpty(annotations, "title", tool.title);

    Var entry = Var::object();
    entry.setProperty("name", tool.name);
    entry.setProperty("description", tool.description);
    entry.setProperty("inputSchema", tool.inputSchema);
    setIfNotEmpty(entry, "title", tool.title);
    if (!tool.outputSchema.isNull())
        entry.setProperty("outputSchema", tool.outputSchema);
    entry.setProperty("annotations", std::move(annotations));
    return entry;
}

// Resources and templates list the same members after their address.
template <typename Record>
Var resourceEntry(std::string_view addressKey, const String& address, const Record& record) {
    Var entry = Var::object();
    entry.setProperty(addressKey, address);
    entry.setProperty("name", record.name);
    entry.setProperty("mimeType", record.mimeType);
    setIfNotEmpty(entry, "title", record.title);
    setIfNotEmpty(entry, "description", record.description);
    return entry;
}

Var promptEntry(const Prompt& prompt) {
    Var arguments = Var::array();
    for (const PromptArgument& argument : prompt.arguments) {
        Var item = Var::object();
        item.setProperty("name", argument.name);
        item.setProperty("description", argument.description);
        item.setProperty("required", argument.required);
        arguments.append(std::move(item));
    }
    Var entry = Var::object();
    entry.setProperty("name", prompt.name);
    entry.setProperty("description", prompt.description);
    entry.setProperty("arguments", std::move(arguments));
    setIfNotEmpty(entry, "title", prompt.title);
    return entry;
}

// A new array, so that a list already handed out never grows under its reader.
void appendEntry(Var& entries, Var entry) {
    Var::Array grown = *entries.getArray();
    grown.push_back(std::move(entry));
    entries = Var(std::move(grown));
}

}  // namespace

void Server::addTool(Tool tool) {
    appendEntry(toolEntries_, toolEntry(tool));
    tools_.push_back(std::move(tool));
}

void Server::addResource(Resource resource) {
    appendEntry(resourceEntries_, resourceEntry("uri", resource.uri, resource));
    resources_.push_back(std::move(resource));
}

void Server::addResourceTemplate(ResourceTemplate resourceTemplate) {
    appendEntry(resourceTemplateEntries_, resourceEntry("uriTemplate", resourceTemplate.uriTemplate, resourceTemplate));
    resourceTemplates_.push_back(std::move(resourceTemplate));
}

void Server::addPrompt(Prompt prompt) {
    appendEntry(promptEntries_, promptEntry(prompt));
    prompts_.push_back(std::move(prompt));
}

}  // namespace ardel::mcp
