// Splitting never fails, and words quoted back into one line split into the same words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/ai/AiSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto words = ardel::splitArguments(text);
    std::string line;
    for (const auto& word : words) {
        line += " '";
        for (char c : word.toStringView())
            line += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
        line += "'";
    }
    const auto again = ardel::splitArguments(line);
    if (again.size() != words.size())
        std::abort();
    for (int i = 0; i < words.size(); ++i)
        if (again[i] != words[i])
            std::abort();
    return 0;
}
