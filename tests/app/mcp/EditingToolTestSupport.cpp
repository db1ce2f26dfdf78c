/*
 * Builds an editor with a known sequence, sends tool calls through the server and checks what each
 * returned and changed. Every row gets its own bench, so no edit carries over to the next. The
 * active sequence's fingerprint and the history names, taken before and after a call, show its
 * effect. The results are kept until the loop ends and then compared in one Python run.
 */
#include "tests/app/mcp/EditingToolTestSupport.h"

#include <gtest/gtest.h>

#include "app/mcp/ArdelTools.h"
#include "app/model/io/ProjectFile.h"
#include "app/model/values/EffectDefs.h"
#include "framework/core/JSON.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {

using morvel::Var;

namespace {

// Inserting at the front fixes the indices tests rely on: motion is 0 and opacity 1 on video
// clips, volume is 0 on audio clips, and whatever a clip already had moves behind them.
void addBuiltIns(Sequence& sequence) {
    for (Track& track : sequence.video)
        for (Clip& clip : track.clips)
            clip.effects.insert(clip.effects.begin(),
                                {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)});
    for (Track& track : sequence.audio)
        for (Clip& clip : track.clips)
            clip.effects.insert(clip.effects.begin(), Effect::make(EffectType::volume));
}

std::string sequenceText(const Editor& editor) {
    return sequenceFingerprint(editor.sequence).toStdString();
}

}  // namespace

ToolBench makeEditingBench() {
    ToolBench bench = makeToolBench(false);
    Sequence sequence = ardel::test::editor::smallProject(1);
    // Replaces whatever the third video track held, and comes before the built-ins are added so
    // that this clip gets them too.
    sequence.video[2].clips = {ardel::test::editor::clip(20, ClipKind::shape, 0, 40)};
    addBuiltIns(sequence);
    Effect blur = Effect::make(EffectType::gaussianBlur);
    blur.params[0].keys = {{0, 5.0}, {40, 25.0}};
    // The fixed indices here and below need at least four clips on the first video track.
    sequence.video[0].clips[0].effects.push_back(blur);
    sequence.video[0].clips[1].effects.push_back(Effect::make(EffectType::mask));
    sequence.video[0].clips[3].effects.push_back(Effect::make(EffectType::tint));
    sequence.video[0].clips[3].tout = {TransitionType::wipe, 10, 0, 0};
    Editor& editor = *bench.editor;
    // Assigned directly, not through an edit, so the caches are dropped by hand; otherwise they
    // could still hold data of the previous sequence.
    editor.sequence = std::move(sequence);
    editor.snapshotCache.reset();
    editor.libraryCache.reset();
    editor.playhead = 30;
    editor.modified = false;
    return bench;
}

CallOutcome callThroughHandle(ToolBench& bench, std::string_view tool, std::string_view arguments) {
    const std::string before = sequenceText(*bench.editor);
    const std::size_t steps = bench.editor->historyNames().size();
    Var params = Var::object();
    params.setProperty("name", tool);
    params.setProperty("arguments", morvel::JSON::fromString(arguments));
    const Var reply = request(*bench.server, "tools/call", morvel::JSON::toString(params).toStdString());
    CallOutcome outcome;
    outcome.result = reply["result"];
    // Not fatal, because the fatal assertions work only in functions returning void. The outcome
    // is still filled in and returned.
    EXPECT_TRUE(outcome.result.isObject())
        << tool << " " << arguments << ": " << morvel::JSON::toString(reply).toStdString();
    outcome.isError = outcome.result["isError"].toBool();
    outcome.text = firstText(outcome.result);
    const std::vector<morvel::String> names = bench.editor->historyNames();
    // Names from the old count onward are the call's own steps; if the history became shorter, the
    // loop does not run.
    for (std::size_t i = steps; i < names.size(); ++i)
        outcome.steps.push_back(names[i].toStdString());
    outcome.sequenceUnchanged = sequenceText(*bench.editor) == before;
    return outcome;
}

void runCases(std::span<const EffectToolCase> cases) {
    std::vector<Var> results;
    for (const EffectToolCase& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
        ToolBench bench = makeEditingBench();
        if (c.setup)
            c.setup(*bench.editor);
        const CallOutcome outcome = callThroughHandle(bench, c.tool, c.arguments);
        if (!c.text.empty()) {
            EXPECT_EQ(outcome.text, c.text);
        }
        EXPECT_EQ(outcome.isError, c.isError) << outcome.text;
        EXPECT_EQ(outcome.steps, c.steps);
        // An error that recorded no step must leave the active sequence untouched. One that did
        // record steps is judged by those and by the row's own check.
        if (c.isError && c.steps.empty()) {
            EXPECT_TRUE(outcome.sequenceUnchanged);
        }
        if (c.check)
            c.check(outcome.result["structuredContent"], *bench.editor);
        results.push_back(outcome.result);
    }
    expectTextMatchesStructured(results);
}

// Results without structured content are skipped here, and if none has any, Python is not started.
void expectTextMatchesStructured(const std::vector<Var>& results) {
    std::string input;
    int pairs = 0;
    for (const Var& result : results) {
        if (result["structuredContent"].isNull())
            continue;
        // Both texts end in a NUL, which keeps line breaks inside them harmless. Two results give
        // four fields and an empty piece after the last NUL, which the script drops before it
        // prints 2.
        input += firstText(result) + '\0' + morvel::JSON::toString(result["structuredContent"]).toStdString() + '\0';
        ++pairs;
    }
    if (pairs == 0)
        return;
    const char* script = R"(
import json, sys
parts = sys.stdin.buffer.read().split(b'\0')[:-1]
for i in range(0, len(parts), 2):
    if json.loads(parts[i]) != json.loads(parts[i + 1]):
        print('differs:', parts[i].decode())
print(len(parts) // 2)
)";
    const auto checked = ardel::test::runPython(script, {}, input);
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    // A mismatch leaves the exit code at 0 but prints an extra line, so this comparison is what
    // catches it. The count also shows that every pair arrived.
    EXPECT_EQ(checked.output, std::to_string(pairs) + "\n");
}

// The reference points into the editor's sequence, so read it before any further edit. A bad clip
// id or index records a failure and returns an empty shared parameter, letting the caller carry on
// without reading out of range.
const Param& paramOf(const Editor& editor, std::int32_t clipId, std::size_t effect, std::size_t param) {
    static const Param none;
    const Clip* clip = editor.sequence.clip(clipId);
    if (clip == nullptr || effect >= clip->effects.size() || param >= clip->effects[effect].params.size()) {
        ADD_FAILURE() << "no parameter " << param << " of effect " << effect << " on clip " << clipId;
        return none;
    }
    return clip->effects[effect].params[param];
}

}  // namespace ardel::mcp::test
