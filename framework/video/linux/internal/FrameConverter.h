#pragma once
// Decoded frames into PixelBuffers: libswscale to 'BGRA', or to 16-bit RGBA turned into
// 'RGhA' half floats (FFmpeg 5.1 has no half-float pixel format), in the source's own colour;
// a target colour goes through a zscale filter graph, the one converter that also changes
// transfer functions. Each converter recycles its buffers through its own pool. A picture of
// another size is scaled by libswscale on the way: 8-bit YCbCr as planes (averaged in boxes
// first for a large reduction), before it becomes RGB; deeper, RGB and target-colour frames
// from their full-size RGB.
#include <array>
#include <memory>
#include <optional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "framework/ffmpeg/Handles.h"
#include "framework/video/PixelBuffer.h"
#include "framework/video/VideoReader.h"

namespace morvel::video_detail {

class FrameConverter {
public:
    FrameConverter();
    ~FrameConverter();

    // The frame in the options' format and colour; null when it cannot be converted.
    std::shared_ptr<PixelBuffer> convert(const AVFrame& frame, const VideoOutputOptions& options);
    // The same into the caller's memory of the frame's size, rows `stride` bytes apart; the
    // colour the values are in, or nothing when the frame cannot be converted.
    std::optional<ColourTags> convertInto(const AVFrame& frame, const VideoOutputOptions& options, std::uint8_t* pixels,
                                          std::ptrdiff_t stride);
    // The frame scaled to width × height as 8-bit 'BGRA' (half floats or not), in the source's
    // colour or the target's, into the caller's memory; nothing when it cannot be converted.
    std::optional<ColourTags> convertScaledInto(const AVFrame& frame, std::optional<std::int32_t> targetColour,
                                                int width, int height, std::uint8_t* pixels, std::ptrdiff_t stride);

private:
    struct ScalerKey {
        int width, height, source, outWidth, outHeight, destination, matrix;
        bool fullRange;
        bool operator==(const ScalerKey&) const = default;
    };
    struct Scaler {
        std::optional<ScalerKey> key;
        ffmpeg::SwsContextPtr context;
        unsigned lastUse = 0;
    };
    struct GraphKey {
        int width, height, format, primaries, transfer, matrix, range, target;
        bool wide;
        bool operator==(const GraphKey&) const = default;
    };

    SwsContext* scalerFor(const ScalerKey& key);
    std::optional<ColourTags> scale(const AVFrame& frame, bool halfFloat, std::uint8_t* pixels, std::ptrdiff_t stride);
    std::optional<ColourTags> scaleThroughPlanes(const AVFrame& frame, int width, int height, std::uint8_t* pixels,
                                                 std::ptrdiff_t stride);
    // The frame itself, or its planes averaged by shrinkPlane when the reduction to width ×
    // height is large; null when the averaged planes cannot be allocated.
    const AVFrame* shrunkForScaling(const AVFrame& frame, int width, int height);
    static bool scratchOfSize(ffmpeg::FramePtr& scratch, int width, int height, int format);
    // The source scaled as the key says into one plane of packed pixels.
    bool scaleInto(SwsContext& scaler, const AVFrame& source, const ScalerKey& key, std::uint8_t* pixels,
                   std::ptrdiff_t stride);
    bool scaleBgra(const AVFrame& source, int width, int height, std::uint8_t* pixels, std::ptrdiff_t stride);
    std::optional<ColourTags> throughGraph(const AVFrame& frame, int target, bool halfFloat, int width, int height,
                                           std::uint8_t* pixels, std::ptrdiff_t stride);
    bool buildGraph(const GraphKey& key);

    PixelBufferPool pool_;
    // The frame-size conversion and the steps of a scaled one stay ready side by side, so that
    // a reader asked for GPU frames and pictures in turn builds none of them again.
    std::array<Scaler, 3> scalers_;
    unsigned scalerUses_ = 0;
    ffmpeg::FramePtr planes_;  // a scaled picture's YCbCr planes, before packing
    ffmpeg::FramePtr shrunk_;  // a frame's planes averaged before a large reduction
    std::vector<std::uint16_t> shrinkSums_;
    ffmpeg::FramePtr full_;    // the full-size BGRA of a source that is scaled as RGB
    ffmpeg::FramePtr padded_;  // packed pixels whose destination rows have no room to spare
    ffmpeg::FilterGraphPtr graph_;
    AVFilterContext* graphSource_ = nullptr;
    AVFilterContext* graphSink_ = nullptr;
    std::optional<GraphKey> graphKey_;
    ffmpeg::FramePtr graphIn_, graphOut_;
};

// The matrix a frame's YCbCr was made with: its own tag, or for an untagged frame the usual
// guess by size (BT.709 for HD, BT.601 below); RGB formats have none.
AVColorSpace matrixOf(const AVFrame& frame);

}  // namespace morvel::video_detail
