// Rendering a mix description: exact reads, the resampler against numpy, fades against sox,
// the routing of tracks, sends and buses, continuity across calls and seeks, and hostile
// positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "app/audio/MixSnapshot.h"
#include "app/media/AudioStream.h"
#include "app/media/MediaLimits.h"
#include "tests/app/audio/MixTestSupport.h"
#include "tests/framework/audio/NumericScript.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::mix;
namespace test = ardel::test;

// One audio track holding one clip of media 1.
std::shared_ptr<MixSnapshot> single(const Clip& clip, const std::shared_ptr<const AudioData>& source, double fps = 25) {
    Media media;
    media.items[1] = source;
    Sequence s = sequence(1, fps);
    s.audio[0].clips.push_back(clip);
    return buildMix(s, media.sources(), nullptr);
}

TEST(MixRender, NothingForNoSpeedOrFrames) {
    auto mix = single(audioClip(1, 1, 0, 50), tone(96000));
    std::vector<float> l(64, 7.0f), r(64, 7.0f);
    renderMix(*mix, 0.1, 0.0, 64, 48000, l.data(), r.data(), nullptr);
    renderMix(*mix, 0.1, 1.0, 0, 48000, l.data(), r.data(), nullptr);
    renderMix(*mix, 0.1, 1.0, 64, 0.0, l.data(), r.data(), nullptr);
    renderMix(*mix, 0.1, 1.0, 64, -48000, l.data(), r.data(), nullptr);
    EXPECT_EQ(l, std::vector<float>(64, 7.0f));
    EXPECT_EQ(r, std::vector<float>(64, 7.0f));
    // The outputs are added to.
    const auto ref = render(*single(audioClip(1, 1, 0, 50), tone(96000)), 0.1, 1.0, 64);
    renderMix(*mix, 0.1, 1.0, 64, 48000, l.data(), r.data(), nullptr);
    EXPECT_EQ(l[10], 7.0f + ref.left[10]);
}

TEST(MixRender, MatchedRatesReadTheSourceExactly) {
    const auto source = tone(48000 * 3);
    // In point 0.5 s = 24000 frames; starts at 1 s; the range from 1.3 s, not on a block edge.
    auto mix = single(audioClip(1, 1, 25, 50, 0.5), source);
    const double t0 = 1.3;
    const auto out = render(*mix, t0, 1.0, 30000);
    for (std::size_t k = 0; k < out.left.size(); ++k) {
        const std::size_t u = 24000 + 14400 + k;
        ASSERT_EQ(out.left[k], source->left[u]) << k;
        ASSERT_EQ(out.right[k], source->right[u]) << k;
    }
}

TEST(MixRender, ResamplingMatchesNumpy) {
    struct Case {
        const char* what;
        double sourceRate, clipSpeed, speed, t0;
        bool reversed;
    };
    const Case cases[] = {
        {"speed 2", 48000, 2.0, 1.0, 0.21, false},
        {"played backwards", 48000, 1.0, -1.0, 1.7, false},
        {"44.1 kHz in 48 kHz", 44100, 1.0, 1.0, 0.43, false},
        {"reversed at 0.75", 44100, 0.75, 1.0, 0.5, true},
        {"scrubbed at 1.37", 32000, 1.0, 1.37, 0.05, false},
    };
    std::vector<test::audio::Numbers> requests;
    std::vector<Output> ours;
    const int frames = 2500;
    for (const Case& c : cases) {
        const auto source = tone(std::size_t(c.sourceRate * 3), c.sourceRate);
        Clip clip = audioClip(1, 1, 0, 50, 1.0);
        clip.speed = c.clipSpeed;
        clip.reversed = c.reversed;
        auto mix = single(clip, source);
        ours.push_back(render(*mix, c.t0, c.speed, frames));
        const MixClip& e = mix->clips[0];
        test::audio::Numbers r = {48000,
                                  c.t0,
                                  c.speed,
                                  frames,
                                  e.start,
                                  e.in,
                                  e.speed,
                                  c.sourceRate,
                                  e.from,
                                  e.to,
                                  double(source->left.size())};
        r.insert(r.end(), source->left.begin(), source->left.end());
        r.insert(r.end(), source->right.begin(), source->right.end());
        requests.push_back(r);
    }
    const auto expected =
        test::audio::runNumericScript(test::readFile(test::testScript("app/audio/mix_models.py")), requests);
    ASSERT_EQ(expected.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(expected[i].size(), std::size_t(2 * frames));
        double error = 0.0, level = 0.0;
        for (int k = 0; k < frames; ++k) {
            error = std::max(error, std::abs(ours[i].left[std::size_t(k)] - expected[i][std::size_t(k)]));
            error = std::max(error, std::abs(ours[i].right[std::size_t(k)] - expected[i][std::size_t(frames + k)]));
            level = std::max(level, std::abs(expected[i][std::size_t(k)]));
        }
        EXPECT_LT(error, 1e-6) << cases[i].what;
        EXPECT_GT(level, 0.1) << cases[i].what;
    }
}

// 20 frames of a transition at 25 fps are 0.8 s: sox's quarter-sine and linear fades.
TEST(MixRender, FadesMatchSox) {
    if (!test::haveProgram("sox"))
        GTEST_SKIP() << "needs sox";
    test::TempDir dir;
    const auto source = tone(96000);
    std::string interleaved(96000 * 2 * sizeof(float), '\0');
    for (std::size_t i = 0; i < 96000; ++i) {
        std::memcpy(&interleaved[(2 * i) * sizeof(float)], &source->left[i], sizeof(float));
        std::memcpy(&interleaved[(2 * i + 1) * sizeof(float)], &source->right[i], sizeof(float));
    }
    const std::string in = (dir / "in.f32").string();
    test::writeFile(in, interleaved);
    struct Case {
        TransitionType type;
        bool atStart;
        std::vector<std::string> fade;
    };
    const Case cases[] = {
        {TransitionType::constantPower, true, {"fade", "q", "0.8"}},
        {TransitionType::constantGain, true, {"fade", "t", "0.8"}},
        {TransitionType::constantPower, false, {"fade", "q", "0", "2", "0.8"}},
        {TransitionType::constantGain, false, {"fade", "t", "0", "2", "0.8"}},
    };
    for (const Case& c : cases) {
        const std::string out = (dir / "out.f32").string();
        std::vector<std::string> args = {"sox", "-t", "f32", "-r", "48000", "-c", "2", in, "-t", "f32", out};
        args.insert(args.end(), c.fade.begin(), c.fade.end());
        ASSERT_EQ(test::run(args).exitCode, 0);
        const std::string faded = test::readFile(out);
        ASSERT_EQ(faded.size(), interleaved.size());
        Clip clip = audioClip(1, 1, 0, 50);
        (c.atStart ? clip.tin : clip.tout) = {c.type, 20};
        const auto ours = render(*single(clip, source), 0.0, 1.0, 96000);
        double error = 0.0;
        // The last source frame is never played; the sox output is compared up to it.
        for (std::size_t i = 0; i + 1 < 96000; ++i) {
            float l, r;
            std::memcpy(&l, &faded[(2 * i) * sizeof(float)], sizeof(float));
            std::memcpy(&r, &faded[(2 * i + 1) * sizeof(float)], sizeof(float));
            error = std::max({error, double(std::abs(ours.left[i] - l)), double(std::abs(ours.right[i] - r))});
        }
        EXPECT_LT(error, 1e-5) << c.fade[1] << (c.atStart ? " in" : " out");
    }
}

TEST(MixRender, RangesAndEnds) {
    // A clip ending inside a block sounds only before its end.
    const auto source = tone(48000);
    auto mix = single(audioClip(1, 1, 0, 10), source);  // 0 .. 0.4 s
    const auto out = render(*mix, 0.39, 1.0, 1024);
    EXPECT_EQ(out.left[479], source->left[19199]);
    EXPECT_EQ(out.left[480], 0.0f);
    EXPECT_EQ(out.right[1000], 0.0f);
    // The last source frame never plays.
    const auto shortSource = tone(4800);
    const auto tail = render(*single(audioClip(1, 1, 0, 10), shortSource), 0.0, 1.0, 4800);
    EXPECT_EQ(tail.left[4798], shortSource->left[4798]);
    EXPECT_EQ(tail.left[4799], 0.0f);
    // Audio of a single frame plays nothing, and neither do positions before the source.
    EXPECT_EQ(render(*single(audioClip(1, 1, 0, 10), audio({0.5f}, {0.5f})), 0, 1, 16).left, Samples(16, 0.0f));
    Clip early = audioClip(1, 1, 0, 10, -0.01);
    const auto before = render(*single(early, source), 0.0, 1.0, 960);
    EXPECT_EQ(before.left[479], 0.0f);
    EXPECT_EQ(before.left[480], source->left[0]);
}

// The sound as a 32-bit float WAV file, which the stream reads back exactly.
void writeFloatWav(const std::filesystem::path& path, const AudioData& sound) {
    std::string bytes;
    auto u32 = [&](std::uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    const auto frames = std::uint32_t(sound.left.size());
    bytes += "RIFF";
    u32(36 + frames * 8);
    bytes += "WAVEfmt ";
    u32(16), u16(3), u16(2), u32(48000), u32(48000 * 8), u16(8), u16(32);
    bytes += "data";
    u32(frames * 8);
    for (std::uint32_t i = 0; i < frames; ++i) {
        bytes.append(reinterpret_cast<const char*>(&sound.left[i]), 4);
        bytes.append(reinterpret_cast<const char*>(&sound.right[i]), 4);
    }
    test::writeFile(path, bytes);
}

// Streamed sound plays silence until its chunks are in; loaded, as export loads it, it plays
// exactly as the same sound in memory, across chunk edges, whole and interpolated (the
// interpolation reaching into the next chunk).
TEST(MixRender, StreamedAudioPlaysAsInMemory) {
    const std::size_t n = 3 * media::kChunkFrames + 1000;
    const auto memory = tone(n);
    test::TempDir dir;
    writeFloatWav(dir / "streamed.wav", *memory);
    auto streamed = std::make_shared<AudioData>();
    streamed->stream = std::make_shared<AudioStream>(morvel::String((dir / "streamed.wav").string()), n, 2);

    Clip clip = audioClip(1, 1, 0, 100);
    auto inMemory = single(clip, memory);
    auto fromFile = single(clip, streamed);
    // One block, before any chunk is in: nothing sounds, and the chunk is asked for.
    EXPECT_EQ(render(*fromFile, 0.5, 1.0, 1024).left, Samples(1024, 0.0f));
    // Offline both, so that both interpolate alike (by windowed sinc).
    fromFile->offline = inMemory->offline = true;
    const double edge = double(media::kChunkFrames) / 48000.0;
    for (const double speed : {1.0, 1.5, -1.0}) {
        const double t0 = speed > 0 ? edge - 0.05 : edge + 0.05;
        const auto expected = render(*inMemory, t0, speed, 6000);
        const auto got = render(*fromFile, t0, speed, 6000);
        EXPECT_EQ(got.left, expected.left) << speed;
        EXPECT_EQ(got.right, expected.right) << speed;
        EXPECT_NE(got.left[3000], 0.0f) << speed;
    }
}

// A project file can set an in point and speed to any finite number.
TEST(MixRender, HostilePositionsAreSilent) {
    const auto source = tone(48000);
    for (const auto& [in, speed] : {std::pair{1e300, 1.0}, std::pair{-1e300, 1.0}, std::pair{0.0, 1e300},
                                    std::pair{0.0, -1e300}, std::pair{1e18, 1e-300}}) {
        Clip clip = audioClip(1, 1, 0, 50, in);
        clip.speed = speed;
        const auto out = render(*single(clip, source), 0.5, 1.0, 2048);
        EXPECT_EQ(out.left, Samples(2048, 0.0f)) << in << " " << speed;
    }
}

TEST(MixRender, TracksSendsAndBuses) {
    const auto source = audio(Samples(9600, 0.5f), Samples(9600, 0.25f));
    Media media;
    media.items[1] = source;
    Sequence s = sequence(3);
    s.master = -6;
    s.buses.resize(2);
    s.buses[0].volume = -12;
    s.buses[1].muted = true;
    s.audio[0].volume = -6;
    s.audio[0].pan = 100;
    s.audio[0].clips.push_back(audioClip(1, 1, 0, 5));
    s.audio[1].sends = {0, 0};
    s.audio[1].clips.push_back(audioClip(2, 1, 0, 5));
    s.audio[2].muted = true;
    s.audio[2].sends = {0, 0};
    s.audio[2].clips.push_back(audioClip(3, 1, 0, 5));
    const float master = float(std::pow(10.0, -6.0 / 20));
    const float bus = float(std::pow(10.0, -12.0 / 20));
    const float six = float(std::pow(10.0, -6.0 / 20));

    auto mix = buildMix(s, media.sources(), nullptr);
    std::vector<float> peaks(6, 0.0f);
    const auto out = render(*mix, 0.0, 1.0, 2000, 48000, peaks.data());
    // Track 1: -6 dB, pan right: nothing on the left. Track 2: direct and once into bus 1.
    EXPECT_FLOAT_EQ(out.left[100], 0.5f * master + 0.5f * master * bus);
    EXPECT_FLOAT_EQ(out.right[100], 0.25f * six * master + 0.25f * master + 0.25f * master * bus);
    EXPECT_EQ(peaks[0], 0.0f);
    EXPECT_EQ(peaks[1], 0.25f * six * master);
    EXPECT_EQ(peaks[2], 0.5f * master);
    EXPECT_EQ(peaks[3], 0.25f * master);
    EXPECT_EQ(peaks[4], 0.0f);
    EXPECT_EQ(peaks[5], 0.0f);

    // Without a usable scratch buffer every clip goes straight to the output.
    mix->scratch.reset();
    std::vector<float> direct(6, 0.0f);
    const auto straight = render(*mix, 0.0, 1.0, 2000, 48000, direct.data());
    EXPECT_FLOAT_EQ(straight.left[100], 0.5f * master);
    EXPECT_EQ(direct[2], peaks[2]);
}

TEST(MixRender, TracklessDescription) {
    // The source monitor's description: one entry and nothing else.
    MixSnapshot mix;
    MixClip c;
    c.audio = tone(48000);
    c.to = 1.0;
    c.track = -1;
    mix.clips.push_back(c);
    mix.master = 0.5f;
    mix.scratch = std::make_shared<std::vector<float>>();
    std::vector<float> peaks(2, 0.0f);
    const auto out = render(mix, 0.0, 1.0, 512, 48000, peaks.data());
    EXPECT_EQ(out.left[300], c.audio->left[300] * 0.5f);
    EXPECT_EQ(out.right[300], c.audio->right[300] * 0.5f);
    EXPECT_EQ(peaks[0], 0.0f);
}

TEST(MixRender, GainsPansAndKeyframes) {
    const auto source = audio(Samples(48000, 0.5f), Samples(48000, 0.5f));
    Clip clip = audioClip(1, 1, 0, 25);
    Effect volume = effect(EffectType::volume, {-6, -50});
    volume.params[0].keys = {{0, -6}, {10, -6}, {11, -59.9}};
    clip.effects = {volume, effect(EffectType::gain, {6}), effect(EffectType::gain, {-100}, false)};
    auto mix = single(clip, source);
    const auto out = render(*mix, 0.0, 1.0, 24000);
    // Spans are evaluated at their middle: the first 1024 frames at frame 0.
    const float g = float(std::pow(10.0, -6.0 / 20)) * float(std::pow(10.0, 6.0 / 20));
    EXPECT_EQ(out.left[10], 1.0f * (0.5f * g));
    EXPECT_EQ(out.right[10], 0.5f * (0.5f * g));
    // From frame 11 on the volume is at its floor: silence.
    EXPECT_EQ(out.left[23000], 0.0f);
    // A "Gain" on the track has no floor.
    Media media;
    media.items[1] = source;
    Sequence s = sequence(1);
    s.audio[0].clips.push_back(audioClip(1, 1, 0, 25));
    s.audio[0].effects = {effect(EffectType::gain, {-30}), effect(EffectType::gain, {-30})};
    const auto quiet = render(*buildMix(s, media.sources(), nullptr), 0.0, 1.0, 100);
    EXPECT_NEAR(quiet.left[50], 0.5e-3, 1e-9);
}

// A device that delays by 256 frames and says so.
class LateDevice : public ravelo::EffectBase {
public:
    static constexpr int kLatency = 256;
    morvel::String getName() const override { return "Late"; }
    void prepareToPlay(double, int) override {
        setLatencySamples(kLatency);
        std::fill(std::begin(ring_[0]), std::end(ring_[0]), 0.0f);
        std::fill(std::begin(ring_[1]), std::end(ring_[1]), 0.0f);
        at_ = 0;
    }
    using morvel::AudioProcessor::processBlock;
    void processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer&) override {
        for (std::size_t i = 0; i < buffer.getNumSamples(); ++i) {
            for (std::size_t c = 0; c < 2; ++c) {
                float* x = buffer.getWritePointer(c);
                std::swap(x[i], ring_[c][at_]);
            }
            at_ = (at_ + 1) % kLatency;
        }
    }
    std::vector<morvel::AudioProcessorParameter*> getPanelParameters() override { return {}; }

private:
    float ring_[2][kLatency] = {};
    int at_ = 0;
};

TEST(MixRender, LatencyIsPreRolledAfterASeek) {
    const auto source = tone(48000 * 4);
    auto mix = single(audioClip(1, 1, 0, 100), source);
    auto late = std::make_shared<RaveloFx>(EffectType::reverb, std::make_unique<LateDevice>());
    late->prepare(48000);  // as buildMix prepares every device it makes
    mix->clips[0].fx.push_back({EffectType::reverb, {}, nullptr, nullptr, late});
    // A seek to 1 s, two more buffers that continue it, then a seek back to 0.3 s.
    const std::pair<double, int> calls[] = {{1.0, 700}, {1.0 + 700 / 48000.0, 1500}, {0.3, 512}};
    for (const auto& [t0, n] : calls) {
        const auto out = render(*mix, t0, 1.0, n);
        const auto first = std::size_t(std::llround(t0 * 48000));
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(out.left[std::size_t(k)], source->left[first + std::size_t(k)]) << t0 << " frame " << k;
    }
}

// Random sequences: tracks with fades, pans, speeds, buses and effects.
Sequence randomSequence(std::mt19937& random, bool plain) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Sequence s = sequence(4, 25);
    s.buses.resize(2);
    if (!plain)
        s.buses[0].effects = {effect(EffectType::reverb, {}), effect(EffectType::dynamics, {})};
    std::int32_t id = 1;
    for (Track& t : s.audio) {
        t.volume = -20 + 26 * unit(random);
        t.pan = -100 + 200 * unit(random);
        t.sends = {-30 * unit(random), -80 * unit(random)};
        if (!plain)
            t.effects = {effect(EffectType::parametricEq, {50, 3, 2000, -4, 2, 2, 12000})};
        std::int64_t at = std::int64_t(10 * unit(random));
        for (int k = 0; k < 4; ++k) {
            Clip c = audioClip(id++, 1 + int(3 * unit(random)), at, 10 + std::int64_t(40 * unit(random)),
                               0.5 * unit(random));
            if (!plain) {
                c.speed = 0.5 + 1.5 * unit(random);
                c.reversed = unit(random) < 0.2;
                c.effects = {effect(EffectType::volume, {-10 * unit(random), -100 + 200 * unit(random)})};
                c.effects[0].params[0].keys = {{0, -3}, {20, 0}};
            }
            c.tin = {unit(random) < 0.5 ? TransitionType::constantPower : TransitionType::constantGain,
                     std::int64_t(12 * unit(random))};
            c.tout = {TransitionType::constantGain, std::int64_t(8 * unit(random))};
            at = c.end() + (unit(random) < 0.5 ? 0 : std::int64_t(10 * unit(random)));
            t.clips.push_back(c);
        }
    }
    return s;
}

Media randomMedia() {
    Media m;
    m.items[1] = tone(48000 * 6, 48000);
    m.items[2] = tone(44100 * 6, 44100);
    m.items[3] = tone(96000 * 6, 96000);
    return m;
}

TEST(MixRender, RandomSequencesStayFinite) {
    std::mt19937 random(11);
    const Media media = randomMedia();
    for (int round = 0; round < 3; ++round) {
        auto mix = buildMix(randomSequence(random, false), media.sources(), nullptr);
        std::vector<float> peaks(8, 0.0f);
        for (const double speed : {1.0, -1.0, 2.0}) {
            const double span = std::min(mix->end, 2.5);
            const auto out = render(*mix, speed > 0 ? mix->end - span : mix->end, speed,
                                    int(span * 48000 / std::abs(speed)), 48000, peaks.data());
            for (std::size_t k = 0; k < out.left.size(); ++k)
                ASSERT_TRUE(std::isfinite(out.left[k]) && std::isfinite(out.right[k])) << round << " " << k;
        }
    }
}

// Without effects or keyframes the mix does not depend on how a range is cut into calls, and
// each track's peak is the largest level it added.
TEST(MixRender, CallsSplitFreely) {
    std::mt19937 random(23);
    const Media media = randomMedia();
    for (int round = 0; round < 4; ++round) {
        const Sequence s = randomSequence(random, true);
        auto whole = buildMix(s, media.sources(), nullptr);
        auto cut = buildMix(s, media.sources(), nullptr);
        const int frames = int(whole->end * 48000);
        std::vector<float> peaks(8, 0.0f);
        const auto once = render(*whole, 0.0, 1.0, frames, 48000, peaks.data());
        Output pieces{Samples(std::size_t(frames)), Samples(std::size_t(frames))};
        std::uniform_int_distribution<int> size(1, 3000);
        for (int at = 0; at < frames;) {
            const int n = std::min(frames - at, size(random));
            renderMix(*cut, at / 48000.0, 1.0, n, 48000, pieces.left.data() + at, pieces.right.data() + at, nullptr);
            at += n;
        }
        double error = 0.0;
        for (int k = 0; k < frames; ++k)
            error = std::max({error, double(std::abs(once.left[std::size_t(k)] - pieces.left[std::size_t(k)])),
                              double(std::abs(once.right[std::size_t(k)] - pieces.right[std::size_t(k)]))});
        EXPECT_LT(error, 1e-6) << round;

        for (std::size_t t = 0; t < s.audio.size(); ++t) {
            Sequence alone = s;
            alone.buses.clear();
            for (std::size_t other = 0; other < alone.audio.size(); ++other)
                alone.audio[other].muted = other != t;
            const auto out = render(*buildMix(alone, media.sources(), nullptr), 0.0, 1.0, frames);
            float l = 0.0f, r = 0.0f;
            for (int k = 0; k < frames; ++k)
                l = std::max(l, std::abs(out.left[std::size_t(k)])),
                r = std::max(r, std::abs(out.right[std::size_t(k)]));
            EXPECT_EQ(peaks[2 * t], l) << round << " track " << t;
            EXPECT_EQ(peaks[2 * t + 1], r) << round << " track " << t;
        }
    }
}

}  // namespace
