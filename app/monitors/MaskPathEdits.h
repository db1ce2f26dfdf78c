#pragma once
// Edits of a free-drawn mask outline made on the program monitor: switching a point between
// corner and smooth, and splitting a segment so that the outline keeps its shape.
#include "app/analysis/MaskShapes.h"

namespace ardel {

// A smooth point becomes a corner; a corner gets tangents along its neighbours' direction (the
// path taken as a ring), 20 px wide when the neighbours coincide. An index outside does nothing.
void toggleSmooth(MaskPath& path, int index);

// Splits the segment from point `index` to the next (the closing one included) at t and inserts
// the new point after `index`; its index, or -1 when there is no such segment.
int splitSegment(MaskPath& path, int index, float t);

// The point of that segment at t.
morvel::Point<float> segmentPoint(const MaskPath& path, int index, float t);

}  // namespace ardel
