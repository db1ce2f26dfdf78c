#pragma once
// One rendered-movie job as the encoder thread owns it, moved there from the entry call, and
// the step shared by both entry points that checks the arguments and starts it.
#include <cstdint>

#include "framework/core/String.h"
#include "framework/video/RenderedMovieWriter.h"

namespace morvel::video_detail {

// Failures a test can ask for at a frame, where the libraries would not fail on their own.
struct EncoderFaults {
    std::int64_t refuseAppendAt = -1;  // the append of this frame fails with the writer still writing
    std::int64_t noBufferAt = -1;      // the pool has no buffer for this frame
};

struct RenderedMovieJob {
    bool joinSound = false;  // sound 0: the pictures are written first and the sound joined in
    String outputPath;
    RenderedMovieOptions options;
    MovieCompletion completion;
    int width = 0, height = 0;
    double fps = 0;
    bool encodeSound = false;  // sound 1
    String audioPath;
    double duration = 0;
    RenderFrame render;  // one of the two is set
    RenderFrameInto renderInto;
    EncoderFaults faults;
};

// Validates and adjusts the job (completion, size, rate, sound) and starts its encoder thread,
// or reports the failure through the completion on this thread.
void startRendered(RenderedMovieJob job);

// The key-frame interval: fps × 2 rounded (halves away from zero), at least 1.
int keyFrameInterval(double fps);
// The bit rate used: a positive request held to 200000 … 200000000, otherwise fps × width ×
// height × 0.2 held to 1000000 … 80000000.
double videoBitRateFor(double requested, double fps, int width, int height);
// max(1, ⌈duration × fps − 0.000001⌉), held to what a 64-bit count holds.
std::int64_t frameCountFor(double duration, double fps);

}  // namespace morvel::video_detail
