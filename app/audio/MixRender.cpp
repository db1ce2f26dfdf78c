#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "app/audio/MixLimits.h"
#include "app/audio/MixSnapshot.h"
#include "app/audio/internal/NoDenormals.h"
#include "app/media/MediaLimits.h"
#include "app/model/values/EffectParams.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kBlock = mix::kBlockFrames;
constexpr std::int64_t kChunkMask = std::int64_t(media::kChunkFrames) - 1;
constexpr double kCompressorKneeDb = 6.0;

float dbGain(double db) {
    return db <= mix::kGainFloorDb ? 0.0f : float(std::pow(10.0, db / 20.0));
}

double paramAt(const std::vector<Param>& params, std::size_t index, double fallback, std::int64_t frame) {
    return index < params.size() ? params[index].at(frame) : fallback;
}

dsp::EqParams eqParams(const std::vector<Param>& p, std::int64_t frame) {
    using P = ParametricEqParam;
    const dsp::EqParams d;
    return {paramAt(p, P::lowCut, d.lowCut, frame),
            paramAt(p, P::lowGain, d.lowGain, frame),
            paramAt(p, P::midFrequency, d.midFrequency, frame),
            paramAt(p, P::midGain, d.midGain, frame),
            paramAt(p, P::midQ, d.midQ, frame),
            paramAt(p, P::highGain, d.highGain, frame),
            paramAt(p, P::highCut, d.highCut, frame)};
}

dsp::CompParams compParams(const std::vector<Param>& p, std::int64_t frame) {
    using P = DynamicsParam;
    const dsp::CompParams d;
    return {paramAt(p, P::threshold, d.threshold, frame), paramAt(p, P::ratio, d.ratio, frame),
            paramAt(p, P::attack, d.attack, frame),       paramAt(p, P::release, d.release, frame),
            paramAt(p, P::makeup, d.makeup, frame),       kCompressorKneeDb};
}

// Runs a chain over one block in place. A chain that does not continue its previous block
// starts afresh at this rate.
void applyFx(const std::vector<MixClip::Fx>& chain, float* left, float* right, int n, bool continuing, double rate,
             std::int64_t frame) {
    for (const MixClip::Fx& fx : chain) {
        if (fx.type == EffectType::gain) {
            if (fx.params.empty())
                continue;
            const float g = float(std::pow(10.0, fx.params[GainParam::gain].at(frame) / 20.0));
            for (int i = 0; i < n; ++i)
                left[i] *= g, right[i] *= g;
        } else if (fx.eq) {
            if (!continuing) {
                fx.eq->sampleRate = rate;
                fx.eq->needsUpdate = true;
                fx.eq->reset();
            }
            fx.eq->process(left, right, n, eqParams(fx.params, frame));
        } else if (fx.comp) {
            if (!continuing) {
                fx.comp->sampleRate = rate;
                fx.comp->envelope = 0.0f;
            }
            fx.comp->process(left, right, n, compParams(fx.params, frame));
        } else if (fx.device) {
            if (!continuing || fx.device->preparedRate() != rate)
                fx.device->prepare(rate);
            fx.device->process(left, right, n, fx.params, frame);
        }
    }
}

// The clip gain and pan gains of one span, evaluated at its middle.
struct SpanGains {
    float g = 1.0f, gl = 1.0f, gr = 1.0f;
};

SpanGains spanGains(const MixClip& c, double tm) {
    SpanGains s;
    const std::int64_t f = morvel::floorToInt64(c.fps * (tm - c.start));
    if (c.volumeOn) {
        s.g = dbGain(c.volume.at(f));
        const double p = std::clamp(c.pan.at(f) / 100.0, -1.0, 1.0);
        s.gl = float(std::min(1.0, 1.0 - p));
        s.gr = float(std::min(1.0, 1.0 + p));
    }
    for (const Param& p : c.gains)
        s.g *= dbGain(p.at(f));
    for (const MixClip::ParentGain& q : c.parents) {
        const std::int64_t fq = morvel::floorToInt64((tm - q.start) * q.fps);
        if (q.volumeOn)
            s.g *= dbGain(q.volume.at(fq));
        for (const Param& p : q.gains)
            s.g *= dbGain(p.at(fq));
    }
    return s;
}

// sin(k π / 2) for k in [0, 1], by its series to the 13th power: within 1e-9 of std::sin and
// several times faster, which counts for a fade computed at every sample.
double quarterSine(double k) {
    const double x = k * (kPi / 2.0), x2 = x * x;
    return x * (1.0 + x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0 +
                                                                   x2 * (1.0 / 362880.0 + x2 * (-1.0 / 39916800.0 +
                                                                                                x2 / 6227020800.0))))));
}

// The fade envelope at mix time t.
float fadeAt(const MixClip& c, double t) {
    double e = 1.0;
    if (c.fadeInStart < c.fadeInEnd && t < c.fadeInEnd) {
        const double k = std::clamp((t - c.fadeInStart) / (c.fadeInEnd - c.fadeInStart), 0.0, 1.0);
        e = c.fadeInPower ? quarterSine(k) : k;
    }
    if (c.fadeOutStart < c.fadeOutEnd && t > c.fadeOutStart) {
        const double k = std::clamp((t - c.fadeOutStart) / (c.fadeOutEnd - c.fadeOutStart), 0.0, 1.0);
        e *= c.fadeOutPower ? quarterSine(1.0 - k) : 1.0 - k;
    }
    return float(e);
}

float catmullRom(float ym1, float y0, float y1, float y2, float w) {
    return y0 + w * (0.5f * (y1 - ym1) +
                     w * ((ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2) + w * (0.5f * (y2 - ym1) + 1.5f * (y0 - y1))));
}

// Audio held in memory: every frame is at hand.
struct MemorySource {
    const float* l;
    const float* r;
    std::int64_t frames;
    bool frame(std::int64_t u, float& left, float& right) const {
        left = l[u], right = r[u];
        return true;
    }
    void neighbour(std::int64_t v, float& left, float& right) const { left = l[v], right = r[v]; }
    // Consecutive frames from u: how many are at hand, and where; false when none is.
    bool run(std::int64_t u, std::int64_t& count, const float*& left, const float*& right) const {
        count = frames - u;
        left = l + u, right = r + u;
        return true;
    }
};

// Streamed audio, one chunk at a time: the chunk of the frame being read stays in the cursor,
// and the loader is asked ahead for the next two.
struct StreamSource {
    const AudioData& audio;
    std::int64_t index = -1;
    const float* l = nullptr;
    const float* r = nullptr;

    bool frame(std::int64_t u, float& left, float& right) {
        if (!fetch(u))
            return false;
        left = l[u & kChunkMask], right = r[u & kChunkMask];
        return true;
    }
    // A neighbour in a chunk that is not loaded reads as 0.
    void neighbour(std::int64_t v, float& left, float& right) const {
        const std::int64_t i = v >> media::kChunkShift;
        const float* nl = i == index ? l : audio.chunk(0, i);
        const float* nr = i == index ? r : audio.chunk(1, i);
        left = nl != nullptr ? nl[v & kChunkMask] : 0.0f;
        right = nr != nullptr ? nr[v & kChunkMask] : 0.0f;
    }
    // The rest of u's chunk; false when that chunk is not loaded.
    bool run(std::int64_t u, std::int64_t& count, const float*& left, const float*& right) {
        count = std::int64_t(media::kChunkFrames) - (u & kChunkMask);
        if (!fetch(u))
            return false;
        left = l + (u & kChunkMask), right = r + (u & kChunkMask);
        return true;
    }

private:
    bool fetch(std::int64_t u) {
        const std::int64_t i = u >> media::kChunkShift;
        if (i != index) {
            index = i;
            l = audio.chunk(0, i);
            r = audio.chunk(1, i);
            audio.stream->request(i + 1);
            audio.stream->request(i + 2);
        }
        return l != nullptr && r != nullptr;
    }
};

// Where frame i of a span reads its source.
struct Position {
    bool sounds = false;  // inside the range and the source
    std::int64_t u = 0;   // the frame at or before the position
    double w = 0.0;       // how far past it; 0 on a whole frame
};

// The mapping from the frames of one clip span to source positions.
struct SpanMap {
    const MixClip& c;
    double x, dt;
    double rate;          // the source's
    std::int64_t frames;  // the source's
    double from, to;      // the range, compared a hair early
    bool unitStep;        // each output frame moves one source frame on

    double time(int i) const { return x + double(i) * dt; }
    // Frame i's position in the source, in frames.
    double source(int i) const { return ((time(i) - c.start) * c.speed + c.in) * rate; }

    Position at(int i) const {
        Position p;
        const double t = time(i);
        if (!(t >= from && t < to))
            return p;
        const double s = source(i);
        // s must stay below the last frame; compared as a double, so that no position is too
        // large for an integer.
        if (!(s >= 0.0 && s < double(frames - 1)))
            return p;
        p.u = std::int64_t(s);
        p.w = s - double(p.u);
        // A hair below a whole frame is that frame too.
        if (p.w > 1.0 - mix::kWholeFrameTolerance) {
            ++p.u;
            p.w = 0.0;
        }
        if (p.w < mix::kWholeFrameTolerance)
            p.w = 0.0;
        p.sounds = p.u + 1 < frames;
        return p;
    }

    // How many frames from i on, at most `limit`, read whole source frames one after another
    // from p.u (which frame i reads whole). The range and the source's end are convex, so the
    // last frame of the run is found by halving and checked to read where the run says.
    int run(int i, const Position& p, int limit) const {
        if (!unitStep)
            return 1;
        int lo = 1, hi = int(std::min<std::int64_t>(limit, frames - 1 - p.u));
        while (lo < hi) {
            const int mid = lo + (hi - lo + 1) / 2;
            if (at(i + mid - 1).sounds)
                lo = mid;
            else
                hi = mid - 1;
        }
        const Position last = at(i + lo - 1);
        return last.sounds && last.w == 0.0 && last.u == p.u + lo - 1 ? lo : 1;
    }
};

bool fadesOver(const MixClip& c, double a, double b) {
    const double lo = std::min(a, b), hi = std::max(a, b);
    return (c.fadeInStart < c.fadeInEnd && lo < c.fadeInEnd) || (c.fadeOutStart < c.fadeOutEnd && hi > c.fadeOutStart);
}

// One clip span of m frames from mix time x into the clip buffers, or added to a track's strip
// (`add`: silent frames add nothing); true when a frame sounded. Runs of whole source frames
// read one after another (a clip at the mix's rate) go in one loop; every other frame is placed
// and interpolated on its own.
template <bool add, typename Source>
bool renderFrames(const MixClip& c, Source& source, const SpanMap& map, int m, const SpanGains& gains, float* outL,
                  float* outR) {
    const std::int64_t frames = map.frames;
    const bool fades = c.fadeInStart < c.fadeInEnd || c.fadeOutStart < c.fadeOutEnd;
    auto put = [](float& out, float v) {
        if constexpr (add)
            out += v;
        else
            out = v;
    };
    auto silence = [&](int i, int n) {
        if constexpr (!add) {
            std::fill(outL + i, outL + i + n, 0.0f);
            std::fill(outR + i, outR + i + n, 0.0f);
        }
    };
    bool audible = false;
    for (int i = 0; i < m;) {
        const Position p = map.at(i);
        if (!p.sounds) {
            silence(i, 1);
            ++i;
            continue;
        }
        if (p.w == 0.0 && map.unitStep) {
            int n = map.run(i, p, m - i);
            std::int64_t count = 0;
            const float* sl = nullptr;
            const float* sr = nullptr;
            const bool loaded = source.run(p.u, count, sl, sr);
            n = int(std::min<std::int64_t>(n, count));
            // One channel after the other: the halves of a strip lie 4 KiB apart, and a load
            // right after a store at the same address bits below 4 KiB waits for it.
            auto channel = [&](float* __restrict out, const float* __restrict in, float pan,
                               const float* __restrict envelope) {
                if (envelope != nullptr)
                    for (int k = 0; k < n; ++k)
                        put(out[k], pan * (in[k] * envelope[k]));
                else
                    for (int k = 0; k < n; ++k)
                        put(out[k], pan * (in[k] * gains.g));
            };
            if (!loaded) {
                silence(i, n);
            } else if (fades && fadesOver(c, map.time(i), map.time(i + n - 1))) {
                float envelope[kBlock];
                for (int k = 0; k < n; ++k)
                    envelope[k] = gains.g * fadeAt(c, map.time(i + k));
                channel(outL + i, sl, gains.gl, envelope);
                channel(outR + i, sr, gains.gr, envelope);
            } else {
                channel(outL + i, sl, gains.gl, nullptr);
                channel(outR + i, sr, gains.gr, nullptr);
            }
            audible = audible || loaded;
            i += n;
            continue;
        }
        float left = 0.0f, right = 0.0f;
        if (!source.frame(p.u, left, right)) {
            silence(i, 1);
            ++i;
            continue;
        }
        if (p.w != 0.0) {
            const std::int64_t u = p.u;
            float ml, mr, nl, nr, pl, pr;
            source.neighbour(std::max<std::int64_t>(u - 1, 0), ml, mr);
            source.neighbour(u + 1, nl, nr);
            source.neighbour(std::min(u + 2, frames - 1), pl, pr);
            left = catmullRom(ml, left, nl, pl, float(p.w));
            right = catmullRom(mr, right, nr, pr, float(p.w));
        }
        const float ge = fades ? gains.g * fadeAt(c, map.time(i)) : gains.g;
        put(outL[i], gains.gl * (left * ge));
        put(outR[i], gains.gr * (right * ge));
        audible = true;
        ++i;
    }
    return audible;
}

// The source frames [first, first + count) of both channels into `left` and `right`; frames
// outside the source or in a chunk that is not loaded read as 0.
template <typename Source>
void gather(Source& source, std::int64_t frames, std::int64_t first, std::int64_t count, float* left, float* right) {
    for (std::int64_t k = 0; k < count;) {
        const std::int64_t v = first + k;
        std::int64_t n = count - k;
        const float* sl = nullptr;
        const float* sr = nullptr;
        if (v < 0) {
            n = std::min(n, -v);
        } else if (v >= frames) {
        } else {
            std::int64_t run = 0;
            const bool loaded = source.run(v, run, sl, sr);
            n = std::min({n, run, frames - v});
            if (!loaded)
                sl = sr = nullptr;
        }
        if (sl != nullptr) {
            std::copy_n(sl, n, left + k);
            std::copy_n(sr, n, right + k);
        } else {
            std::fill_n(left + k, n, 0.0f);
            std::fill_n(right + k, n, 0.0f);
        }
        k += n;
    }
}

// One clip span as renderFrames makes it, every frame that sounds interpolated from the source
// by the windowed-sinc interpolator (an offline mix's rate conversion).
// The bank for forward positions from `start` on at the interpolator's step, made when none of
// the kept ones fits; null when the step is no small ratio.
const morvel::dsp::SincPolyphase* bankFor(MixResampling& resampling, const morvel::dsp::SincInterpolator& interpolator,
                                          double start) {
    auto& banks = resampling.banks;
    for (const auto& bank : banks)
        if (bank->step() == interpolator.step() && bank->fits(start))
            return bank.get();
    auto made = morvel::dsp::SincPolyphase::make(interpolator, start);
    if (made == nullptr)
        return nullptr;
    if (banks.size() >= MixResampling::kMostBanks)
        banks.erase(banks.begin());
    return banks.emplace_back(std::move(made)).get();
}

template <bool add, typename Source>
bool renderResampled(const MixClip& c, Source& source, const SpanMap& map, int m, const SpanGains& gains,
                     const morvel::dsp::SincInterpolator& interpolator, bool forward, MixResampling& resampling,
                     float* outL, float* outR) {
    // The frames that sound, their positions in a row. Forward, they are one run (the range
    // and the source's end are convex): when the first and the last sound, all do.
    double positions[kBlock];
    int index[kBlock];
    int sounding = 0;
    const bool all = forward && map.at(0).sounds && map.at(m - 1).sounds;
    for (int i = 0; i < m; ++i)
        if (all || map.at(i).sounds) {
            index[sounding] = i;
            positions[sounding++] = map.source(i);
        }
    if constexpr (!add) {
        std::fill(outL, outL + m, 0.0f);
        std::fill(outR, outR + m, 0.0f);
    }
    if (sounding == 0)
        return false;
    double lowest = positions[0], highest = positions[0];
    for (int k = 1; k < sounding; ++k) {
        lowest = std::min(lowest, positions[k]);
        highest = std::max(highest, positions[k]);
    }
    const int h = interpolator.halfWidth();
    // One frame more on either side than the interpolator reads: a bank's grid may place a
    // position a hair from a whole frame on its other side.
    const std::int64_t first = std::int64_t(std::floor(lowest)) - h;
    const std::int64_t count = std::int64_t(std::floor(highest)) + h + 2 - first;
    std::vector<float>& gathered = resampling.gathered;
    if (gathered.size() < std::size_t(2 * count))
        gathered.resize(std::size_t(2 * count));
    float* left = gathered.data();
    float* right = left + count;
    gather(source, map.frames, first, count, left, right);
    for (int k = 0; k < sounding; ++k)
        positions[k] -= double(first);
    // Interpolated in one batch, then placed with their gains. Forward frames one after another
    // are a grid when the step is a ratio: a polyphase bank's.
    float interpolatedL[kBlock], interpolatedR[kBlock];
    const bool run = forward && index[sounding - 1] - index[0] == sounding - 1;
    const morvel::dsp::SincPolyphase* bank = run ? bankFor(resampling, interpolator, positions[0]) : nullptr;
    if (bank != nullptr)
        bank->process(left, right, positions[0], sounding, interpolatedL, interpolatedR);
    else
        interpolator.process(left, right, positions, sounding, interpolatedL, interpolatedR);
    const bool fades = c.fadeInStart < c.fadeInEnd || c.fadeOutStart < c.fadeOutEnd;
    for (int k = 0; k < sounding; ++k) {
        const int i = index[k];
        const float ge = fades ? gains.g * fadeAt(c, map.time(i)) : gains.g;
        outL[i] += gains.gl * (interpolatedL[k] * ge);
        outR[i] += gains.gr * (interpolatedR[k] * ge);
    }
    return true;
}

// The largest of `start` and every |v[i] × scale|, four at a time (SSE2 is the baseline;
// compilers keep a maximum of floats sequential).
float largestLevel(const float* v, int n, float scale, float start) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 s = _mm_set1_ps(scale);
    __m128 a = _mm_set1_ps(start), b = a;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        a = _mm_max_ps(_mm_and_ps(_mm_mul_ps(_mm_loadu_ps(v + i), s), magnitude), a);
        b = _mm_max_ps(_mm_and_ps(_mm_mul_ps(_mm_loadu_ps(v + i + 4), s), magnitude), b);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, _mm_max_ps(a, b));
    float largest = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    for (; i < n; ++i)
        largest = std::max(largest, std::abs(v[i] * scale));
    return largest;
}

// One channel of a track strip: the fader and pan gain in place (what the sends take), then
// into the output at the master gain, raising `peak` to the largest level added. In one pass,
// four at a time.
void faderToOutput(float* strip, int n, float gain, float master, float* out, float& peak) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 g = _mm_set1_ps(gain), m = _mm_set1_ps(master);
    __m128 largest = _mm_set1_ps(peak);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 post = _mm_mul_ps(_mm_loadu_ps(strip + k), g);
        _mm_storeu_ps(strip + k, post);
        const __m128 added = _mm_mul_ps(post, m);
        _mm_storeu_ps(out + k, _mm_add_ps(_mm_loadu_ps(out + k), added));
        largest = _mm_max_ps(_mm_and_ps(added, magnitude), largest);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, largest);
    float p = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    for (; k < n; ++k) {
        strip[k] *= gain;
        const float added = strip[k] * master;
        out[k] += added;
        p = std::max(p, std::abs(added));
    }
    peak = p;
}

// Everything one call shares.
struct Render {
    const MixSnapshot& mix;
    double speed;
    double rate;
    double dt;
    float* peaks;

    bool continues(const MixClip::FxClock& clock, double o) const {
        return std::abs(clock.time - o) < mix::kContinuityFrames / rate && clock.speed == speed;
    }

    // One span into the clip buffers, or added to a strip (add).
    template <bool add = false>
    bool span(const MixClip& c, double x, int m, float* outL, float* outR) const {
        const double xEnd = x + double(m) * dt;
        const AudioData& audio = *c.audio;
        const SpanGains gains = spanGains(c, (x + xEnd) / 2.0);
        const SpanMap map{c,
                          x,
                          dt,
                          audio.sampleRate,
                          std::int64_t(audio.frames()),
                          c.from - mix::kEdgeSeconds,
                          c.to - mix::kEdgeSeconds,
                          c.speed * audio.sampleRate * speed == rate};
        // An offline mix converts every span that falls between source frames by windowed sinc.
        const bool wholeFrames =
            map.unitStep && std::abs(map.source(0) - std::nearbyint(map.source(0))) < mix::kWholeFrameTolerance;
        const morvel::dsp::SincInterpolator* interpolator =
            mix.offline && !wholeFrames ? &interpolatorFor(c.speed * audio.sampleRate * dt) : nullptr;
        if (mix.offline && audio.stream) {
            // The frames the interpolation reads on either side.
            const double reach = interpolator != nullptr ? double(interpolator->halfWidth()) : 2.0;
            const double lo = std::min(map.source(0), map.source(m)), hi = std::max(map.source(0), map.source(m));
            audio.ensureLoaded(morvel::floorToInt64(std::max(lo - reach, 0.0)),
                               morvel::floorToInt64(std::max(hi + reach + 1.0, 0.0)));
        }
        const auto render = [&](auto& source) {
            return interpolator != nullptr ? renderResampled<add>(c, source, map, m, gains, *interpolator,
                                                                  c.speed * dt > 0.0, *mix.resampling, outL, outR)
                                           : renderFrames<add>(c, source, map, m, gains, outL, outR);
        };
        if (audio.stream) {
            StreamSource source{audio};
            return render(source);
        }
        if (audio.left.size() != audio.right.size()) {
            if constexpr (!add) {
                std::fill(outL, outL + m, 0.0f);
                std::fill(outR, outR + m, 0.0f);
            }
            return false;
        }
        MemorySource source{audio.left.data(), audio.right.data(), map.frames};
        return render(source);
    }

    // The offline mix's interpolator for a step of source frames per output frame (either sign).
    const morvel::dsp::SincInterpolator& interpolatorFor(double step) const {
        const double size = std::abs(step) > 0.0 && std::isfinite(step) ? std::abs(step) : 1.0;
        auto& made = mix.resampling->interpolators;
        for (const auto& interpolator : made)
            if (interpolator->step() == size)
                return *interpolator;
        return *made.emplace_back(std::make_unique<morvel::dsp::SincInterpolator>(size));
    }

    void raisePeaks(int track, const float* l, const float* r, int n, float scaleL, float scaleR) const {
        if (peaks == nullptr || track < 0 || std::size_t(track) >= mix.tracks.size())
            return;
        peaks[2 * track] = largestLevel(l, n, scaleL, peaks[2 * track]);
        peaks[2 * track + 1] = largestLevel(r, n, scaleR, peaks[2 * track + 1]);
    }

    void clip(const MixClip& c, double o, double oEnd, int n, float* scratch, float* outL, float* outR) const;
    void block(double o, int n, float* outL, float* outR) const;
};

void Render::clip(const MixClip& c, double o, double oEnd, int n, float* scratch, float* outL, float* outR) const {
    if (c.to <= std::min(o, oEnd) || c.from >= std::max(o, oEnd) || !c.audio || c.audio->frames() < 2)
        return;
    const bool hasTrack = c.track >= 0 && std::size_t(c.track) < mix.tracks.size();
    MixClip::FxClock& clock = *c.clock;
    const bool continuing = continues(clock, o);
    const std::int64_t frame = morvel::floorToInt64(((o + oEnd) / 2.0 - c.start) * c.fps);
    int latency = 0;
    for (const MixClip::Fx& fx : c.fx)
        if (fx.device)
            latency += fx.device->latency();

    if (c.fx.empty() && scratch != nullptr && hasTrack) {
        // Nothing between the clip and its track: the span goes straight onto the strip.
        float* l = scratch + std::size_t(c.track) * mix::kStripFloats;
        if (span<true>(c, o, n, l, l + kBlock)) {
            clock.time = oEnd;
            clock.speed = speed;
        }
        return;
    }
    float clipL[kBlock], clipR[kBlock];
    if (latency >= 1) {
        // The chain's output lags its input: after a jump the devices are filled with the
        // latency's worth first, and every block is read that far ahead, so that what comes
        // out is aligned with o.
        if (!continuing)
            for (int done = 0; done < latency; done += kBlock) {
                const int m = std::min(kBlock, latency - done);
                span(c, o + double(done) * dt, m, clipL, clipR);
                applyFx(c.fx, clipL, clipR, m, done > 0, rate, frame);
            }
        span(c, o + double(latency) * dt, n, clipL, clipR);
        applyFx(c.fx, clipL, clipR, n, true, rate, frame);
    } else {
        const bool audible = span(c, o, n, clipL, clipR);
        if (c.fx.empty() && !audible)
            return;
        applyFx(c.fx, clipL, clipR, n, continuing, rate, frame);
    }
    clock.time = oEnd;
    clock.speed = speed;

    if (scratch != nullptr && hasTrack) {
        float* l = scratch + std::size_t(c.track) * mix::kStripFloats;
        float* r = l + kBlock;
        for (int i = 0; i < n; ++i)
            l[i] += clipL[i], r[i] += clipR[i];
        return;
    }
    // A clip without a track plays at unity gain and centre pan.
    const MixTrack* track = hasTrack ? &mix.tracks[std::size_t(c.track)] : nullptr;
    const float gl = track != nullptr ? track->panL * track->gain * mix.master : mix.master;
    const float gr = track != nullptr ? track->panR * track->gain * mix.master : mix.master;
    for (int i = 0; i < n; ++i)
        outL[i] += clipL[i] * gl, outR[i] += clipR[i] * gr;
    raisePeaks(c.track, clipL, clipR, n, gl, gr);
}

void Render::block(double o, int n, float* outL, float* outR) const {
    const double oEnd = o + double(n) * dt;
    const std::size_t tracks = mix.tracks.size();
    const std::size_t strips = tracks + mix.buses.size();
    float* scratch = mix.scratch && mix.scratch->size() >= strips * mix::kStripFloats ? mix.scratch->data() : nullptr;
    if (scratch == nullptr) {
        for (const MixClip& c : mix.clips)
            clip(c, o, oEnd, n, nullptr, outL, outR);
        return;
    }
    // Only the first n frames of each half are read in this block.
    auto clearStrip = [n](float* strip) {
        std::fill(strip, strip + n, 0.0f);
        std::fill(strip + kBlock, strip + kBlock + n, 0.0f);
    };
    float* buses = scratch + tracks * mix::kStripFloats;
    for (std::size_t b = 0; b < mix.buses.size(); ++b)
        clearStrip(buses + b * mix::kStripFloats);

    // Track by track, so that a strip is still in the cache when its track mixes it: the
    // track's clips onto it in the description's order, then the track itself.
    for (std::size_t i = 0; i < tracks; ++i) {
        const MixTrack& track = mix.tracks[i];
        float* l = scratch + i * mix::kStripFloats;
        float* r = l + kBlock;
        clearStrip(l);
        for (const MixClip& c : mix.clips)
            if (c.track == int(i))
                clip(c, o, oEnd, n, scratch, outL, outR);
        if (!track.audible)
            continue;
        if (!track.fx.empty()) {
            applyFx(track.fx, l, r, n, continues(*track.clock, o), rate, 0);
            track.clock->time = oEnd;
            track.clock->speed = speed;
        }
        float peakL = 0.0f, peakR = 0.0f;
        faderToOutput(l, n, track.gain * track.panL, mix.master, outL, peakL);
        faderToOutput(r, n, track.gain * track.panR, mix.master, outR, peakR);
        if (peaks != nullptr) {
            peaks[2 * i] = std::max(peaks[2 * i], peakL);
            peaks[2 * i + 1] = std::max(peaks[2 * i + 1], peakR);
        }
        for (std::size_t b = 0; b < mix.buses.size() && b < track.sends.size(); ++b) {
            const float send = track.sends[b];
            if (!(send > 0.0f))
                continue;
            float* bl = buses + b * mix::kStripFloats;
            float* br = bl + kBlock;
            // A channel at a time (see renderFrames).
            for (int k = 0; k < n; ++k)
                bl[k] += send * l[k];
            for (int k = 0; k < n; ++k)
                br[k] += send * r[k];
        }
    }
    // Clips on no track of the description go straight to the output.
    for (const MixClip& c : mix.clips)
        if (c.track < 0 || std::size_t(c.track) >= tracks)
            clip(c, o, oEnd, n, scratch, outL, outR);

    for (std::size_t b = 0; b < mix.buses.size(); ++b) {
        const MixBus& bus = mix.buses[b];
        if (!bus.on)
            continue;
        float* l = buses + b * mix::kStripFloats;
        float* r = l + kBlock;
        if (!bus.fx.empty()) {
            applyFx(bus.fx, l, r, n, continues(*bus.clock, o), rate, 0);
            bus.clock->time = oEnd;
            bus.clock->speed = speed;
        }
        const float g = bus.gain * mix.master;
        for (int k = 0; k < n; ++k)
            outL[k] += l[k] * g, outR[k] += r[k] * g;
    }
}

}  // namespace

void renderMix(const MixSnapshot& mix, double t0, double speed, int frames, double sampleRate, float* outL, float* outR,
               float* peaks) {
    if (speed == 0.0 || frames < 1 || !(sampleRate > 0.0) || !std::isfinite(speed) || !std::isfinite(t0) ||
        !std::isfinite(sampleRate))
        return;
    mix::NoDenormals flush;
    const Render render{mix, speed, sampleRate, speed / sampleRate, peaks};
    for (int v = 0; v < frames; v += kBlock) {
        const int n = std::min(frames - v, kBlock);
        render.block(t0 + double(v) * render.dt, n, outL + v, outR + v);
    }
}

}  // namespace ardel
