// What the editing tools share beyond the readers: whether an argument was given at all, a
// clip list widened by its links, and the lookup of a group's handlers.
#include <set>

#include "app/editor/Editor.h"
#include "app/mcp/internal/ToolHandlers.h"
#include "app/mcp/internal/ToolLayer.h"

namespace ardel::mcp {

bool argPresent(const morvel::Var& args, std::string_view name) {
    return !args[name].isNull();
}

std::vector<std::int32_t> withLinks(const Editor& editor, const std::vector<std::int32_t>& ids, bool includeLinked) {
    std::set<std::int32_t> widened(ids.begin(), ids.end());
    if (includeLinked)
        for (const std::int32_t id : ids)
            for (const std::int32_t linked : editor.sequence.linkedClipIds(id))
                widened.insert(linked);
    return {widened.begin(), widened.end()};
}

ToolHandler findEditorTool(std::span<const EditorTool> tools, std::string_view name, Editor& editor) {
    for (const EditorTool& tool : tools)
        if (tool.name == name)
            return [&editor, run = tool.run](const morvel::Var& args) { return run(editor, args); };
    return {};
}

}  // namespace ardel::mcp
