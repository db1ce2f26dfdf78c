#include "framework/graphics/colour/Colour.h"
#include "framework/core/Unicode.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Saturating.h"
#include "framework/graphics/colour/Colours.h"

namespace morvel {

namespace {

std::uint8_t toByte(float x) {
    if (!(x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return 255;
    return std::uint8_t(std::round(x * 255.0f));
}

float clamp01(float x) {
    if (!(x > 0.0f))
        return 0.0f;
    return std::min(x, 1.0f);
}

// round(v) for a value known to lie in 0..255 (halves away from zero).
std::uint8_t roundedByte(float v) {
    return std::uint8_t(clampToInt(std::round(v), 0, 255));
}

std::uint32_t mulByte(std::uint32_t b, std::uint32_t k) {
    const std::uint32_t t = b * k + 128;
    return (t + (t >> 8)) >> 8;
}

Colour withAlphaByte(Colour c, std::uint8_t alpha) {
    return Colour((c.getARGB() & 0x00FFFFFFu) | (std::uint32_t(alpha) << 24));
}

}  // namespace

Colour Colour::fromFloatRGBA(float red, float green, float blue, float alpha) {
    return fromRGBA(toByte(red), toByte(green), toByte(blue), toByte(alpha));
}

Colour Colour::fromHSV(float hue, float saturation, float brightness, float alpha) {
    hue -= std::floor(hue);
    const float s = clamp01(saturation), v = clamp01(brightness);
    const float h6 = hue * 6.0f;
    const int sector = clampToInt(h6, 0, 6) % 6;
    const float f = h6 - std::floor(h6);
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    float r = 0, g = 0, b = 0;
    switch (sector) {
        case 0:
            r = v;
            g = t;
            b = p;
            break;
        case 1:
            r = q;
            g = v;
            b = p;
            break;
        case 2:
            r = p;
            g = v;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = v;
            break;
        case 4:
            r = t;
            g = p;
            b = v;
            break;
        default:
            r = v;
            g = p;
            b = q;
            break;
    }
    return fromRGBA(toByte(r), toByte(g), toByte(b), toByte(alpha));
}

Colour Colour::fromHSL(float hue, float saturation, float lightness, float alpha) {
    const float s = clamp01(saturation), l = clamp01(lightness);
    if (s == 0.0f) {
        const std::uint8_t grey = toByte(l);
        return fromRGBA(grey, grey, grey, toByte(alpha));
    }
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    auto channel = [p, q](float x) {
        x -= std::floor(x);
        if (x < 1.0f / 6.0f)
            return p + (q - p) * 6.0f * x;
        if (x < 0.5f)
            return q;
        if (x < 2.0f / 3.0f)
            return p + (q - p) * (2.0f / 3.0f - x) * 6.0f;
        return p;
    };
    return fromRGBA(toByte(channel(hue + 1.0f / 3.0f)), toByte(channel(hue)), toByte(channel(hue - 1.0f / 3.0f)),
                    toByte(alpha));
}

Colour Colour::fromString(std::string_view text) {
    text = unicode::trimAsciiWhitespace(text);
    const bool hash = !text.empty() && text.front() == '#';
    if (hash) {
        text.remove_prefix(1);
        if (text.empty())
            return {};
    }
    const bool allHex =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return unicode::hexDigitValue(c) >= 0; });
    if (allHex && (text.size() == 3 || text.size() == 6 || text.size() == 8)) {
        std::uint32_t value = 0;
        for (char c : text)
            value = (value << 4) | std::uint32_t(unicode::hexDigitValue(c));
        if (text.size() == 3) {
            const std::uint32_t r = (value >> 8) & 15, g = (value >> 4) & 15, b = value & 15;
            return fromRGB(std::uint8_t(r * 17), std::uint8_t(g * 17), std::uint8_t(b * 17));
        }
        return Colour(text.size() == 6 ? (0xFF000000u | value) : value);
    }
    if (hash)
        return {};
    return Colours::findColourForName(text).value_or(Colour());
}

Colour Colour::fromPixelARGB(PixelARGB pixel) {
    const std::uint32_t a = pixelAlpha(pixel);
    if (a == 0)
        return {};
    auto un = [a](std::uint32_t c) { return std::uint8_t(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a)); };
    return fromRGBA(un(pixelRed(pixel)), un(pixelGreen(pixel)), un(pixelBlue(pixel)), std::uint8_t(a));
}

void Colour::getHSV(float& hue, float& saturation, float& brightness) const {
    const float r = getFloatRed(), g = getFloatGreen(), b = getFloatBlue();
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    brightness = mx;
    saturation = mx > 0.0f ? d / mx : 0.0f;
    if (d <= 0.0f)
        hue = 0.0f;
    else if (mx == r)
        hue = ((g - b) / d + (g < b ? 6.0f : 0.0f)) / 6.0f;
    else if (mx == g)
        hue = ((b - r) / d + 2.0f) / 6.0f;
    else
        hue = ((r - g) / d + 4.0f) / 6.0f;
}

void Colour::getHSL(float& hue, float& saturation, float& lightness) const {
    const float r = getFloatRed(), g = getFloatGreen(), b = getFloatBlue();
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    lightness = (mx + mn) / 2.0f;
    if (d <= 0.0f) {
        saturation = 0.0f;
        hue = 0.0f;
        return;
    }
    saturation = lightness > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
    hue = getHue();
}

float Colour::getHue() const {
    float h, s, v;
    getHSV(h, s, v);
    return h;
}

float Colour::getSaturation() const {
    float h, s, v;
    getHSV(h, s, v);
    return s;
}

float Colour::getBrightness() const {
    float h, s, v;
    getHSV(h, s, v);
    return v;
}

float Colour::getPerceivedBrightness() const {
    const float r = getFloatRed(), g = getFloatGreen(), b = getFloatBlue();
    return std::sqrt(0.2126f * r * r + 0.7152f * g * g + 0.0722f * b * b);
}

PixelARGB Colour::getPixelARGB() const {
    const std::uint32_t a = getAlpha();
    return makePixelARGB(a, mulByte(getRed(), a), mulByte(getGreen(), a), mulByte(getBlue(), a));
}

String Colour::toString() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(9, '#');
    for (int i = 0; i < 8; ++i)
        text[std::size_t(1 + i)] = kDigits[(argb_ >> (28 - 4 * i)) & 15];
    return text;
}

Colour Colour::withAlpha(float alpha) const {
    return withAlphaByte(*this, toByte(alpha));
}

Colour Colour::withMultipliedAlpha(float factor) const {
    return withAlphaByte(*this, toByte(factor * getFloatAlpha()));
}

Colour Colour::withHue(float hue) const {
    float h, s, v;
    getHSV(h, s, v);
    return fromHSV(hue, s, v, getFloatAlpha());
}

Colour Colour::withSaturation(float saturation) const {
    float h, s, v;
    getHSV(h, s, v);
    return fromHSV(h, saturation, v, getFloatAlpha());
}

Colour Colour::withBrightness(float brightness) const {
    float h, s, v;
    getHSV(h, s, v);
    return fromHSV(h, s, brightness, getFloatAlpha());
}

Colour Colour::withRotatedHue(float amount) const {
    float h, s, v;
    getHSV(h, s, v);
    return fromHSV(h + amount, s, v, getFloatAlpha());
}

Colour Colour::withMultipliedSaturation(float factor) const {
    float h, s, v;
    getHSV(h, s, v);
    return fromHSV(h, s * factor, v, getFloatAlpha());
}

Colour Colour::withMultipliedBrightness(float factor) const {
    float h, s, v;
    getHSV(h, s, v);
    return fromHSV(h, s, v * factor, getFloatAlpha());
}

Colour Colour::brighter(float amount) const {
    if (!(amount > 0.0f))
        return *this;
    const float k = 1.0f / (amount + 1.0f);
    auto up = [k](std::uint8_t c) { return std::uint8_t(255 - roundedByte(k * float(255 - c))); };
    return fromRGBA(up(getRed()), up(getGreen()), up(getBlue()), getAlpha());
}

Colour Colour::darker(float amount) const {
    if (!(amount > 0.0f))
        return *this;
    const float k = 1.0f / (amount + 1.0f);
    auto down = [k](std::uint8_t c) { return roundedByte(k * float(c)); };
    return fromRGBA(down(getRed()), down(getGreen()), down(getBlue()), getAlpha());
}

Colour Colour::contrasting(float amount) const {
    const float k = clamp01(amount);
    const float target = getPerceivedBrightness() >= 0.5f ? 0.0f : 255.0f;
    auto towards = [k, target](std::uint8_t c) { return roundedByte(float(c) + (target - float(c)) * k); };
    return fromRGBA(towards(getRed()), towards(getGreen()), towards(getBlue()), getAlpha());
}

Colour Colour::interpolatedWith(Colour other, float proportion) const {
    const float t = clamp01(proportion);
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int c = int((argb_ >> shift) & 0xFF), o = int((other.argb_ >> shift) & 0xFF);
        result |= std::uint32_t(roundedByte(float(c) + float(o - c) * t)) << shift;
    }
    return Colour(result);
}

Colour Colour::overlaidWith(Colour foreground) const {
    const float as = foreground.getFloatAlpha(), ad = getFloatAlpha();
    const float ao = ad * (1.0f - as) + as;
    if (ao <= 0.0f)
        return {};
    auto mix = [&](float fg, float own) { return toByte((fg * as + own * ad * (1.0f - as)) / ao); };
    return fromRGBA(mix(foreground.getFloatRed(), getFloatRed()), mix(foreground.getFloatGreen(), getFloatGreen()),
                    mix(foreground.getFloatBlue(), getFloatBlue()), toByte(std::min(ao, 1.0f)));
}

}  // namespace morvel
