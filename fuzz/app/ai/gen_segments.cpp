// Any timing cuts into segments of whole input characters, never empty. The input is a list of
// one-byte characters; each pair of bytes that follows gives a start and an end in tenths.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ai/Generation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::int32_t maxCharacters = data[0] % 64;
    std::vector<morvel::String> characters;
    std::vector<double> starts, ends;
    for (std::size_t i = 1; i + 2 < size; i += 3) {
        const char c = "ab .!?\n1\xC3"[data[i] % 9];
        characters.emplace_back(std::string(1, c));
        starts.push_back(data[i + 1] / 10.0);
        ends.push_back(data[i + 2] / 10.0);
    }
    std::size_t held = 0;
    for (const auto& segment : ardel::gen::segmentsFromAlignment(characters, starts, ends, maxCharacters)) {
        if (segment.text.isEmpty())
            std::abort();
        held += segment.text.sizeInBytes();
    }
    if (held > characters.size())
        std::abort();
    return 0;
}
