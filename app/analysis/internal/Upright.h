#pragma once
// Turning a small plane of an analysis picture upright, as a reader turns its pictures.
#include <cstddef>
#include <vector>

namespace ardel::detail {

// The uw × uh plane (row-major, as stored) turned by `rotation` quarter turns clockwise; the
// result is uh × uw for odd turns.
template <typename T>
std::vector<T> upright(std::vector<T> unturned, int uw, int uh, int rotation) {
    rotation &= 3;
    if (rotation == 0)
        return unturned;
    const bool quarter = (rotation & 1) != 0;
    const int width = quarter ? uh : uw, height = quarter ? uw : uh;
    std::vector<T> out(unturned.size());
    const auto at = [&unturned, uw](int x, int y) {
        return unturned[std::size_t(y) * std::size_t(uw) + std::size_t(x)];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = rotation == 1   ? at(y, uh - 1 - x)
                                                                        : rotation == 2 ? at(uw - 1 - x, uh - 1 - y)
                                                                                        : at(uw - 1 - y, x);
    return out;
}

}  // namespace ardel::detail
