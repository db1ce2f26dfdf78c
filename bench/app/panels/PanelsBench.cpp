// The panels' frames: the master meters' tick and paint at 64 x 400 (aim: under 0.2 ms, 30
// times a second for the window's life), the mixer painting 32 strips and the master (aim:
// under 2 ms), and the mixer's 33 ms tick when no meter moved (it repaints nothing, so the
// tick alone is the cost). No peer: paints go straight into an image.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "app/panels/AudioMeters.h"
#include "app/panels/MixerPanel.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;

struct Peaks : MeterPeaks {
    float value = 0.5f;
    float masterPeak(int channel) const override { return value * (channel == 0 ? 1.0f : 0.8f); }
    float trackPeak(int track, int channel) const override { return value * float(1 + (track + channel) % 4) / 4.0f; }
};

void MetersTickAndPaint(benchmark::State& state) {
    auto editor = test::editor::stoppedHeadlessEditor();
    Peaks peaks;
    AudioMeters meters(*editor, &peaks);
    meters.stopTimer();
    meters.setSize(64, 400);
    morvel::Image image(morvel::Image::ARGB, 64, 400, true);
    morvel::Graphics g(image);
    int tick = 0;
    for (auto _ : state) {
        // A loud block every 20 ticks, the engine's decay in between.
        peaks.value = tick % 20 == 0 ? 1.2f : peaks.value * 0.85f;
        ++tick;
        meters.timerCallback();
        meters.paint(g);
    }
}

struct MixerScene {
    MixerScene() : editor(test::editor::stoppedHeadlessEditor()), mixer(*editor, &peaks) {
        editor->modifyWithoutUndo([](Sequence& s) {
            s.audio.resize(32);
            for (std::size_t i = 0; i < s.audio.size(); ++i) {
                s.audio[i].type = TrackType::audio;
                s.audio[i].name = fmt::format("Track {}", i + 1);
                s.audio[i].volume = -40.0 + double(i);
                s.audio[i].pan = -80.0 + 5.0 * double(i);
            }
        });
        mixer.stopTimer();
        mixer.setSize(6 + 90 * 33, 400);
        mixer.timerCallback();
    }
    std::unique_ptr<Editor> editor;
    Peaks peaks;
    MixerPanel mixer;
};

void MixerPaint32(benchmark::State& state) {
    MixerScene scene;
    morvel::Image image(morvel::Image::ARGB, scene.mixer.getWidth(), scene.mixer.getHeight(), true);
    morvel::Graphics g(image);
    for (auto _ : state)
        scene.mixer.paint(g);
}

void MixerQuietTick(benchmark::State& state) {
    MixerScene scene;
    for (auto _ : state)
        scene.mixer.timerCallback();
}

}  // namespace

BENCHMARK(MetersTickAndPaint)->Name("MetersTickAndPaint64x400:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(MixerPaint32)->Name("MixerPaint32Strips:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(MixerQuietTick)->Name("MixerQuietTick32:morvel")->Unit(benchmark::kNanosecond);
