#pragma once
// Small analysis pictures straight from a reader's decoded frame. A reader's fitted picture is
// resampled for display (Lanczos over the whole frame), many times the cost of the analysis of
// a 96 × 54 picture, so the frame is averaged down here instead where the reader has one.
#include "framework/graphics/image/Image.h"
#include "framework/video/VideoReader.h"

namespace ardel::detail {

// The frame shown at t fitted into the box as the reader fits it (aspect kept, never
// enlarged, turned upright), each pixel the rounded mean of the source pixels it covers,
// opaque ARGB. Sources without a decoded 8-bit frame give their own fitted picture; null when
// nothing can be decoded at t.
morvel::Image reducedFrameAt(morvel::VideoReader& reader, double t, int boxWidth, int boxHeight);

}  // namespace ardel::detail
