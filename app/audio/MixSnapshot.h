#pragma once
// The immutable mix description of one sequence and its rendering.
//
// buildMix turns a sequence into a MixSnapshot on the message thread: which decoded audio plays
// where and at what rate, through which gains, fades and effect chains, on which track, with
// which track and bus settings. Nested sequences are flattened into entries of the outer
// description that carry the gains of the nest clips around them. renderMix mixes a span of
// it into stereo samples without touching the project model or the media pool.
//
// The structure never changes once built, but the processors, clocks and scratch buffer are
// render state: one thread renders a description at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/audio/RaveloFx.h"
#include "app/audio/dsp/Compressor.h"
#include "app/audio/dsp/ParametricEq.h"
#include "app/media/AudioData.h"
#include "app/model/values/Param.h"
#include "app/model/values/Sequence.h"
#include "framework/audio/dsp/SincInterpolator.h"
#include "framework/audio/dsp/SincPolyphase.h"

namespace ardel {

class MediaPool;

// One clip's audio in the mix. Times are seconds, gains linear.
struct MixClip {
    // A nest clip around the entry: its gains act on the nested audio (its pan, speed,
    // transitions and other effects do not).
    struct ParentGain {
        Param volume;              // dB: the nest clip's "Volume" "Level"; 0 dB when it has none
        std::vector<Param> gains;  // dB: its "Gain" effects that are on
        bool volumeOn = true;
        double start = 0.0;  // the nest clip's start on the top-level timeline
        double fps = 30.0;   // the rate of the sequence holding the nest clip
    };
    // Where a chain's last block ended, to tell whether the next one continues it.
    struct FxClock {
        double time = -1e9;
        double speed = 0.0;
    };
    // One effect of a chain with its processor (none for "Gain"); copies share it.
    struct Fx {
        EffectType type = EffectType::gain;
        std::vector<Param> params;
        std::shared_ptr<dsp::ParametricEq> eq;
        std::shared_ptr<dsp::Compressor> comp;
        std::shared_ptr<RaveloFx> device;
    };

    std::shared_ptr<const AudioData> audio;
    double start = 0.0;           // clip start
    double from = 0.0, to = 0.0;  // audio sounds for from <= t < to (crossfades included)
    double in = 0.0;              // source in point
    double speed = 1.0;           // negative for a reversed clip
    double fps = 30.0;            // the sequence rate, for keyframes
    Param volume;                 // dB
    Param pan;                    // -100 .. 100
    std::vector<Param> gains;     // dB, the clip's "Gain" effects that are on
    bool volumeOn = true;
    double fadeInStart = 0.0, fadeInEnd = 0.0;  // a window applies when its start is below its end
    double fadeOutStart = 0.0, fadeOutEnd = 0.0;
    bool fadeInPower = true, fadeOutPower = true;  // equal power, else linear
    std::vector<ParentGain> parents;               // innermost first
    int track = -1;                                // top-level audio track; outside the list: none
    std::vector<Fx> fx;                            // without the "Gain" effects
    std::shared_ptr<FxClock> clock = std::make_shared<FxClock>();
};

struct MixTrack {
    float gain = 1.0f;
    float panL = 1.0f, panR = 1.0f;
    bool audible = true;
    std::vector<MixClip::Fx> fx;
    std::vector<float> sends;  // one gain per bus
    std::shared_ptr<MixClip::FxClock> clock = std::make_shared<MixClip::FxClock>();
};

struct MixBus {
    float gain = 1.0f;
    bool on = true;
    std::vector<MixClip::Fx> fx;
    std::shared_ptr<MixClip::FxClock> clock = std::make_shared<MixClip::FxClock>();
};

// How an offline mix converts rates: a windowed-sinc interpolator per step (source frames per
// output frame), made on first use, its polyphase banks for the grids that forward spans of a
// ratio step fall on (the latest few), and the source frames one span gathers for them.
struct MixResampling {
    static constexpr std::size_t kMostBanks = 8;
    std::vector<std::unique_ptr<morvel::dsp::SincInterpolator>> interpolators;
    std::vector<std::unique_ptr<morvel::dsp::SincPolyphase>> banks;
    std::vector<float> gathered;  // left, then right
};

struct MixSnapshot {
    std::vector<MixClip> clips;  // track by track, in track order; nested entries in place of their nest clip
    std::vector<MixTrack> tracks;
    std::vector<MixBus> buses;  // empty in a nested build
    // (tracks + buses) strips of mix::kStripFloats: per track, then per bus, left then right.
    std::shared_ptr<std::vector<float>> scratch;
    float master = 1.0f;
    double end = 0.0;  // the latest `to`
    // Set by export: streamed audio is loaded before it is read, and every clip whose source
    // positions fall between frames is converted by windowed-sinc interpolation (playback
    // interpolates by Catmull-Rom).
    bool offline = false;
    std::shared_ptr<MixResampling> resampling = std::make_shared<MixResampling>();
};

// The decoded audio of a media id, or null.
using MixSources = std::function<std::shared_ptr<const AudioData>(std::int32_t mediaId)>;

// The description of a sequence whose nest clips find their sequences in `library` (may be
// null). depth is 0 for every caller outside. Never fails: missing media gives no entry.
std::shared_ptr<MixSnapshot> buildMix(const Sequence& sequence, MediaPool& pool, const SequenceMap* library,
                                      int depth = 0);
std::shared_ptr<MixSnapshot> buildMix(const Sequence& sequence, const MixSources& sources, const SequenceMap* library,
                                      int depth = 0);

// A track strip at that volume and pan, audible, without effects or sends.
MixTrack trackMix(double volumeDb, double panPercent);

// The chain of a clip's, track's or bus's effects: those that are on and that the mix
// processes, each with a processor made at mix::kBuildRate.
std::vector<MixClip::Fx> mixFx(const std::vector<Effect>& effects);

// Adds `frames` frames of the mix from t0 seconds on, at `speed` (negative plays backwards),
// into outL and outR. peaks, when given, holds two floats per track (left, right) that are
// raised to the largest level each track added. Does nothing for a speed of 0, no frames or a
// rate that is not positive. Takes no lock, and allocates nothing but an offline description's
// interpolators, polyphase banks and gathering room, the first time it needs them.
void renderMix(const MixSnapshot& mix, double t0, double speed, int frames, double sampleRate, float* outL, float* outR,
               float* peaks);

}  // namespace ardel
