/*
 * Sets up the edited project that the editing tool tests start from, sends one tool call at a time
 * through the server, and works out what the call did by comparing the editor before and after it.
 * The table runner builds a new bench for each row, applies the row's setup, makes the call and
 * judges the outcome. Results pile up during the loop and go to Python in a single run after the
 * last row.
 */
#include "tests/app/mcp/tools/EditingToolSupport.h"

#include <gtest/gtest.h>

#include "app/model/io/ProjectFile.h"
#include "app/model/values/EffectDefs.h"
#include "framework/core/JSON.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {

using morvel::Var;

namespace {

// Must run after the last clip is in place and before other effects are appended. Visual clips
// then have Motion at index 0 and Opacity at 1, so an appended effect lands at 2; audio clips have
// Volume at 0.
void addBuiltIns(Sequence& sequence) {
    for (Track& track : sequence.video)
        for (Clip& clip : track.clips)
            clip.effects.insert(clip.effects.begin(),
                                {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)});
    for (Track& track : sequence.audio)
        for (Clip& clip : track.clips)
            clip.effects.insert(clip.effects.begin(), Effect::make(EffectType::volume));
}

}  // namespace

ToolBench makeEditingBench() {
    ToolBench bench = makeToolBench(false);
    Sequence sequence = ardel::test::editor::smallProject(1);
    sequence.video[2].clips = {ardel::test::editor::clip(20, ClipKind::shape, 0, 40)};
    addBuiltIns(sequence);
    Effect blur = Effect::make(EffectType::gaussianBlur);
    blur.params[0].keys = {{0, 5.0}, {40, 25.0}};
    sequence.video[0].clips[0].effects.push_back(blur);
    sequence.video[0].clips[1].effects.push_back(Effect::make(EffectType::mask));
    sequence.video[0].clips[3].effects.push_back(Effect::make(EffectType::tint));
    sequence.video[0].clips[3].tout = {TransitionType::wipe, 10, 0, 0};
    Editor& editor = *bench.editor;
    editor.sequence = std::move(sequence);
    // The sequence was assigned directly, not through an edit, so both caches are emptied by hand
    // and no undo step exists when a test begins.
    editor.snapshotCache.reset();
    editor.libraryCache.reset();
    editor.playhead = 30;
    editor.modified = false;
    return bench;
}

// Playhead and undo history are not copied, so a call that moves just those still counts as
// leaving the project unchanged.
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

    EditCall call;
    call.result = request(server, "tools/call", morvel::JSON::toString(params).toStdString())["result"];
    call.text = firstText(call.result);
    call.isError = call.result["isError"].toBool();
    // If the call shortened the history, say from 5 steps to 3, the loop starts at 3 and ends at
    // once, giving no steps.
    for (std::size_t i = std::min(stepsBefore, editor.undoStack.size()); i < editor.undoStack.size(); ++i)
        call.steps.push_back(editor.undoStack[i].name.toStdString());
    call.changed = projectJson(editor) != before;
    return call;
}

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
    // Success needs both exit code 0 and exactly "ok\n". A run without output gets a fixed
    // message, because an empty return would read as a match.
    const ardel::test::CommandResult result =
        ardel::test::runPythonScript("app/mcp/tools/structured_content.py", {}, input);
    if (result.exitCode == 0 && result.output == "ok\n")
        return {};
    return result.output.empty() ? "structured_content.py did not run" : result.output;
}

void runToolCases(std::span<const ToolCase> cases, const std::function<ToolBench()>& bench) {
    StructuredContentCheck structured;
    for (const ToolCase& c : cases) {
        const std::string label =
            c.label.empty() ? c.tool + " " + c.arguments : c.label + ": " + c.tool + " " + c.arguments;
        SCOPED_TRACE(label);
        // A new bench for each row keeps rows independent of their order.
        ToolBench fresh = bench();
        Editor& editor = *fresh.editor;
        // Setup runs before the call takes its snapshot, so its own changes are not charged to the
        // tool.
        if (c.setup)
            c.setup(editor);
        const EditCall call = callEditingTool(editor, *fresh.server, c.tool, c.arguments);
        // A failed ASSERT leaves the function, skipping the remaining rows and the Python check.
        ASSERT_TRUE(call.result.isObject()) << "no tools/call result";
        if (!c.text.empty()) {
            EXPECT_EQ(call.text, c.text);
        }
        EXPECT_EQ(call.isError, c.isError) << call.text;
        EXPECT_EQ(call.steps, c.steps);
        // A refusal that is expected to record steps is exempt here unless its row also sets
        // unchanged.
        if (c.unchanged || (c.isError && c.steps.empty())) {
            EXPECT_FALSE(call.changed);
        }
        if (c.check)
            c.check(editor, call);
        structured.add(label, call.result);
    }
    EXPECT_EQ(structured.mismatches(), "");
}

const Param& paramOf(const Editor& editor, std::int32_t clipId, std::size_t effect, std::size_t param) {
    // Static, so the reference returned after a failure stays valid and the test can go on to its
    // other checks.
    static const Param none;
    const Clip* clip = editor.sequence.clip(clipId);
    if (clip == nullptr || effect >= clip->effects.size() || param >= clip->effects[effect].params.size()) {
        ADD_FAILURE() << "no parameter " << param << " of effect " << effect << " on clip " << clipId;
        return none;
    }
    return clip->effects[effect].params[param];
}

}  // namespace ardel::mcp::test
