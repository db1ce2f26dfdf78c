#include "app/model/values/Timecode.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace ardel {

namespace {

// round(rate) half away from zero, below 2 counted as 1; NaN counts as 1 and rates beyond
// the 32-bit range as its largest value.
std::int64_t countingRate(double rate) noexcept {
    const double r = std::round(rate);
    if (!(r >= 2.0))
        return 1;
    if (r >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int64_t(r);
}

bool mulAdd(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t& result) noexcept {
    std::int64_t product = 0;
    return !__builtin_mul_overflow(a, b, &product) && !__builtin_add_overflow(product, c, &result);
}

}  // namespace

morvel::String timecode(std::int64_t frames, double rate) {
    const auto r = std::uint64_t(countingRate(rate));
    // The magnitude as unsigned, so that the most negative count has one too.
    const std::uint64_t m = frames < 0 ? 0 - std::uint64_t(frames) : std::uint64_t(frames);
    const std::uint64_t seconds = m / r;
    // Digits written straight into place: the views print one for every clip.
    char text[4 * 21 + 1];
    char* at = text;
    if (frames < 0)
        *at++ = '-';
    const std::uint64_t groups[4] = {seconds / 3600, seconds / 60 % 60, seconds % 60, m % r};
    for (size_t i = 0; i < 4; ++i) {
        const std::uint64_t group = groups[i];
        if (i > 0)
            *at++ = ':';
        if (group < 100) {  // at least two digits
            *at++ = char('0' + group / 10);
            *at++ = char('0' + group % 10);
        } else {
            at = std::to_chars(at, text + sizeof text, group).ptr;
        }
    }
    return morvel::String(std::string_view(text, size_t(at - text)));
}

std::optional<std::int64_t> parseTimecode(std::string_view text, double rate) {
    if (text.empty())
        return std::nullopt;
    std::vector<std::int64_t> groups;
    std::int64_t current = 0;
    bool anyDigit = false;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            if (!mulAdd(current, 10, ch - '0', current))
                return std::nullopt;
            anyDigit = true;
        } else if (ch == ':' || ch == ';' || ch == '.') {
            groups.push_back(current);
            current = 0;
        } else if (ch != ' ') {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    groups.push_back(current);

    if (groups.size() == 1) {
        // Typed without separators: two digits a field from the right (10203 is 1:02:03).
        std::vector<std::int64_t> pairs;
        std::int64_t rest = groups.front();
        do {
            pairs.insert(pairs.begin(), rest % 100);
            rest /= 100;
        } while (rest > 0);
        groups = std::move(pairs);
    }

    const std::size_t k = groups.size();
    auto field = [&](std::size_t fromRight) { return fromRight < k ? groups[k - 1 - fromRight] : 0; };
    std::int64_t total = 0;
    if (!mulAdd(field(3), 60, field(2), total) || !mulAdd(total, 60, field(1), total) ||
        !mulAdd(total, countingRate(rate), field(0), total))
        return std::nullopt;
    return total;
}

}  // namespace ardel
