/*
 * Runs a clip's pixel effects by walking the steps from effectSteps and handing each one to the
 * rule for its type. The steps share one image, so each effect works on the result of the one
 * before. A step with masks also keeps the picture from before its effect, which is then mixed
 * with the result by the masks' alpha.
 */
#include "app/render/cpu/EffectPass.h"

#include <algorithm>

#include "app/analysis/EffectMasks.h"
#include "app/render/colour/ColourEffects.h"
#include "app/render/cpu/Blur.h"
#include "app/render/cpu/GeometryEffects.h"
#include "app/render/internal/PixelMath.h"

namespace ardel {

namespace {

// Only blur, mask and transform take the scale here; crop, for one, cuts by percentages, which
// need none.
void applyOneEffect(morvel::Image& image, const Effect& effect, const Clip& clip, std::int64_t frame, double scale) {
    switch (effect.type) {
        case EffectType::gaussianBlur:
            applyGaussianBlur(image, effect, frame, scale);
            break;
        case EffectType::sharpen:
            applySharpen(image, effect, frame);
            break;
        case EffectType::crop:
            applyCrop(image, effect, frame);
            break;
        case EffectType::mask:
            maskEffect(image, effect, frame, scale);
            break;
        case EffectType::transform:
            applyTransform(image, effect, frame, scale);
            break;
        case EffectType::warpStabilizer:
            applyWarpStabilizer(image, effect, clip, frame);
            break;
        case EffectType::flip:
            applyFlip(image, effect);
            break;
        default:
            applyColourEffect(image, effect, frame);  // leaves types without a rule alone
            break;
    }
}

}  // namespace

bool hasPixelEffects(const Clip& clip) {
    return std::any_of(clip.effects.begin(), clip.effects.end(),
                       [](const Effect& e) { return e.on && isPixelEffect(e.type); });
}

void applyVideoEffects(morvel::Image& image, const Clip& clip, std::int64_t frame, double scale) {
    if (!hasPixelEffects(clip) || !pixel::makeARGB(image))
        return;
    for (const EffectStep& step : effectSteps(clip)) {
        const Effect& effect = clip.effects[std::size_t(step.index)];
        if (step.masks.empty()) {
            applyOneEffect(image, effect, clip, frame, scale);
            continue;
        }
        // The copy has to be taken before the effect writes over the pixels.
        const morvel::Image before = image.createCopy();
        applyOneEffect(image, effect, clip, frame, scale);
        const int w = image.getWidth(), h = image.getHeight();
        // Mixing pairs pixels by position, so it runs only when the effect kept the picture's
        // size.
        if (w == before.getWidth() && h == before.getHeight())
            mixByAlpha(image, before, effectMaskAlpha(clip, step.masks, frame, w, h, scale));
    }
}

}  // namespace ardel
