// The box blur against ffmpeg's boxblur at power 3 and its gblur, on planar RGB with alpha
// (four planes, as our four bytes a pixel), one thread each.
#include <benchmark/benchmark.h>

#include <string>

#include "app/render/cpu/Blur.h"
#include "bench/app/render/BenchPictures.h"

namespace {

constexpr double kSigma = 5;  // the default "Blurriness" 10 at full scale: a radius of 3

void ours(benchmark::State& state) {
    const int h = int(state.range(0));
    const morvel::Image source = benchpeer::picture(benchpeer::widthFor(h), h);
    morvel::Image work = source.createCopy();
    for (auto _ : state) {
        benchpeer::restore(state, source, work);
        ardel::blurImage(work, kSigma);
    }
}

void peer(benchmark::State& state, const std::string& filter) {
    benchpeer::timeFilter(state, filter, AV_PIX_FMT_GBRAP);
}

const bool registered = [] {
    const std::string r = std::to_string(ardel::blurRadius(kSigma, 1920, 1080));
    for (const char* name : {"Boxblur", "Gblur"}) {
        benchmark::RegisterBenchmark((std::string(name) + ":ardel").c_str(), ours)
            ->Arg(1080)
            ->Arg(2160)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Boxblur:ffmpeg", peer, "boxblur=" + r + ":3:" + r + ":3:" + r + ":3")
        ->Arg(1080)
        ->Arg(2160)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Gblur:ffmpeg", peer, "gblur=sigma=" + std::to_string(kSigma) + ":planes=15")
        ->Arg(1080)
        ->Arg(2160)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
