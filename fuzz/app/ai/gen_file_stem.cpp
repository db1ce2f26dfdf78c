// Any text gives a stem of valid UTF-8 with no "/", NUL or control byte, never beginning or
// ending with "-".
#include <cstdlib>

#include "app/ai/Generation.h"
#include "framework/core/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto stem = ardel::gen::fileStem(text, "fallback");
    const std::string_view s = stem.toStringView();
    if (s.empty() || !morvel::unicode::isValidUTF8(s) || s.front() == '-' || s.back() == '-')
        std::abort();
    for (const char c : s)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            std::abort();
    return 0;
}
