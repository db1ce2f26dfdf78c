// The sound commands on a 10-minute clip of 48 kHz stereo (streamed from its file, as the pool
// keeps sound that long, its chunks resident after the first pass): the active regions
// beside numpy's per-window RMS of the same samples, and the loudness normalisation beside
// ffmpeg's ebur128 filter over the same span. The file is made once with sox.
extern "C" {
#include <libavutil/log.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/editor/Editor.h"
#include "app/model/values/ClipFactory.h"
#include "bench/support/FfmpegFilter.h"
#include "bench/support/PythonPeer.h"
#include "bench/support/QuickPass.h"
#include "framework/audio/devices/NullAudioDevices.h"
#include "framework/system/MessageLoop.h"

namespace {

using namespace ardel;
namespace fs = std::filesystem;

// Ten minutes; two in the quick pass.
int seconds() {
    return benchpeer::quickPass() ? 120 : 600;
}

// Speech-like bursts of noise over a quiet bed, in a scratch folder removed at exit.
struct Scene {
    fs::path folder, file, raw;
    std::unique_ptr<Editor> editor;
    std::int32_t clip = 0;
    std::vector<float> left, right;  // the same samples, for the peers
    bool ok = false;

    Scene() {
        char name[] = "/tmp/ardel-sound-bench-XXXXXX";
        if (mkdtemp(name) == nullptr)
            return;
        folder = name;
        file = folder / "ten-minutes.wav";
        raw = folder / "ten-minutes.f32";
        const std::string synth = "sox -R -n -r 48000 -c 2 -b 16 '" + file.string() + "' synth " +
                                  std::to_string(seconds()) + " pinknoise tremolo 0.7 90 vol 0.3";
        if (std::system(synth.c_str()) != 0)
            return;
        ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
        ::setenv("MORVEL_NO_GPU", "1", 1);
        morvel::nullaudio::setDevices({}, "", "");
        editor = std::make_unique<Editor>();
        editor->stopTimer();
        editor->undoLevels = 10;
        morvel::String error;
        const std::int32_t media = editor->mediaPool.importFile(morvel::String(file.string()), error);
        auto& loop = morvel::MessageLoop::getInstance();
        while (media != 0 && editor->mediaPool.audioPending(media))
            loop.runFor(10);
        const auto audio = editor->mediaPool.audio(media);
        if (!audio)
            return;
        left.resize(audio->frames());
        right.resize(audio->frames());
        audio->read(0, std::int64_t(audio->frames()), left.data(), right.data());
        Clip c = makeClip(editor->sequence, ClipKind::audio);
        c.media = media;
        c.dur = std::int64_t(seconds() * editor->sequence.fps);
        c.srcLen = seconds();
        clip = c.id;
        editor->sequence.audio[0].clips = {c};
        editor->select({clip}, false);
        // numpy reads the same samples, interleaved.
        std::ofstream out(raw, std::ios::binary);
        for (std::size_t i = 0; i < left.size(); ++i) {
            out.write(reinterpret_cast<const char*>(&left[i]), sizeof(float));
            out.write(reinterpret_cast<const char*>(&right[i]), sizeof(float));
        }
        ok = bool(out);
    }
    ~Scene() {
        editor.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void activeRegions(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("the 10-minute clip could not be made");
        return;
    }
    const Clip clip = *s.editor->sequence.clip(s.clip);
    // Timed by hand like the numpy peer, so that the two pair up.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(s.editor->clipActiveRegions(clip, 5.0));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void activeRegionsNumpy(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("the 10-minute clip could not be made");
        return;
    }
    benchpeer::reportPythonTime(state, R"(
import time
import numpy as np
x = np.fromfile(')" + s.raw.string() + R"(', dtype='<f4').reshape(-1, 2)
best = 1e9
for _ in range(5):
    t = time.perf_counter()
    mid = (x[:, 0].astype(np.float64) + x[:, 1]) * 0.5
    w = 1440
    n = len(mid) // w
    levels = 10 * np.log10(np.mean(mid[: n * w].reshape(n, w) ** 2, axis=1) + 1e-12)
    best = min(best, time.perf_counter() - t)
print(best)
)",
                                "numpy's window RMS");
}

void normalise(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("the 10-minute clip could not be made");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(s.editor->normalizeClipLoudness(-23.0));
}

void normaliseFfmpeg(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("the 10-minute clip could not be made");
        return;
    }
    av_log_set_level(AV_LOG_WARNING);  // the filter prints its summary at INFO when it closes
    benchpeer::FfmpegFilter graph("ebur128=peak=sample+true", 48000, 2);
    if (!graph.ok()) {
        state.SkipWithError("the filter graph did not configure");
        return;
    }
    graph.setAudioInput({s.left, s.right});
    for (auto _ : state)
        benchmark::DoNotOptimize(graph.runAudio(4096));
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("ClipActiveRegions10min:ardel", activeRegions)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ClipActiveRegions10min:numpy", activeRegionsNumpy)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("NormalizeClipLoudness10min:ardel", normalise)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("NormalizeClipLoudness10min:ffmpeg", normaliseFfmpeg)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
