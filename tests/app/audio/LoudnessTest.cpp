// The loudness meter against libebur128 (linked here) and ffmpeg's ebur128 filter, on signals
// made with numpy and sox at several rates; then the meter's own edge cases.
extern "C" {
#include <ebur128.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "app/audio/dsp/LoudnessMeter.h"
#include "tests/support/TestSupport.h"

namespace {

using ardel::dsp::Loudness;
using ardel::dsp::LoudnessMeter;
using ardel::dsp::measureLoudness;
namespace test = ardel::test;

struct Stereo {
    std::vector<float> interleaved, left, right;
};

Stereo readRaw(const std::string& path) {
    const std::string bytes = test::readFile(path);
    Stereo s;
    s.interleaved.resize(bytes.size() / sizeof(float));
    std::memcpy(s.interleaved.data(), bytes.data(), s.interleaved.size() * sizeof(float));
    for (std::size_t i = 0; i + 1 < s.interleaved.size(); i += 2) {
        s.left.push_back(s.interleaved[i]);
        s.right.push_back(s.interleaved[i + 1]);
    }
    return s;
}

struct Reference {
    double integrated = 0, samplePeak = 0, truePeak = 0;
};

double toDb(double linear) {
    return 20.0 * std::log10(linear);
}

Reference libebur128(const Stereo& s, int rate) {
    ebur128_state* st =
        ebur128_init(2, unsigned(rate), EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float(st, s.interleaved.data(), s.left.size());
    Reference r;
    ebur128_loudness_global(st, &r.integrated);
    double a = 0, b = 0;
    ebur128_sample_peak(st, 0, &a);
    ebur128_sample_peak(st, 1, &b);
    r.samplePeak = toDb(std::max(a, b));
    ebur128_true_peak(st, 0, &a);
    ebur128_true_peak(st, 1, &b);
    r.truePeak = toDb(std::max(a, b));
    ebur128_destroy(&st);
    return r;
}

// The summary's integrated loudness of ffmpeg -af ebur128.
double ffmpegIntegrated(const std::string& path, int rate) {
    const auto result =
        test::run({"ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-f", "f32le", "-ar", std::to_string(rate), "-ac",
                   "2", "-i", path, "-af", "ebur128=peak=sample+true", "-f", "null", "-"},
                  {}, true);
    std::smatch m;
    static const std::regex summary(R"(Integrated loudness:\s*\n\s*I:\s*(-?[0-9.]+) LUFS)");
    if (result.exitCode != 0 || !std::regex_search(result.output, m, summary))
        return std::numeric_limits<double>::quiet_NaN();
    return std::stod(m[1]);
}

TEST(Loudness, AgreesWithLibebur128AndFfmpeg) {
    if (!test::haveProgram("sox") || !test::haveProgram("ffmpeg") || !test::havePythonModules({"numpy", "scipy"}))
        GTEST_SKIP() << "needs sox, ffmpeg, numpy and scipy";
    test::TempDir dir;
    struct Expect {
        std::string name;
        double integrated;  // NaN: judged by the references only
    };
    const double any = std::numeric_limits<double>::quiet_NaN();
    const Expect signals[] = {{"sine997", 0.0},     {"sine997left", -3.01}, {"tone23", -23.0}, {"steps", any},
                              {"silenceTone", any}, {"bandNoise", any},     {"pink", any}};
    for (const int rate : {44100, 48000, 96000}) {
        for (const Expect& e : signals) {
            const std::string path = (dir / (e.name + std::to_string(rate) + ".f32")).string();
            if (e.name == "pink") {
                ASSERT_EQ(test::run({"sox", "-n", "-r", std::to_string(rate), "-c", "2", "-b", "32", "-e",
                                     "floating-point", "-t", "raw", path, "synth", "8", "pinknoise", "vol", "0.4"})
                              .exitCode,
                          0);
            } else {
                const auto made =
                    test::runPythonScript("app/audio/loudness_signals.py", {e.name, std::to_string(rate), path});
                ASSERT_EQ(made.exitCode, 0) << made.output;
            }
            const Stereo s = readRaw(path);
            const Loudness ours = measureLoudness(s.left.data(), s.right.data(), std::int64_t(s.left.size()), rate);
            const Reference ref = libebur128(s, rate);
            const std::string what = e.name + " at " + std::to_string(rate);
            EXPECT_NEAR(ours.integrated, ref.integrated, 0.02) << what;
            EXPECT_NEAR(ours.integrated, ffmpegIntegrated(path, rate), 0.1) << what;
            // The standard's filters are made for 48 kHz; designed for other rates from their
            // analogue prototypes they read a tone up to 0.02 LU apart (as libebur128's do).
            if (!std::isnan(e.integrated)) {
                EXPECT_NEAR(ours.integrated, e.integrated, rate == 48000 ? 0.01 : 0.02) << what;
            }
            // The sample peak is the largest sample exactly.
            float largest = 0.0f;
            for (float v : s.interleaved)
                largest = std::max(largest, std::abs(v));
            EXPECT_EQ(ours.samplePeak, 20.0 * std::log10(double(largest))) << what;
            EXPECT_NEAR(ours.samplePeak, ref.samplePeak, 1e-6) << what;
            EXPECT_GE(ours.truePeak, ours.samplePeak) << what;
            if (e.name == "bandNoise") {
                EXPECT_NEAR(ours.truePeak, ref.truePeak, 0.5) << what;
            }
            std::filesystem::remove(path);  // up to 9 MB each
        }
    }
}

// Signals whose peaks lie between their samples: the true peak is the Recommendation's
// interpolating filter's, as libebur128's (another filter of the kind) reads it.
TEST(Loudness, TruePeakReadsAsLibebur128) {
    if (!test::havePythonModules({"numpy", "scipy"}))
        GTEST_SKIP() << "needs numpy and scipy";
    test::TempDir dir;
    for (const int rate : {44100, 48000}) {
        for (const char* name : {"quarter45", "noise16k", "clicks", "music", "clipped"}) {
            const std::string path = (dir / (std::string(name) + ".f32")).string();
            const auto made =
                test::runPythonScript("app/audio/loudness_signals.py", {name, std::to_string(rate), path});
            ASSERT_EQ(made.exitCode, 0) << made.output;
            const Stereo s = readRaw(path);
            const Loudness ours = measureLoudness(s.left.data(), s.right.data(), std::int64_t(s.left.size()), rate);
            EXPECT_NEAR(ours.truePeak, libebur128(s, rate).truePeak, 0.1) << name << " at " << rate;
        }
    }
}

// BS.1770's published coefficients at 48 kHz.
TEST(Loudness, FiltersAt48kHz) {
    const LoudnessMeter meter(48000);
    const auto& a = meter.preFilter();
    const double shelf[] = {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
    const double ours[] = {a.b0, a.b1, a.b2, a.a1, a.a2};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(ours[i], shelf[i], 1e-6) << i;
    const auto& b = meter.highPass();
    const double highPass[] = {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    const double theirs[] = {b.b0, b.b1, b.b2, b.a1, b.a2};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(theirs[i], highPass[i], 1e-6) << i;
    EXPECT_EQ(meter.blockLength(), 4800);
    EXPECT_EQ(LoudnessMeter(44100).blockLength(), 4410);
}

std::vector<float> sine(std::size_t n, double frequency, double rate, double amplitude) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate));
    return v;
}

TEST(Loudness, EdgeCases) {
    const std::vector<float> silence(48000, 0.0f);
    const Loudness quiet = measureLoudness(silence.data(), silence.data(), 48000, 48000);
    EXPECT_EQ(quiet.integrated, -70.0);
    EXPECT_EQ(quiet.samplePeak, -100.0);
    EXPECT_EQ(quiet.truePeak, -100.0);

    // Under 400 ms there is no gating block; the peaks are still measured.
    const std::vector<float> shortTone = sine(19199, 1000, 48000, 0.5);
    const Loudness brief = measureLoudness(shortTone.data(), shortTone.data(), 19199, 48000);
    EXPECT_EQ(brief.integrated, -70.0);
    EXPECT_NEAR(brief.samplePeak, toDb(0.5), 0.01);

    // A lone spike between zeros: the interpolated points stay below it.
    std::vector<float> spike(4800, 0.0f);
    spike[2000] = 0.8f;
    const Loudness s = measureLoudness(spike.data(), silence.data(), 4800, 48000);
    EXPECT_EQ(s.truePeak, s.samplePeak);
    EXPECT_EQ(s.samplePeak, toDb(double(0.8f)));

    // The last 60 ms do not fill a block and are left out, however loud.
    std::vector<float> tail = sine(48000 + 2880, 1000, 48000, 0.1);
    const Loudness whole = measureLoudness(tail.data(), tail.data(), 48000, 48000);
    for (std::size_t i = 48000; i < tail.size(); ++i)
        tail[i] = 1.0f;
    EXPECT_EQ(measureLoudness(tail.data(), tail.data(), std::int64_t(tail.size()), 48000).integrated, whole.integrated);

    // A rate whose block is under one frame measures nothing.
    for (double rate : {4.9, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN()}) {
        const Loudness r = measureLoudness(tail.data(), tail.data(), 1000, rate);
        EXPECT_EQ(r.integrated, -70.0) << rate;
        EXPECT_EQ(r.samplePeak, -100.0) << rate;
        EXPECT_EQ(r.truePeak, -100.0) << rate;
    }
    EXPECT_EQ(LoudnessMeter(5.0).blockLength(), 1);
}

// However the input is cut into calls, the reading is the same, and reading changes nothing.
TEST(Loudness, FeedsAreContinuous) {
    const std::size_t n = 48000 * 2;
    std::vector<float> left = sine(n, 3000, 48000, 0.7), right = sine(n, 11000, 48000, 0.9);
    const Loudness once = measureLoudness(left.data(), right.data(), std::int64_t(n), 48000);
    LoudnessMeter meter(48000);
    const std::size_t cuts[] = {1, 2, 3, 7, 1000, 4799, 4801};
    std::size_t at = 0;
    for (std::size_t k = 0; at < n; ++k) {
        const std::size_t m = std::min(cuts[k % std::size(cuts)], n - at);
        meter.feed(left.data() + at, right.data() + at, std::int64_t(m));
        at += m;
        if (k == 3)
            (void)meter.result();
    }
    const Loudness pieces = meter.result();
    EXPECT_EQ(pieces.integrated, once.integrated);
    EXPECT_EQ(pieces.samplePeak, once.samplePeak);
    EXPECT_EQ(pieces.truePeak, once.truePeak);
    EXPECT_EQ(meter.result().integrated, pieces.integrated);
}

}  // namespace
