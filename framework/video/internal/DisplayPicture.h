#pragma once
// A decoded frame's 8-bit BGRA pixels made into the picture a reader hands out: scaled into
// the fitted size (Lanczos-3), turned for display, opaque.
#include <cstddef>
#include <cstdint>

#include "framework/graphics/image/Image.h"

namespace morvel::video_detail {

// Pictures kept between calls, so that memory no one else holds any more is written again
// instead of a fresh allocation being faulted in for every frame.
struct PictureStore {
    Image spare;   // a picture handed out before; reused once its last other holder is gone
    Image source;  // an unturned copy that is scaled or turned from
};

// `kept` itself when nobody else holds it and it is an ARGB picture of that size, else a new
// one (not cleared); null when it cannot be allocated.
Image reusablePicture(Image* kept, int width, int height);

// Sets every alpha byte of an ARGB picture to 255.
void makeOpaque(Image& picture);

// A premultiplied ARGB picture of width × height (the display size) from a source of
// sourceWidth × sourceHeight pixels `stride` bytes apart, which is first scaled to the size
// before turning and then turned by `rotation` quarter turns clockwise. Every alpha is 255.
// Null when the picture cannot be allocated.
Image imageFromBGRA(const std::uint8_t* pixels, int sourceWidth, int sourceHeight, std::ptrdiff_t stride, int width,
                    int height, int rotation, PictureStore* store = nullptr);

}  // namespace morvel::video_detail
