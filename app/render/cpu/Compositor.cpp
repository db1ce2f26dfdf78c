/*
 * Turns one sequence frame into pixels by painting its planned layers in order onto a single
 * image. A render passes through the letterbox step to compose, which plans the layers and gives
 * each to drawClip; that fetches a picture by clip kind, runs the effects, and draws it directly
 * or through a separate layer when a blend mode or matte needs one. Nests and track mattes run the
 * same path in child compositors one level deeper. While composing, canvas_ points at the image
 * being painted, and stamp_ numbers the composed frames so that upkeep can drop what the last ones
 * did not use.
 */
#include "app/render/cpu/Compositor.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/render/cpu/EffectPass.h"
#include "app/render/cpu/GraphicCacheKey.h"
#include "app/render/cpu/GraphicLayers.h"
#include "app/render/internal/PixelMath.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

morvel::Graphics::ResamplingQuality qualityFor(const Compositor::Options& options) {
    return options.highQuality != 0 ? morvel::Graphics::highResamplingQuality
                                    : morvel::Graphics::mediumResamplingQuality;
}

// A rectangle without width or height counts as no wipe, and the layer is not clipped.
bool hasWipe(const LayerPlan& plan) {
    return plan.wipe.width > 0 && plan.wipe.height > 0;
}

morvel::Image transparentImage(int width, int height) {
    return morvel::Image(morvel::Image::ARGB, std::max(width, 1), std::max(height, 1), true);
}

// A layer's own graphics on a picture of the output size: the wipe's clip and the frame's
// resampling quality, as the frame's graphics have them.
void prepareLayerGraphics(morvel::Graphics& g, const LayerPlan& plan, const Compositor::Options& options) {
    if (hasWipe(plan))
        g.reduceClipRegion(plan.wipe.getSmallestIntegerContainer());
    g.setImageResamplingQuality(qualityFor(options));
}

void drawPicture(morvel::Graphics& g, const morvel::Image& picture, const morvel::AffineTransform& transform,
                 float opacity) {
    // Opacity is state of g, so it goes back to 1 for whatever is drawn next with the same
    // graphics.
    g.setOpacity(opacity);
    g.drawImageTransformed(picture, transform);
    g.setOpacity(1);
}

void paintDip(morvel::Graphics& g, const LayerPlan& plan, int width, int height) {
    // A dip amount above 1 paints the solid colour. The fill spans the whole output, and only a
    // wipe's clip narrows it.
    g.setColour(morvel::Colour(plan.dipColour).withAlpha(std::min(plan.dipAmount, 1.0f)));
    g.fillRect(morvel::Rectangle<float>(0, 0, float(width), float(height)));
}

}  // namespace

Compositor::Compositor(MediaAccess& media) : Compositor(media, 0) {}

Compositor::Compositor(MediaAccess& media, std::int32_t depth) : media_(media), depth_(depth) {}

Compositor::~Compositor() = default;

morvel::Image Compositor::render(const Sequence& sequence, std::int64_t frame, int width, int height, Options options) {
    const auto start = Clock::now();
    morvel::Image image = renderTimed(sequence, frame, width, height, options);
    // Child compositors render inside this interval, so their time is part of it, though each also
    // keeps counters of its own.
    renderMs_ += millisecondsSince(start);
    ++renders_;
    return image;
}

morvel::Image Compositor::renderTimed(const Sequence& sequence, std::int64_t frame, int width, int height,
                                      Options options) {
    const morvel::Rectangle<int> area = letterboxArea(sequence, width, height);
    if (area.width == width && area.height == height)
        return compose(sequence, frame, width, height, options);
    // The bars stay opaque black on a transparent frame too. The inner picture is composed at
    // its own size and not letterboxed again: its aspect is the sequence's up to rounding.
    const morvel::Image inner = compose(sequence, frame, area.width, area.height, options);
    // Created uncleared, since the next line fills all of it with black.
    morvel::Image framed(morvel::Image::ARGB, std::max(width, 1), std::max(height, 1), false);
    framed.clear(framed.getBounds(), morvel::Colour(0xFF000000u));
    {
        morvel::Graphics g(framed);
        g.drawImageAt(inner, area.x, area.y);
    }
    return framed;
}

morvel::Image Compositor::compose(const Sequence& sequence, std::int64_t frame, int width, int height,
                                  Options options) {
    // Advanced before anything is drawn: what this frame uses is marked with the new stamp, and
    // upkeep compares against it at the end.
    ++stamp_;
    // An opaque frame is cleared once, to black.
    morvel::Image image(morvel::Image::ARGB, std::max(width, 1), std::max(height, 1), options.transparent != 0);
    if (options.transparent == 0)
        image.clear(image.getBounds(), morvel::Colour(0xFF000000u));
    {
        morvel::Graphics g(image);
        g.setImageResamplingQuality(qualityFor(options));
        canvas_ = &image;
        colour_ = sequence.colour;
        // The middle of the frame. Layers are planned at this time, and flooring it gives the
        // whole frame back: frame 10 becomes 10.5, then 10 again in drawClip.
        const double t = double(frame) + 0.5;
        const std::vector<LayerPlan> plan = planLayers(sequence, t, width, height);
        for (std::size_t i = 0; i < plan.size(); ++i) {
            // A Morph Cut needs its outgoing layer directly followed by the incoming one; a side
            // without its partner is drawn as an ordinary layer.
            if (!(plan[i].morphOut && i + 1 < plan.size() && plan[i + 1].morphIn)) {
                drawClip(g, sequence, plan[i], t, width, height, options);
                continue;
            }
            // A Morph Cut: both sides drawn apart, then the frame between them along their motion.
            morvel::Image sides[2];
            for (std::size_t k = 0; k < 2; ++k) {
                sides[k] = transparentImage(width, height);
                morvel::Graphics sideGraphics(sides[k]);
                sideGraphics.setImageResamplingQuality(qualityFor(options));
                LayerPlan side = plan[i + k];
                side.morphOut = side.morphIn = false;
                // Blend modes and adjustment layers work on canvas_, so it must be this side's
                // picture here, or they would read and change the frame itself.
                canvas_ = &sides[k];
                drawClip(sideGraphics, sequence, side, t, width, height, options);
            }
            canvas_ = &image;
            g.drawImageAt(flowFrame(sides[0], sides[1], plan[i + 1].morphProgress), 0, 0);
            // The incoming layer is already part of the morph; without this step it would be drawn
            // a second time.
            ++i;
        }
        // The image is local to this call, so the pointer must not outlive it.
        canvas_ = nullptr;
    }
    // Runs after the drawing, when everything used in this frame carries the current stamp.
    upkeep();
    return image;
}

void Compositor::drawClip(morvel::Graphics& g, const Sequence& sequence, const LayerPlan& plan, double t, int width,
                          int height, const Options& options) {
    const Clip& clip = *plan.clip;
    // f is the frame on the timeline, c the same frame counted from the clip's start, as Motion,
    // effects and matte settings expect it.
    const std::int64_t f = morvel::floorToInt64(t);
    const std::int64_t c = f - clip.start;
    const MotionValues m = motionAt(clip, c);
    // The planned opacity times the clip's own, which is held to 0 .. 1: 0.5 from the plan and 50
    // percent from Motion give 0.25.
    const float e = plan.opacity * float(std::clamp(m.opacity / 100, 0.0, 1.0));
    // Written as a negation so that a NaN opacity also counts as invisible. An invisible clip
    // still goes on when there is a dip to paint.
    if (!(e > 0.001f) && plan.dipAmount <= 0)
        return;

    double fw = 0, fh = 0;
    morvel::Image picture = pictureOf(sequence, clip, m, t, width, height, options, fw, fh);
    if (picture.isNull())
        return;
    // Effects change the picture in place, so without the copy they would be applied again to a
    // cached title on its next use. The other kinds return a picture made for this call.
    if (hasPixelEffects(clip)) {
        // Shared with a reader, the stills or the titles.
        if (clip.kind == ClipKind::video || clip.kind == ClipKind::text || clip.kind == ClipKind::shape)
            picture = picture.createCopy();
        // The last argument is picture pixels per sequence pixel: a picture 960 wide for a fitted
        // width of 1920 gives 0.5, so lengths such as a blur radius shrink with a smaller decode.
        applyVideoEffects(picture, clip, c, double(picture.getWidth()) / std::max(fw, 1.0));
    }
    const double s = double(width) / double(std::max(sequence.width, 1));
    const morvel::AffineTransform transform =
        layerTransform(sequence, m, picture.getWidth(), picture.getHeight(), fw, s, plan.offsetX, plan.zoom);
    // A plan's blend mode of 0 or more replaces the clip's own; a negative one leaves the choice
    // to the clip.
    const BlendMode blend = plan.blend < 0 ? blendModeOf(clip) : BlendMode(plan.blend);

    morvel::Image matte;
    TrackMatte how = trackMatteOf(sequence, clip, c);
    // The depth limit ends chains of mattes that need further mattes. A track matte that is taken
    // wins over an iris; one that is not taken lets the iris apply.
    if (how.track >= 0 && canvas_ != nullptr && depth_ < kMaxMatteDepth) {
        auto& child = mattes_[how.track];
        if (!child)
            child.reset(new Compositor(media_, depth_ + 1));
        // Set again for each matte, because the child lives across frames while the library and
        // the proxy choice may change.
        child->library = library;
        child->useProxies.store(useProxies.load());
        Options matteOptions = options;
        // The matte must start transparent: on opaque black every pixel would have full alpha, and
        // an alpha matte would hide nothing.
        matteOptions.transparent = 1;
        matte = child->render(matteSequence(sequence, how.track), f, width, height, matteOptions);
    } else if (plan.irisRadius > 0 && canvas_ != nullptr) {
        matte = irisMatte(width, height, plan.irisRadius);
        // Drops the luma and reverse settings of a track matte that was not taken, so they do not
        // carry over to the iris.
        how = {};
    }

    if (matte.isNull()) {
        // g serves all layers of the frame, so the wipe's clip has to be undone before the next
        // one.
        g.saveState();
        if (hasWipe(plan))
            g.reduceClipRegion(plan.wipe.getSmallestIntegerContainer());
        if (e > 0.001f) {
            if (blend != BlendMode::normal && canvas_ != nullptr) {
                // blendLayer combines whole images and knows nothing of g's clip. The layer is
                // therefore drawn apart with the wipe applied, and its transparent pixels leave
                // the canvas unchanged.
                morvel::Image layer = transparentImage(width, height);
                {
                    morvel::Graphics lg(layer);
                    prepareLayerGraphics(lg, plan, options);
                    drawPicture(lg, picture, transform, e);
                }
                blendLayer(*canvas_, layer, blend);
            } else {
                drawPicture(g, picture, transform, e);
            }
        }
        if (plan.dipAmount > 0)
            paintDip(g, plan, width, height);
        g.restoreState();
        return;
    }

    // Picture and dip share one layer here, so the matte cuts both.
    morvel::Image layer = transparentImage(width, height);
    {
        morvel::Graphics lg(layer);
        prepareLayerGraphics(lg, plan, options);
        if (e > 0.001f)
            drawPicture(lg, picture, transform, e);
        if (plan.dipAmount > 0)
            paintDip(lg, plan, width, height);
    }
    applyTrackMatte(layer, matte, how.luma, how.reverse);
    // canvas_ needs no test: both ways of getting a matte above require it to be set.
    if (blend != BlendMode::normal)
        blendLayer(*canvas_, layer, blend);
    else
        g.drawImageAt(layer, 0, 0);
}

morvel::Image Compositor::pictureOf(const Sequence& sequence, const Clip& clip, const MotionValues& motion, double t,
                                    int width, int height, const Options& options, double& fw, double& fh) {
    // The fitted size starts as the whole sequence and stays so for titles, shapes, colours and
    // adjustment layers, whose pictures cover the full output. Video and nests replace it.
    fw = sequence.width;
    fh = sequence.height;
    const double s = double(width) / double(std::max(sequence.width, 1));
    switch (clip.kind) {
        case ClipKind::video: {
            const auto start = Clock::now();
            fittedSize(sequence, clip, media_, fw, fh);
            int rw = 0, rh = 0;
            // The decode size follows from Motion and the output width, and so can differ from the
            // fitted size, which is in sequence pixels.
            requestSize(sequence, clip, media_, motion, width, rw, rh);
            morvel::Image picture = sourceImage(clip, clip.sourceTimeAt(t, sequence.fps), rw, rh, options.highQuality);
            sourceMs_ += millisecondsSince(start);
            return picture;
        }
        case ClipKind::text:
        case ClipKind::shape:
            return graphicPicture(clip, width, height, s, morvel::floorToInt64(t) - clip.start);
        case ClipKind::colour: {
            morvel::Image picture = transparentImage(width, height);
            picture.clear(picture.getBounds(), morvel::Colour(clip.colour));
            return picture;
        }
        case ClipKind::nest:
            return nestPicture(sequence, clip, motion, t, width, options, fw, fh);
        case ClipKind::adjustment:
            // Takes what the layers below have painted so far. It is a copy because the result is
            // drawn back onto the same canvas.
            return canvas_ != nullptr ? canvas_->createCopy() : morvel::Image();
        default:
            return {};
    }
}

morvel::Image Compositor::graphicPicture(const Clip& clip, int width, int height, double scale, std::int64_t frame) {
    morvel::String key = graphicCacheKey(clip, frame);
    // A clip seen for the first time gets an empty entry here, whose null picture forces the
    // drawing below.
    Graphic& cached = graphics_[clip.id];
    if (cached.picture.isNull() || cached.key != key || cached.width != width || cached.height != height ||
        cached.scale != scale)
        cached = {std::move(key), width, height, scale, renderGraphicLayer(clip, width, height, scale, frame), 0};
    // Stamped on a cache hit too, or upkeep would drop a title that is still on screen.
    cached.lastUse = stamp_;
    return cached.picture;
}

morvel::Image Compositor::nestPicture(const Sequence& sequence, const Clip& clip, const MotionValues& motion, double t,
                                      int width, const Options& options, double& fw, double& fh) {
    Sequence scratch;
    const Sequence* nested = nestedFor(clip, library.get(), scratch);
    // The depth limit also ends the recursion of a sequence that contains itself.
    if (nested == nullptr || depth_ >= kMaxNestDepth)
        return {};
    fittedSize(sequence, clip, media_, fw, fh, library.get());
    int rw = 0, rh = 0;
    requestSize(sequence, clip, media_, motion, width, rw, rh, library.get());
    // Never rendered above the nested sequence's own size, nor larger than shown.
    const double nw = std::max(nested->width, 1), nh = std::max(nested->height, 1);
    // The smaller ratio wins, which keeps the aspect: a nested 1920 × 1080 with 960 × 600
    // requested gives min(0.56, 0.5, 1) = 0.5, so 960 × 540 is rendered.
    const double k = std::min({double(rh) / nh, double(rw) / nw, 1.0});
    const int w = std::max(morvel::clampToInt(std::round(k * nw)), 1);
    const int h = std::max(morvel::clampToInt(std::round(k * nh)), 1);
    // Kept by clip, not by sequence, so two clips of one sequence do not share a child, and each
    // keeps its open readers from frame to frame.
    auto& child = nested_[clip.id];
    if (!child)
        child.reset(new Compositor(media_, depth_ + 1));
    child->library = library;
    // The options go on unchanged, so a nest inside a matte render also starts transparent.
    return child->render(*nested, nestedFrame(clip, sequence, *nested, t), w, h, options);
}

void Compositor::upkeep() {
    closeIdleReaders(readers_, interpolator_, stamp_, kReaderIdleFrames);
    if (stills_.size() > kMaxStills)
        stills_.clear();
    // Only titles and shapes drawn in this very frame stay; one that leaves the screen is drawn
    // anew when it returns.
    std::erase_if(graphics_, [this](const auto& entry) { return entry.second.lastUse != stamp_; });
    // Dropping a child also drops its readers, pictures and own children; they are rebuilt when
    // the nest is next drawn.
    if (nested_.size() > kMaxNested)
        nested_.clear();
}

morvel::String Compositor::takeReaderStats() {
    std::string text = readerStatsOf(readers_).toStdString();
    // Without a render since the last call there is nothing to report. The three counters are
    // reset together so that the times match the count.
    if (renders_ > 0) {
        text += fmt::format("{}CPU compositor: {} renders {:.1f} ms, of which source frames {:.1f} ms",
                            text.empty() ? "" : "; ", renders_, renderMs_, sourceMs_);
        renderMs_ = 0;
        sourceMs_ = 0;
        renders_ = 0;
    }
    return morvel::String(text);
}

void applyTrackMatte(morvel::Image& layer, const morvel::Image& matte, bool luma, bool reverse) {
    if (layer.isNull() || matte.isNull() || layer.getWidth() != matte.getWidth() ||
        layer.getHeight() != matte.getHeight() || !pixel::makeARGB(layer))
        return;
    // The loop reads the matte as 32-bit ARGB, so any other format has to be converted first.
    const morvel::Image source = matte.convertedToFormat(morvel::Image::ARGB);
    const auto to = layer.getBitmapData();
    const auto from = source.getBitmapDataForReading();
    for (int y = 0; y < to.height; ++y) {
        auto* row = reinterpret_cast<morvel::PixelARGB*>(to.getLinePointer(y));
        const auto* key = reinterpret_cast<const morvel::PixelARGB*>(from.getLinePointer(y));
        for (int x = 0; x < to.width; ++x) {
            const morvel::PixelARGB k = key[x];
            // The luma is taken from premultiplied colours, so transparency in the matte darkens
            // it. Alpha 128 gives a factor of about 0.502, or 0.498 when reversed.
            float f = luma ? pixel::luma(float(morvel::pixelRed(k)), float(morvel::pixelGreen(k)),
                                         float(morvel::pixelBlue(k))) /
                                 255.0f
                           : float(morvel::pixelAlpha(k)) / 255.0f;
            if (reverse)
                f = 1 - f;
            // A factor of 1 would change nothing, so the pixel is skipped; the negated test skips
            // NaN as well.
            if (!(f < 1))
                continue;
            const morvel::PixelARGB p = row[x];
            // All four channels take the same factor, because the pixels are premultiplied and
            // colours must not exceed alpha: at 64 / 255, alpha 200 becomes 50 and red 100 becomes
            // 25.
            row[x] = morvel::makePixelARGB(
                pixel::toByte(float(morvel::pixelAlpha(p)) * f), pixel::toByte(float(morvel::pixelRed(p)) * f),
                pixel::toByte(float(morvel::pixelGreen(p)) * f), pixel::toByte(float(morvel::pixelBlue(p)) * f));
        }
    }
}

}  // namespace ardel
