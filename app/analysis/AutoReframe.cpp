// Auto reframe's keyframing: the clip's Motion made to cover the new frame and follow the
// subject's track.
#include "app/analysis/AutoReframe.h"

#include <algorithm>
#include <cmath>

#include "app/model/values/EffectParams.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

// A pan of less than this (sequence pixels) on either side is no pan.
constexpr double kMinRoom = 0.5;
constexpr double kMinSpeed = 0.01;

void resetParam(Param& p, double value) {
    p.keys.clear();
    p.value = value;
}

}  // namespace

void applyReframe(Clip& clip, const Sequence& sequence, int mediaWidth, int mediaHeight,
                  const std::vector<ReframePoint>& points) {
    Effect* motion = clip.findEffect(EffectType::motion);
    if (motion == nullptr || mediaWidth <= 0 || mediaHeight <= 0 || motion->params.size() <= MotionParam::scale ||
        sequence.width <= 0 || sequence.height <= 0)
        return;
    const double W = sequence.width, H = sequence.height;
    const double fit = std::min(W / mediaWidth, H / mediaHeight);
    const double fw = fit * mediaWidth, fh = fit * mediaHeight;
    const double fill = std::max(W / fw, H / fh);
    Param& px = motion->params[MotionParam::positionX];
    Param& py = motion->params[MotionParam::positionY];
    resetParam(px, 0);
    resetParam(py, 0);
    resetParam(motion->params[MotionParam::scale], 100 * fill);
    if (points.empty())
        return;

    const double cw = fw * fill, ch = fh * fill;
    const double rx = std::max(cw - W, 0.0) / 2, ry = std::max(ch - H, 0.0) / 2;
    const bool panX = rx >= kMinRoom, panY = ry >= kMinRoom;
    if (!panX && !panY)
        return;
    const double fps = sequence.fps;
    const double speed = clip.speed > kMinSpeed ? clip.speed : kMinSpeed;
    const std::int64_t lastFrame = std::max<std::int64_t>(clip.dur, 1) - 1;
    const auto frameOf = [&](double t) {
        return std::clamp<std::int64_t>(morvel::roundToInt64(fps * (t - clip.in) / speed), 0, lastFrame);
    };
    const auto key = [&](std::int64_t frame, const ReframePoint& p, bool first) {
        if (panX) {
            if (first)
                px.setAnimated(true, frame);
            px.set(frame, std::clamp(cw * (0.5 - double(p.x)), -rx, rx));
        }
        if (panY) {
            if (first)
                py.setAnimated(true, frame);
            py.set(frame, std::clamp(ch * (0.5 - double(p.y)), -ry, ry));
        }
    };

    std::int64_t k = frameOf(points.front().time);
    key(k, points.front(), true);
    const std::int64_t spacing = morvel::roundToInt64(fps * kReframeKeySpacingSeconds);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const std::int64_t next = frameOf(points[i].time);
        if (next > k && (next - k >= spacing || i + 1 == points.size())) {
            key(next, points[i], false);
            k = next;
        }
    }
}

}  // namespace ardel
