// Scene edit detection and auto reframe's subject track over ten minutes of 1080p H.264 with
// a cut every five seconds, against ffmpeg's scene detector (scdet) on the same file in the
// same binary, fed by libavfilter's movie source with as many decoder threads as our reader
// uses. Ours decode through the movie reader at 96 × 54: every frame for the cuts, four a
// second for the subject. The quick pass measures the first ten seconds.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "app/analysis/AutoReframe.h"
#include "app/analysis/SceneDetector.h"
#include "bench/app/analysis/AnalysisBenchMovies.h"
#include "bench/support/QuickPass.h"

namespace {

// Twenty seconds of four shots of five, repeated for the length measured.
const std::string& movie() {
    static const std::string path = [] {
        const std::string size = "s=1920x1080:r=30:d=5", tail = ",format=yuv420p,settb=1/30";
        const std::string shots = benchpeer::benchMovie(
            "scenes_1080p_20s.mp4", "ffmpeg -nostdin -v error -y -filter_complex \"testsrc2=" + size + tail +
                                        "[a];smptehdbars=" + size + tail + "[b];rgbtestsrc=" + size + tail +
                                        "[c];testsrc2=" + size + ",hflip,negate" + tail +
                                        "[d];[a][b][c][d]concat=n=4[out]\" -map \"[out]\" -c:v libx264 -preset "
                                        "veryfast -g 60 -threads 4 {out}");
        if (shots.empty())
            return std::string();
        const std::string seconds = benchpeer::quickPass() ? "10" : "600";
        return benchpeer::benchMovie(
            "scenes_1080p_" + seconds + "s.mp4",
            "ffmpeg -nostdin -v error -y -stream_loop -1 -i '" + shots + "' -t " + seconds + " -c copy {out}");
    }();
    return path;
}

std::unique_ptr<morvel::VideoReader> open() {
    morvel::String error;
    return morvel::VideoReader::open(morvel::String(movie()), error);
}

void detect(benchmark::State& state) {
    if (movie().empty()) {
        state.SkipWithError("the movie could not be made");
        return;
    }
    std::size_t cuts = 0;
    for (auto _ : state) {
        const std::vector<double> found = ardel::detectScenes(open(), 0, 1e9, {});
        cuts = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.SetLabel(std::to_string(cuts) + " cuts");
}

void subject(benchmark::State& state) {
    if (movie().empty()) {
        state.SkipWithError("the movie could not be made");
        return;
    }
    std::size_t samples = 0;
    for (auto _ : state) {
        const std::vector<ardel::ReframePoint> points = ardel::subjectTrack(open(), 0, 1e9, 0.25, {});
        samples = points.size();
        benchmark::DoNotOptimize(points.data());
    }
    state.SetLabel(std::to_string(samples) + " samples");
}

void scdet(benchmark::State& state) {
    if (movie().empty()) {
        state.SkipWithError("the movie could not be made");
        return;
    }
    int frames = 0;
    for (auto _ : state)
        if ((frames = benchpeer::runMovieFilter(movie(), "scdet=threshold=10")) <= 0) {
            state.SkipWithError("the filter graph did not run");
            break;
        }
    state.SetLabel(std::to_string(frames) + " frames");
}

const bool registered = [] {
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> cases[] = {{"SceneDetect1080p:ardel", detect},
                                                      {"SceneDetect1080p:scdet", scdet},
                                                      {"SubjectTrack1080p:ardel", subject},
                                                      {"SubjectTrack1080p:scdet", scdet}};
    for (const auto& [name, function] : cases)
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kSecond)->Iterations(1);
    return true;
}();

}  // namespace
