// The on-screen geometry of one clip for the program monitor's handles.
#include <numbers>

#include "app/render/cpu/Compositor.h"
#include "app/render/cpu/GraphicLayers.h"

namespace ardel {

namespace {

// Motion in drawing units: the centre in sequence pixels, k as a plain factor, the rotation in
// radians.
struct Placement {
    float centreX, centreY, k, anchorX, anchorY, rotation;
};

// motionAt takes frames counted from the clip's start, hence the subtraction. In a 1920 × 1080
// sequence, position (100, 0) gives the centre (1060, 540), scale 50 gives k = 0.5 and rotation 90
// gives π/2.
Placement placementOf(const Sequence& sequence, const Clip& clip, std::int64_t frame) {
    const MotionValues m = motionAt(clip, frame - clip.start);
    return {float(sequence.width / 2.0 + m.positionX),
            float(sequence.height / 2.0 + m.positionY),
            float(m.scale / 100),
            float(m.anchorX),
            float(m.anchorY),
            float(m.rotation * std::numbers::pi / 180)};
}

}  // namespace

Compositor::ClipFrame Compositor::clipFrame(const Sequence& sequence, const Clip& clip, MediaAccess& media,
                                            std::int64_t frame) {
    morvel::Rectangle<float> box;
    if (clip.kind == ClipKind::text || clip.kind == ClipKind::shape) {
        box = graphicBounds(clip);
    } else {
        double fw = 0, fh = 0;
        fittedSize(sequence, clip, media, fw, fh);
        box = {float(-fw / 2), float(-fh / 2), float(fw), float(fh)};
    }
    const Placement p = placementOf(sequence, clip, frame);
    ClipFrame f;
    // Puts the anchor point on the centre. With centre 960, k 0.5, anchor 0 and a box from -960
    // that is 1920 wide, x is 480 and the width 960. The rectangle is the one before rotation,
    // which is returned apart.
    f.x = p.centreX - p.k * p.anchorX + p.k * box.x;
    f.y = p.centreY - p.k * p.anchorY + p.k * box.y;
    f.width = p.k * box.width;
    f.height = p.k * box.height;
    f.centreX = p.centreX;
    f.centreY = p.centreY;
    f.rotation = p.rotation;
    return f;
}

morvel::Rectangle<float> Compositor::clipBounds(const Sequence& sequence, const Clip& clip, MediaAccess& media,
                                                std::int64_t frame) {
    // The rotation is left out, so this is the clip's rectangle before it is turned.
    const ClipFrame f = clipFrame(sequence, clip, media, frame);
    return {f.x, f.y, f.width, f.height};
}

morvel::AffineTransform Compositor::clipLocalToSequence(const Sequence& sequence, const Clip& clip,
                                                        std::int64_t frame) {
    const Placement p = placementOf(sequence, clip, frame);
    // The order matters: scaling and moving first bring the anchor to the centre, the one point
    // the rotation then leaves in place.
    return morvel::AffineTransform::scale(p.k)
        .translated(p.centreX - p.k * p.anchorX, p.centreY - p.k * p.anchorY)
        .andThen(morvel::AffineTransform::rotation(p.rotation, p.centreX, p.centreY));
}

}  // namespace ardel
