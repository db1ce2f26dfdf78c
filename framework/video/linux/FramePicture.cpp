/*
 * Turns a decoded frame into an Image of the asked size and rotation. The converter writes
 * straight into a picture reused from `store`; a rotated frame is then turned from that into
 * another.
 */
#include "framework/video/linux/internal/FramePicture.h"

#include <utility>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace morvel::video_detail {

bool hasAlpha(const AVFrame& frame) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    // An unknown format counts as having alpha, so its picture is made opaque.
    return descriptor == nullptr || (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

Image framePicture(const AVFrame& frame, FrameConverter& converter, std::optional<std::int32_t> targetColour, int width,
                   int height, int rotation, PictureStore& store) {
    // Quarter turns, wrapped to 0..3: 5 becomes 1 and -1 becomes 3.
    rotation &= 3;
    const bool quarter = (rotation & 1) != 0;
    // Width and height describe the turned picture: 1080x1920 at one quarter turn is converted at
    // 1920x1080.
    const int unturnedWidth = quarter ? height : width, unturnedHeight = quarter ? width : height;
    // Unturned, the conversion writes the picture itself; turned, a copy that is turned from.
    Image unturned = reusablePicture(rotation == 0 ? &store.spare : &store.source, unturnedWidth, unturnedHeight);
    if (unturned.isNull())
        return {};
    {
        const Image::BitmapData bitmap = unturned.getBitmapData();
        const bool converted =
            unturnedWidth == frame.width && unturnedHeight == frame.height
                ? converter.convertInto(frame, {false, targetColour}, bitmap.data, bitmap.lineStride).has_value()
                : converter
                      .convertScaledInto(frame, targetColour, unturnedWidth, unturnedHeight, bitmap.data,
                                         bitmap.lineStride)
                      .has_value();
        if (!converted)
            return {};
    }
    if (rotation == 0) {
        if (hasAlpha(frame))
            makeOpaque(unturned);
        return unturned;
    }
    const Image::BitmapData bitmap = unturned.getBitmapDataForReading();
    Image picture =
        imageFromBGRA(bitmap.data, unturnedWidth, unturnedHeight, bitmap.lineStride, width, height, rotation, &store);
    // Given back for the next turned frame to reuse.
    store.source = std::move(unturned);
    return picture;
}

}  // namespace morvel::video_detail
