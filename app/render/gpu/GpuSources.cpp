// Where the GPU compositor's layer textures come from: movie frames from readers kept open
// between frames, stills uploaded once, titles and shapes drawn once per cache key, nested
// sequences and track mattes from child compositors, and the downsample copy of every source.
#include <algorithm>
#include <cmath>

#include "app/render/cpu/GraphicCacheKey.h"
#include "app/render/cpu/GraphicEffects.h"
#include "app/render/cpu/GraphicLayers.h"
#include "app/render/cpu/LayerGeometry.h"
#include "app/render/cpu/LayerPlan.h"
#include "app/render/gpu/internal/GpuCompositorImpl.h"
#include "app/render/gpu/internal/GpuShaders.h"
#include "framework/core/Saturating.h"
#include "framework/metal/MetalRenderer.h"
#include "framework/metal/linux/GpuDevice.h"

namespace ardel {

namespace {

using Texture = morvel::metal::Texture;

// A side never falls below 1: a computed side of 0.3 rounds to 0 and comes back as 1, so a very
// thin picture still gets a texture.
int roundedSide(double v) {
    return std::max(morvel::clampToInt(std::round(v)), 1);
}

// The largest texture side the device takes (the GPU returns nothing past it).
int maxTextureSide() {
    // 16384 stands in when there is no shared device or it reports no positive limit.
    const auto* device = morvel::platform::GpuDevice::shared();
    return device != nullptr && device->maxTextureSize() > 0 ? device->maxTextureSize() : 16384;
}

}  // namespace

// For pictures that no cache here holds: the texture goes into keepAlive, whereas stills, graphics
// and placeholders stay in their own maps. An empty texture is returned but not kept.
Texture GpuCompositor::Impl::upload(const morvel::Image& image) {
    Texture texture = Texture::fromImage(image, Texture::Usage::shaderRead);
    if (!texture.isEmpty())
        keep(texture);
    return texture;
}

Texture GpuCompositor::Impl::downsampled(const gpu::CommandBuffer& cmd, const Texture& source, int rotation,
                                         bool opaque, double rw, double rh) {
    // An odd number of quarter turns swaps the sides, so a 1920x1080 source with rotation 1 is
    // measured as 1080x1920 and the target is already upright.
    const bool quarter = (rotation & 1) != 0;
    const double sw = quarter ? source.height : source.width;
    const double sh = quarter ? source.width : source.height;
    // The smaller ratio keeps the aspect and the cap at 1 prevents enlarging: 3840x2160 asked to
    // fit 960x960 gives k = min(0.25, 0.44) = 0.25, a 960x540 target.
    const double k = std::min({rw / sw, rh / sh, 1.0});
    const int w = roundedSide(k * sw), h = roundedSide(k * sh);
    const Texture P = target(w, h, targetFormat);
    if (P.isEmpty())
        return P;
    // Half the larger reduction ratio, rounded up. A 4:1 reduction gives q = 2 and a footprint of
    // one target pixel; up to 2:1 gives q = 1 and a zero footprint. Past 8:1 the taps stay at 4.
    const int q = int(std::ceil(std::max(sw / w, sh / h) * 0.5));
    gpu::Down down{};
    down.footprint[0] = q < 2 ? 0.0f : 1.0f / float(w);
    down.footprint[1] = q < 2 ? 0.0f : 1.0f / float(h);
    down.taps = std::clamp(q, 1, 4);
    down.turns = rotation;
    down.opaque = opaque ? 1 : 0;
    pass(cmd, "downsample", source, P, &down);
    return P;
}

// Cached by media id, so later calls skip both the pool and the upload. Only a texture that was
// made is stored; after a failure the next call tries again.
Texture GpuCompositor::Impl::stillTexture(std::int32_t media) {
    if (const auto it = stills.find(media); it != stills.end())
        return it->second;
    morvel::Image image = pool.image(media);
    if (image.isNull())
        return {};
    // Past the device's limit the texture would come back empty and the still vanish.
    const int limit = maxTextureSide();
    // Both sides shrink by one factor: with a limit of 16384, 20000x10000 gives k = 0.8192 and
    // becomes 16384x8192.
    if (image.getWidth() > limit || image.getHeight() > limit) {
        const double k = std::min(double(limit) / image.getWidth(), double(limit) / image.getHeight());
        image = image.rescaled(std::min(roundedSide(k * image.getWidth()), limit),
                               std::min(roundedSide(k * image.getHeight()), limit), morvel::Image::triangle);
    }
    Texture texture = Texture::fromImage(image, Texture::Usage::shaderRead);
    if (!texture.isEmpty())
        stills[media] = texture;
    return texture;
}

// Tries sources in order: offline placeholder, interpolated frame, native frame, then a converted
// frame. Only the native path returns a non-zero rotation, which is still to be applied to the
// texture; the others leave it at 0.
Texture GpuCompositor::Impl::videoTexture(const Clip& clip, double t, int& rotation) {
    rotation = 0;
    const std::optional<MediaInfo> info = pool.info(clip.media);
    if (!info)
        return {};
    if (info->offline) {
        // Width fills the upper 32 bits and height the lower, so offline media of equal size share
        // one placeholder. The cast through uint32 keeps a negative height from spreading its sign
        // into the width.
        const std::uint64_t key = (std::uint64_t(std::uint32_t(info->width)) << 32) | std::uint32_t(info->height);
        Texture& placeholder = offline[key];
        if (placeholder.isEmpty())
            placeholder =
                Texture::fromImage(mediaOfflineImage(std::min(info->width, 1920), std::min(info->height, 1080)),
                                   Texture::Usage::shaderRead);
        return placeholder;
    }
    Reader& entry = readerFor(readers, interpolator, pool, clip, useProxies.load(), stamp);
    if (!entry.reader)
        return {};
    morvel::VideoReader& reader = *entry.reader;
    // Set on every call because the reader stays open between frames while the target format and
    // colour can change.
    reader.setOutputOptions(readerOptions(reader.info, targetFormat == Format::rgba16Float, std::int32_t(colour)));
    const double r = reader.info.fps > 0 ? reader.info.fps : 30.0;
    const double duration = reader.info.duration;
    // Stops half a frame before the end: 10 s at 25 fps gives at most 9.98, inside the last frame.
    // With a duration of 0, every t gives 0.
    const double at = t < 0 ? 0.0 : std::min(t, std::max(duration - 0.5 / r, 0.0));

    // A held clip skips interpolation, and a null result falls through to the native frame.
    if (clip.interpolation != TimeInterpolation::frameSampling && clip.hold < 0) {
        const morvel::Image image =
            interpolator.frameAt(clip.id, reader, info->width, info->height, clip.interpolation, at);
        if (!image.isNull())
            return upload(image);
    }
    std::shared_ptr<morvel::VideoFrame> frame = reader.nativeFrameAt(at);
    // A second try one frame earlier, for a stream whose last frame can't be had at its stated
    // duration: 9.94 in the 10 s, 25 fps case.
    if (!frame && duration > 0)
        frame = reader.nativeFrameAt(std::max(duration - 1.5 / r, 0.0));
    if (frame) {
        // Linux has no zero-copy wrap: the cache uploads the frame's buffer once.
        rotation = frame->rotation;
        Texture texture = textureCache.textureFor(*frame);
        if (!texture.isEmpty())
            return texture;
    }
    // The native frame may have set a rotation before its texture came back empty, so it is
    // cleared again.
    rotation = 0;
    return upload(reader.frameAt(at, info->width, info->height));
}

Texture GpuCompositor::Impl::graphicTexture(const Clip& clip, int W, int H, double s, std::int64_t frame,
                                            const Sequence& sequence) {
    // The scale joins the key: after a sequence resize at an unchanged output size the title
    // is drawn at the new scale.
    const std::string key = fmt::format("{}|{}x{}|{}x{}", graphicCacheKey(clip, frame).toStdString(), W, H,
                                        sequence.width, sequence.height);
    // One entry per clip id: a new key replaces the clip's earlier picture.
    TextTex& entry = graphics[clip.id];
    if (entry.key == key && !entry.texture.isEmpty())
        return entry.texture;
    // The old texture goes before drawing starts, so a failure can't leave the previous picture
    // under the new key. The entry then stays empty and the next call draws again.
    entry.key = key;
    entry.texture = {};
    if (hasGraphicEffects(clip)) {
        entry.texture = Texture::fromImage(renderGraphicLayer(clip, W, H, s, frame), Texture::Usage::shaderRead);
        return entry.texture;
    }
    Texture texture = Texture::create(W, H, Texture::Usage::renderTarget, Format::bgra8Unorm);
    if (texture.isEmpty())
        return texture;
    bool drawn = false;
    {
        // The inner block destroys the Graphics and then the renderer before the texture is
        // stored.
        morvel::metal::MetalRenderer renderer(texture, 1.0f, 4, false);
        if (renderer.isValid()) {
            morvel::Graphics g(renderer);
            drawGraphicLayer(g, clip, W, H, s, frame);
            drawn = true;
        }
    }
    // If no renderer could be opened on the target, the same layer is drawn on the CPU and
    // uploaded.
    entry.texture =
        drawn ? texture : Texture::fromImage(renderGraphicLayer(clip, W, H, s, frame), Texture::Usage::shaderRead);
    return entry.texture;
}

// The child compositor is kept per clip id and works one level deeper, which is how the depth
// check ends sequences that nest each other. fw and fh are written only once that check has
// passed.
Texture GpuCompositor::Impl::nestTexture(const Sequence& sequence, const Clip& clip, const MotionValues& m, double t,
                                         int W, double& fw, double& fh) {
    Sequence scratch;
    const Sequence* nestedSequence = nestedFor(clip, library.get(), scratch);
    if (nestedSequence == nullptr || depth > kMaxNestDepth)
        return {};
    fittedSize(sequence, clip, pool, fw, fh, library.get());
    int rw = 0, rh = 0;
    requestSize(sequence, clip, pool, m, W, rw, rh, library.get());
    const double nw = std::max(nestedSequence->width, 1), nh = std::max(nestedSequence->height, 1);
    // The nest is rendered at the size needed, never above its own: 1920x1080 requested at 960x540
    // gives k = 0.5. The floor of 1 on nw and nh avoids dividing by zero.
    const double k = std::min({double(rh) / nh, double(rw) / nw, 1.0});
    auto& child = nested[clip.id];
    if (!child)
        child.reset(new GpuCompositor(pool, depth + 1, false));
    // Passed on at each call, since the child outlives the frame and this compositor's library
    // pointer can be replaced.
    child->setLibrary(library);
    if (!child->isReady())
        return {};
    std::shared_ptr<Texture> picture = child->renderTexture(
        *nestedSequence, nestedFrame(clip, sequence, *nestedSequence, t), roundedSide(k * nw), roundedSide(k * nh));
    if (!picture)
        return {};
    // The local pointer ends with this function, so keepAlive holds a reference to the child's
    // output for the copy returned here.
    keepAlive.push_back(picture);
    return *picture;
}

// Children are kept per track, not per clip. The result is null when the child isn't ready, and
// the caller holds the shared pointer itself, as nothing is added to keepAlive.
std::shared_ptr<Texture> GpuCompositor::Impl::matteTexture(const Sequence& sequence, int track, std::int64_t frame,
                                                           int W, int H) {
    auto& child = mattes[track];
    if (!child)
        child.reset(new GpuCompositor(pool, depth + 1, true));
    child->setLibrary(library);
    child->setUseProxies(useProxies.load());
    if (!child->isReady())
        return nullptr;
    return child->renderTexture(matteSequence(sequence, track), frame, W, H);
}

}  // namespace ardel
