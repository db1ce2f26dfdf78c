#include "app/ai/TextCut.h"

#include <string>

namespace ardel {

morvel::String cutText(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return morvel::String(std::string(text));
    std::size_t end = maxBytes;
    // Back off over continuation bytes (10xxxxxx) to the start of the character that the cut
    // would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return morvel::String(std::string(text.substr(0, end)) + "\xE2\x80\xA6");
}

}  // namespace ardel
