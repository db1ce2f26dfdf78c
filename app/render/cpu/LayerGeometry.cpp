/*
 * Computes the sizes, transforms and times that place a clip's picture in an output frame. The
 * fitted size comes first: requestSize turns it into a decode size, and layerTransform uses the
 * fitted width to bring whatever size was decoded back to the right place. Matrices are composed
 * in double and narrowed once at the end. The nested-sequence helpers find which sequence and
 * which of its frames to show, and letterboxArea fits the whole sequence into an output of another
 * shape.
 */
#include "app/render/cpu/LayerGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/model/values/EffectParams.h"
#include "app/render/EffectParams.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

// k · (w, h) for the largest k that fits w × h into the sequence frame; false for a size
// that cannot be fitted.
bool fitInto(const Sequence& sequence, double w, double h, double& width, double& height) {
    // Written as a negated test so that NaN sizes are refused too. On false the outputs are
    // untouched, and fittedSize relies on this to keep its default. A 1000 × 1000 picture in a
    // 1920 × 1080 sequence gets k = 1.08 and becomes 1080 × 1080.
    if (!(w >= 1 && h >= 1))
        return false;
    const double k = std::min(double(sequence.height) / h, double(sequence.width) / w);
    width = k * w;
    height = k * h;
    return true;
}

int atLeast16(double v) {
    return std::max(morvel::clampToInt(std::ceil(v)), 16);
}

// A row-major 2 × 3 matrix in double, composed before it is narrowed to the float transform.
struct Affine {
    // Maps x to a·x + b·y + c and y to d·x + e·y + f.
    double a = 1, b = 0, c = 0;
    double d = 0, e = 1, f = 0;

    // This transform followed by `next`.
    Affine then(const Affine& next) const {
        // This is the matrix product next × this, so a chain of calls reads in the order the steps
        // are applied.
        return {next.a * a + next.b * d, next.a * b + next.b * e, next.a * c + next.b * f + next.c,
                next.d * a + next.e * d, next.d * b + next.e * e, next.d * c + next.e * f + next.f};
    }
    static Affine translation(double x, double y) { return {1, 0, x, 0, 1, y}; }
    static Affine scale(double k) { return {k, 0, 0, 0, k, 0}; }
    static Affine rotation(double radians) {
        const double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, -sn, 0, sn, cs, 0};
    }
    morvel::AffineTransform narrowed() const {
        using morvel::toFloatSaturating;
        return {toFloatSaturating(a), toFloatSaturating(b), toFloatSaturating(c),
                toFloatSaturating(d), toFloatSaturating(e), toFloatSaturating(f)};
    }
};

}  // namespace

bool ClipFrame::contains(float px, float py) const {
    // Turns the point back by the frame's rotation about the centre, so it can be tested against
    // the upright rectangle.
    const float cs = std::cos(-rotation), sn = std::sin(-rotation);
    const float dx = px - centreX, dy = py - centreY;
    const float ux = centreX + cs * dx - sn * dy, uy = centreY + sn * dx + cs * dy;
    return ux >= x && ux < x + width && uy >= y && uy < y + height;
}

MotionValues motionAt(const Clip& clip, std::int64_t frame) {
    MotionValues m;
    if (const Effect* motion = clip.findEffect(EffectType::motion); motion != nullptr && motion->on) {
        m.positionX = paramAt(*motion, MotionParam::positionX, frame);
        m.positionY = paramAt(*motion, MotionParam::positionY, frame);
        m.scale = paramAt(*motion, MotionParam::scale, frame);
        m.rotation = paramAt(*motion, MotionParam::rotation, frame);
        m.anchorX = paramAt(*motion, MotionParam::anchorX, frame);
        m.anchorY = paramAt(*motion, MotionParam::anchorY, frame);
    }
    if (const Effect* opacity = clip.findEffect(EffectType::opacity); opacity != nullptr && opacity->on)
        m.opacity = paramAt(*opacity, OpacityParam::opacity, frame);
    return m;
}

void fittedSize(const Sequence& sequence, const Clip& clip, MediaAccess& media, double& width, double& height,
                const SequenceMap* library) {
    // The sequence size stands for every clip whose own size is not found or cannot be fitted.
    width = sequence.width;
    height = sequence.height;
    if (clip.kind == ClipKind::nest && library != nullptr) {
        if (const auto it = library->find(clip.sequence); it != library->end())
            fitInto(sequence, it->second.width, it->second.height, width, height);
    } else if (clip.kind == ClipKind::video) {
        if (const auto info = media.info(clip.media))
            fitInto(sequence, info->width, info->height, width, height);
    }
}

void requestSize(const Sequence& sequence, const Clip& clip, MediaAccess& media, const MotionValues& motion,
                 int outputWidth, int& width, int& height, const SequenceMap* library) {
    double fw = 0, fh = 0;
    fittedSize(sequence, clip, media, fw, fh, library);
    const double s = double(outputWidth) / double(std::max(sequence.width, 1));
    // The floor affects only the decode size; layerTransform lets the Motion scale go down to 0.
    const double c = std::max(motion.scale / 100, 0.05);
    // A fitted width of 1080 in a 1920-wide sequence, at output width 960 and Motion scale 50,
    // asks for 1080 × 0.5 × 0.5 = 270 pixels.
    width = atLeast16(fw * s * c);
    height = atLeast16(fh * s * c);
}

morvel::AffineTransform layerTransform(const Sequence& sequence, const MotionValues& motion, int imageWidth,
                                       int imageHeight, double fittedWidth, double s, float offsetX, float zoom) {
    // Makes placement independent of the decode size. For that 270-pixel picture k is 1080 × 0.5 /
    // 270 = 2, and the Motion scale of 0.5 then brings it to one output pixel per picture pixel.
    const double k = fittedWidth * s / double(std::max(imageWidth, 1));
    // The order matters: the anchor is moved to the origin before scaling and rotation, so both
    // act about it, and the last step puts the anchor at the Motion position.
    Affine t = Affine::translation(-imageWidth / 2.0, -imageHeight / 2.0)
                   .then(Affine::scale(k))
                   .then(Affine::translation(-motion.anchorX * s, -motion.anchorY * s))
                   .then(Affine::scale(std::max(motion.scale / 100, 0.0)))
                   .then(Affine::rotation(motion.rotation * std::numbers::pi / 180))
                   .then(Affine::translation(s * (sequence.width / 2.0 + motion.positionX) + offsetX,
                                             s * (sequence.height / 2.0 + motion.positionY)));
    // Applied after offsetX, so a horizontal shift is zoomed along with the picture.
    if (zoom != 1.0f) {
        const double cx = s * sequence.width / 2.0, cy = s * sequence.height / 2.0;
        t = t.then(Affine::translation(-cx, -cy)).then(Affine::scale(zoom)).then(Affine::translation(cx, cy));
    }
    return t.narrowed();
}

std::int64_t nestedFrame(const Clip& clip, const Sequence& parent, const Sequence& nested, double t) {
    // The epsilon keeps a time that rounding left just short of a frame boundary from falling to
    // the frame before.
    const double seconds = clip.sourceTimeAt(t, parent.fps);
    return std::max<std::int64_t>(morvel::floorToInt64(seconds * nested.fps + kFrameEpsilon), 0);
}

const Sequence* nestedFor(const Clip& clip, const SequenceMap* library, Sequence& scratch) {
    if (library == nullptr || clip.kind != ClipKind::nest)
        return nullptr;
    const auto it = library->find(clip.sequence);
    if (it == library->end())
        return nullptr;
    // A plain nest returns a pointer into the library and leaves scratch alone; with an angle the
    // result points to scratch. Either must outlive the use of the result.
    if (clip.angle < 0)
        return &it->second;
    scratch = it->second;
    // This overrides the tracks' own mute flags; an angle beyond the last track mutes them all.
    for (std::size_t i = 0; i < scratch.video.size(); ++i)
        scratch.video[i].muted = std::int64_t(i) != clip.angle;
    return &scratch;
}

morvel::Rectangle<int> letterboxArea(const Sequence& sequence, int width, int height) {
    const double sw = sequence.width, sh = sequence.height;
    const double a = sw / std::max(sh, 1.0), b = double(width) / std::max(height, 1);
    // The size test comes first, so a is above zero when it divides.
    if (!(sw >= 1 && sh >= 1) || std::fabs(a - b) / a < 0.005)
        return {0, 0, width, height};
    // The limiting side keeps its length exactly; the other is the ratio rounded, computed
    // without the quotient k so that 562.5 stays 562.5.
    double w = 0, h = 0;
    // Cross-multiplied aspect test, true when the output is wider than the sequence. 1920 × 1080
    // in 1000 × 1000 is limited by width: h = 562.5 rounds to 563, and the top edge is (1000 -
    // 563) / 2 = 218.
    if (double(height) * sw < double(width) * sh) {
        h = height;
        w = double(height) * sw / sh;
    } else {
        w = width;
        h = double(width) * sh / sw;
    }
    const int innerW = std::max(morvel::clampToInt(std::round(w)), 1);
    const int innerH = std::max(morvel::clampToInt(std::round(h)), 1);
    return {(width - innerW) / 2, (height - innerH) / 2, innerW, innerH};
}

}  // namespace ardel
