#pragma once
// Shared by the tests of the editing tools: a small project whose clips carry their built-in
// effects, and tables of tools/call cases sent through Server::handle as JSON-RPC texts, each
// judged by its answer text, its error flag, the steps it recorded and, for a refusal, an
// unchanged project. Every structured result is checked against its text by Python's json.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/editor/Editor.h"
#include "framework/core/Var.h"
#include "tests/app/mcp/ToolTestSupport.h"

namespace ardel::mcp::test {

// 1920 × 1080 at 25 fps. V1: video 1 (0-50, with Gaussian Blur whose Blurriness has keys at 0
// and 40) | 2 (50-90, with a Mask) | 3 (90-150), video 4 at 200-230 (with Tint, and
// a 10-frame Wipe at its end); V2: text 5
// (20-60); V3: shape 20 (0-40); A1: audio 11 | 12 | 13 linked to 1, 2, 3; A2: audio 15. A cross dissolve on the cut
// 1|2. Visual clips carry Motion and Opacity, audio clips Volume. The playhead is at 30.
ToolBench makeEditingBench();

// What one call through Server::handle gave.
struct CallOutcome {
    morvel::Var result;  // the reply's "result"
    bool isError = false;
    std::string text;                // the first content item's text
    std::vector<std::string> steps;  // history names recorded by the call
    bool sequenceUnchanged = false;  // the project file's form of the active sequence
};
CallOutcome callThroughHandle(ToolBench& bench, std::string_view tool, std::string_view arguments);

// A case of a table: the tool, its arguments (JSON), the answer text (exact; empty: not
// compared), whether it is an error, the steps it records, and an optional look at the result
// and the editor afterwards. An error that records no step must leave the sequence unchanged.
struct EffectToolCase {
    const char* tool;
    const char* arguments;
    std::string text;
    bool isError;
    std::vector<std::string> steps;
    std::function<void(const morvel::Var& result, const Editor& editor)> check = {};
    std::function<void(Editor& editor)> setup = {};  // before the call
};
// Each case on a fresh bench; then every structured result against its text.
void runCases(std::span<const EffectToolCase> cases);

// json.loads(text) == structuredContent, in one Python run, for each result that has both.
void expectTextMatchesStructured(const std::vector<morvel::Var>& results);

// The clip's effect parameter at a position of the definition.
const Param& paramOf(const Editor& editor, std::int32_t clipId, std::size_t effect, std::size_t param);

}  // namespace ardel::mcp::test
