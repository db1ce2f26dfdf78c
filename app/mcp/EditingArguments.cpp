// The argument helpers the editing tools share beyond the readers: whether an argument was
// given at all, and a clip list widened by its links.
#include <set>

#include "app/editor/Editor.h"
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

}  // namespace ardel::mcp
