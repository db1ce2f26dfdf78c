// A clip's pixel effects as GPU passes over its layer texture, in the CPU effect pass's steps:
// each effect one or two full-target passes with a small record, each limited by the masks
// that follow it. Tables (curves, LUT lattices) and shapes the GPU does not draw (free-draw
// masks, mask unions) are made on the CPU and cached as textures.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/analysis/EffectMasks.h"
#include "app/analysis/MaskAlpha.h"
#include "app/analysis/MaskShapes.h"
#include "app/analysis/Stabilization.h"
#include "app/model/values/EffectParams.h"
#include "app/render/EffectParams.h"
#include "app/render/colour/ColorGrading.h"
#include "app/render/colour/ColourEffects.h"
#include "app/render/cpu/GeometryEffects.h"
#include "app/render/gpu/internal/GpuCompositorImpl.h"
#include "app/render/gpu/internal/GpuShaders.h"
#include "framework/core/Saturating.h"
#include "framework/metal/linux/GpuDevice.h"

namespace ardel {

namespace {

using Texture = morvel::metal::Texture;

// The record builders and effects below hand most parameter values to the shader records through
// this, because parameters are doubles and the shaders read 32-bit floats.
float f32(double v) {
    return morvel::toFloatSaturating(v);
}

// std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3, and the result is then
// held to the int range. The crop edges are whole pixels for this reason.
std::int32_t roundedInt(double v) {
    return morvel::clampToInt(std::round(v));
}

// Values outside 0 to 1 are clipped rather than wrapped, since the clamp runs on the long before
// the narrowing to a byte. For example, 0.5 becomes 127.5 and then 128, and 1.2 becomes 306 and
// then 255.
std::uint8_t unitByte(float v) {
    return std::uint8_t(std::clamp(std::lround(double(v) * 255.0), 0L, 255L));
}

// Fills the record of the "vovarav" pass. The shader applies exposure and gain, then tone,
// saturation, tints and the hue range in that order; the two flags set here let it skip the last
// two steps.
gpu::Vovarav vovaravRecord(const VovaravValues& v) {
    gpu::Vovarav u{};
    // The shader multiplies the colour by this, so the exponential is taken once here instead of
    // at each pixel: an exposure of 1 doubles the light and -1 halves it.
    u.expo = f32(std::exp2(v.exposure));
    u.contrast = f32(v.contrast);
    u.highlights = f32(v.highlights);
    u.shadows = f32(v.shadows);
    for (int i = 0; i < 3; ++i) {
        u.gain[i] = v.gain[std::size_t(i)];
        u.shadowTint[i] = v.shadowTint[std::size_t(i)];
        u.highlightTint[i] = v.highlightTint[std::size_t(i)];
    }
    u.sat = f32(v.saturation);
    u.vib = f32(v.vibrance);
    u.whites = f32(v.whites);
    u.blacks = f32(v.blacks);
    u.faded = f32(v.faded);
    // The fourth component of both tints carries one shared flag. The shader enters the tint step
    // when either is above zero, so with both tints at zero it leaves the colour as it is.
    const bool tinted = std::any_of(v.shadowTint.begin(), v.shadowTint.end(), [](float x) { return x != 0; }) ||
                        std::any_of(v.highlightTint.begin(), v.highlightTint.end(), [](float x) { return x != 0; });
    u.shadowTint[3] = u.highlightTint[3] = tinted ? 1.0f : 0.0f;
    u.hsl1[0] = v.hslHue;
    u.hsl1[1] = v.hslRange;
    u.hsl1[2] = v.hslSoftness;
    u.hsl1[3] = v.hslHueShift;
    u.hsl2[0] = v.hslSaturation;
    u.hsl2[1] = v.hslLuminance;
    // Needs a positive range and at least one adjustment that is not zero. Otherwise the shader
    // would convert the pixel to HSV and back for nothing. With a range of zero the step stays off
    // whatever the softness is.
    const bool hsl = v.hslRange > 0 && (v.hslHueShift != 0 || v.hslSaturation != 0 || v.hslLuminance != 0);
    u.hsl2[2] = hsl ? 1.0f : 0.0f;
    return u;
}

// Describes a rectangle or ellipse in target pixels for "shapeMask". Width and height are full
// sizes and are halved to extents, while the expansion is not multiplied by the mask's own scale.
// At a scale of 0.5, a width of 200 at 100 percent with an expansion of 10 gives 10 * 0.5 + 0.5 *
// 200 * 0.5 = 55 pixels either side of the centre.
gpu::Mask maskRecord(const MaskState& ms, int W, int H, double scale) {
    const double k = std::max(ms.scale / 100, 0.0);
    const double theta = ms.rotation * std::numbers::pi / 180;
    gpu::Mask u{};
    u.centre[0] = f32(W / 2.0 + ms.centerX * scale);
    u.centre[1] = f32(H / 2.0 + ms.centerY * scale);
    // The shader divides by the extents for an ellipse and by the feather for the edge ramp, so
    // all three are kept at half a pixel or more, also for a strongly negative expansion.
    u.extent[0] = f32(std::max(ms.expansion * scale + 0.5 * ms.width * scale * k, 0.5));
    u.extent[1] = f32(std::max(ms.expansion * scale + 0.5 * ms.height * scale * k, 0.5));
    u.feather = f32(std::max(ms.feather * scale, 0.5));
    // Anything but a rectangle is drawn as an ellipse. Bezier masks must not come here;
    // applyEffects sends those through maskTexture.
    u.shape = ms.shape == MaskShape::rectangle ? 1 : 0;
    u.invert = ms.inverted ? 1 : 0;
    u.opacity = f32(std::clamp(ms.opacity / 100, 0.0, 1.0));
    // The shader turns the pixel's offset from the centre back into the mask's own axes with this
    // pair, so the sine and cosine are worked out once per pass.
    u.rot[0] = f32(std::cos(theta));
    u.rot[1] = f32(std::sin(theta));
    return u;
}

// The key colour is a static parameter, while tolerance, softness and spill are read at the frame
// and can change over time. The colour is reduced to its two chroma components, so the shader's
// distance test ignores brightness.
gpu::Key keyRecord(const Effect& effect, std::int64_t frame) {
    const std::uint32_t colour = colourFromParam(staticParam(effect, ChromaKeyParam::keyColor));
    const float kr = float((colour >> 16) & 0xFF) / 255, kg = float((colour >> 8) & 0xFF) / 255,
                kb = float(colour & 0xFF) / 255;
    gpu::Key u{};
    // These factors must stay the same as the ones in the shader's chromaKey, since the distance
    // is taken between the two results. A pure green key gives (-0.3854, -0.4542).
    u.keyCbCr[0] = -0.1146f * kr - 0.3854f * kg + 0.5f * kb;
    u.keyCbCr[1] = 0.5f * kr - 0.4542f * kg - 0.0458f * kb;
    u.tol = f32(paramAt(effect, ChromaKeyParam::tolerance, frame) / 100) * 0.6f;
    // The shader divides by the softness, so it never reaches zero; at a softness of 0 the edge is
    // still a very narrow ramp.
    u.soft = std::max(f32(paramAt(effect, ChromaKeyParam::softness, frame) / 100) * 0.6f, 0.001f);
    u.spill = f32(paramAt(effect, ChromaKeyParam::spillSuppression, frame) / 100);
    // Index of the strongest channel, in which the shader suppresses spill: 0 red, 1 green, 2
    // blue. Ties go to green first and then to blue, so a grey key counts as green.
    u.dom = kg >= kr && kg >= kb ? 1 : kb >= kr ? 2 : 0;
    return u;
}

// The shader starts from an output pixel and asks where it lies in the source, so it needs the
// inverse of the forward transform. The four matrix terms go in row by row, followed by the
// translation.
gpu::Xf xfRecord(const morvel::AffineTransform& forward, float opacity) {
    const morvel::AffineTransform i = forward.inverted();
    gpu::Xf u{};
    u.m[0] = i.m00;
    u.m[1] = i.m01;
    u.m[2] = i.m10;
    u.m[3] = i.m11;
    u.o[0] = i.m02;
    u.o[1] = i.m12;
    u.opacity = opacity;
    return u;
}

// The lattice edge that fits the device: N·N texels wide at most.
int latticeLimit() {
    // A lattice of edge N is stored N * N texels wide, so the limit is the square root of the
    // widest texture: 16384 gives 128 and 8192 gives 90. The lower bound of 2 keeps the N - 1
    // divisor in lutTexture above zero.
    const auto* device = morvel::platform::GpuDevice::shared();
    const int side = device != nullptr && device->maxTextureSize() > 0 ? device->maxTextureSize() : 16384;
    return std::max(int(std::sqrt(double(side))), 2);
}

}  // namespace

// One map serves the curves, LUT and mask textures, kept apart by the start of their keys. Once it
// holds more than kMaxEffectTextures entries it is emptied as a whole before the new one goes in;
// there is no order of last use, so later frames rebuild what they still need.
void GpuCompositor::Impl::storeEffectTexture(const std::string& key, EffectTexture entry) {
    if (textures.size() > kMaxEffectTextures)
        textures.clear();
    textures[key] = std::move(entry);
}

// Returns a 256 × 1 table with one output level per input level and channel, for "curvesLut".
// Returns an empty texture when it cannot be made, and that result is not cached, so the next call
// tries again.
Texture GpuCompositor::Impl::curvesTexture(const CurveSet& curves) {
    std::string key = "curves";
    // The key is made from the curve values themselves, so equal curves on different clips share a
    // texture. Six decimals also means that sets differing by less than that are treated as the
    // same.
    for (const float v : curves.toData())
        key += fmt::format(":{:.6f}", v);
    if (const auto it = textures.find(key); it != textures.end())
        return it->second.texture;
    const CurveTables tables = curveTables(curves);
    morvel::Image image(morvel::Image::ARGB, 256, 1, false);
    const auto bd = image.getBitmapData();
    std::uint8_t* p = bd.getLinePointer(0);
    for (std::size_t i = 0; i < 256; ++i, p += 4) {
        // The tables lie one after the other as red, green and blue, 256 entries each, while the
        // image's bytes run blue, green, red, alpha. Entry 10 of blue is therefore tables[522].
        p[0] = unitByte(tables[512 + i]);
        p[1] = unitByte(tables[256 + i]);
        p[2] = unitByte(tables[i]);
        p[3] = 255;
    }
    Texture texture = tableTexture(image);
    if (!texture.isEmpty())
        storeEffectTexture(key, {texture, nullptr});
    return texture;
}

Texture GpuCompositor::Impl::tableTexture(const morvel::Image& image) {
    // Half floats, so that filtering between entries is not rounded to 8 bits again.
    Texture texture =
        Texture::create(image.getWidth(), image.getHeight(), Texture::Usage::shaderRead, Format::rgba16Float);
    // A texture whose upload failed is replaced by an empty one, so that callers test a single
    // condition and never cache a table without contents.
    return !texture.isEmpty() && texture.upload(image) ? texture : Texture();
}

// Lays a cube out as a flat picture: green picks the row, blue picks one of N tiles side by side
// and red the column within the tile. The shader's lut3d blends two neighbouring tiles for blue
// and leaves red and green to the sampler.
Texture GpuCompositor::Impl::lutTexture(const std::string& reference, const std::shared_ptr<const CubeLut>& lut) {
    // The address tells apart two loads of the same reference. The cache entry also holds the
    // shared pointer, so while it is in the map the address cannot be given to another LUT.
    const std::string key = fmt::format("lut:{}:{}", reference, static_cast<const void*>(lut.get()));
    if (const auto it = textures.find(key); it != textures.end())
        return it->second.texture;
    if (!lut->isComplete())
        return {};
    // A lattice wider than the device allows is resampled to the largest edge that fits.
    const int N = std::min(lut->size, latticeLimit());
    morvel::Image image(morvel::Image::ARGB, N * N, N, false);
    const auto bd = image.getBitmapData();
    for (int g = 0; g < N; ++g) {
        std::uint8_t* p = bd.getLinePointer(g);
        for (int b = 0; b < N; ++b)
            for (int r = 0; r < N; ++r, p += 4) {
                float rgb[3];
                if (N == lut->size) {
                    // In the table red runs fastest, then green, then blue. With N = 2, the entry
                    // for b = 1, g = 1, r = 0 starts at ((1 * 2 + 1) * 2 + 0) * 3 = 18 and lands
                    // in row 1, column 2.
                    const std::size_t at = ((std::size_t(b) * N + g) * N + r) * 3;
                    std::copy_n(lut->data.begin() + std::ptrdiff_t(at), 3, rgb);
                } else {
                    // Lattice point i of N over the table's own domain.
                    const auto in = [&](int c, int i) {
                        // N - 1 is at least 1 here: this branch runs only when N came from
                        // latticeLimit, which gives 2 or more. A table of size 1 is copied by the
                        // other branch.
                        const float t = float(i) / float(N - 1);
                        return lut->domainMin[std::size_t(c)] +
                               (lut->domainMax[std::size_t(c)] - lut->domainMin[std::size_t(c)]) * t;
                    };
                    // Because the points span the table's full domain, the shader can go on using
                    // the original domainMin and domainMax with the smaller lattice.
                    lut->sample(in(0, r), in(1, g), in(2, b), rgb);
                }
                p[0] = unitByte(rgb[2]);
                p[1] = unitByte(rgb[1]);
                p[2] = unitByte(rgb[0]);
                p[3] = 255;
            }
    }
    Texture texture = tableTexture(image);
    if (!texture.isEmpty())
        storeEffectTexture(key, {texture, lut});
    return texture;
}

// Runs the clip's effects in step order, each pass reading the current texture and writing a new
// one that takes its place. The size W × H stays fixed for the whole chain, and scale turns
// parameter lengths into pixels of this picture. Passes are only recorded in cmd; nothing is drawn
// before the caller commits it.
Texture GpuCompositor::Impl::applyEffects(const gpu::CommandBuffer& cmd, Texture texture, const Clip& clip,
                                          std::int64_t frame, double scale) {
    const int W = texture.width, H = texture.height;
    const Format format = targetFormat;
    // Runs one pass and moves the chain on to its output. When no target can be had, the chain
    // keeps its texture, so the effect is left out and the following ones still run.
    const auto run = [&](const char* name, const auto* uniform) {
        const Texture out = target(W, H, format);
        if (out.isEmpty())
            return;
        pass(cmd, name, texture, out, uniform);
        texture = out;
    };
    // The same step for shaders that read a second texture. An empty second texture, such as a
    // table that could not be made, also leaves the effect out.
    const auto run2 = [&](const char* name, const Texture& second, const auto* uniform) {
        const Texture out = target(W, H, format);
        if (out.isEmpty() || second.isEmpty())
            return;
        pass2(cmd, name, texture, second, out, uniform);
        texture = out;
    };
    const std::nullptr_t none = nullptr;
    // A typed null for shaders without a record: the lambdas take `const auto*`, which cannot be
    // deduced from a plain nullptr.
    const auto noUniform = static_cast<const gpu::Matte*>(none);

    const auto apply = [&](const Effect& E) {
        switch (E.type) {
            case EffectType::dadaduzOzare: {
                const gpu::Vovarav u = vovaravRecord(vovaravValues(E, frame));
                run("vovarav", &u);
                break;
            }
            case EffectType::gaussianBlur: {
                const double sigma = paramAt(E, GaussianBlurParam::blurriness, frame) * 0.5 * scale;
                // Written as a negated test so that a sigma that is not a number is skipped too,
                // along with blurs too small to matter.
                if (!(sigma >= 0.5))
                    break;
                // r * (r + 1) is the variance of three box averages of radius r run one after the
                // other, so the Gaussian gets the spread of such a triple box blur. At scale 1, a
                // blurriness of 40 gives sigma 20, r = 12, sg = 12.49 and a radius of 38 texels.
                const double r = std::max(std::round(0.58 * sigma), 1.0);
                const double sg = std::sqrt(r * (r + 1));
                gpu::Blur u{};
                u.sigma = f32(sg);
                u.radius = morvel::clampToInt(std::ceil(3 * sg));
                // A tap reads two texels: at most 96 taps a side before the stride grows.
                u.stride = std::max((u.radius + 191) / 192, 1);
                u.step[0] = 1.0f / float(W);
                run("gaussianBlur", &u);
                // The horizontal step must be cleared before the second run, or the blur would go
                // along a diagonal. Two one-dimensional passes give the same result as a square
                // kernel at far less cost.
                u.step[0] = 0;
                u.step[1] = 1.0f / float(H);
                run("gaussianBlur", &u);
                break;
            }
            case EffectType::blackAndWhite:
                run("blackWhite", noUniform);
                break;
            case EffectType::crop: {
                // The record holds edges, not widths: left and top are inside, right and bottom
                // are the first pixels outside. With W = 1920 and 10 percent on both sides the
                // kept columns are 192 to 1727. When the sides meet or cross, no pixel passes the
                // shader's test and the layer turns transparent.
                const gpu::Crop u{{roundedInt(paramAt(E, CropParam::left, frame) * W / 100),
                                   roundedInt(paramAt(E, CropParam::top, frame) * H / 100),
                                   W - roundedInt(paramAt(E, CropParam::right, frame) * W / 100),
                                   H - roundedInt(paramAt(E, CropParam::bottom, frame) * H / 100)}};
                run("cropEdges", &u);
                break;
            }
            case EffectType::invert: {
                const float amount = f32(paramAt(E, InvertParam::amount, frame) / 100);
                run("invertColours", &amount);
                break;
            }
            case EffectType::brightnessContrast: {
                const gpu::BC u{f32(paramAt(E, BrightnessContrastParam::brightness, frame) / 100),
                                f32(paramAt(E, BrightnessContrastParam::contrast, frame) / 100)};
                run("brightnessContrast", &u);
                break;
            }
            case EffectType::vignette: {
                const double mid = paramAt(E, VignetteParam::midpoint, frame) / 100;
                // The inner radius is three quarters of the midpoint, which is held between 0.05
                // and 1. The constant is 0.05 * 0.75, so there is no jump at the lower limit; a
                // midpoint of 50 gives 0.375.
                const gpu::Vig u{f32(paramAt(E, VignetteParam::amount, frame) / 100),
                                 mid < 0.05 ? 0.0375f : f32(std::min(mid, 1.0) * 0.75),
                                 {float(W), float(H)}};
                run("vignette", &u);
                break;
            }
            case EffectType::sharpen: {
                const float amount = f32(paramAt(E, SharpenParam::amount, frame) / 100);
                run("sharpen", &amount);
                break;
            }
            case EffectType::mask: {
                const MaskState ms = maskState(E, frame);
                if (ms.shape == MaskShape::bezier) {
                    // Fewer than three vertices enclose no area, so the path does not mask at all
                    // and the layer stays whole.
                    if (ms.path.vertices.size() < 3)
                        break;
                    // Size and scale are part of the key because the mask is rasterised for
                    // exactly this picture; a preview and an export therefore use different
                    // entries.
                    const std::string key = "mask:" + maskKey(ms, W, H, scale).toStdString();
                    run2("maskTexture", maskTexture(key, ms, W, H, scale), noUniform);
                    break;
                }
                const gpu::Mask u = maskRecord(ms, W, H, scale);
                run("shapeMask", &u);
                break;
            }
            case EffectType::chromaKey: {
                const gpu::Key u = keyRecord(E, frame);
                run("chromaKey", &u);
                break;
            }
            case EffectType::transform: {
                const float opacity = f32(std::clamp(paramAt(E, TransformParam::opacity, frame) / 100, 0.0, 1.0));
                const gpu::Xf u = xfRecord(transformEffectMatrix(E, frame, W, H, scale), opacity);
                run("transformFx", &u);
                break;
            }
            case EffectType::warpStabilizer: {
                // Without a transform for this frame the picture passes through untouched.
                // Otherwise the stabilizer shares the shader of the transform effect, at full
                // opacity.
                if (const auto T = stabilizeTransform(E, clip, frame, W, H)) {
                    const gpu::Xf u = xfRecord(*T, 1.0f);
                    run("transformFx", &u);
                }
                break;
            }
            case EffectType::rgbCurves: {
                const CurveSet curves = CurveSet::fromData(E.data);
                // Identity curves are skipped, which spares a pass and also the rounding of the
                // picture to the table's 256 levels.
                if (!curves.isIdentity())
                    run2("curvesLut", curvesTexture(curves), noUniform);
                break;
            }
            case EffectType::colorWheels: {
                const WheelOffsets o = wheelOffsets(E, frame);
                // The nine offsets are three RGB triples for shadows, midtones and highlights. The
                // shader weighs them by luminance with (1 - l)², 2l(1 - l) and l², which add up to
                // 1: at l = 0.5 the weights are 0.25, 0.5 and 0.25.
                const gpu::Wheels u{{o[0], o[1], o[2], 0}, {o[3], o[4], o[5], 0}, {o[6], o[7], o[8], 0}};
                run("colorWheels", &u);
                break;
            }
            case EffectType::lut: {
                if (E.text.isEmpty())
                    break;
                const std::string reference = E.text.toStdString();
                const std::shared_ptr<const CubeLut> lut = loadCubeLut(reference, nullptr);
                if (!lut)
                    break;
                // A lattice that cannot be made leaves the layer unchanged, as an unloadable LUT does.
                const Texture lattice = lutTexture(reference, lut);
                if (lattice.isEmpty())
                    break;
                gpu::Lut3 u{};
                for (std::size_t c = 0; c < 3; ++c) {
                    u.dmin[c] = lut->domainMin[c];
                    u.dmax[c] = lut->domainMax[c];
                }
                // The edge is taken from the texture and not from lut->size, since lutTexture may
                // have resampled to a smaller lattice. The shader finds its tiles with this
                // number.
                u.n = float(lattice.height);
                u.intensity = f32(std::clamp(paramAt(E, LutParam::intensity, frame) / 100, 0.0, 1.0));
                run2("lut3d", lattice, &u);
                break;
            }
            case EffectType::posterize:
            case EffectType::tint:
            case EffectType::flip: {
                // The three effects share one shader, which chooses its branch by the first of
                // these twelve floats. They are copied in order as the vectors a, b and c.
                const ColourFxUniform v = colourFxUniform(E, frame, W, H);
                gpu::ColourFx u{};
                std::copy_n(v.begin(), 4, u.a);
                std::copy_n(v.begin() + 4, 4, u.b);
                std::copy_n(v.begin() + 8, 4, u.c);
                run("colourFx", &u);
                break;
            }
            default:
                break;
        }
    };

    // A step is one effect with the masks that limit it. Without masks the effect's result is
    // simply the next input.
    for (const EffectStep& step : effectSteps(clip)) {
        const Effect& E = clip.effects[std::size_t(step.index)];
        if (step.masks.empty()) {
            apply(E);
            continue;
        }
        // The picture from before the effect is kept, because maskMix goes back to it wherever the
        // mask is transparent.
        const Texture before = texture;
        apply(E);
        if (texture.width != W || texture.height != H)
            continue;
        // The masks of the step are combined into one alpha plane on the CPU at the size of the
        // picture, since maskMix reads all three textures at the same pixel. Where the alpha is
        // 0.25, a quarter of the effect shows.
        const Texture m = upload(alphaToImage(effectMaskAlpha(clip, step.masks, frame, W, H, scale), W, H));
        const Texture out = target(W, H, format);
        if (m.isEmpty() || out.isEmpty())
            continue;
        pass3(cmd, "maskMix", texture, before, m, out);
        texture = out;
    }
    return texture;
}

// Returns the rasterised mask for a key the caller has built from the same mask state, size and
// scale. The key must cover everything the image depends on, since a hit returns the stored
// texture without looking at the other arguments.
Texture GpuCompositor::Impl::maskTexture(const std::string& key, const MaskState& ms, int W, int H, double scale) {
    if (const auto it = textures.find(key); it != textures.end())
        return it->second.texture;
    Texture texture = Texture::fromImage(maskAlphaImage(ms, W, H, scale), Texture::Usage::shaderRead);
    if (!texture.isEmpty())
        storeEffectTexture(key, {texture, nullptr});
    return texture;
}

}  // namespace ardel
