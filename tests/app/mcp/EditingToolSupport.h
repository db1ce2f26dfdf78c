#pragma once
// Shared by the editing tool tests: one tools/call through Server::handle with what it did to
// the project (the steps it recorded, whether the project's JSON changed), and Python's json
// module as the judge of every result's text against its structured content.
#include <functional>
#include <string>
#include <vector>

#include "app/editor/Editor.h"
#include "app/mcp/Server.h"
#include "app/model/values/ProjectData.h"
#include "framework/core/Var.h"
#include "tests/app/mcp/ToolTestSupport.h"

namespace ardel::mcp::test {

// The project as its file holds it: media, the active and the other sequences, bins and items.
ProjectData projectDataOf(Editor& editor);
std::string projectJson(Editor& editor);
// The active and the other sequences alone.
std::string sequencesJson(const Editor& editor);

struct EditCall {
    morvel::Var result;  // the "result" of the reply (null when the reply is a protocol error)
    std::string text;    // its first text item
    bool isError = false;
    std::vector<std::string> steps;  // the names of the steps the call added to the history
    bool changed = false;            // the project JSON differs afterwards
};

// The "tools/call" request as JSON-RPC text through Server::handle. Steps are counted from the
// undo history, so the history limit must not drop steps during the call.
EditCall callEditingTool(Editor& editor, const Server& server, std::string_view name, std::string_view arguments);

// Collects results and checks at the end, with Python's json module, that every result's text
// item reads back equal to its structured content (and that results without structured content
// carry none). Each failure names the label it was added with.
class StructuredContentCheck {
public:
    void add(const std::string& label, const morvel::Var& result);
    // Runs Python once over everything added; an empty text means all matched.
    std::string mismatches() const;

private:
    std::vector<std::string> lines_;
};

// One row of a tool's table of cases.
struct ToolCase {
    std::string label = {};
    std::string tool = {};
    std::string arguments = {};
    std::string text = {};  // the exact text of the result; empty: the check judges the result
    bool isError = false;
    std::vector<std::string> steps = {};
    bool unchanged = false;  // the project JSON must be as it was
    std::function<void(Editor&)> setup = {};
    std::function<void(Editor&, const EditCall&)> check = {};
};

// Runs each case on a fresh bench, after the case's own setup, and checks its text, error flag,
// steps and, where asked, an untouched project; then every result's text against its
// structured content.
void runToolCases(const std::vector<ToolCase>& cases, const std::function<ToolBench()>& bench);

}  // namespace ardel::mcp::test
