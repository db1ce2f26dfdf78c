// The program monitor's image path without a GPU: a request until the picture is painted,
// against the compositor's render of the same frame alone (the ratio is the monitor's share),
// at 960 × 540 and 1920 × 1080; the repaint's scaling of a 1920 × 1080 frame into a 960 × 540
// picture against pixman's bilinear composite; and 10 s of playback at 25 fps on the engine's
// device-less clock, with the frames shown against those expected.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/monitors/ProgramMonitor.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/MouseEvent.h"
#include "framework/system/MessageLoop.h"
#include "tests/support/TestMovie.h"

namespace {

// Sets the monitor's path from seek to paint beside the parts it is built on: a bare compositor
// render and pixman's scaler. The image-path and pacing cases share one lazily built editor and
// movie, and each makes its own monitor sized to force a known render size. Frames reach a monitor
// only while the message loop runs, so those cases pump it on the benchmark's thread and watch the
// monitor's counters. The scaling cases need neither editor nor movie, just a synthetic frame.
constexpr ardel::Compositor::Options kPreview{ardel::Compositor::Options::kPreview};

// One Editor on a 1920 × 1080 movie for every case.
struct Fixture {
    Fixture() {
        ::unsetenv("DISPLAY");
        ::setenv("MORVEL_NO_GPU", "1", 1);
        ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
        folder = std::filesystem::temp_directory_path() / ("ardel-monitor-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // Twelve seconds at 25 fps make 300 frames, which covers both the 250 frames ImagePath
        // cycles through and the 10 s FramePacing plays.
        const std::string movie = (folder / "t.mp4").string();
        std::string command;
        for (const std::string& part : ardel::test::testMovieCommand("1920x1080", 25, 12.0, movie))
            command += "'" + part + "' ";
        // The import runs only if the command exits with 0, and an empty result from it counts as
        // success. The cases test ok before they use the movie.
        ok = std::system(command.c_str()) == 0 && editor.importFiles({morvel::String(movie)}).empty();
        if (ok)
            editor.placeMedia(editor.sourceMedia, -1.0, -1.0, 0, 0, 0, false, false, false);
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    ardel::Editor editor;
    bool ok = false;
};

// Built on the first call, which the cases make in their ok check, so making and importing the
// movie stays outside the timed loops.
Fixture& fixture() {
    static Fixture shared;
    return shared;
}

// Tests the condition before pumping, so a condition already met costs nothing. There is no time
// limit: a condition that never comes true hangs the run.
void pumpUntil(const std::function<bool()>& done) {
    while (!done())
        morvel::MessageLoop::getInstance().runFor(1);
}

// A monitor whose "Fit" picture is 480 × 270 (so "Full" renders 960 × 540) or 960 × 540.
std::unique_ptr<ardel::ProgramMonitor> monitorFor(int renderWidth) {
    auto monitor = std::make_unique<ardel::ProgramMonitor>(fixture().editor);
    const int picture = renderWidth / 2;
    // The margins around the picture are 12 px across and 100 px down. For a render width of 1920
    // the picture is 960 × 540 and the monitor 972 × 640.
    monitor->setSize(picture + 12, picture * 9 / 16 + 90 + 10);
    return monitor;
}

void ImagePath(benchmark::State& state, bool wholeMonitor) {
    if (!fixture().ok)
        return state.SkipWithError("ffmpeg or the import failed");
    const int width = int(state.range(0)), height = width * 9 / 16;
    auto monitor = monitorFor(width);
    // Both rows must render the same number of pixels, or their ratio would mean nothing; a change
    // to the monitor's layout margins shows up here.
    if (monitor->renderSize() != std::pair<int, int>{width, height})
        return state.SkipWithError("the monitor renders at another size");
    ardel::AnyCompositor compositor(fixture().editor.mediaPool, false);
    morvel::Image painted(morvel::Image::ARGB, monitor->getWidth(), monitor->getHeight(), true);
    std::int64_t frame = 0;
    for (auto _ : state) {
        // Steps of 7 defeat reuse of the last picture: 238, 245, then 252 % 250 = 2. As 7 and 250
        // share no factor, 250 iterations pass before a frame repeats, and the previous picture
        // can't satisfy the wait below.
        frame = (frame + 7) % 250;
        if (wholeMonitor) {
            fixture().editor.setPlayhead(frame);
            pumpUntil([&] { return monitor->lastFrame == frame; });
            morvel::Graphics g(painted);
            monitor->paint(g);
        } else {
            // The snapshot is taken inside the loop, so its cost counts towards this row.
            benchmark::DoNotOptimize(compositor.render(*fixture().editor.snapshot(), frame, width, height, kPreview));
        }
    }
}

void ImagePathOurs(benchmark::State& state) {
    ImagePath(state, true);
}
void ImagePathCompositor(benchmark::State& state) {
    ImagePath(state, false);
}

// An opaque pattern that varies in both directions, each channel wrapping at 256. Pixel (40, 10)
// gets red 280 & 255 = 24, green 50 and blue 40 ^ 10 = 34.
morvel::Image frameImage() {
    morvel::Image frame(morvel::Image::ARGB, 1920, 1080, false);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            frame.setPixelAt(x, y,
                             morvel::Colour(0xff000000u | std::uint32_t((x * 7) & 0xff) << 16 |
                                            std::uint32_t((y * 5) & 0xff) << 8 | std::uint32_t((x ^ y) & 0xff)));
    return frame;
}

void RepaintScalingOurs(benchmark::State& state) {
    const morvel::Image frame = frameImage();
    morvel::Image target(morvel::Image::ARGB, 960, 540, true);
    for (auto _ : state) {
        morvel::Graphics g(target);
        g.setImageResamplingQuality(morvel::Graphics::mediumResamplingQuality);
        g.drawImage(frame, {0.0f, 0.0f, 960.0f, 540.0f}, {0, 0, 1920, 1080});
        benchmark::DoNotOptimize(target.getPixelAt(480, 270));
    }
}

void RepaintScalingPixman(benchmark::State& state) {
    const morvel::Image frame = frameImage();
    // pixman works directly on these pixels without copying them, so both images and their bitmap
    // data must outlive the pixman images.
    const auto source = frame.getBitmapDataForReading();
    morvel::Image target(morvel::Image::ARGB, 960, 540, true);
    const auto destination = target.getBitmapData();
    pixman_image_t* from = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, 1920, 1080, reinterpret_cast<std::uint32_t*>(source.getLinePointer(0)), source.lineStride);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, 960, 540,
                                                  reinterpret_cast<std::uint32_t*>(destination.getLinePointer(0)),
                                                  destination.lineStride);
    pixman_transform_t half;
    // The transform maps target to source coordinates, so halving the picture takes a scale of 2.
    // The centre of target pixel 480, at 480.5, lands on 961.0, midway between two source pixels,
    // so the filter averages a 2 × 2 block.
    pixman_transform_init_scale(&half, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
    pixman_image_set_transform(from, &half);
    pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        // With an opaque source, OVER replaces the target, so each iteration does the same work
        // whatever the last one left.
        pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, to, 0, 0, 0, 0, 0, 0, 960, 540);
        benchmark::DoNotOptimize(target.getPixelAt(480, 270));
    }
    // Releases only pixman's own structures; the pixels belong to the morvel images.
    pixman_image_unref(from);
    pixman_image_unref(to);
}

// Real time: the engine's clock without a device is the steady clock.
void FramePacing(benchmark::State& state) {
    if (!fixture().ok)
        return state.SkipWithError("ffmpeg or the import failed");
    ardel::Editor& editor = fixture().editor;
    auto monitor = monitorFor(960);
    for (auto _ : state) {
        editor.setPlayhead(0);
        editor.togglePlay();
        const double start = morvel::nowSeconds();
        int shownBefore = 0;
        // Starting from the moment of play makes the wait for the first picture count as a gap.
        // The stretch after the last picture is not counted.
        double lastShown = start, widest = 0.0;
        while (morvel::nowSeconds() - start < 10.0) {
            morvel::MessageLoop::getInstance().runFor(1);
            // Checked once per pump, so pictures arriving within one pump count as a single
            // arrival, and gaps are only as fine as the pump.
            if (monitor->shownFrames != shownBefore) {
                const double now = morvel::nowSeconds();
                widest = std::max(widest, now - lastShown);
                lastShown = now;
                shownBefore = monitor->shownFrames;
            }
        }
        editor.togglePlay();
        state.counters["expected"] = monitor->expectedFrames;
        state.counters["shown"] = monitor->shownFrames;
        state.counters["widest_gap_ms"] = widest * 1000.0;
    }
}

}  // namespace

BENCHMARK(ImagePathOurs)->Name("ImagePath:ours")->Arg(960)->Arg(1920)->Unit(benchmark::kMillisecond);
BENCHMARK(ImagePathCompositor)->Name("ImagePath:compositor")->Arg(960)->Arg(1920)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintScalingOurs)->Name("RepaintScaling:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintScalingPixman)->Name("RepaintScaling:pixman")->Unit(benchmark::kMillisecond);
// An iteration lasts 10 s by design, so its time says nothing; the result is in the counters, and
// one iteration is enough.
BENCHMARK(FramePacing)->Name("FramePacing25fps:ours")->Iterations(1)->Unit(benchmark::kSecond);
