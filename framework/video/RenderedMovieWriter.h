#pragma once
// Movies made of frames rendered on demand. The call returns at once; a detached encoder thread
// asks for frame i at i ÷ fps (a CPU picture, or drawing straight into the encoder's pixel
// buffer), encodes H.264, HEVC or ProRes into a QuickTime or MPEG-4 file (8-bit, or 10-bit with
// HLG or PQ), adds the sound of an audio file, and reports the outcome once through the
// completion. The callbacks run on that thread, and what they use must outlive the completion.
//
// Sizes are raised to even numbers and held to 2 … 8192; a frame rate not above 0 becomes 30.
// The movie has max(1, ⌈duration × fps − 0.000001⌉) frames.
#include <cstdint>
#include <functional>

#include "framework/core/String.h"
#include "framework/graphics/image/Image.h"
#include "framework/video/MovieJoiner.h"
#include "framework/video/VideoReader.h"

namespace morvel {

// The values of RenderedMovieOptions' integer fields.
struct MovieContainer {
    enum : std::int32_t { quickTime = 0, mpeg4 = 1 };
};
struct MovieSound {
    // joined: the audio file's sound is joined in after the pictures are encoded (an MPEG-4
    // movie encodes it directly instead); encoded: as AAC while writing.
    enum : std::int32_t { joined = 0, encoded = 1, none = 2 };
};
struct MovieCodec {
    enum : std::int32_t { h264 = 0, hevc = 1, proRes422 = 2, proRes4444 = 3 };  // ProRes: QuickTime only
};
struct MovieTransfer {
    enum : std::int32_t { bt709 = 0, hlg = 1, pq = 2 };  // BT.2020 for HLG and PQ; any other value is PQ
};

struct RenderedMovieOptions {
    std::int32_t container = MovieContainer::quickTime;
    std::int32_t sound = MovieSound::joined;
    std::int32_t codec = MovieCodec::h264;
    double videoBitRate = 0;                        // average bits a second; 0 or less: fps × width × height × 0.2
    std::int32_t bitDepth = 8;                      // 10 or more: half-float pixel buffers, and HEVC Main10 for H.264
    std::int32_t transfer = MovieTransfer::bt709;   // of a 10-bit movie
    std::int32_t audioBitRate = 256000;             // AAC, held to 32000 … 320000 (160000 at most for mono)
    std::function<void(double fraction)> progress;  // the fraction of frames written, after each
    std::function<bool()> shouldCancel;             // asked before each frame; true cancels
};

// Frame i at time t as a picture of any size (stretched to the movie's by nearest neighbour);
// an empty picture encodes an opaque black frame.
using RenderFrame = std::function<Image(std::int64_t frame, double time)>;
// Frame i drawn into the encoder's pixel buffer, which `target` lends for the call only; false
// encodes an opaque black frame instead.
using RenderFrameInto = std::function<bool(std::int64_t frame, double time, const VideoFrame& target)>;

// True where movies can be encoded (always, over FFmpeg).
bool canWriteRenderedMovie();

// Completion texts: "" on success, "cancelled", "Nothing to write", "No audio file for the
// sound", "Could not start encoding the video: ...", "Could not encode a video of this size",
// "Could not read the audio file[: ...]", "Could not encode the sound", "Could not encode the
// video (no frame buffer)", "Reading the sound failed: ...", "Encoding the video failed: ...",
// or the joiner's texts. Validation failures are reported on the calling thread.
void writeRenderedMovie(int width, int height, double fps, double duration, RenderFrame render, String audioPath,
                        String outputPath, MovieCompletion completion);
void writeRenderedMovie(int width, int height, double fps, double duration, RenderFrame render, String audioPath,
                        String outputPath, RenderedMovieOptions options, MovieCompletion completion);
void writeRenderedMovieInto(int width, int height, double fps, double duration, RenderFrameInto render,
                            String audioPath, String outputPath, RenderedMovieOptions options,
                            MovieCompletion completion);

}  // namespace morvel
