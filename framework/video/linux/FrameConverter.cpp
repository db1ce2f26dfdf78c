/*
 * Converts decoded frames to BGRA or half-float RGBA, at their own size or scaled. Without a
 * target colour the work goes through cached libswscale scalers and the result keeps the source's
 * colour; with one it goes through a filter graph around zscale, rebuilt when the kind of frame
 * changes. Each conversion returns the colour tags of the pixels it wrote, or nothing on failure.
 * Scalers, scratch frames and the graph are members reused from call to call without a lock, so
 * one converter serves one thread at a time.
 */
#include "framework/video/linux/internal/FrameConverter.h"

#include <fmt/format.h>

#include <climits>
#include <cstring>
#include <limits>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/common.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "framework/video/internal/HalfFloat.h"
#include "framework/video/linux/internal/AreaShrink.h"
#include "framework/video/linux/internal/BandShrinker.h"
#include "framework/video/linux/internal/FfmpegLibraries.h"
#include "framework/video/linux/internal/YuvPacking.h"

namespace morvel::video_detail {

namespace {

// A format the library has no descriptor for counts as not RGB.
bool isRgb(int format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(format));
    return descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) != 0;
}

// Three-component YCbCr of at most 8 bits, which scaleThroughPlanes serves.
bool isEightBitYuv(const AVFrame& frame) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    return descriptor != nullptr && descriptor->nb_components >= 3 && descriptor->comp[0].depth <= 8 &&
           (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) == 0;
}

// 0, 2 and 3 are reserved or "unspecified" in all three H.273 tables (matrix 0 is RGB, which
// a YCbCr frame's tag cannot mean).
bool isUnspecified(int tag) {
    return tag <= 0 || tag == 2 || tag == 3;
}

// The matrix is passed in because it may have been guessed by matrixOf; primaries and transfer are
// reported as the frame has them, unspecified included.
ColourTags tagsOf(const AVFrame& frame, int matrix) {
    return {primariesOf(frame.color_primaries), transferOf(frame.color_trc), matrix};
}

// Rows of 16-bit RGBA become 'RGhA' in place.
void halveRows(std::uint8_t* pixels, std::ptrdiff_t stride, int width, int height) {
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(pixels + y * stride);
        // A half float is as wide as the 16-bit integer it replaces, so a row can be its own
        // destination. The count is in samples, four to a pixel.
        unormToHalf(row, row, std::size_t(width) * 4);
    }
}

// zscale's names for the three target colours.
struct Target {
    const char* primaries;
    const char* transfer;
    const char* matrix;
};
// 0 is BT.709 and 1 is BT.2020 with HLG; any other number is taken as BT.2020 with PQ.
Target targetOf(int target) {
    if (target == 0)
        return {"709", "709", "709"};
    if (target == 1)
        return {"2020", "arib-std-b67", "2020_ncl"};
    return {"2020", "smpte2084", "2020_ncl"};
}

}  // namespace

AVColorSpace matrixOf(const AVFrame& frame) {
    if (isRgb(frame.format))
        return AVCOL_SPC_RGB;
    if (const int space = colourSpaceOf(frame.colorspace); !isUnspecified(space))
        return AVColorSpace(space);
    // Untagged video is judged by size: 1280x720 gets BT.709, while 720x576 is still standard
    // definition and gets SMPTE 170M.
    return frame.width >= 1280 || frame.height > 576 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
}

FrameConverter::FrameConverter() = default;
FrameConverter::~FrameConverter() = default;

std::shared_ptr<PixelBuffer> FrameConverter::convert(const AVFrame& frame, const VideoOutputOptions& options) {
    auto buffer = pool_.take(options.halfFloat ? PixelBuffer::rgha : PixelBuffer::bgra, frame.width, frame.height);
    if (buffer == nullptr)
        return nullptr;
    // The pixels are written straight into the pooled buffer, which gets its colour only once they
    // are complete; a failed conversion hands out no buffer.
    const auto tags = convertInto(frame, options, buffer->data(), buffer->stride());
    if (!tags)
        return nullptr;
    buffer->colour = *tags;
    return buffer;
}

std::optional<ColourTags> FrameConverter::convertInto(const AVFrame& frame, const VideoOutputOptions& options,
                                                      std::uint8_t* pixels, std::ptrdiff_t stride) {
    // libswscale takes strides as int, so one that would not survive the narrowing in scaleInto is
    // refused here.
    if (frame.width < 1 || frame.height < 1 || frame.format < 0 || stride > std::ptrdiff_t(INT_MAX))
        return std::nullopt;
    if (options.targetColour)
        return throughGraph(frame, *options.targetColour, options.halfFloat, frame.width, frame.height, pixels, stride);
    return scale(frame, options.halfFloat, pixels, stride);
}

// Writes BGRA only, in one of three ways: the graph when a colour is asked for, separate planes
// for 8-bit YCbCr, and otherwise a full-size conversion that is then scaled.
std::optional<ColourTags> FrameConverter::convertScaledInto(const AVFrame& frame,
                                                            std::optional<std::int32_t> targetColour, int width,
                                                            int height, std::uint8_t* pixels, std::ptrdiff_t stride) {
    if (frame.width < 1 || frame.height < 1 || frame.format < 0 || width < 1 || height < 1 ||
        stride > std::ptrdiff_t(INT_MAX))
        return std::nullopt;
    if (targetColour)
        return throughGraph(frame, *targetColour, false, width, height, pixels, stride);
    if (isEightBitYuv(frame))
        return scaleThroughPlanes(frame, width, height, pixels, stride);
    // Deeper or RGB sources: the full-size conversion, scaled as RGB.
    if (!scratchOfSize(full_, frame.width, frame.height, AV_PIX_FMT_BGRA))
        return std::nullopt;
    // The scaling changes only the size, so the tags of this first conversion still hold for the
    // result.
    const auto tags = scale(frame, false, full_->data[0], full_->linesize[0]);
    if (!tags || !scaleBgra(*full_, width, height, pixels, stride))
        return std::nullopt;
    return tags;
}

// A small cache that replaces the scaler used longest ago. scalerUses_ rises with every call and
// is stamped on the slot used, so the lowest stamp marks the victim. The returned context stays
// owned by its slot: use it before asking for another scaler, which may replace it.
SwsContext* FrameConverter::scalerFor(const ScalerKey& key) {
    ++scalerUses_;
    Scaler* slot = &scalers_[0];
    for (Scaler& scaler : scalers_) {
        if (scaler.key == key && scaler.context != nullptr) {
            scaler.lastUse = scalerUses_;
            return scaler.context.get();
        }
        if (scaler.lastUse < slot->lastUse)
            slot = &scaler;
    }
    // The key is dropped before the new context is made and set again only at the end, so a slot
    // whose scaler could not be created matches no later request.
    slot->key.reset();
    slot->lastUse = scalerUses_;
    // Bicubic: as the ffmpeg command line converts at one size, where it only places the
    // chroma; scaling down, it keeps as much as Lanczos does and costs less.
    slot->context.reset(sws_getContext(key.width, key.height, AVPixelFormat(key.source), key.outWidth, key.outHeight,
                                       AVPixelFormat(key.destination), SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (slot->context == nullptr)
        return nullptr;
    // RGB comes out full range; YCbCr keeps the source's range, for packYuvRow to read.
    const int* coefficients = sws_getCoefficients(key.matrix);
    const int outRange = isRgb(key.destination) || key.fullRange ? 1 : 0;
    // Brightness 0, with contrast and saturation in 16.16 fixed point, where 1 << 16 is 1.0: the
    // picture is left as it is.
    sws_setColorspaceDetails(slot->context.get(), coefficients, key.fullRange ? 1 : 0, coefficients, outRange, 0,
                             1 << 16, 1 << 16);
    slot->key = key;
    return slot->context.get();
}

std::optional<ColourTags> FrameConverter::scale(const AVFrame& frame, bool halfFloat, std::uint8_t* pixels,
                                                std::ptrdiff_t stride) {
    const AVColorSpace matrix = matrixOf(frame);
    // Output size equals input size, so only the format changes. A range that is not tagged as
    // full, unspecified included, is treated as limited.
    const ScalerKey key{frame.width,  frame.height,
                        frame.format, frame.width,
                        frame.height, halfFloat ? AV_PIX_FMT_RGBA64 : AV_PIX_FMT_BGRA,
                        int(matrix),  rangeOf(frame.color_range) == AVCOL_RANGE_JPEG};
    SwsContext* scaler = scalerFor(key);
    if (scaler == nullptr || !scaleInto(*scaler, frame, key, pixels, stride))
        return std::nullopt;
    // libswscale wrote 16-bit integers into the caller's pixels; they become half floats where
    // they lie.
    if (halfFloat)
        halveRows(pixels, stride, frame.width, frame.height);
    return tagsOf(frame, int(matrix));
}

// Makes `scratch` a frame of this size and format, keeping the buffer it has when all of them
// match. The contents are then those of the last use, so callers must overwrite the whole picture.
// The data[0] test keeps a frame whose allocation failed from passing as a match.
bool FrameConverter::scratchOfSize(ffmpeg::FramePtr& scratch, int width, int height, int format) {
    if (scratch != nullptr && scratch->width == width && scratch->height == height && scratch->format == format &&
        scratch->data[0] != nullptr)
        return true;
    if (scratch == nullptr)
        scratch.reset(av_frame_alloc());
    if (scratch == nullptr)
        return false;
    // Unreferencing also resets the format and size, so they have to be set after it.
    av_frame_unref(scratch.get());
    scratch->format = format;
    scratch->width = width;
    scratch->height = height;
    return av_frame_get_buffer(scratch.get(), 0) >= 0;
}

bool FrameConverter::scaleInto(SwsContext& scaler, const AVFrame& source, const ScalerKey& key, std::uint8_t* pixels,
                               std::ptrdiff_t stride) {
    // libswscale writes a row in blocks of pixels and may pass its end by part of a block: into
    // the next row, or past the last row of a tightly packed picture (a heap overrun, found with
    // a 7-pixel-wide movie). Rows without room for that are written through padded ones.
    const int rowBytes = key.outWidth * (key.destination == AV_PIX_FMT_RGBA64 ? 8 : 4);
    // A BGRA row 7 pixels wide takes 28 bytes and needs a stride of at least 64 to be written
    // directly; with a stride of 28 it goes through padded_ and only the 28 bytes are copied out.
    const bool roomy = stride >= FFALIGN(rowBytes, 64);
    if (!roomy && !scratchOfSize(padded_, key.outWidth, key.outHeight, key.destination))
        return false;
    std::uint8_t* planes[4] = {roomy ? pixels : padded_->data[0], nullptr, nullptr, nullptr};
    const int strides[4] = {roomy ? int(stride) : padded_->linesize[0], 0, 0, 0};
    // The return value is the number of rows written; anything but the full height is a failure.
    if (sws_scale(&scaler, source.data, source.linesize, 0, source.height, planes, strides) != key.outHeight)
        return false;
    if (!roomy)
        av_image_copy_plane(pixels, int(stride), planes[0], strides[0], rowBytes, key.outHeight);
    return true;
}

bool FrameConverter::scaleBgra(const AVFrame& source, int width, int height, std::uint8_t* pixels,
                               std::ptrdiff_t stride) {
    // BGRA at full range on both sides, so neither the layout nor the range changes. The source is
    // either full_ or the graph's output.
    const ScalerKey key{source.width, source.height,   AV_PIX_FMT_BGRA,    width,
                        height,       AV_PIX_FMT_BGRA, int(AVCOL_SPC_RGB), true};
    SwsContext* scaler = scalerFor(key);
    return scaler != nullptr && scaleInto(*scaler, source, key, pixels, stride);
}

std::optional<ColourTags> FrameConverter::scaleThroughPlanes(const AVFrame& frame, int width, int height,
                                                             std::uint8_t* pixels, std::ptrdiff_t stride) {
    // Scaled straight into packed RGB, subsampled chroma is shared by neighbouring output
    // pixels (hard colour edges come out blocky); scaled into planes with a sample for every
    // pixel, each gets its own, and packYuvRow makes them BGRA.
    const AVColorSpace matrix = matrixOf(frame);
    const bool fullRange = rangeOf(frame.color_range) == AVCOL_RANGE_JPEG;
    const AVFrame* source = shrunkForScaling(frame, width, height);
    if (source == nullptr)
        return std::nullopt;
    // Size and format come from `source`, which may be a shrunk copy, while matrix and range were
    // read from the original frame: shrinking does not change what the samples mean.
    SwsContext* scaler = scalerFor(
        {source->width, source->height, source->format, width, height, AV_PIX_FMT_YUV444P, int(matrix), fullRange});
    if (scaler == nullptr || !scratchOfSize(planes_, width, height, AV_PIX_FMT_YUV444P) ||
        sws_scale(scaler, source->data, source->linesize, 0, source->height, planes_->data, planes_->linesize) !=
            height)
        return std::nullopt;
    const AVFrame& planes = *planes_;
    // Built from the same matrix and range as the scaler's key, since the planes are still in the
    // source's YCbCr; a different pair here would shift the colours.
    const YuvMatrix coefficients = yuvMatrix(int(matrix), fullRange);
    for (int y = 0; y < height; ++y)
        packYuvRow(planes.data[0] + std::ptrdiff_t(y) * planes.linesize[0],
                   planes.data[1] + std::ptrdiff_t(y) * planes.linesize[1],
                   planes.data[2] + std::ptrdiff_t(y) * planes.linesize[2], pixels + y * stride, width, coefficients);
    return tagsOf(frame, int(matrix));
}

// Averages whole boxes of pixels before the scaler runs when the reduction is large enough. The
// result is the frame itself for a box of 1, or else planes held by this converter, so it must be
// used before the next shrink.
const AVFrame* FrameConverter::shrunkForScaling(const AVFrame& frame, int width, int height) {
    const int box = pictureBoxFor(frame.format, frame.width, frame.height, width, height);
    if (box == 1)
        return &frame;
    // Without a result from the bands, the same shrink is done here in one call.
    if (const AVFrame* banded = bandShrunkPlanes(frame, box))
        return banded;
    // Rounded up, so a partial box at the edge still makes a pixel: 1921 columns in boxes of 2
    // give 961.
    if (!scratchOfSize(shrunk_, (frame.width + box - 1) / box, (frame.height + box - 1) / box, AV_PIX_FMT_YUV444P))
        return nullptr;
    shrinkPictureRows(frame.data, frame.linesize, frame.format, frame.width, frame.height, box, 0,
                      std::numeric_limits<int>::max(), *shrunk_, shrinkSums_);
    return shrunk_.get();
}

bool FrameConverter::buildGraph(const GraphKey& key) {
    // The key is cleared first and set only after the last step, so a half-built graph is not
    // taken for a usable one. The source and sink belong to the graph and go with it, so their
    // pointers are cleared before it is replaced.
    graphKey_.reset();
    graphSource_ = graphSink_ = nullptr;
    graph_.reset(avfilter_graph_alloc());
    if (graph_ == nullptr)
        return false;
    graph_->nb_threads = 1;  // the reader's thread is the caller's
    const std::string source =
        fmt::format("video_size={}x{}:pix_fmt={}:time_base=1/1:pixel_aspect=1/1", key.width, key.height, key.format);
    if (avfilter_graph_create_filter(&graphSource_, avfilter_get_by_name("buffer"), "in", source.c_str(), nullptr,
                                     graph_.get()) < 0 ||
        avfilter_graph_create_filter(&graphSink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     graph_.get()) < 0)
        return false;
    // The sink accepts this one format, so the frames that come out have the layout throughGraph
    // copies.
    const AVPixelFormat formats[] = {key.wide ? AV_PIX_FMT_RGBA64 : AV_PIX_FMT_BGRA, AV_PIX_FMT_NONE};
    if (av_opt_set_int_list(graphSink_, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0)
        return false;

    const Target target = targetOf(key.target);
    const std::string chain =
        fmt::format("zscale=primaries={}:transfer={}:matrix={}", target.primaries, target.transfer, target.matrix);
    AVFilterInOut* inputs = avfilter_inout_alloc();
    AVFilterInOut* outputs = avfilter_inout_alloc();
    bool built = false;
    if (inputs != nullptr && outputs != nullptr) {
        // The names are seen from outside the chain: "in" is the output of the source that feeds
        // it, and "out" is the input of the sink it ends in. That is why `outputs` holds the
        // source and `inputs` the sink.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = graphSource_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = graphSink_;
        built = outputs->name != nullptr && inputs->name != nullptr &&
                avfilter_graph_parse_ptr(graph_.get(), chain.c_str(), &inputs, &outputs, nullptr) >= 0 &&
                avfilter_graph_config(graph_.get(), nullptr) >= 0;
    }
    // The parser updates both pointers to whatever it left unlinked, so they are freed on success
    // as well as on failure.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (!built)
        return false;
    graphKey_ = key;
    return true;
}

std::optional<ColourTags> FrameConverter::throughGraph(const AVFrame& frame, int target, bool halfFloat, int width,
                                                       int height, std::uint8_t* pixels, std::ptrdiff_t stride) {
    if (graphIn_ == nullptr)
        graphIn_.reset(av_frame_alloc());
    if (graphOut_ == nullptr)
        graphOut_.reset(av_frame_alloc());
    // A new reference to the same pixels, so the tags can be corrected below without touching the
    // caller's frame. graphIn_ has to be empty here, which is why each path below unreferences it.
    if (graphIn_ == nullptr || graphOut_ == nullptr || av_frame_ref(graphIn_.get(), &frame) < 0)
        return std::nullopt;
    // zscale converts from the tags the frame carries; untagged ones get the usual guesses.
    AVFrame& in = *graphIn_;
    in.colorspace = matrixOf(frame);
    const int primaries = primariesOf(in.color_primaries), transfer = transferOf(in.color_trc);
    in.color_primaries = isUnspecified(primaries) ? AVCOL_PRI_BT709 : AVColorPrimaries(primaries);
    in.color_trc = isUnspecified(transfer) ? AVCOL_TRC_BT709 : AVColorTransferCharacteristic(transfer);
    // Full range is kept as tagged. Everything else is settled by format: RGB becomes full even
    // when tagged limited, and YCbCr becomes limited.
    if (rangeOf(in.color_range) != AVCOL_RANGE_JPEG)
        in.color_range = isRgb(in.format) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;

    // Made from the corrected tags, so an untagged frame and one tagged with the guessed values
    // share a graph.
    const GraphKey key{in.width,          in.height,          in.format,           int(in.color_primaries),
                       int(in.color_trc), int(in.colorspace), int(in.color_range), target,
                       halfFloat};
    if ((graphKey_ != key && !buildGraph(key)) || graph_ == nullptr) {
        av_frame_unref(&in);
        return std::nullopt;
    }
    const bool pushed = av_buffersrc_add_frame(graphSource_, &in) >= 0;  // takes the reference
    // Does nothing after a successful push, which has emptied the frame already; after a refused
    // one the reference is still held and is dropped here.
    av_frame_unref(&in);
    if (!pushed || av_buffersink_get_frame(graphSink_, graphOut_.get()) < 0) {
        graphKey_.reset();  // a graph that refused a frame is rebuilt for the next
        return std::nullopt;
    }
    const AVFrame& out = *graphOut_;
    // The output is RGB; its matrix is the target's, as for buffers in the source's colour.
    const ColourTags outTags = tagsOf(out, key.target == 0 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT2020_NCL);
    std::optional<ColourTags> tags;
    // The graph must return the frame's own size. If it does not, neither branch runs, `tags`
    // stays empty and the call fails.
    if (out.width == frame.width && out.height == frame.height && (width != out.width || height != out.height)) {
        // Scaled (8-bit only) from the graph's full-size RGB: zscale's own scaling keeps less.
        if (scaleBgra(out, width, height, pixels, stride))
            tags = outTags;
    } else if (out.width == frame.width && out.height == frame.height) {
        // For a width of 1920 this is 7680, both the bytes of a BGRA row and the number of 16-bit
        // samples in an RGBA row, which is what unormToHalf counts.
        const std::size_t rowBytes = std::size_t(out.width) * 4;  // and the samples of a 16-bit row
        for (int y = 0; y < out.height; ++y) {
            const std::uint8_t* row = out.data[0] + std::ptrdiff_t(y) * out.linesize[0];
            if (halfFloat)
                unormToHalf(reinterpret_cast<const std::uint16_t*>(row),
                            reinterpret_cast<std::uint16_t*>(pixels + y * stride), rowBytes);
            else
                std::memcpy(pixels + y * stride, row, rowBytes);
        }
        tags = outTags;
    }
    // Dropped whether or not the copy succeeded, so that the sink finds an empty frame next time.
    av_frame_unref(graphOut_.get());
    return tags;
}

}  // namespace morvel::video_detail
