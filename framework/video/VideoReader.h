#pragma once
// Reading pictures out of a video source: a movie decoded through the platform layer, or a
// numbered sequence of still pictures. A source is described once when it is opened
// (VideoInfo) and then hands out, for a time in seconds, a CPU picture fitted into a box, a
// thumbnail under the same contract, or a GPU-ready frame whose pixel buffer the texture
// cache wraps. Frame i of a source lies at i ÷ fps.
//
// A reader serves one thread at a time and decodes on the calling thread (or, told the times
// to come, on a thread of its own); calls for rising times are cheap, a jump back or far ahead
// restarts its decoder. Reading never reports an
// error: a time outside the source or a frame that cannot be decoded gives an empty result.
// The static helpers are pure and may run on any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "framework/core/String.h"
#include "framework/core/StringArray.h"
#include "framework/graphics/image/Image.h"

namespace morvel {

class PixelBuffer;

// What an opened source is; filled by the opener and never changed afterwards.
struct VideoInfo {
    double duration = 0;     // seconds; frames exist for times in [0, duration)
    double fps = 0;          // after normaliseFrameRate; 0 when the source gives no rate
    std::int32_t width = 0;  // display size (already swapped for a quarter-turned movie)
    std::int32_t height = 0;
    bool hasAudio = false;      // the movie also carries sound (never for picture sequences)
    String codec;               // four-character code (printable characters only), or "imgseq"
    std::int32_t bitDepth = 8;  // bits per colour component of the source
    std::int32_t transfer = 0;  // 0 standard dynamic range, 1 HLG, 2 PQ
    bool bt2020 = false;        // BT.2020 colour primaries
};

// What a reader's decoder delivers.
struct VideoOutputOptions {
    bool halfFloat = false;  // 'RGhA' half-float pixel buffers instead of 8-bit 'BGRA'
    // When set, convert into 0 = BT.709, 1 = BT.2020 with HLG, anything else = BT.2020 with
    // PQ (primaries, transfer function and matrix); when empty, keep the source's colour.
    std::optional<std::int32_t> targetColour;

    bool operator==(const VideoOutputOptions&) const = default;
};

// A GPU-ready decoded frame, shared between the reader that caches it and its users; it may
// be handed to another thread, and the reader never writes its pixels afterwards.
class VideoFrame {
public:
    bool halfFloat = false;  // the buffer is 'RGhA' (else 'BGRA')
    std::int32_t width = 0;  // buffer size, in coded orientation
    std::int32_t height = 0;
    std::int32_t rotation = 0;  // quarter turns clockwise (0 to 3) the picture needs for display
    double time = 0;            // presentation time in seconds

    virtual ~VideoFrame() = default;
    // The frame's morvel::PixelBuffer, without a new reference; valid while the frame lives.
    virtual void* nativeHandle() const = 0;

    PixelBuffer* pixelBuffer() const { return static_cast<PixelBuffer*>(nativeHandle()); }
};

// The times frameAt will be asked for next, in order, all at one box: timeOf(k) for k in
// [0, count), of which the caller may leave the last ones unasked. timeOf must be pure: it
// may run on another thread.
struct FramePlan {
    std::int64_t count = 0;
    std::function<double(std::int64_t)> timeOf;
    int boxWidth = 0;
    int boxHeight = 0;
};

class VideoReader {
public:
    VideoInfo info;
    VideoOutputOptions outputOptions;  // 8-bit BGRA in the source's colour until changed

    virtual ~VideoReader() = default;

    // Stores the options; a movie reader also restarts decoding when they change.
    virtual void setOutputOptions(const VideoOutputOptions& options);
    // The frame shown at time t, oriented for display, fitted into the box by fitSize, as
    // premultiplied ARGB with opaque alpha; empty for t < 0, NaN, t ≥ duration or a frame
    // that cannot be decoded.
    virtual Image frameAt(double t, int boxWidth, int boxHeight) = 0;
    // The same contract, by a path that may give a frame only within half a frame of t.
    virtual Image thumbnailAt(double t, int boxWidth, int boxHeight) = 0;
    // A promise that frameAt will next be asked for the plan's times: a movie reader then
    // decodes them on a thread of its own ahead of the requests, and hands out the very
    // pictures the plain path would. A request off the plan (another time or box, a native
    // frame, new output options) ends the read-ahead first and is served as usual; so does an
    // empty plan. Nothing, by default.
    virtual void readAhead(FramePlan plan);
    // The frame at t in the pixel format of outputOptions, unscaled and unrotated; empty when
    // there is none (always, for picture sequences).
    virtual std::shared_ptr<VideoFrame> nativeFrameAt(double t);
    // The reader's statistics since the last call, starting a new count; empty when there is
    // nothing to report (always, for readers that keep none).
    virtual String takeStats();

    // A movie reader; "No file" for an empty path, otherwise the movie opener's reader or its
    // error ("File not found", "No video track", "Unsupported or unreadable file"). The error
    // text is cleared first, on success too. Picture sequences are opened by openImageSequence.
    static std::unique_ptr<VideoReader> open(const String& path, String& error);
    // A reader over the numbered pictures that `path` belongs to, at `fps` frames a second;
    // errors "Invalid frame rate", "Not a numbered image", the picture decoder's own text, or
    // "Unreadable image".
    static std::unique_ptr<VideoReader> openImageSequence(const String& path, double fps, String& error);
    // The files of the sequence `path` belongs to, in number order; empty when the path does
    // not name a numbered picture (png, jpg, jpeg, bmp, gif) or none is listed.
    static StringArray imageSequenceFiles(const String& path);

    // Whether the path's last extension names a movie (.mp4 .mov .m4v .avi .wmv .mkv .mpg
    // .mts .webm .mpeg .m2ts, any case).
    static bool hasVideoExtension(const String& path);
    // The rate snapped to a whole or an NTSC (× 1000/1001) rate within 0.002; 0 for a rate
    // that is not positive and finite.
    static double normaliseFrameRate(double fps);
    // floor(max(t, 0) × fps + 0.000001) as one fused multiply-add; 0 when fps is not positive.
    std::int64_t frameIndexAt(double t) const;
    // frame ÷ fps; 0 when fps is not positive.
    double frameTime(std::int64_t frame) const;
    // The size pictures are delivered in for a box: the display size reduced (never enlarged)
    // to fit, each side at least 1.
    void fitSize(int maxWidth, int maxHeight, int& width, int& height) const;
};

}  // namespace morvel
