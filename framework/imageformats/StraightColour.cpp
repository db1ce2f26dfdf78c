#include "framework/imageformats/StraightColour.h"

#include <algorithm>

namespace morvel::detail {

namespace {

struct UnpremultiplyTable {
    std::uint8_t entries[256][256] = {};
    UnpremultiplyTable() {
        for (std::uint32_t a = 1; a < 256; ++a)
            for (std::uint32_t c = 0; c < 256; ++c)
                entries[a][c] = std::uint8_t(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    }
};

}  // namespace

const std::uint8_t (&unpremultiplyTable())[256][256] {
    static const UnpremultiplyTable table;
    return table.entries;
}

}  // namespace morvel::detail
