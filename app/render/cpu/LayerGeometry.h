#pragma once
// Where a clip's picture lands in a frame and at what size its source is decoded: the Motion
// and Opacity values at a frame, the picture fitted into the sequence frame, the decode size,
// the picture-to-output transform, time inside nested sequences, and the letterbox of an
// output whose aspect differs from the sequence's. Both compositors place every layer with
// these. Sequence pixels: origin top-left, x right, y down; the output scale s is output
// width ÷ sequence width. Pure functions over unchanging inputs; any thread.
#include <cstdint>

#include "app/model/values/Clip.h"
#include "app/model/values/Sequence.h"
#include "app/render/MediaAccess.h"
#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/graphics/geometry/Rectangle.h"

namespace ardel {

// A clip's "Motion" and "Opacity" at a frame.
struct MotionValues {
    double positionX = 0;  // the anchor's offset from the frame centre, sequence pixels
    double positionY = 0;
    double scale = 100;   // percent
    double rotation = 0;  // degrees, clockwise on screen
    double anchorX = 0;   // relative to the clip's centre, sequence pixels
    double anchorY = 0;
    double opacity = 100;  // percent
};

// The clip's rectangle before rotation (sequence pixels), the point it turns about, and the
// turn in radians.
struct ClipFrame {
    float x = 0, y = 0, width = 0, height = 0;
    float centreX = 0, centreY = 0;
    float rotation = 0;

    // Left and top edges inside, right and bottom edges outside.
    bool contains(float px, float py) const;
};

// At a clip-relative frame; an effect that is off leaves its defaults.
MotionValues motionAt(const Clip& clip, std::int64_t frame);

// The clip's picture fitted into the sequence frame with its aspect kept (before Motion
// scale): media and nested sequences by their own size, everything else the sequence size.
void fittedSize(const Sequence& sequence, const Clip& clip, MediaAccess& media, double& width, double& height,
                const SequenceMap* library = nullptr);

// The decode size for an output `outputWidth` wide: the fitted size at the output scale and
// the Motion scale (at least 5 %), never below 16 pixels a side.
void requestSize(const Sequence& sequence, const Clip& clip, MediaAccess& media, const MotionValues& motion,
                 int outputWidth, int& width, int& height, const SequenceMap* library = nullptr);

// Picture pixels to output pixels for a picture of imageWidth × imageHeight shown at the fitted
// width (sequence pixels), shifted by offsetX output pixels and zoomed about the output centre.
morvel::AffineTransform layerTransform(const Sequence& sequence, const MotionValues& motion, int imageWidth,
                                       int imageHeight, double fittedWidth, double s, float offsetX, float zoom);

// The nested sequence's frame shown at parent time t (frames); never negative.
std::int64_t nestedFrame(const Clip& clip, const Sequence& parent, const Sequence& nested, double t);

// The sequence a nest clip renders: the library's, or for a multi-camera clip a copy in
// `scratch` showing only its angle's video track; null without library or sequence.
const Sequence* nestedFor(const Clip& clip, const SequenceMap* library, Sequence& scratch);

// The part of a width × height output that shows the sequence: all of it when the aspects
// agree within 0.5 %, else the centred fitted rectangle.
morvel::Rectangle<int> letterboxArea(const Sequence& sequence, int width, int height);

}  // namespace ardel
