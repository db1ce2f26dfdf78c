// The blend modes against ImageMagick's CompositeImage (MagickCore, one thread): a
// semi-transparent layer over an opaque canvas, 1080p and 2160p.
#include <benchmark/benchmark.h>

#include <magick/MagickCore.h>

#include <string>

#include "app/render/cpu/BlendModes.h"
#include "bench/app/render/BenchPictures.h"

namespace {

using ardel::BlendMode;

// The semi-transparent layer: the picture turned on its side and stretched over the canvas.
morvel::Image layerPicture(int w, int h) {
    // Width and height are swapped in the call: for 1080 the picture is made 1080 wide and 1920
    // high at alpha 160, then stretched to 1920 x 1080. The height alone serves as the key, which
    // is enough while each caller passes widthFor(h) as the width.
    return benchpeer::madeOnce(h, [&] { return benchpeer::picture(h, w, 160).rescaled(w, h); });
}

void ours(benchmark::State& state, BlendMode mode) {
    const int h = int(state.range(0)), w = benchpeer::widthFor(h);
    const morvel::Image source = benchpeer::picture(w, h), layer = layerPicture(w, h);
    // Only the canvas needs a copy of its own and a restore; the source and the layer are shared
    // with other runs and must stay unchanged.
    morvel::Image canvas = source.createCopy();
    for (auto _ : state) {
        benchpeer::restore(state, source, canvas);
        ardel::blendLayer(canvas, layer, mode);
    }
}

// Our premultiplied picture as a straight-alpha MagickCore image.
Image* magickImage(const morvel::Image& image, ExceptionInfo* exception) {
    const auto bd = image.getBitmapDataForReading();
    // Packed rows of four bytes a pixel with no padding, as ConstituteImage expects; reading
    // through getPixelPointer takes care of any padding in our image.
    std::vector<std::uint8_t> straight(std::size_t(bd.width) * std::size_t(bd.height) * 4);
    for (int y = 0; y < bd.height; ++y)
        for (int x = 0; x < bd.width; ++x) {
            const std::uint8_t* p = bd.getPixelPointer(x, y);
            std::uint8_t* q = straight.data() + (std::size_t(y) * std::size_t(bd.width) + std::size_t(x)) * 4;
            const int a = p[3];
            // Undoes the premultiplication, rounding to nearest: a stored 80 at alpha 160 gives
            // (20400 + 80) / 160 = 128. Alpha 0 yields 0 instead of a division by zero, and the
            // cap holds a colour larger than its alpha to 255.
            for (int c = 0; c < 3; ++c)
                q[c] = std::uint8_t(a == 0 ? 0 : std::min(255, (p[c] * 255 + a / 2) / a));
            q[3] = std::uint8_t(a);
        }
    // The map names the bytes in the order they lie in memory, blue first and alpha last. The
    // pixels are copied into the new image, so the buffer may go when the function returns.
    return ConstituteImage(std::size_t(bd.width), std::size_t(bd.height), "BGRA", CharPixel, straight.data(),
                           exception);
}

// The canvas and the layer as MagickCore images, made once a process for each height.
struct MagickPictures {
    // Both images are kept for the life of the process and shared by all operators, so a benchmark
    // must neither draw into them nor destroy them.
    Image* canvas;
    Image* layer;
};

MagickPictures magickPictures(int h, ExceptionInfo* exception) {
    // The exception is used only when the pictures are first made for a height; later calls get
    // the stored pointers.
    return benchpeer::madeOnce(h, [&] {
        const int w = benchpeer::widthFor(h);
        return MagickPictures{magickImage(benchpeer::picture(w, h), exception),
                              magickImage(layerPicture(w, h), exception)};
    });
}

void magick(benchmark::State& state, CompositeOperator op) {
    // Runs once for all operators and heights, and must come before the first image is made: it
    // starts the library and holds it to one thread, to match our side.
    static const bool started = [] {
        MagickCoreGenesis(nullptr, MagickFalse);
        SetMagickResourceLimit(ThreadResource, 1);
        return true;
    }();
    (void)started;
    ExceptionInfo* exception = AcquireExceptionInfo();
    const MagickPictures pictures = magickPictures(int(state.range(0)), exception);
    for (auto _ : state) {
        state.PauseTiming();
        // CompositeImage writes into its first argument, so each iteration works on a new clone;
        // zero columns and rows ask for one of the same size. Cloning and destroying both happen
        // with the timer paused.
        Image* work = CloneImage(pictures.canvas, 0, 0, MagickTrue, exception);
        state.ResumeTiming();
        CompositeImage(work, op, pictures.layer, 0, 0);
        state.PauseTiming();
        DestroyImage(work);
        state.ResumeTiming();
    }
    DestroyExceptionInfo(exception);
}

// Runs during static initialisation, before main, and pairs each of our modes with the operator it
// is timed against.
const bool registered = [] {
    const struct {
        const char* name;
        BlendMode mode;
        CompositeOperator op;
    } modes[] = {
        {"BlendNormal", BlendMode::normal, OverCompositeOp},
        {"BlendMultiply", BlendMode::multiply, MultiplyCompositeOp},
        {"BlendScreen", BlendMode::screen, ScreenCompositeOp},
        {"BlendOverlay", BlendMode::overlay, OverlayCompositeOp},
        {"BlendAdd", BlendMode::add, PlusCompositeOp},
        {"BlendDarken", BlendMode::darken, DarkenCompositeOp},
        {"BlendLighten", BlendMode::lighten, LightenCompositeOp},
        {"BlendDifference", BlendMode::difference, DifferenceCompositeOp},
        {"BlendSoftLight", BlendMode::softLight, SoftLightCompositeOp},
    };
    // Nine modes, two libraries and two heights make 36 runs; the part of the name before the
    // colon is the same for both sides of a pair.
    for (const auto& m : modes) {
        benchmark::RegisterBenchmark((std::string(m.name) + ":ardel").c_str(), ours, m.mode)
            ->Arg(1080)
            ->Arg(2160)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(m.name) + ":imagemagick").c_str(), magick, m.op)
            ->Arg(1080)
            ->Arg(2160)
            ->Unit(benchmark::kMillisecond);
    }
    // Registered apart from the table because it has no ImageMagick operator beside it, and at
    // 1080 only.
    benchmark::RegisterBenchmark("BlendFilmDissolve:ardel", ours, BlendMode::filmDissolve)
        ->Arg(1080)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
