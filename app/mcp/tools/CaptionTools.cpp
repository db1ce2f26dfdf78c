// The caption tools: add, edit and delete one caption of the active sequence, and read or
// write a caption file. Every check comes before the step, so a refused call changes nothing.
#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/FileTargets.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "app/model/edit/CaptionEdits.h"

namespace ardel::mcp {

namespace {

using morvel::String;
using morvel::Var;

int captionIndex(const Editor& editor, const Var& args) {
    const int index = argInt(args, "index", -1);
    if (index < 0 || size_t(index) >= editor.sequence.captions.size())
        throw ToolError("No caption with that index");
    return index;
}

// Captions that only touch (one ends where the other starts) do not overlap.
void checkCaption(const Sequence& sequence, const Caption& caption, int except) {
    if (caption.start >= caption.end)
        throw ToolError("end must be after start");
    for (size_t i = 0; i < sequence.captions.size(); ++i) {
        const Caption& other = sequence.captions[i];
        if (int(i) != except && other.start < caption.end && caption.start < other.end)
            throw ToolError(fmt::format("Overlaps the caption at {}..{}", other.start, other.end));
    }
}

ToolResult addCaptionTool(Editor& editor, const Var& args) {
    const double fps = editor.sequence.fps;
    Caption caption;
    caption.start = argFrame(args, "start", fps, 0);
    caption.end = argFrame(args, "end", fps, 0);
    caption.text = argStr(args, "text", {});
    checkCaption(editor.sequence, caption, -1);
    editor.edit("Add Caption", [&](Sequence& sequence) { edit::addCaption(sequence, caption); });
    Var result = Var::object();
    result.setProperty("index", editor.sequence.captionIndexAt(caption.start));
    return ToolResult::json(result);
}

ToolResult updateCaptionTool(Editor& editor, const Var& args) {
    const int index = captionIndex(editor, args);
    const double fps = editor.sequence.fps;
    Caption caption = editor.sequence.captions[size_t(index)];
    caption.text = argStr(args, "text", caption.text);
    caption.start = argFrame(args, "start", fps, caption.start);
    caption.end = argFrame(args, "end", fps, caption.end);
    checkCaption(editor.sequence, caption, index);
    // Nothing else overlaps it, so taking it out and adding it back only sorts the list again.
    editor.edit("Edit Caption", [&](Sequence& sequence) {
        edit::removeCaption(sequence, index);
        edit::addCaption(sequence, caption);
    });
    return ToolResult::text("Updated caption");
}

ToolResult deleteCaptionTool(Editor& editor, const Var& args) {
    editor.deleteCaption(captionIndex(editor, args));
    return ToolResult::text("Deleted caption");
}

ToolResult importCaptionsTool(Editor& editor, const Var& args) {
    const String error = editor.importCaptions(morvel::File(argStr(args, "path", {})));
    if (error.isNotEmpty())
        throw ToolError(error);
    return ToolResult::text(fmt::format("{} caption(s)", editor.sequence.captions.size()));
}

// WebVTT for a ".vtt" path (any case), else SubRip, at the path asked for; never over a file
// that is not of the kind written.
ToolResult exportCaptionsTool(Editor& editor, const Var& args) {
    const String path = argStr(args, "path", {});
    const bool vtt = morvel::File(path).getFileExtension().compareIgnoreCase(".vtt") == 0;
    refuseOtherKind(path, vtt ? FileKind::webVtt : FileKind::subRip);
    const String error = editor.exportCaptions(morvel::File(path));
    if (error.isNotEmpty())
        throw ToolError(error);
    return ToolResult::text("Wrote " + path);
}

constexpr NamedTool kCaptionTools[] = {
    {"add_caption", addCaptionTool},         {"update_caption", updateCaptionTool},
    {"delete_caption", deleteCaptionTool},   {"import_captions", importCaptionsTool},
    {"export_captions", exportCaptionsTool},
};

}  // namespace

ToolHandler captionToolHandler(std::string_view name, Editor& editor) {
    return handlerFrom(kCaptionTools, name, editor);
}

}  // namespace ardel::mcp
