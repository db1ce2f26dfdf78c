#include <algorithm>
#include <cmath>
#include <limits>

#include "app/render/colour/internal/SharedTableKernels.h"

namespace ardel::colour {

namespace {

// Bounds that keep i·slope + offset inside 32 bits for every byte i.
constexpr std::int64_t kMaxSlope = std::int64_t(1) << 22;
constexpr std::int64_t kMaxOffset = std::int64_t(1) << 30;
constexpr std::int64_t kNarrowMaxOffset = 0xFFFF;
// Lines near the hint that are tried: a table computed from a line in floating point is met
// within one step of it.
constexpr std::int64_t kSearch = 4;

// The least offset in -maxOffset .. maxOffset for which (base(i) + offset) / unit, rounded
// down and limited to 0 .. 255, gives every entry; none when there is none.
template <typename Base>
std::optional<std::int64_t> offsetFor(const std::uint8_t* table, std::int64_t unit, std::int64_t maxOffset, Base base) {
    std::int64_t lo = -maxOffset, hi = maxOffset + 1;  // lo <= offset < hi
    for (std::int64_t i = 0; i < 256 && lo < hi; ++i) {
        const std::int64_t o = table[i], x = base(i);
        if (o > 0)
            lo = std::max(lo, o * unit - x);
        if (o < 255)
            hi = std::min(hi, (o + 1) * unit - x);
    }
    return lo < hi ? std::optional(lo) : std::nullopt;
}

// Slopes from the hint outwards, until one finds an offset.
template <typename Line, typename Try>
std::optional<Line> nearest(double slopeHint, double scale, std::int64_t minSlope, std::int64_t maxSlope, Try fit) {
    if (!(slopeHint * scale >= double(minSlope) - double(kSearch) && slopeHint * scale <= double(maxSlope + kSearch)))
        return std::nullopt;
    const auto centre = std::int64_t(std::llround(slopeHint * scale));
    for (std::int64_t step = 0; step <= kSearch; ++step)
        for (const std::int64_t slope : {centre + step, centre - step})
            if (slope >= minSlope && slope <= maxSlope)
                if (const std::optional<std::int64_t> offset = fit(slope))
                    return Line{decltype(Line::slope)(slope), std::int32_t(*offset)};
    return std::nullopt;
}

std::int64_t narrowBase(std::int64_t i, std::int64_t slope) {
    return (i * 256 * slope) >> 16;
}

}  // namespace

std::uint8_t ClampedLine::operator()(std::uint32_t i) const noexcept {
    const std::int32_t v = (std::int32_t(i) * slope + offset) >> 16;
    return std::uint8_t(std::clamp(v, 0, 255));
}

std::uint8_t NarrowLine::operator()(std::uint32_t i) const noexcept {
    const std::int64_t held = std::clamp<std::int64_t>(narrowBase(i, slope) + offset, 0, 0xFFFF);
    return std::uint8_t(std::min<std::int64_t>(held >> 6, 255));
}

std::optional<ClampedLine> clampedLineOf(const std::uint8_t* table, double slopeHint) {
    return nearest<ClampedLine>(slopeHint, 65536, -(kMaxSlope - 1), kMaxSlope - 1, [&](std::int64_t slope) {
        return offsetFor(table, 65536, kMaxOffset, [slope](std::int64_t i) { return i * slope; });
    });
}

std::optional<NarrowLine> narrowLineOf(const std::uint8_t* table, double slopeHint) {
    return nearest<NarrowLine>(slopeHint, 1 << 14, 0, 0xFFFF, [&](std::int64_t slope) {
        return offsetFor(table, 64, kNarrowMaxOffset, [slope](std::int64_t i) { return narrowBase(i, slope); });
    });
}

}  // namespace ardel::colour
