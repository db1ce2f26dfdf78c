// The loudness meter over an hour of stereo at 48 kHz (one minute fed sixty times; six minutes
// in the quick pass) beside libebur128 in integrated mode with the sample peak, and with the
// true peak too, and beside ffmpeg's ebur128 filter likewise. Our meter always measures both
// peaks.
extern "C" {
#include <ebur128.h>
}

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "app/audio/dsp/LoudnessMeter.h"
#include "bench/support/FfmpegFilter.h"
#include "bench/support/QuickPass.h"

namespace {

constexpr int kRate = 48000;
constexpr std::size_t kMinute = std::size_t(kRate) * 60;

int minutesFed() {
    return benchpeer::quickPass() ? 6 : 60;
}

struct Minute {
    std::vector<float> left, right, interleaved;
};

const Minute& minute() {
    static const Minute m = [] {
        Minute s;
        s.left.resize(kMinute);
        s.right.resize(kMinute);
        std::mt19937 random(5);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        for (std::size_t i = 0; i < kMinute; ++i) {
            const double t = double(i) / kRate;
            s.left[i] = float(0.3 * std::sin(2 * M_PI * 440 * t)) + noise(random);
            s.right[i] = float(0.2 * std::sin(2 * M_PI * 1250 * t)) + noise(random);
        }
        for (std::size_t i = 0; i < kMinute; ++i)
            s.interleaved.insert(s.interleaved.end(), {s.left[i], s.right[i]});
        return s;
    }();
    return m;
}

void runOurs(benchmark::State& state) {
    const Minute& m = minute();
    for (auto _ : state) {
        ardel::dsp::LoudnessMeter meter(kRate);
        for (int k = 0; k < minutesFed(); ++k)
            meter.feed(m.left.data(), m.right.data(), std::int64_t(kMinute));
        benchmark::DoNotOptimize(meter.result());
    }
}

void runLibebur128(benchmark::State& state, int mode) {
    const Minute& m = minute();
    for (auto _ : state) {
        ebur128_state* st = ebur128_init(2, kRate, mode);
        for (int k = 0; k < minutesFed(); ++k)
            ebur128_add_frames_float(st, m.interleaved.data(), kMinute);
        double loudness = 0.0;
        ebur128_loudness_global(st, &loudness);
        benchmark::DoNotOptimize(loudness);
        ebur128_destroy(&st);
    }
}

void runFfmpeg(benchmark::State& state, const char* filter) {
    const Minute& m = minute();
    av_log_set_level(AV_LOG_WARNING);  // the filter prints its summary at INFO when it closes
    benchpeer::FfmpegFilter graph(filter, kRate, 2);
    if (!graph.ok()) {
        state.SkipWithError("the filter graph did not configure");
        return;
    }
    graph.setAudioInput({m.left, m.right});
    for (auto _ : state)
        for (int k = 0; k < minutesFed(); ++k)
            benchmark::DoNotOptimize(graph.runAudio(4096));
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("Loudness1h:ardel", runOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Loudness1h:libebur128", runLibebur128, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Loudness1h:ffmpeg", runFfmpeg, "ebur128=peak=sample")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoudnessTruePeak1h:ardel", runOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoudnessTruePeak1h:libebur128", runLibebur128,
                                 EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoudnessTruePeak1h:ffmpeg", runFfmpeg, "ebur128=peak=sample+true")
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
