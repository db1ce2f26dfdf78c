#pragma once
// A decoded frame made into the picture a movie reader hands out (frameAt and thumbnailAt
// alike): converted, scaled within the conversion when the picture is smaller, turned for
// display, opaque.
#include <cstdint>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "framework/ffmpeg/Handles.h"
#include "framework/graphics/image/Image.h"
#include "framework/video/internal/DisplayPicture.h"
#include "framework/video/linux/internal/FrameConverter.h"

namespace morvel::video_detail {

// Whether the frame's pixel format carries alpha (or is unknown).
bool hasAlpha(const AVFrame& frame);

// The frame as a premultiplied ARGB picture of width × height (the display size), 8 bits in
// the source's colour or the target's, turned by `rotation` quarter turns clockwise; null when
// it cannot be converted or allocated.
Image framePicture(const AVFrame& frame, FrameConverter& converter, std::optional<std::int32_t> targetColour, int width,
                   int height, int rotation, PictureStore& store);

}  // namespace morvel::video_detail
