// The colour and key rules against ffmpeg's filters on 1080p and 2160p frames, one thread
// each: "LUT (.cube)" against lut3d (trilinear), "Brightness & Contrast" against eq (which
// changes only the luma plane) and against lutrgb (the same three bytes a pixel as ours), "RGB
// Curves" against curves and "Chroma Key" against chromakey; and the ".cube" reader.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/render/colour/ColourEffects.h"
#include "app/render/colour/CubeLut.h"
#include "app/render/colour/ToneCurves.h"
#include "bench/app/render/BenchPictures.h"

namespace {

using morvel::Image;

// Text of a cube with n points a side, n cubed lines after the header. Red varies fastest and blue
// slowest, the order the format prescribes. n must be at least 2, as the grid position is divided
// by n - 1.
std::string cubeText(int n) {
    std::string text = "LUT_3D_SIZE " + std::to_string(n) + "\n";
    char line[64];
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const double x = double(r) / (n - 1), y = double(g) / (n - 1), z = double(b) / (n - 1);
                // The results stay inside 0 to 1: red 0.1 to 0.9, green 0.05 to 0.95, blue 0.2 to
                // 0.86. Blue also depends on the red input, so the table is no mere set of
                // separate channel curves. A line takes 27 characters, three numbers of eight, two
                // spaces and the newline, well within the buffer.
                std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", 0.1 + 0.8 * x * x, 0.05 + 0.9 * y,
                              0.2 + 0.6 * (z + x * 0.1));
                text += line;
            }
    return text;
}

// Writes the file on the first call and afterwards returns the same path, so our effect and the
// ffmpeg filter read one table.
const std::string& lutFile() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "ardel-bench-look.cube";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is handed out.
        std::ofstream(file) << cubeText(33);
        return file.string();
    }();
    return path;
}

// The values replace the first parameters in order, and those beyond them keep what make() gave.
// There must be no more values than the effect has parameters, since the index is not checked.
ardel::Effect effectWith(ardel::EffectType type, std::vector<double> values) {
    ardel::Effect e = ardel::Effect::make(type);
    for (std::size_t i = 0; i < values.size(); ++i)
        e.params[i].value = values[i];
    return e;
}

ardel::Effect curvesEffect() {
    ardel::CurveSet set = ardel::CurveSet::identity();
    // These points are repeated in the "curves" filter string below; change both together, or the
    // two sides draw different curves. Green stays at identity here and is absent there.
    set.master = {{0, 0}, {0.25f, 0.2f}, {0.75f, 0.85f}, {1, 1}};
    set.red = {{0, 0}, {0.3f, 0.2f}, {0.7f, 0.85f}, {1, 1}};
    set.blue = {{0, 0.1f}, {0.5f, 0.55f}, {1, 0.9f}};
    ardel::Effect e = ardel::Effect::make(ardel::EffectType::rgbCurves);
    e.data = set.toData();
    return e;
}

void ours(benchmark::State& state, const ardel::Effect& effect) {
    const int h = int(state.range(0));
    const Image source = benchpeer::picture(benchpeer::widthFor(h), h);
    // A real copy, because picture() hands out shared pixels and the effect writes into its image.
    Image work = source.createCopy();
    for (auto _ : state) {
        benchpeer::restore(state, source, work);
        ardel::applyColourEffect(work, effect, 0);
    }
}

// The initialiser registers the cases while static objects are being set up, before main starts;
// the value itself carries nothing. The table file is therefore written at start-up, whichever
// benchmarks are then chosen to run.
const bool registered = [] {
    ardel::Effect lut = effectWith(ardel::EffectType::lut, {100});
    lut.text = lutFile();
    const struct {
        const char* name;
        ardel::Effect effect;
        std::string filter;
        AVPixelFormat format;
    } cases[] = {
        {"Lut3d", lut, "lut3d=file=" + lutFile() + ":interp=trilinear", AV_PIX_FMT_BGRA},
        {"BrightnessContrast", effectWith(ardel::EffectType::brightnessContrast, {20, 30}),
         "eq=brightness=0.1:contrast=1.6", AV_PIX_FMT_YUV420P},
        // The same work as ours: the three colour bytes of packed pixels through the same line.
        {"BrightnessContrastRgb", effectWith(ardel::EffectType::brightnessContrast, {20, 30}),
         "lutrgb=r='clip(1.6*val-35.7,0,255)':g='clip(1.6*val-35.7,0,255)':b='clip(1.6*val-35.7,0,255)'",
         AV_PIX_FMT_BGRA},
        {"Curves", curvesEffect(),
         "curves=master='0/0 0.25/0.2 0.75/0.85 1/1':red='0/0 0.3/0.2 0.7/0.85 1/1':blue='0/0.1 0.5/0.55 1/0.9'",
         AV_PIX_FMT_BGRA},
        {"ChromaKey", ardel::Effect::make(ardel::EffectType::chromaKey),
         "chromakey=color=0x00B140:similarity=0.15:blend=0.06", AV_PIX_FMT_YUVA444P},
    };
    // Registration copies the effect, the filter text and the format into the benchmark, so the
    // table may go out of scope when this lambda returns.
    for (const auto& c : cases) {
        benchmark::RegisterBenchmark((std::string(c.name) + ":ardel").c_str(), ours, c.effect)
            ->Arg(1080)
            ->Arg(2160)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(c.name) + ":ffmpeg").c_str(), benchpeer::timeFilter, c.filter,
                                     c.format)
            ->Arg(1080)
            ->Arg(2160)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

void ParseCube65(benchmark::State& state) {
    // 65 cubed is 274,625 lines of 27 bytes, about 7.4 MB, built once outside the timed loop.
    const std::string text = cubeText(65);
    for (auto _ : state)
        benchmark::DoNotOptimize(ardel::parseCubeLut(text, nullptr));
    // Lets the report show bytes a second as well as the time for each parse.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(ParseCube65)->Name("ParseCube65:ardel")->Unit(benchmark::kMillisecond);

}  // namespace
