// The automatic correction's sample renders: six frames of a 1920 x 1080 picture clip drawn
// 240 px wide by the CPU compositor with the options the correction uses, against libavfilter
// scaling the same picture to 240:-2 six times (the row pair AutoSamples). The still is decoded
// once and kept by the compositor, as in the correction's own use; the peer scales the whole
// frame each time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "app/render/AnyCompositor.h"
#include "bench/support/FfmpegFilter.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;

constexpr int kFrames = 6;

void AutoSamplesOurs(benchmark::State& state) {
    const auto picture = std::filesystem::temp_directory_path() / fmt::format("ardel-auto-{}.png", ::getpid());
    if (std::system(fmt::format("convert -size 1920x1080 gradient:'#203040-#e0c0a0' '{}'", picture.string()).c_str()) !=
        0) {
        state.SkipWithError("ImageMagick could not make the picture");
        return;
    }
    auto editor = test::editor::stoppedHeadlessEditor();
    morvel::String error;
    const std::int32_t media = editor->mediaPool.importFile(morvel::String(picture.string()), error);
    if (media == 0) {
        state.SkipWithError("the picture did not import");
        return;
    }
    Sequence s = editor->sequence;
    Clip c;
    c.id = 1;
    c.kind = ClipKind::video;
    c.media = media;
    c.dur = 100;
    s.video[0].clips = {c};
    AnyCompositor compositor(editor->mediaPool, false);
    compositor.setLibrary(editor->library());
    const int height = std::max(240 * s.height / std::max(s.width, 1), 2);
    for (auto _ : state)
        for (int k = 0; k < kFrames; ++k)
            benchmark::DoNotOptimize(compositor.render(s, 10 + 15 * k, 240, height, Compositor::Options(257)));
    std::filesystem::remove(picture);
}

void AutoSamplesFfmpeg(benchmark::State& state) {
    benchpeer::FfmpegFilter graph("scale=240:-2", AV_PIX_FMT_BGRA, 1920, 1080, benchpeer::fillPicture);
    if (!graph.ok()) {
        state.SkipWithError("the filter graph did not configure");
        return;
    }
    for (auto _ : state)
        for (int k = 0; k < kFrames; ++k)
            graph.run(state);
}

}  // namespace

BENCHMARK(AutoSamplesOurs)->Name("AutoSamples:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(AutoSamplesFfmpeg)->Name("AutoSamples:ffmpeg")->Unit(benchmark::kMillisecond);
