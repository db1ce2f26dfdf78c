#pragma once
// The layout of a title: its lines as glyph outlines placed about a centre, the block they
// span, and the typewriter's partial reveal with its cursor.
#include <cstdint>
#include <string_view>

#include "app/model/values/Clip.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/paths/Path.h"

namespace ardel::detail {

struct TextBlock {
    morvel::Path outline;            // every drawn glyph, plus the cursor bar when drawn
    morvel::Rectangle<float> block;  // the whole text's box, whatever is revealed
    float cursorX = -1;              // where the reveal stopped, on cursorBaseline; -1 without reveal
    float cursorBaseline = 0;
};

// The style's text laid out centred on (centreX, centreY), every length × scale. maxChars < 0
// reveals everything, else that many code points; `cursor` asks for the typewriter's bar.
TextBlock layoutText(const TextStyle& style, float scale, float centreX, float centreY, std::int64_t maxChars,
                     bool cursor);

// Code points of UTF-8 text, counted as the bytes that are not continuation bytes.
std::int64_t codePointCount(std::string_view text);

}  // namespace ardel::detail
