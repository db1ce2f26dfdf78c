#include "app/audio/SoundControls.h"

#include <algorithm>
#include <cmath>

#include "app/model/values/EffectParams.h"

namespace ardel::sound {

namespace {

constexpr double kLevelFloorDb = -70.0;  // levels at or below are silence
constexpr double kPercentile = 0.95;
constexpr double kThresholdFloorDb = -60.0;
constexpr double kRegionGapSeconds = 0.4;
constexpr double kShortestRegionSeconds = 0.12;
constexpr double kLevelWindowSeconds = 0.03;
constexpr double kEnhanceFrequency = 3000.0;

double clamp10(double x) {
    return std::clamp(x, 0.0, 10.0);
}

void setStatic(Param& p, double value) {
    p.keys.clear();
    p.value = value;
}

Effect& ensure(Clip& clip, EffectType type) {
    if (Effect* e = clip.findEffect(type))
        return *e;
    clip.effects.push_back(Effect::make(type));
    return clip.effects.back();
}

void removeAll(Clip& clip, EffectType type) {
    std::erase_if(clip.effects.edit(), [type](const Effect& e) { return e.type == type; });
}

double staticValue(const Clip& clip, EffectType type, std::size_t param) {
    const Effect* e = clip.findEffect(type);
    return e && param < e->params.size() ? e->params[param].value : 0.0;
}

int humChoice(const Effect& deNoise) {
    return int(std::lround(deNoise.params[DeNoiseParam::hum].value));
}

// The EQ goes once it does nothing, unless the other control's parameter is animated.
void removeNeutralEq(Clip& clip, std::size_t otherParam) {
    const Effect* eq = clip.findEffect(EffectType::parametricEq);
    if (!eq)
        return;
    const auto& p = eq->params;
    using E = ParametricEqParam;
    if (p[E::lowCut].value == 0 && p[E::lowGain].value == 0 && p[E::midGain].value == 0 && p[E::highGain].value == 0 &&
        p[E::highCut].value == 0 && !p[otherParam].isAnimated())
        removeAll(clip, EffectType::parametricEq);
}

void setEnhance(Clip& clip, double x) {
    Effect& eq = ensure(clip, EffectType::parametricEq);
    setStatic(eq.params[ParametricEqParam::midFrequency], kEnhanceFrequency);
    setStatic(eq.params[ParametricEqParam::midGain], 0.6 * x);
    setStatic(eq.params[ParametricEqParam::midQ], 0.8);
    removeNeutralEq(clip, ParametricEqParam::lowCut);
}

}  // namespace

const char* controlName(Control control) {
    switch (control) {
        case Control::reduceNoise:
            return "Reduce Noise";
        case Control::reduceRumble:
            return "Reduce Rumble";
        case Control::deEss:
            return "DeEss";
        case Control::dynamics:
            return "Dynamics";
        case Control::enhanceSpeech:
            return "Enhance Speech";
    }
    return "";
}

double controlValue(const Clip& clip, Control control) {
    switch (control) {
        case Control::reduceNoise:
            return clamp10(staticValue(clip, EffectType::deNoise, DeNoiseParam::amount) / 10.0);
        case Control::reduceRumble: {
            if (!clip.findEffect(EffectType::parametricEq))
                return 0.0;
            const double cut = staticValue(clip, EffectType::parametricEq, ParametricEqParam::lowCut);
            return cut <= 0.0 ? 0.0 : clamp10((cut - 40.0) / 10.0);
        }
        case Control::deEss:
            if (!clip.findEffect(EffectType::deEsser))
                return 0.0;
            return clamp10((-20.0 - staticValue(clip, EffectType::deEsser, DeEsserParam::threshold)) / 3.0);
        case Control::dynamics:
            if (!clip.findEffect(EffectType::dynamics))
                return 0.0;
            return clamp10((staticValue(clip, EffectType::dynamics, DynamicsParam::ratio) - 1.5) / 0.35);
        case Control::enhanceSpeech: {
            const double f = staticValue(clip, EffectType::parametricEq, ParametricEqParam::midFrequency);
            if (!clip.findEffect(EffectType::parametricEq) || std::fabs(f - kEnhanceFrequency) >= 1.0)
                return 0.0;
            return clamp10(staticValue(clip, EffectType::parametricEq, ParametricEqParam::midGain) / 0.6);
        }
    }
    return 0.0;
}

void setControl(Clip& clip, Control control, double amount) {
    const double x = clamp10(amount);
    switch (control) {
        case Control::reduceNoise:
            if (x <= 0.0) {
                Effect* d = clip.findEffect(EffectType::deNoise);
                const int hum = d ? humChoice(*d) : 0;
                if (hum == 1 || hum == 2)
                    setStatic(d->params[DeNoiseParam::amount], 0.0);
                else
                    removeAll(clip, EffectType::deNoise);
            } else {
                setStatic(ensure(clip, EffectType::deNoise).params[DeNoiseParam::amount], 10.0 * x);
            }
            return;
        case Control::reduceRumble:
            if (x <= 0.0 && !clip.findEffect(EffectType::parametricEq))
                return;
            setStatic(ensure(clip, EffectType::parametricEq).params[ParametricEqParam::lowCut],
                      x <= 0.0 ? 0.0 : 40.0 + 10.0 * x);
            removeNeutralEq(clip, ParametricEqParam::midGain);
            return;
        case Control::deEss:
            if (x <= 0.0) {
                removeAll(clip, EffectType::deEsser);
            } else {
                Effect& e = ensure(clip, EffectType::deEsser);
                setStatic(e.params[DeEsserParam::threshold], -20.0 - 3.0 * x);
                setStatic(e.params[DeEsserParam::range], 3.0 + 1.2 * x);
            }
            return;
        case Control::dynamics:
            if (x <= 0.0) {
                removeAll(clip, EffectType::dynamics);
            } else {
                Effect& e = ensure(clip, EffectType::dynamics);
                setStatic(e.params[DynamicsParam::threshold], -12.0 - 2.0 * x);
                setStatic(e.params[DynamicsParam::ratio], 1.5 + 0.35 * x);
                setStatic(e.params[DynamicsParam::attack], 10.0);
                setStatic(e.params[DynamicsParam::release], 150.0);
                setStatic(e.params[DynamicsParam::makeup], 0.8 * x);
            }
            return;
        case Control::enhanceSpeech:
            if (x <= 0.0 && !clip.findEffect(EffectType::parametricEq))
                return;
            setEnhance(clip, x);
            return;
    }
}

int deHum(const Clip& clip) {
    const Effect* d = clip.findEffect(EffectType::deNoise);
    const int hum = d ? humChoice(*d) : 0;
    return hum == 1 ? 50 : hum == 2 ? 60 : 0;
}

void setDeHum(Clip& clip, int hertz) {
    if (hertz == 50 || hertz == 60) {
        Effect* d = clip.findEffect(EffectType::deNoise);
        if (!d) {
            clip.effects.push_back(Effect::make(EffectType::deNoise));
            d = &clip.effects.back();
            setStatic(d->params[DeNoiseParam::amount], 0.0);
        }
        setStatic(d->params[DeNoiseParam::hum], hertz == 50 ? 1.0 : 2.0);
        return;
    }
    Effect* d = clip.findEffect(EffectType::deNoise);
    if (!d)
        return;
    const Param& amount = d->params[DeNoiseParam::amount];
    if (amount.value <= 0.0 && !amount.isAnimated())
        removeAll(clip, EffectType::deNoise);
    else
        setStatic(d->params[DeNoiseParam::hum], 0.0);
}

double autoMatchTarget(AudioRole role) {
    switch (role) {
        case AudioRole::music:
            return -25.0;
        case AudioRole::sfx:
            return -21.0;
        case AudioRole::ambience:
            return -30.0;
        case AudioRole::dialogue:
        case AudioRole::none:
            break;
    }
    return -23.0;
}

std::vector<Region> mergeRegions(std::vector<Region> regions, double gap) {
    std::sort(regions.begin(), regions.end());
    std::vector<Region> merged;
    for (const Region& r : regions) {
        if (!merged.empty() && r.first <= merged.back().second + gap)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    return merged;
}

std::vector<Region> activeRegionsFromLevels(const std::vector<double>& levelsDb, double windowSeconds,
                                            double sensitivity) {
    std::vector<double> loud;
    for (const double l : levelsDb)
        if (l > kLevelFloorDb)
            loud.push_back(l);
    if (loud.empty())
        return {};
    std::sort(loud.begin(), loud.end());
    const double p = loud[std::size_t(double(loud.size() - 1) * kPercentile)];
    const double below = sensitivity < 0.0 ? 6.0 : 6.0 + 3.0 * std::min(sensitivity, 10.0);
    const double threshold = std::max(p - below, kThresholdFloorDb);
    std::vector<Region> windows;
    for (std::size_t i = 0; i < levelsDb.size(); ++i)
        if (levelsDb[i] >= threshold)
            windows.push_back({double(i) * windowSeconds, double(i + 1) * windowSeconds});
    auto merged = mergeRegions(std::move(windows), kRegionGapSeconds);
    std::erase_if(merged, [](const Region& r) { return r.second - r.first < kShortestRegionSeconds; });
    return merged;
}

std::vector<Region> activeRegions(const float* left, const float* right, std::size_t frames, double sampleRate,
                                  double sensitivity) {
    if (!(sampleRate > 0.0))
        return {};
    const std::size_t window = std::max<std::size_t>(1, std::size_t(std::round(sampleRate * kLevelWindowSeconds)));
    std::vector<double> levels(frames / window);
    for (std::size_t w = 0; w < levels.size(); ++w) {
        double sum = 0.0;
        for (std::size_t i = w * window; i < (w + 1) * window; ++i) {
            const double m = (double(left[i]) + double(right[i])) / 2.0;
            sum += m * m;
        }
        levels[w] = 10.0 * std::log10(sum / double(window) + 1e-12);
    }
    return activeRegionsFromLevels(levels, double(window) / sampleRate, sensitivity);
}

namespace {

// The piecewise-linear curve through the breakpoints; base up to the first and after the last.
double curveAt(const std::vector<Region>& points, double t, double base) {
    if (points.empty() || points.front().first >= t)
        return base;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto& [t1, v1] = points[i];
        if (t1 >= t) {
            const auto& [t0, v0] = points[i - 1];
            return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
        }
    }
    return base;
}

}  // namespace

bool applyDucking(Clip& clip, const std::vector<Region>& regions, double fps, const DuckOptions& options) {
    Effect* volume = clip.findEffect(EffectType::volume);
    if (!(fps > 0.0) || !volume || clip.dur < 1)
        return false;
    Param& level = volume->params[VolumeParam::level];
    const double base = level.isAnimated() ? level.at(0) : level.value;
    const double duck = base - std::max(options.reduction, 0.0);
    const double f = std::max(options.fade, 0.0);
    const double length = double(clip.dur) / fps, start = double(clip.start) / fps;
    std::vector<Region> inside;
    for (const auto& [a, b] : regions)
        if (b - start > -f && a - start < length + f)
            inside.push_back({a - start, b - start});
    inside = mergeRegions(std::move(inside), 2.0 * f);
    if (inside.empty())
        return false;
    std::vector<Region> points;  // (time, level)
    for (const auto& [a, b] : inside) {
        points.push_back({a - f, base});
        points.push_back({a, duck});
        points.push_back({b, duck});
        points.push_back({b + f, base});
    }
    const auto frameOf = [&](double t) {
        return std::clamp<std::int64_t>(std::int64_t(std::round(fps * t)), 0, clip.dur);
    };
    std::vector<Keyframe> keys{{0, curveAt(points, 0.0, base)}};
    const auto add = [&](std::int64_t frame, double value) {
        if (keys.back().frame == frame)
            keys.back().value = value;
        else
            keys.push_back({frame, value});
    };
    for (const auto& [t, v] : points)
        if (t > 0.0 && t < length)
            add(frameOf(t), v);
    add(frameOf(length), curveAt(points, length, base));
    level.keys = std::move(keys);
    level.value = base;
    return true;
}

}  // namespace ardel::sound
