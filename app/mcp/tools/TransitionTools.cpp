// The transition tools: a transition applied at a clip's edge, changed in type or length, and
// removed. Types are named loosely ("dip-to-black"); the edge is "start" or else the end.
#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "app/model/edit/TransitionEdits.h"
#include "app/model/values/ModelNames.h"

namespace ardel::mcp {

namespace {

using morvel::String;
using morvel::Var;

// duration_frames that reads as no number.
constexpr int kDefaultTransitionFrames = 30;

TransitionType transitionNamed(const String& name) {
    for (const TransitionType type : allTransitionTypes())
        if (sameName(transitionName(type), name.toStringView()))
            return type;
    throw ToolError(fmt::format("Unknown transition \"{}\"", name.toStringView()));
}

edit::Edge edgeOf(const Var& args) {
    return argStr(args, "edge", "") == "start" ? edit::Edge::start : edit::Edge::end;
}

const Transition* existingTransition(const Editor& editor, const Editor::TransitionSel& at) {
    const Transition* transition = editor.transitionOf(at);
    return transition != nullptr && transition->exists() ? transition : nullptr;
}

// The length from duration_frames, inside the step the call has recorded already; a step of its
// own when the call has recorded none.
void setDuration(Editor& editor, const Editor::TransitionSel& at, const Var& args, bool inStep) {
    if (!hasArg(args, "duration_frames"))
        return;
    const std::int64_t frames = argInt(args, "duration_frames", kDefaultTransitionFrames);
    if (!inStep)
        editor.setTransitionDuration(at, frames);
    else
        editor.modifyWithoutUndo([&](Sequence& s) { edit::setTransitionLength(s, at.clip, at.edge, frames); });
}

ToolResult addTransitionTool(Editor& editor, const Var& args) {
    const std::int32_t clipId = argInt(args, "clip_id", 0);
    const Clip& clip = needClip(editor, clipId);
    const bool audioClip = clip.kind == ClipKind::audio;
    const TransitionType type = transitionNamed(argStr(args, "type", audioClip ? "Constant Power" : "Cross Dissolve"));
    if (isAudioTransition(type) != audioClip)
        throw ToolError(audioClip ? "Use an audio transition on an audio clip"
                                  : "Use a video transition on a visual clip");
    // A selection left from before must not answer for a transition that was not made.
    editor.selectTransition(std::nullopt);
    editor.applyTransitionTo(clipId, edgeOf(args), type);
    const Transition* made =
        editor.selectedTransition ? existingTransition(editor, *editor.selectedTransition) : nullptr;
    if (made == nullptr)
        throw ToolError("The transition could not be added");
    setDuration(editor, *editor.selectedTransition, args, true);
    made = existingTransition(editor, *editor.selectedTransition);
    Var result = Var::object();
    result.setProperty("clip_id", editor.selectedTransition->clip);
    result.setProperty("edge", editor.selectedTransition->edge == edit::Edge::start ? "start" : "end");
    result.setProperty("type", String(transitionName(made->type)));
    result.setProperty("duration", made->dur);
    return ToolResult::json(result);
}

ToolResult setTransitionTool(Editor& editor, const Var& args) {
    const Editor::TransitionSel at{argInt(args, "clip_id", 0), edgeOf(args)};
    if (existingTransition(editor, at) == nullptr)
        throw ToolError("No transition there");
    const TransitionType before = existingTransition(editor, at)->type;
    if (hasArg(args, "type"))
        editor.setTransitionType(at, transitionNamed(argStr(args, "type", "")));
    // A changed type is a step; otherwise the length is a step of its own.
    setDuration(editor, at, args, existingTransition(editor, at)->type != before);
    const Transition* now = existingTransition(editor, at);
    if (now == nullptr)
        throw ToolError("No transition there");
    Var result = Var::object();
    result.setProperty("type", String(transitionName(now->type)));
    result.setProperty("duration", now->dur);
    return ToolResult::json(result);
}

ToolResult removeTransitionTool(Editor& editor, const Var& args) {
    const std::int32_t clipId = argInt(args, "clip_id", 0);
    needClip(editor, clipId);
    const edit::Edge edge = edgeOf(args);
    if (existingTransition(editor, {clipId, edge}) == nullptr)
        throw ToolError("No transition there");
    editor.edit("Remove Transition", [&](Sequence& sequence) { edit::removeTransition(sequence, clipId, edge); });
    return ToolResult::text("Removed");
}

constexpr NamedTool kTransitionTools[] = {
    {"add_transition", addTransitionTool},
    {"set_transition", setTransitionTool},
    {"remove_transition", removeTransitionTool},
};

}  // namespace

ToolHandler transitionToolHandler(std::string_view name, Editor& editor) {
    return handlerFrom(kTransitionTools, name, editor);
}

}  // namespace ardel::mcp
