// A clip list widened by its links, as the clip tools take it.
#include <set>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"

namespace ardel::mcp {

std::vector<std::int32_t> withLinks(const Editor& editor, const std::vector<std::int32_t>& ids, bool includeLinked) {
    std::set<std::int32_t> widened(ids.begin(), ids.end());
    if (includeLinked)
        for (const std::int32_t id : ids)
            for (const std::int32_t linked : editor.sequence.linkedClipIds(id))
                widened.insert(linked);
    return {widened.begin(), widened.end()};
}

}  // namespace ardel::mcp
