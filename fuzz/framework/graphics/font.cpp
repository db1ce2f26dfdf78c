// Font bytes: parse each face, then ask for every metric, every glyph outline (until the
// input's budget of path elements is spent, which keeps each input quick; no one outline may
// exceed the font limits' bound) and the kerning of every pair of the first glyphs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framework/graphics/fonts/FontLimits.h"
#include "framework/graphics/fonts/OpenTypeFont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kElementBudget = std::size_t(1) << 16;
    constexpr std::uint32_t kKernedGlyphs = 64;
    auto bytes = std::make_shared<const morvel::OpenTypeFont::Data>(data, data + size);
    const int faces = std::min(morvel::OpenTypeFont::getNumFontsInFile(bytes->bytes()), 4);
    std::size_t elements = 0;
    for (int index = 0; index < std::max(faces, 1); ++index) {
        const auto face = morvel::OpenTypeFont::create(bytes, index);
        if (face == nullptr)
            continue;
        for (std::uint32_t cp = 0; cp < 0x300; ++cp)
            (void)face->getGlyphIndex(cp);
        (void)face->getGlyphIndex(0x1F600);
        for (std::uint32_t g = 0; g < face->getNumGlyphs() + 2; ++g) {
            (void)face->getAdvanceWidth(g);
            (void)face->getLeftSideBearing(g);
            if (elements < kElementBudget) {
                const std::size_t drawn = face->getGlyphOutline(g).size();
                if (drawn > std::size_t(morvel::fontlimits::kMaxOutlineElements))
                    std::abort();  // one glyph past what the limits promise
                elements += drawn;
            }
        }
        const std::uint32_t kerned = std::min(face->getNumGlyphs(), kKernedGlyphs);
        for (std::uint32_t left = 0; left < kerned; ++left)
            for (std::uint32_t right = 0; right < kerned; ++right)
                (void)face->getKerning(left, right);
    }
    return 0;
}
