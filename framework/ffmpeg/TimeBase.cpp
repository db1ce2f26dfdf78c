#include "framework/ffmpeg/TimeBase.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include "framework/core/Saturating.h"

namespace morvel::ffmpeg {

namespace {
constexpr auto kNearest = AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
}

std::int64_t toSamples(std::int64_t stamp, AVRational timeBase, int rate) {
    return av_rescale_q_rnd(stamp, timeBase, AVRational{1, rate}, kNearest);
}

std::int64_t fromSamples(std::int64_t samples, int rate, AVRational timeBase) {
    return av_rescale_q_rnd(samples, AVRational{1, rate}, timeBase, kNearest);
}

std::int64_t stampOf(double seconds, AVRational timeBase) {
    const double base = av_q2d(timeBase);
    return base > 0 ? roundToInt64(seconds / base) : 0;
}

double secondsOf(std::int64_t stamp, AVRational timeBase) {
    return double(stamp) * av_q2d(timeBase);
}

}  // namespace morvel::ffmpeg
