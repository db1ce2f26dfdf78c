#pragma once
// Shared by the tool-layer tests: a headless editor holding the project-files fixture (its
// media offline), a server with the Ardel tools and resources on it, and calls through the
// server's own entry points.
#include <filesystem>
#include <memory>
#include <string>

#include "app/editor/Editor.h"
#include "app/mcp/protocol/Server.h"
#include "framework/core/Var.h"

namespace ardel::mcp::test {

// tests/data/model/full.ardel: every clip kind, effects with keyframes, markers, captions.
std::filesystem::path fixtureProjectPath();

// Loads a project file into a headless editor as opening it would: media offline under their
// stored ids, the active and the other sequences, no undo history, unmodified.
void loadInto(Editor& editor, const std::filesystem::path& file);

struct ToolBench {
    std::unique_ptr<Editor> editor;
    std::unique_ptr<Server> server;
};
// A headless editor (empty, or holding the fixture) with registerArdelTools and
// registerArdelResources on a server of its own.
ToolBench makeToolBench(bool withFixture = true);

// The "tools/call" result of a tool with arguments given as JSON text.
morvel::Var callTool(const Server& server, std::string_view name, std::string_view arguments = "{}");
// Server::handle of one JSON-RPC request; the parsed reply.
morvel::Var request(const Server& server, std::string_view method, std::string_view params = "{}");

// The text of the result's only text item (its first one).
std::string firstText(const morvel::Var& result);

}  // namespace ardel::mcp::test
