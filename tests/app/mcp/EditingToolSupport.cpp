/*
 * Runs a tool call as a full JSON-RPC message and reports its effects by comparing the editor
 * before and after it. The project is serialised to JSON on both sides of the call, and the growth
 * of the undo stack gives the recorded steps. The table runner repeats this on a new bench per row
 * and hands every result to a collector, which starts Python once after the last row.
 */
#include "tests/app/mcp/EditingToolSupport.h"

#include <gtest/gtest.h>

#include "app/model/io/ProjectFile.h"
#include "framework/core/JSON.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {

using morvel::Var;

ProjectData projectDataOf(Editor& editor) {
    ProjectData project;
    project.media = editor.mediaPool.all();
    project.sequence = editor.sequence;
    project.sequences = editor.sequences;
    project.bins = editor.bins;
    project.binItems = editor.binItems;
    project.items = editor.projectItems;
    return project;
}

std::string projectJson(Editor& editor) {
    return projectToJson(projectDataOf(editor)).toStdString();
}

// Media, bins and items stay at their defaults, so a change to those alone does not show in this
// text.
std::string sequencesJson(const Editor& editor) {
    ProjectData project;
    project.sequence = editor.sequence;
    project.sequences = editor.sequences;
    return projectToJson(project).toStdString();
}

EditCall callEditingTool(Editor& editor, const Server& server, std::string_view name, std::string_view arguments) {
    const std::string before = projectJson(editor);
    const std::size_t stepsBefore = editor.undoStack.size();
    Var params = Var::object();
    params.setProperty("name", name);
    params.setProperty("arguments", morvel::JSON::fromString(arguments));
    Var message = Var::object({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", params}});
    Session session;
    const morvel::String reply = server.handle(morvel::JSON::toString(message).toStringView(), session);

    EditCall call;
    call.result = morvel::JSON::fromString(reply.toStringView())["result"];
    // A result without a content array gives an empty one and leaves the text empty. The
    // conditional yields a temporary array, which the range-for keeps alive for the loop.
    for (const Var& item : call.result["content"].getArray() ? *call.result["content"].getArray() : Var::Array{})
        if (item["type"].toString() == "text") {
            call.text = item["text"].toString().toStdString();
            break;
        }
    call.isError = call.result["isError"].toBool();
    // The smaller size guards against a call that shortens the stack. From 3 steps to 5, the names
    // at 3 and 4 are taken; from 3 to 2, the loop starts at 2 and takes none.
    for (std::size_t i = std::min(stepsBefore, editor.undoStack.size()); i < editor.undoStack.size(); ++i)
        call.steps.push_back(editor.undoStack[i].name.toStdString());
    call.changed = projectJson(editor) != before;
    return call;
}

// Each result becomes a two-element array of label and result, so the script can name the case
// that failed.
void StructuredContentCheck::add(const std::string& label, const Var& result) {
    Var line = Var::array();
    line.append(label);
    line.append(result);
    lines_.push_back(morvel::JSON::toString(line).toStdString());
}

std::string StructuredContentCheck::mismatches() const {
    std::string input;
    for (const std::string& line : lines_)
        input += line + "\n";
    const ardel::test::CommandResult result = ardel::test::runPythonScript("app/mcp/structured_content.py", {}, input);
    if (result.exitCode == 0 && result.output == "ok\n")
        return {};
    // A failed run without output still needs some text, since an empty return means that all
    // matched.
    return result.output.empty() ? "structured_content.py did not run" : result.output;
}

// A reply without a result object ends the whole run, including the Python check; the other
// mismatches are recorded and the next row follows.
void runToolCases(const std::vector<ToolCase>& cases, const std::function<ToolBench()>& bench) {
    StructuredContentCheck structured;
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.label);
        ToolBench fresh = bench();
        Editor& editor = *fresh.editor;
        if (c.setup)
            c.setup(editor);
        const EditCall call = callEditingTool(editor, *fresh.server, c.tool, c.arguments);
        ASSERT_TRUE(call.result.isObject()) << "no tools/call result";
        if (!c.text.empty()) {
            EXPECT_EQ(call.text, c.text);
        }
        EXPECT_EQ(call.isError, c.isError) << call.text;
        EXPECT_EQ(call.steps, c.steps);
        if (c.unchanged) {
            EXPECT_FALSE(call.changed);
        }
        if (c.check)
            c.check(editor, call);
        structured.add(c.label, call.result);
    }
    EXPECT_EQ(structured.mismatches(), "");
}

}  // namespace ardel::mcp::test
