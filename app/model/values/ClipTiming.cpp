#include "app/model/values/ClipTiming.h"
#include "framework/core/Saturating.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ardel {

namespace {

// The Speed parameter of the clip's first Time Remapping effect when it applies: video clips
// only, effect on and with a parameter.
const Param* remapSpeed(const Clip& clip) noexcept {
    if (clip.kind != ClipKind::video)
        return nullptr;
    const Effect* remap = clip.findEffect(EffectType::timeRemapping);
    if (remap == nullptr || !remap->on || remap->params.empty())
        return nullptr;
    return &remap->params.front();
}

// The source time at frame f. sumBefore(k) gives the sum of speed(i) / 100 over i < k,
// added in order from i = 0; the two callers differ only in how they get it.
template <typename SumBefore>
double unboundedSourceTime(const Clip& clip, double f, double fps, SumBefore&& sumBefore) {
    if (clip.hold >= 0.0)
        return clip.hold;
    const double off = f - double(clip.start);
    double c = off / fps;
    const double s = clip.reversed ? -clip.speed : clip.speed;
    if (const Param* speed = remapSpeed(clip)) {
        if (speed->keys.empty())
            return clip.in + c * s * speed->value / 100.0;
        if (off <= 0.0) {
            c = off * speed->at(0) / 100.0 / fps;
        } else {
            const std::int64_t k = morvel::floorToInt64(off);
            c = sumBefore(*speed, k) + (off - double(k)) * speed->at(k) / 100.0;
            c = c / fps;
        }
    }
    return clip.in + c * s;
}

// At a rate near 0 a frame is more seconds than a double holds; the time an edit stores
// (an in point, a held frame) stays a number, as the project file keeps it.
template <typename SumBefore>
double sourceTime(const Clip& clip, double f, double fps, SumBefore&& sumBefore) {
    return morvel::clampToFinite(unboundedSourceTime(clip, f, fps, std::forward<SumBefore>(sumBefore)));
}

}  // namespace

double Clip::sourceTimeAt(double frame, double fps) const {
    return sourceTime(*this, frame, fps, [](const Param& speed, std::int64_t k) {
        double sum = 0.0;
        for (std::int64_t i = 0; i < k; ++i)
            sum += speed.at(i) / 100.0;
        return sum;
    });
}

SourceTimeMap::SourceTimeMap(const Clip& clip, double fps) : clip_(clip), fps_(fps), prefix_(1, 0.0) {}

double SourceTimeMap::at(double frame) {
    return sourceTime(clip_, frame, fps_, [this](const Param& speed, std::int64_t k) {
        while (std::int64_t(prefix_.size()) <= k) {
            const auto i = std::int64_t(prefix_.size()) - 1;
            prefix_.push_back(prefix_.back() + speed.at(i) / 100.0);
        }
        return prefix_[std::size_t(k)];
    });
}

void effectiveRange(const Track& track, int index, double& start, double& end) noexcept {
    const auto& clips = track.clips;
    if (index < 0 || std::size_t(index) >= clips.size()) {
        start = end = 0.0;
        return;
    }
    const Clip& c = clips[std::size_t(index)];
    start = double(c.start);
    end = double(c.end());
    if (index >= 1 && c.tin.exists() && clips[std::size_t(index) - 1].end() == c.start)
        start -= double(c.tin.dur) * 0.5;
    if (std::size_t(index) + 1 < clips.size()) {
        const Clip& next = clips[std::size_t(index) + 1];
        if (next.tin.exists() && c.end() == next.start)
            end += double(next.tin.dur) * 0.5;
    }
}

int activeClipsAt(const Track& track, double t, std::array<ActiveClip, 2>& out) noexcept {
    const auto& clips = track.clips;
    int r = 0;
    for (std::size_t i = 0; i < clips.size() && r < 2; ++i) {
        const Clip& c = clips[i];
        const double s = double(c.start);
        const double L = double(c.tin.dur);
        const double E = double(c.end());
        if (t + L < s)
            break;
        const bool touchesPrevious = i > 0 && clips[i - 1].end() == c.start;
        const Clip* next = i + 1 < clips.size() ? &clips[i + 1] : nullptr;
        const bool sharedOut =
            next != nullptr && next->tin.type != TransitionType::none && next->tin.dur >= 1 && next->start == c.end();

        const bool hasIn = c.tin.type != TransitionType::none && L >= 1.0;
        const double u = hasIn && touchesPrevious ? s - L / 2.0 : s;
        const double a = sharedOut ? E + double(next->tin.dur) / 2.0 : E;
        if (!(u <= t && t < a))
            continue;

        ActiveClip entry;
        entry.clip = &c;
        if (hasIn) {
            const bool paired = touchesPrevious;
            const double o = paired ? s - L / 2.0 : s;
            if (o <= t && t < o + L) {
                entry.inType = c.tin.type;
                entry.inProgress = std::clamp((t - o) / L, 0.0, 1.0);
                entry.inPaired = paired;
            }
        }
        if (sharedOut) {
            const double b = double(next->tin.dur);
            const double w = E - b / 2.0;
            if (w <= t && t < w + b) {
                entry.outType = next->tin.type;
                entry.outProgress = std::clamp((t - w) / b, 0.0, 1.0);
                entry.outPaired = true;
            }
        } else if (c.tout.type != TransitionType::none && c.tout.dur >= 1) {
            const double b = double(c.tout.dur);
            if (E - b <= t && t < E) {
                entry.outType = c.tout.type;
                entry.outProgress = std::clamp((t - (E - b)) / b, 0.0, 1.0);
            }
        }
        out[std::size_t(r++)] = entry;
    }
    return r;
}

}  // namespace ardel
