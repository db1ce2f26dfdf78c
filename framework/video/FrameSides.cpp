#include "framework/video/FrameSides.h"

#include <algorithm>
#include <cstdint>

namespace morvel {

int movieSide(int side) {
    const std::int64_t even = std::int64_t(side) + (side & 1);
    return int(std::clamp<std::int64_t>(even, 2, kMaxMovieSide));
}

int stillSide(int side) {
    return std::clamp(side, 1, kMaxStillSide);
}

}  // namespace morvel
