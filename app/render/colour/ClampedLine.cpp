#include <algorithm>
#include <cmath>
#include <limits>

#include "app/render/colour/internal/SharedTableKernels.h"

namespace ardel::colour {

namespace {

// Bounds that keep i·slope + offset inside 32 bits for every byte i.
constexpr std::int64_t kMaxSlope = std::int64_t(1) << 22;
constexpr std::int64_t kMaxOffset = std::int64_t(1) << 30;
// Lines near the hint that are tried: a table computed from a line in floating point is met
// within one step of it.
constexpr std::int64_t kSearch = 4;
constexpr std::int64_t kOne = std::int64_t(1) << 16;

// The least offset that gives every entry with this slope, if any.
std::optional<std::int64_t> offsetFor(const std::uint8_t* table, std::int64_t slope) {
    std::int64_t lo = -kMaxOffset, hi = kMaxOffset + 1;  // lo <= offset < hi
    for (std::int64_t i = 0; i < 256 && lo < hi; ++i) {
        const std::int64_t o = table[i], x = i * slope;
        if (o > 0)
            lo = std::max(lo, o * kOne - x);
        if (o < 255)
            hi = std::min(hi, (o + 1) * kOne - x);
    }
    return lo < hi ? std::optional(lo) : std::nullopt;
}

}  // namespace

std::uint8_t ClampedLine::operator()(std::uint32_t i) const noexcept {
    const std::int32_t v = (std::int32_t(i) * slope + offset) >> 16;
    return std::uint8_t(std::clamp(v, 0, 255));
}

std::optional<ClampedLine> clampedLineOf(const std::uint8_t* table, double slopeHint) {
    if (!(std::fabs(slopeHint) * double(kOne) < double(kMaxSlope - kSearch)))
        return std::nullopt;
    const auto centre = std::int64_t(std::llround(slopeHint * double(kOne)));
    for (std::int64_t step = 0; step <= kSearch; ++step)
        for (const std::int64_t slope : {centre + step, centre - step})
            if (const auto offset = offsetFor(table, slope))
                return ClampedLine{std::int32_t(slope), std::int32_t(*offset)};
    return std::nullopt;
}

}  // namespace ardel::colour
