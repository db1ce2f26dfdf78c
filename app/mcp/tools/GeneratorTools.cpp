// The generator-clip tools: a full-frame colour matte and an adjustment layer at a frame. Each
// is the Editor's own step, with the length the call gives inside it.
#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "app/mcp/tools/internal/Views.h"

namespace ardel::mcp {

namespace {

using morvel::Var;

constexpr std::uint32_t kMatteBlue = 0xFF2060C0;

// The playhead moves to "at" first and stays there, also when a later check fails.
void moveToAt(Editor& editor, const Var& args) {
    editor.setPlayhead(argFrame(args, "at", editor.sequence.fps, editor.playhead));
}

ToolResult newClipResult(Editor& editor, const Var& args, const char* failure) {
    const Clip* made = editor.primarySelectedClip();
    if (made == nullptr)
        throw ToolError(failure);
    const std::int32_t id = made->id;
    applyDuration(editor, id, args);
    return ToolResult::json(clipVar(editor.sequence, needClip(editor, id), false));
}

ToolResult colourMatteTool(Editor& editor, const Var& args) {
    moveToAt(editor, args);
    const std::uint32_t colour = hasArg(args, "colour") ? parseColour(args["colour"]) : kMatteBlue;
    editor.newColorMatte(colour);
    return newClipResult(editor, args, "Could not create the matte");
}

ToolResult adjustmentLayerTool(Editor& editor, const Var& args) {
    moveToAt(editor, args);
    editor.newAdjustmentLayer();
    return newClipResult(editor, args, "Could not create the adjustment layer");
}

constexpr NamedTool kGeneratorTools[] = {
    {"add_color_matte", colourMatteTool},
    {"add_adjustment_layer", adjustmentLayerTool},
};

}  // namespace

ToolHandler generatorToolHandler(std::string_view name, Editor& editor) {
    return handlerFrom(kGeneratorTools, name, editor);
}

}  // namespace ardel::mcp
