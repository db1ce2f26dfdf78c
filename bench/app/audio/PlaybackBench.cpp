// The playback engine's device callback at 32 tracks of crossfading clips with pans and sends
// to two buses, for 256-, 512- and 1024-frame buffers, beside renderMix alone on the same
// buffers ("renderMix": what the callback adds is the transport, the meters and the clearing).
// "load" is the share of one core that a buffer's rendering takes of that buffer's duration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/audio/PlaybackEngine.h"
#include "bench/app/audio/MixScene.h"

namespace {

using namespace ardel::bench::mixscene;

constexpr int kTracks = 32;
// Positions run over the first 55 s of the clips and start again.
constexpr double kWrapSeconds = 55.0;

// The wall time of the timed loop over the duration of the buffers it made.
void reportLoad(benchmark::State& state, int frames, std::chrono::steady_clock::time_point start) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["load"] =
        seconds / (double(frames) / kRate * double(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}

void runCallback(benchmark::State& state) {
    const int frames = int(state.range(0));
    ardel::PlaybackEngine engine([] { return 0.0; });
    engine.stopTimer();
    engine.setMix(mixOf(kTracks, false));
    engine.play(1.0);
    std::vector<float> left(static_cast<std::size_t>(frames)), right(left.size());
    float* outputs[] = {left.data(), right.data()};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engine.audioDeviceIOCallback(nullptr, 0, outputs, 2, frames);
        if (engine.position() >= kWrapSeconds)
            engine.setPosition(0.0);
        benchmark::DoNotOptimize(left.data());
    }
    reportLoad(state, frames, start);
}

void runRenderMix(benchmark::State& state) {
    const int frames = int(state.range(0));
    const auto mix = mixOf(kTracks, false);
    std::vector<float> left(static_cast<std::size_t>(frames)), right(left.size()), peaks(2 * kTracks);
    double position = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        ardel::renderMix(*mix, position, 1.0, frames, kRate, left.data(), right.data(), peaks.data());
        position += double(frames) / kRate;
        if (position >= kWrapSeconds)
            position = 0.0;
        benchmark::DoNotOptimize(left.data());
    }
    reportLoad(state, frames, start);
}

const bool kRegistered = [] {
    for (const int frames : {256, 512, 1024}) {
        benchmark::RegisterBenchmark("DeviceCallback32:ardel", runCallback)->Arg(frames)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("DeviceCallback32:renderMix", runRenderMix)
            ->Arg(frames)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
