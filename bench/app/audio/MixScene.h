#pragma once
// The mix the audio benchmarks play: tracks of three 20 s clips crossfading over 10 frames of
// "Constant Power", panned across the field, each sending to two buses, plain or with an
// equaliser and a compressor on every track, over 61 s of a swelling two-tone source.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/audio/MixSnapshot.h"

namespace ardel::bench::mixscene {

constexpr int kRate = 48000;
constexpr double kFps = 25.0;
constexpr int kSourceFrames = kRate * 61;

inline const std::shared_ptr<const ardel::AudioData>& source() {
    static const std::shared_ptr<const ardel::AudioData> data = [] {
        auto a = std::make_shared<ardel::AudioData>();
        a->sampleRate = kRate;
        a->left.resize(kSourceFrames);
        a->right.resize(kSourceFrames);
        for (std::size_t i = 0; i < a->left.size(); ++i) {
            const double t = double(i) / kRate;
            const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * 0.2 * t);
            a->left[i] = float(swell * (0.3 * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * 2500 * t)));
            a->right[i] = float(swell * (0.3 * std::sin(2 * M_PI * 330 * t) + 0.1 * std::sin(2 * M_PI * 7100 * t)));
        }
        return a;
    }();
    return data;
}

inline ardel::Effect effect(ardel::EffectType type, std::vector<double> values) {
    ardel::Effect e = ardel::Effect::make(type);
    for (std::size_t i = 0; i < values.size(); ++i)
        e.params[i].value = values[i];
    return e;
}

constexpr double kTrackDb = -6.0;
constexpr double kSendDb[2] = {-6.0, -12.0};

inline double panOf(int track, int tracks) {
    return -80 + 160.0 * track / std::max(1, tracks - 1);
}

// Three 20 s clips a track, crossfading over 10 frames of "Constant Power".
inline std::shared_ptr<ardel::MixSnapshot> mixOf(int tracks, bool effects) {
    ardel::Sequence s;
    s.fps = kFps;
    s.buses.resize(2);
    for (int t = 0; t < tracks; ++t) {
        ardel::Track track;
        track.type = ardel::TrackType::audio;
        track.pan = panOf(t, tracks);
        track.volume = kTrackDb;
        track.sends = {kSendDb[0], kSendDb[1]};
        if (effects)
            track.effects = {effect(ardel::EffectType::parametricEq, {0, 0, 1000, -3, 1, 2, 0}),
                             effect(ardel::EffectType::dynamics, {-20, 4, 10, 120, 0})};
        for (int k = 0; k < 3; ++k) {
            ardel::Clip c;
            c.id = t * 3 + k + 1;
            c.kind = ardel::ClipKind::audio;
            c.media = 1;
            c.start = std::int64_t(k * 20 * kFps);
            c.dur = std::int64_t(20 * kFps);
            c.in = 0.25 * k;
            if (k > 0)
                c.tin = {ardel::TransitionType::constantPower, 10};
            track.clips.push_back(c);
        }
        s.audio.push_back(track);
    }
    return ardel::buildMix(
        s, [](std::int32_t) { return source(); }, nullptr);
}

}  // namespace ardel::bench::mixscene
