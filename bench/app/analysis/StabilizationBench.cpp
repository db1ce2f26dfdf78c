// The stabiliser's analysis of a minute of shaky 1080p H.264 (three seconds in the quick pass)
// against ffmpeg's two motion analysers on the same file in the same binary: vid.stab's
// vidstabdetect and deshake, each fed by libavfilter's movie source with as many decoder
// threads as our reader uses, the filters themselves on one thread. Ours decodes through the
// movie reader at 320 pixels and matches 48 blocks a frame. The movie is made once with the
// ffmpeg command line and kept in the temporary folder.
#include <benchmark/benchmark.h>

#include <string>

#include "app/analysis/Stabilization.h"
#include "bench/app/analysis/AnalysisBenchMovies.h"
#include "bench/support/QuickPass.h"

namespace {

int seconds() {
    return benchpeer::quickPass() ? 3 : 60;
}

// Testsrc2 seen through a window that shakes by up to 12 pixels.
const std::string& movie() {
    static const std::string path = benchpeer::benchMovie(
        "shaky_1080p_" + std::to_string(seconds()) + "s.mp4",
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1952x1112:r=30:d=" + std::to_string(seconds()) +
            " -vf \"crop=1920:1080:'16+12*sin(n/3)':'16+12*cos(n/5)'\" -c:v libx264 -preset veryfast -g 60 "
            "-threads 4 -pix_fmt yuv420p {out}");
    return path;
}

void ours(benchmark::State& state) {
    std::size_t frames = 0;
    for (auto _ : state) {
        const std::vector<float> data = ardel::analyzeStabilization(morvel::String(movie()), 0, seconds(), 30, {});
        frames = data.size() / 3;
        benchmark::DoNotOptimize(data.data());
    }
    state.SetLabel(std::to_string(frames) + " frames");
}

void peer(benchmark::State& state, const std::string& filter) {
    int frames = 0;
    for (auto _ : state)
        if ((frames = benchpeer::runMovieFilter(movie(), filter)) <= 0) {
            state.SkipWithError("the filter graph did not run");
            break;
        }
    state.SetLabel(std::to_string(frames) + " frames");
}

const bool registered = [] {
    benchmark::RegisterBenchmark("StabilizeAnalysis1080p:ardel", ours)->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::RegisterBenchmark(
        "StabilizeAnalysis1080p:vidstabdetect", peer,
        "vidstabdetect=result='" + (benchpeer::analysisBenchFolder() / "bench.trf").string() + "'")
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("StabilizeAnalysis1080p:deshake", peer, std::string("deshake"))
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    return true;
}();

}  // namespace
