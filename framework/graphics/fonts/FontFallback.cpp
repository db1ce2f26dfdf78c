// Per-character fallback of TypefaceRegistry: which typeface draws a code point that a run's
// own face lacks. Answers, negative ones included, are remembered per code point.
#include <algorithm>
#include <unordered_set>

#include "framework/core/AsciiCase.h"
#include "framework/graphics/fonts/TypefaceRegistry.h"

namespace morvel {

namespace {

bool hasCodePoint(const std::shared_ptr<const Typeface>& typeface, uint32_t codePoint) {
    return typeface != nullptr && typeface->getGlyphIndex(codePoint) != 0;
}

}  // namespace

std::shared_ptr<const Typeface> TypefaceRegistry::findForCharacter(uint32_t codePoint,
                                                                   const std::shared_ptr<const Typeface>& primary) {
    if (hasCodePoint(primary, codePoint))
        return primary;

    std::unique_lock<std::mutex> lock(mutex_);
    if (missingCharacters_.count(codePoint) != 0)
        return primary;
    if (const auto it = characterCache_.find(codePoint); it != characterCache_.end())
        return it->second;

    const auto remember = [&](const std::shared_ptr<const Typeface>& typeface) {
        characterCache_.emplace(codePoint, typeface);
        return typeface;
    };
    for (const Entry& entry : entries_)
        if (hasCodePoint(entry.typeface, codePoint))
            return remember(entry.typeface);

    scanSystemFonts(lock);

    for (const char* family : kFallbacks) {
        const auto it = std::find_if(entries_.begin(), entries_.end(), [family](const Entry& e) {
            return familyMatches(e.family, family) && !e.italic && e.weight <= 500;
        });
        if (it == entries_.end())
            continue;
        const std::shared_ptr<const Typeface> typeface = load(*it);
        if (hasCodePoint(typeface, codePoint))
            return remember(typeface);
    }

    std::unordered_set<std::string> familiesTried;
    for (Entry& entry : entries_) {
        if (entry.typeface != nullptr || entry.path.isEmpty() || entry.italic)
            continue;
        if (!familiesTried.insert(toLowerAscii(entry.family)).second)
            continue;
        std::shared_ptr<const Typeface> typeface = Typeface::createFromFile(entry.path, entry.faceIndex);
        if (hasCodePoint(typeface, codePoint)) {
            entry.typeface = typeface;
            return remember(typeface);
        }
    }

    missingCharacters_.insert(codePoint);
    return primary;
}

}  // namespace morvel
