/*
 * Writes the values a title or shape is drawn from into one string, so that layers can be compared
 * by comparing text. The enabled graphics-only effects come first in list order, followed by the
 * style fields of the clip's kind; other kinds end after the effects.
 */
#include "app/render/cpu/GraphicCacheKey.h"

#include <fmt/format.h>

#include "app/model/values/EffectDefs.h"

namespace ardel {

namespace {

// The Typewriter's cursor blinks every this many frames.
constexpr std::int64_t kCursorBlinkFrames = 15;

char flag(bool on) {
    return on ? '1' : '0';
}

}  // namespace

morvel::String graphicCacheKey(const Clip& clip, std::int64_t frame) {
    fmt::memory_buffer key;
    auto out = std::back_inserter(key);
    fmt::format_to(out, "{}|", std::int32_t(clip.kind));
    for (const Effect& effect : clip.effects) {
        if (!effect.on || !effectDef(effect.type).graphicsOnly)
            continue;
        fmt::format_to(out, "fx{}:", std::int32_t(effect.type));
        // Sampling at the frame makes an animated parameter change the key as it moves, while a
        // constant one leaves it the same.
        for (const Param& param : effect.params)
            fmt::format_to(out, "{:.6f},", param.at(frame));
        // Frames 0 to 14 write b0, 15 to 29 b1, and 30 starts again at b0.
        if (effect.type == EffectType::typewriter)
            fmt::format_to(out, "b{}", (frame / kCursorBlinkFrames) % 2);
        fmt::format_to(out, "|");
    }
    if (clip.kind == ClipKind::text) {
        const TextStyle& t = clip.text;
        fmt::format_to(out, "{}|{}|{:.6f}|{}|{}{}{}|{:.6f}|{}{}|{:.6f}|{}|{}{}|{:.6f}|{:.6f}|{:.6f}",
                       t.text.toStdString(), t.font.toStdString(), t.size, t.colour, flag(t.bold), flag(t.italic),
                       t.align, t.leading, flag(t.bg), t.bgColour, t.stroke, t.strokeColour, flag(t.shadow),
                       t.shadowColour, t.shadowDistance, t.shadowAngle, t.shadowBlur);
    } else if (clip.kind == ClipKind::shape) {
        const ShapeStyle& s = clip.shape;
        fmt::format_to(out, "{}|{:.6f}|{:.6f}|{:.6f}|{}{}|{:.6f}|{}", std::int32_t(s.type), s.w, s.h, s.corner,
                       flag(s.filled), s.fill, s.stroke, s.strokeColour);
    }
    // The buffer has no terminating zero, so its size is passed along.
    return morvel::String(std::string(key.data(), key.size()));
}

}  // namespace ardel
