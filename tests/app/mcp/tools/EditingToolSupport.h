#pragma once
// Shared by the editing tool tests: one tools/call through Server::handle with what it did to
// the project (the steps it recorded, whether the project's JSON changed), tables of such calls
// judged by their answer text, error flag, steps and, for a refusal, an unchanged project, and
// Python's json module as the judge of every result's text against its structured content.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/editor/Editor.h"
#include "app/mcp/protocol/Server.h"
#include "app/model/values/ProjectData.h"
#include "framework/core/Var.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"

namespace ardel::mcp::test {

// 1920 × 1080 at 25 fps. V1: video 1 (0-50, with Gaussian Blur whose Blurriness has keys at 0
// and 40) | 2 (50-90, with a Mask) | 3 (90-150), video 4 at 200-230 (with Tint, and
// a 10-frame Wipe at its end); V2: text 5
// (20-60); V3: shape 20 (0-40); A1: audio 11 | 12 | 13 linked to 1, 2, 3; A2: audio 15. A cross dissolve on the cut
// 1|2. Visual clips carry Motion and Opacity, audio clips Volume. The playhead is at 30.
ToolBench makeEditingBench();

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

    const morvel::Var& structured() const { return result["structuredContent"]; }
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
    std::string label = {};  // beside the tool and its arguments in a failure's trace
    std::string tool = {};
    std::string arguments = {};
    std::string text = {};  // the exact text of the result; empty: the check judges the result
    bool isError = false;
    std::vector<std::string> steps = {};
    bool unchanged = false;  // the project JSON must be as it was (always so for a refusal without steps)
    std::function<void(Editor&)> setup = {};
    std::function<void(Editor&, const EditCall&)> check = {};
};

// Runs each case on a fresh bench, after the case's own setup, and checks its text, error flag,
// steps and an untouched project where asked or refused; then every result's text against its
// structured content.
void runToolCases(std::span<const ToolCase> cases, const std::function<ToolBench()>& bench);

// The clip's effect parameter at a position of the definition.
const Param& paramOf(const Editor& editor, std::int32_t clipId, std::size_t effect, std::size_t param);

}  // namespace ardel::mcp::test
