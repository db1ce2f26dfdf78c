// The GPU compositor's entry points and the encoding of one frame: the letterbox, then every
// planned layer bottom first with its source, effects, placement, wipe, dip, matte and blend.
#include <algorithm>
#include <cmath>

#include "app/render/cpu/EffectPass.h"
#include "app/render/cpu/LayerGeometry.h"
#include "app/render/cpu/LayerPlan.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/render/gpu/internal/GpuCompositorImpl.h"
#include "app/render/gpu/internal/GpuShaders.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

using Texture = morvel::metal::Texture;

// Used for the output of render() and for the targets of the effect passes, so a sequence with
// wide colour or high precision is not rounded to 8 bits on the way.
bool wantsHalfFloat(const Sequence& sequence) {
    return sequence.colour != Sequence::Colour::sdr || sequence.highPrecision;
}

// The quad of a picture of width × height placed by the transform on a target of W × H, grown
// by about one output pixel on every side so that "drawLayer" can antialias the edges.
gpu::Quad placedQuad(const morvel::AffineTransform& t, int width, int height, int W, int H) {
    // The square root of the determinant is the mean linear scale of the transform, and its
    // inverse is one output pixel measured in picture units. At half size the margin is 2 units,
    // which on a picture 400 wide moves u from 0 to -0.005.
    const double scale = std::sqrt(std::abs(double(t.m00) * t.m11 - double(t.m01) * t.m10));
    // A transform that flattens the picture to nothing gets no margin, and the cap keeps a very
    // small scale from producing huge corners.
    const double margin = scale > 1e-6 ? std::min(1.0 / scale, 1e6) : 0.0;
    const double mu = margin / width, mv = margin / height;
    const double corners[4][4] = {{-margin, -margin, -mu, -mv},
                                  {width + margin, -margin, 1 + mu, -mv},
                                  {-margin, height + margin, -mu, 1 + mv},
                                  {width + margin, height + margin, 1 + mu, 1 + mv}};
    gpu::Quad quad;
    for (int i = 0; i < 4; ++i) {
        auto x = float(corners[i][0]), y = float(corners[i][1]);
        t.transformPoint(x, y);
        const auto clip = gpu::toClip(x, y, W, H);
        // Texture coordinates run past 0 and 1 in the margin on purpose: the shader measures its
        // coverage from them and clamps them only for the lookup.
        quad[std::size_t(i)] = {clip[0], clip[1], float(corners[i][2]), float(corners[i][3])};
    }
    return quad;
}

// Takes the three colour channels from argb and ignores its top byte; the caller decides the
// alpha. A half transparent red at alpha 0.5 becomes (0.5, 0, 0, 0.5).
std::array<float, 4> premultiplied(std::uint32_t argb, float alpha) {
    return {float((argb >> 16) & 0xFF) / 255.0f * alpha, float((argb >> 8) & 0xFF) / 255.0f * alpha,
            float(argb & 0xFF) / 255.0f * alpha, alpha};
}

}  // namespace

// Renders into a target of its own and reads the pixels back, so it waits for the GPU. An empty
// image stands for any failure. Sizes below 1 are raised to 1.
morvel::Image GpuCompositor::render(const Sequence& sequence, std::int64_t frame, int width, int height,
                                    Compositor::Options) {
    Impl& d = *impl_;
    if (!d.isReady())
        return {};
    const Texture t = d.target(std::max(width, 1), std::max(height, 1),
                               wantsHalfFloat(sequence) ? Texture::Format::rgba16Float : Texture::Format::bgra8Unorm);
    if (t.isEmpty()) {
        d.finishFrame(sequence);
        return {};
    }
    const gpu::CommandBuffer cmd = d.encode(sequence, frame, t);
    // frameFailed is cleared at the start of encode and can be set while the layers are recorded,
    // so it only has a meaning for this frame from here on.
    const bool ok = gpu::commitAndWait(cmd) && !d.frameFailed;
    // The read-back comes after the wait, when the drawing is complete, and before finishFrame
    // closes the frame.
    morvel::Image image = ok ? t.toImage(gpu::queueObject(d.queue)) : morvel::Image();
    d.finishFrame(sequence);
    return image;
}

// Draws into the caller's texture, whose size and format set those of the frame, without reading
// anything back.
bool GpuCompositor::renderInto(const Sequence& sequence, std::int64_t frame, morvel::metal::Texture& target) {
    Impl& d = *impl_;
    if (!d.isReady() || target.isEmpty())
        return false;
    const gpu::CommandBuffer cmd = d.encode(sequence, frame, target);
    const bool ok = gpu::commitAndWait(cmd) && !d.frameFailed;
    d.finishFrame(sequence);
    return ok;
}

std::shared_ptr<morvel::metal::Texture> GpuCompositor::renderTexture(const Sequence& sequence, std::int64_t frame,
                                                                     int width, int height) {
    Impl& d = *impl_;
    if (!d.isReady())
        return nullptr;
    // The result goes to the caller, so it comes from outputTexture rather than from target(),
    // which supplies the frame's working textures.
    std::shared_ptr<Texture> out = d.outputTexture(std::max(width, 1), std::max(height, 1));
    if (!out)
        return nullptr;
    const gpu::CommandBuffer cmd = d.encode(sequence, frame, *out);
    const bool ok = gpu::commitAndWait(cmd) && !d.frameFailed;
    d.finishFrame(sequence);
    return ok ? out : nullptr;
}

// Records the whole frame and returns the command buffer without committing it; the callers
// commit, wait and call finishFrame. When the sequence fills the target, the scene is drawn
// straight into it. Otherwise it is drawn at the size of the letterbox area and then placed
// between the bars.
gpu::CommandBuffer GpuCompositor::Impl::encode(const Sequence& sequence, std::int64_t frame, const Texture& target) {
    frameFailed = false;
    const morvel::Rectangle<int> r = letterboxArea(sequence, target.width, target.height);
    if (r.width == target.width && r.height == target.height)
        return encodeScene(sequence, frame, target);
    const Texture scene = this->target(r.width, r.height, target.format);
    const gpu::CommandBuffer cmd = encodeScene(sequence, frame, scene);
    // The bars are opaque black on a transparent (matte) frame too.
    gpu::Encoder* encoder = beginPass(cmd, target, true, {0, 0, 0, 1});
    if (encoder == nullptr || scene.isEmpty())
        return cmd;
    const auto a = gpu::toClip(r.x, r.y, target.width, target.height);
    const auto b = gpu::toClip(r.x + r.width, r.y + r.height, target.width, target.height);
    // The scene has exactly the size of the area it is drawn to and the quad lies on whole pixels,
    // so drawLayer gives full coverage and texels map one to one.
    const gpu::Quad quad{{{a[0], a[1], 0, 0}, {b[0], a[1], 1, 0}, {a[0], b[1], 0, 1}, {b[0], b[1], 1, 1}}};
    const float alpha = 1;
    gpu::draw(*encoder, pipe("drawLayer", target), {&scene}, &alpha, sizeof alpha, quad);
    cmd->endEncoding();
    return cmd;
}

// Draws the layers of one scene over each other, bottom first. Each layer gets a picture P, then
// effects and a transform, and goes either directly onto the target or, with a matte or blend
// mode, by way of a texture of its own.
gpu::CommandBuffer GpuCompositor::Impl::encodeScene(const Sequence& sequence, std::int64_t frame,
                                                    const Texture& target) {
    ++stamp;
    // Set before the layers, because applyEffects and the colour layers take their format from
    // this member.
    targetFormat = wantsHalfFloat(sequence) ? Format::rgba16Float : Format::bgra8Unorm;
    colour = sequence.colour;
    const int W = target.width, H = target.height;
    gpu::CommandBuffer cmd = gpu::newCommandBuffer(queue);
    if (!cmd)
        return cmd;
    // A pass without draws that only clears the target. The layers later add to what is there, so
    // the old contents have to go first.
    if (beginPass(cmd, target, true, transparent ? std::array<float, 4>{0, 0, 0, 0} : std::array<float, 4>{0, 0, 0, 1}))
        cmd->endEncoding();

    // Time is taken at the middle of the frame, so frame 10 is planned at 10.5. Rounding down
    // below gives frame 10 again, and a clip starting at 4 is then at its own frame 6.
    const double t = double(frame) + 0.5;
    const std::vector<LayerPlan> plan = planLayers(sequence, t, W, H);
    if (hasMorphCut(plan)) {
        // The flow between the two sides is the CPU's; the whole frame is uploaded once.
        if (!cpu)
            cpu = std::make_unique<Compositor>(pool);
        // Copied on each use, because the software compositor is kept between frames and these
        // settings may have changed since.
        cpu->library = library;
        cpu->useProxies.store(useProxies.load());
        Compositor::Options options;
        options.highQuality = 0;
        options.reserved = 1;
        options.transparent = transparent ? 1 : 0;
        const Texture picture = upload(cpu->render(sequence, frame, W, H, options));
        // If the picture could not be uploaded, the frame falls through to the ordinary layer path
        // below.
        if (!picture.isEmpty()) {
            drawOver(cmd, picture, target);
            return cmd;
        }
    }

    // Target pixels per sequence pixel: a sequence 1920 wide on a target 960 wide gives 0.5.
    const double s = double(W) / double(std::max(sequence.width, 1));
    const std::int64_t f = morvel::floorToInt64(t);
    for (const LayerPlan& L : plan) {
        const Clip& clip = *L.clip;
        const std::int64_t c = f - clip.start;
        const MotionValues m = motionAt(clip, c);
        // The opacity of the plan and that of the clip's motion are multiplied. A layer that is
        // invisible by this value is still processed when it has a dip, because the dip colour is
        // drawn on its own.
        const float e = L.opacity * float(std::clamp(m.opacity / 100, 0.0, 1.0));
        if (!(e > 0.001f) && L.dipAmount <= 0)
            continue;

        // The size the picture stands for in sequence units. Video and nested sequences replace it
        // with their own fitted size; the other kinds fill the sequence.
        double fw = sequence.width, fh = sequence.height;
        Texture P;
        switch (clip.kind) {
            case ClipKind::video: {
                fittedSize(sequence, clip, pool, fw, fh);
                int rw = 0, rh = 0;
                requestSize(sequence, clip, pool, m, W, rw, rh);
                const std::optional<MediaInfo> info = pool.info(clip.media);
                // Only an image that is online takes the still path; an offline image goes through
                // videoTexture like a video does.
                const bool still = info && info->kind == MediaKind::image && !info->offline;
                int rotation = 0;
                const Texture src =
                    still ? stillTexture(clip.media) : videoTexture(clip, clip.sourceTimeAt(t, sequence.fps), rotation);
                if (!src.isEmpty())
                    P = downsampled(cmd, src, rotation, !still, rw, rh);
                break;
            }
            case ClipKind::text:
            case ClipKind::shape:
                P = graphicTexture(clip, W, H, s, c, sequence);
                break;
            case ClipKind::colour: {
                P = this->target(W, H, targetFormat);
                const float a = float((clip.colour >> 24) & 0xFF) / 255.0f;
                if (beginPass(cmd, P, true, premultiplied(clip.colour, a)))
                    cmd->endEncoding();
                break;
            }
            case ClipKind::nest:
                P = nestTexture(sequence, clip, m, t, W, fw, fh);
                break;
            case ClipKind::adjustment:
                // An adjustment layer's picture is a copy of everything drawn so far, and its
                // effects work on that. The copy is needed because a pass cannot read the texture
                // it is writing to.
                P = this->target(W, H, target.format);
                gpu::copyTexture(cmd, target, P);
                break;
            default:
                break;
        }
        if (P.isEmpty())
            continue;

        // The scale is picture pixels per sequence unit. A clip fitted to 1920 but fetched 960
        // wide gets 0.5, so its blur covers the same part of the picture at either size.
        if (hasPixelEffects(clip))
            P = applyEffects(cmd, P, clip, c, double(P.width) / std::max(fw, 1.0));
        const morvel::AffineTransform T = layerTransform(sequence, m, P.width, P.height, fw, s, L.offsetX, L.zoom);
        // A negative mode in the plan means the clip's own; any other value overrides it. Mode 0
        // is plain drawing over the layers below.
        const std::int32_t B = L.blend < 0 ? std::int32_t(blendModeOf(clip)) : L.blend;

        TrackMatte tm = trackMatteOf(sequence, clip, c);
        std::shared_ptr<Texture> matte;
        // Beyond kMaxMatteDepth no track matte is fetched and the layer is drawn without it.
        if (tm.track >= 0 && depth <= kMaxMatteDepth)
            matte = matteTexture(sequence, tm.track, f, W, H);
        // The iris of a transition stands in only where there is no track matte. The matte
        // settings are then reset, so that a reverse flag meant for a track does not turn the iris
        // inside out.
        if (!matte && L.irisRadius > 0) {
            const Texture iris = upload(irisMatte(W, H, L.irisRadius));
            if (!iris.isEmpty())
                matte = std::make_shared<Texture>(iris);
            tm = {};
        }
        // The commands run only after the commit, so the matte has to outlive this turn of the
        // loop.
        if (matte)
            keepAlive.push_back(matte);

        Texture D = target;
        // With a blend mode or a matte the layer is first drawn alone. Drawn directly, it would
        // already be mixed with the layers below and could no longer be masked or blended
        // separately.
        const bool apart = B != 0 || matte != nullptr;
        if (apart)
            D = this->target(W, H, target.format);
        // The flag also decides the clear: a separate texture starts empty, while the shared
        // target must keep the layers already on it.
        gpu::Encoder* encoder = beginPass(cmd, D, apart);
        if (encoder == nullptr)
            continue;
        if (L.wipe.width > 0 && L.wipe.height > 0) {
            // The wipe is widened to whole pixels and then cut to the target: from 10.4 with a
            // width of 20 it covers columns 10 to 30. The clamp keeps the scissor within the
            // texture.
            const int x0 = std::clamp(morvel::clampToInt(std::floor(L.wipe.x)), 0, W);
            const int y0 = std::clamp(morvel::clampToInt(std::floor(L.wipe.y)), 0, H);
            const int x1 = std::clamp(morvel::clampToInt(std::ceil(L.wipe.x + L.wipe.width)), 0, W);
            const int y1 = std::clamp(morvel::clampToInt(std::ceil(L.wipe.y + L.wipe.height)), 0, H);
            // The wipe shows nothing of the layer. The open pass must still be ended, since the
            // next layer begins its own on the same command buffer.
            if (x1 <= x0 || y1 <= y0) {
                cmd->endEncoding();
                continue;
            }
            encoder->setScissor(x0, y0, x1 - x0, y1 - y0);
        }
        if (e > 0.001f)
            gpu::draw(*encoder, pipe("drawLayer", D), {&P}, &e, sizeof e, placedQuad(T, P.width, P.height, W, H));
        // The dip comes after the picture in the same pass, so it covers it, and the scissor, the
        // matte and the blend mode apply to both.
        if (L.dipAmount > 0) {
            const std::array<float, 4> dip = premultiplied(L.dipColour, std::min(L.dipAmount, 1.0f));
            gpu::draw(*encoder, pipe("solidColour", D), {}, dip.data(), sizeof dip, gpu::fullTargetQuad());
        }
        cmd->endEncoding();

        // The matte multiplies the finished layer into a new texture. In mode 0 that is drawn over
        // the target at once; otherwise the block below blends it.
        if (matte) {
            const Texture M = this->target(W, H, target.format);
            const gpu::Matte how{tm.luma ? 1 : 0, tm.reverse ? 1 : 0};
            pass2(cmd, "trackMatte", D, *matte, M, &how);
            D = M;
            if (B == 0)
                drawOver(cmd, D, target);
        }
        if (B != 0) {
            // The blend shader needs the colour underneath, and the target cannot be read while it
            // is written, so a copy serves as the base.
            const Texture base = this->target(W, H, target.format);
            gpu::copyTexture(cmd, target, base);
            if (gpu::Encoder* blend = beginPass(cmd, target, false)) {
                gpu::draw(*blend, pipe("blendModes", target), {&base, &D}, &B, sizeof B, gpu::fullTargetQuad());
                cmd->endEncoding();
            }
        }
    }
    return cmd;
}

}  // namespace ardel
