#pragma once
// Moving between a stream's time stamps, seconds and sample counts, rounded to the nearest
// (halves away from zero); AV_NOPTS_VALUE and the extremes pass through a rescale unchanged.
#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

namespace morvel::ffmpeg {

// Samples at `rate` of a stamp in `timeBase`, and back.
std::int64_t toSamples(std::int64_t stamp, AVRational timeBase, int rate);
std::int64_t fromSamples(std::int64_t samples, int rate, AVRational timeBase);
// The stamp in `timeBase` nearest to `seconds` (held to what 64 bits hold), and seconds of a stamp.
std::int64_t stampOf(double seconds, AVRational timeBase);
double secondsOf(std::int64_t stamp, AVRational timeBase);

}  // namespace morvel::ffmpeg
