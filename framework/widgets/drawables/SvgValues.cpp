/*
 * Turns the text of SVG attributes into floats, colours and transforms, keeping no state between
 * calls. Number lists, lengths and the arguments of transform commands share one walk over the
 * text, which steps past what it cannot read instead of stopping. Colours are sorted by their
 * first characters into the rgb form, the hash form or the general colour parser. Transform lists
 * are cut at their parentheses, and each piece becomes a matrix that is folded into the result.
 */
#include "framework/widgets/drawables/internal/SvgValues.h"

#include <algorithm>
#include <cmath>

#include "framework/core/NumberFormat.h"
#include "framework/core/Saturating.h"
#include "framework/core/Unicode.h"

namespace morvel::svg {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

// Reads one number at the start of text as strtof would; consumed is 0 when there is none.
float readNumber(std::string_view text, std::size_t& consumed) {
    // The window bounds the cost of one read, so a walk over a very long run of digits does not
    // rescan the whole remainder at each step.
    const double value = numfmt::scanDouble(text.substr(0, kMaxNumberLength), consumed);
    // Converting a double beyond float's range with a plain cast is undefined, so the narrowing
    // goes through the helper.
    return toFloatSaturating(value);
}

// Calls take(number) for each number in order until it returns false.
template <typename Take>
void forEachNumber(std::string_view text, Take&& take) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Separators are optional: a number ends where the scan stops, so "5-3" gives 5 and -3,
        // and "1.5.5" gives 1.5 and .5.
        if (c == ',' || unicode::isAsciiWhitespace(c)) {
            ++i;
            continue;
        }
        std::size_t consumed = 0;
        const float value = readNumber(text.substr(i), consumed);
        // Nothing was read here, so one character is stepped over by hand; without this step the
        // loop would never advance.
        if (consumed == 0) {
            ++i;
            continue;
        }
        i += consumed;
        if (!take(value))
            return;
    }
}

// In single precision, as the percentages are meant: 50% is 127.5 and rounds up.
std::uint8_t channel(float value) {
    // The clamp must come before the cast, since 256 cast straight to eight bits would wrap to 0.
    // With it 300 becomes 255 and -5 becomes 0.
    return std::uint8_t(clampToInt(std::round(value), 0, 255));
}

// Serves rgb and rgba alike: the number of values, not the name before the parenthesis, decides
// whether there is an alpha.
Colour parseRgb(std::string_view text) {
    const std::size_t open = text.find('('), close = text.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return Colour(0xff000000);
    const std::string_view inside = text.substr(open + 1, close - open - 1);
    std::string_view tokens[4];
    std::size_t count = 0;
    // Stops after four tokens, so further values are ignored and the array cannot overflow.
    for (std::size_t i = 0; i < inside.size() && count < 4;) {
        // The slash counts as a separator so that "rgb(1 2 3 / 50%)" splits into four tokens, the
        // last being the alpha.
        const auto separator = [](char c) { return c == ',' || c == '/' || unicode::isAsciiWhitespace(c); };
        if (separator(inside[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < inside.size() && !separator(inside[end]))
            ++end;
        tokens[count++] = inside.substr(i, end - i);
        i = end;
    }
    if (count < 3)
        return Colour(0xff000000);
    const auto value = [](std::string_view token) {
        std::size_t consumed = 0;
        return readNumber(token, consumed);
    };
    // Tested per token, so plain and percentage values may be mixed: 20% is 20 * 2.55 = 51, while
    // a plain 20 stays 20.
    const auto percent = [](std::string_view token) { return token.find('%') != std::string_view::npos; };
    std::uint8_t rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = channel(value(tokens[i]) * (percent(tokens[i]) ? 2.55f : 1.0f));
    float alpha = 1.0f;
    // Both spellings are brought to the range 0 to 1 first, so 0.5 and 50% each give 127.5 and
    // then 128. With three values alpha stays 1, which gives 255.
    if (count == 4)
        alpha = value(tokens[3]) / (percent(tokens[3]) ? 100.0f : 1.0f);
    return Colour::fromRGBA(rgb[0], rgb[1], rgb[2], channel(alpha * 255.0f));
}

// A hexadecimal digit or pair as strtoul reads it: up to the first character that is not a
// digit (0 when the first is not).
std::uint32_t hexValue(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int digit = unicode::hexDigitValue(c);
        if (digit < 0)
            break;
        value = value * 16 + std::uint32_t(digit);
    }
    return value;
}

// Takes the digits without the hash and decides by their count alone; a character that is not a
// digit spoils its own channel, not the whole colour.
std::optional<Colour> parseHash(std::string_view digits) {
    switch (digits.size()) {
        case 3:
            // Multiplying by 17 repeats the digit, as the short form means: 8 becomes 136, which
            // is 0x88, and f becomes 255.
            return Colour::fromRGB(std::uint8_t(hexValue(digits.substr(0, 1)) * 17),
                                   std::uint8_t(hexValue(digits.substr(1, 1)) * 17),
                                   std::uint8_t(hexValue(digits.substr(2, 1)) * 17));
        case 6:
        case 8:
            return Colour::fromRGBA(std::uint8_t(hexValue(digits.substr(0, 2))),
                                    std::uint8_t(hexValue(digits.substr(2, 2))),
                                    std::uint8_t(hexValue(digits.substr(4, 2))),
                                    digits.size() == 8 ? std::uint8_t(hexValue(digits.substr(6, 2))) : 0xff);
        default:
            // No colour here makes parseColour hand the whole text, hash included, to
            // Colour::fromString.
            return std::nullopt;
    }
}

// One command of a transform list; identity when unknown or short of numbers.
AffineTransform command(std::string_view name, const std::vector<float>& n) {
    const std::size_t count = n.size();
    // SVG lists the matrix by columns and the transform takes it by rows, hence the shuffle: "1 0
    // 0 1 10 20" becomes {1, 0, 10, 0, 1, 20}, a move by 10 and 20.
    if (name == "matrix" && count >= 6)
        return {n[0], n[2], n[4], n[1], n[3], n[5]};
    if (name == "translate" && count >= 1)
        return AffineTransform::translation(n[0], count >= 2 ? n[1] : 0.0f);
    // A lone factor scales both axes, whereas a lone translate value leaves y alone.
    if (name == "scale" && count >= 1)
        return AffineTransform::scale(n[0], count >= 2 ? n[1] : n[0]);
    // The pivot needs both coordinates; with two numbers the second is ignored and the turn is
    // about the origin.
    if (name == "rotate" && count >= 1)
        return count >= 3 ? AffineTransform::rotation(n[0] * kRadiansPerDegree, n[1], n[2])
                          : AffineTransform::rotation(n[0] * kRadiansPerDegree);
    if (name == "skewX" && count >= 1)
        return {1.0f, std::tan(n[0] * kRadiansPerDegree), 0.0f, 0.0f, 1.0f, 0.0f};
    if (name == "skewY" && count >= 1)
        return {1.0f, 0.0f, 0.0f, std::tan(n[0] * kRadiansPerDegree), 1.0f, 0.0f};
    return {};
}

}  // namespace

std::vector<float> numbers(std::string_view text) {
    std::vector<float> out;
    forEachNumber(text, [&out](float value) {
        out.push_back(value);
        return true;
    });
    return out;
}

// Units are not applied: "10px" gives 10 and "50%" gives 50, so a caller that cares about the unit
// must look at the text itself.
float length(std::string_view text, float defaultValue) {
    float first = defaultValue;
    forEachNumber(text, [&first](float value) {
        first = value;
        return false;
    });
    return first;
}

std::string_view trim(std::string_view text) {
    return unicode::trimAsciiWhitespace(text);
}

Colour parseColour(std::string_view text) {
    text = trim(text);
    // The prefix is matched in lower case and settles the matter: such text never reaches the
    // colour names, even when its values are unusable.
    if (text.starts_with("rgb"))
        return parseRgb(text);
    if (text.starts_with('#'))
        if (const auto colour = parseHash(text.substr(1)))
            return *colour;
    return Colour::fromString(text);
}

AffineTransform parseTransform(std::string_view text) {
    // For "translate(10,0) scale(2)" the second pass puts the scale before the translation, so the
    // point (1,0) goes to 2 and then to 12.
    AffineTransform result;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t open = text.find('(', position);
        // An unfinished command ends the list, and the ones already folded in are kept.
        if (open == std::string_view::npos)
            return result;
        const std::size_t close = text.find(')', open);
        if (close == std::string_view::npos)
            return result;
        std::string_view name = text.substr(position, open - position);
        // Commands may be parted by commas as well as spaces, and whatever follows the last
        // parenthesis lands in the name, so both are stripped before it is compared.
        while (!name.empty() && (name.front() == ',' || unicode::isAsciiWhitespace(name.front())))
            name.remove_prefix(1);
        name = trim(name);
        // The command acts on a point first, then the ones before it.
        result = command(name, numbers(text.substr(open + 1, close - open - 1))).andThen(result);
        position = close + 1;
    }
    return result;
}

}  // namespace morvel::svg
