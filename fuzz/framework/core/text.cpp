// Hostile bytes through the UTF-8 decoder, the converters, the String searches and the number
// scanners: no crash, no hang, and the decoding invariants hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/NumberFormat.h"
#include "framework/core/String.h"
#include "framework/core/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace u = morvel::unicode;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string recoded = u::utf32ToUTF8(u::utf8ToUTF32(text));
    if ((recoded == text) != u::isValidUTF8(text) || u::utf16ToUTF8(u::utf8ToUTF16(text)) != recoded)
        __builtin_trap();
    const morvel::String s(text), needle(text.substr(size / 2, 3));
    s.replace(needle, "<>", true).indexOfIgnoreCase(needle);
    s.matchesWildcard(text.substr(size / 3), true);
    s.compareNatural(text.substr(size / 2));
    s.trim().getLastCharacters(3).split(";,", "\"'");
    s.splitLines();
    morvel::numfmt::parseInt(text, 16);
    std::size_t consumed = 0;
    morvel::numfmt::scanDouble(text, consumed);
    if (consumed > size)
        __builtin_trap();
    return 0;
}
