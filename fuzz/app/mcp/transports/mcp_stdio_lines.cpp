// Any input cut into any chunks gives the same lines as the input read at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/mcp/protocol/LineFramer.h"

namespace {

std::vector<std::string> lines(const std::vector<std::string_view>& chunks) {
    ardel::mcp::LineFramer framer(64);
    std::vector<std::string> out;
    std::string line;
    for (std::string_view chunk : chunks) {
        framer.append(chunk);
        for (auto item = framer.next(line); item != ardel::mcp::LineFramer::Item::none; item = framer.next(line))
            out.push_back(item == ardel::mcp::LineFramer::Item::overlong ? std::string("\n") : line);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte seeds the chunk sizes, the rest is the input.
    unsigned seed = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string_view> chunks;
    for (std::size_t at = 0; at < input.size();) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t take = 1 + (seed >> 16) % 97;
        chunks.push_back(input.substr(at, take));
        at += take;
    }
    const auto whole = lines({input});
    if (lines(chunks) != whole)
        std::abort();
    for (const std::string& line : whole)
        if (line != "\n" && (line.size() > 64 || line.find('\n') != std::string::npos))
            std::abort();
    return 0;
}
