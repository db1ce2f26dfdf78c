// A 1 MB SVG icon sheet (paths with curves, linear and radial gradients, rounded rectangles,
// circles, polygons, strokes, group transforms) read, and drawn at 1024 x 1024, by our reader
// and renderer and by librsvg with cairo in the same process.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdint>
#include <string>

#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/drawables/internal/SvgReader.h"

using namespace morvel;

namespace {

// Both sides draw to a square of this many pixels; it is also the sheet's declared width and
// height, so the viewBox alone sets the scale.
constexpr int kSide = 1024;
constexpr std::size_t kSheetBytes = std::size_t(1) << 20;

// Icons of 24 units in rows, each with gradients of its own, until the text reaches 1 MB.
const std::string& iconSheet() {
    // Built on the first call and kept for the process, so all four benchmarks work on the same
    // text.
    static const std::string sheet = [] {
        constexpr int kColumns = 40;
        std::uint32_t seed = 12345;
        const auto next = [&seed](int range) {
            // Unsigned arithmetic wraps modulo 2^32. The shift drops the low bits, which repeat
            // with short periods in such a generator.
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % std::uint32_t(range));
        };
        const auto colour = [&next] {
            // Room for '#', six hex digits and the terminating null.
            char text[8];
            std::snprintf(text, sizeof text, "#%02x%02x%02x", next(256), next(256), next(256));
            return std::string(text);
        };
        std::string body;
        int icon = 0;
        // The size is checked only between icons, so the last one is always whole and the body may
        // end a little past the bound.
        for (; body.size() < kSheetBytes - 400; ++icon) {
            const std::string n = std::to_string(icon);
            // Icon 85 lands in column 5 of row 2, so it is moved to (120, 48).
            const int x = (icon % kColumns) * 24, y = (icon / kColumns) * 24;
            // Ranges: a is 3 to 6, b is 10 to 14 and c is 17 to 20, which keeps the shapes inside
            // the 24-unit cell.
            const int a = 3 + next(4), b = 10 + next(5), c = 17 + next(4);
            body += "<g transform=\"translate(" + std::to_string(x) + " " + std::to_string(y) + ")\">";
            // The icon's number in the id keeps gradients distinct, so each url(#...) below finds
            // its own icon's.
            body += "<linearGradient id=\"l" + n +
                    "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"" + colour() +
                    "\"/><stop offset=\"1\" stop-color=\"" + colour() + "\"/></linearGradient>";
            body += "<radialGradient id=\"r" + n + "\" cx=\"0.35\" cy=\"0.3\" r=\"0.7\"><stop offset=\"0%\" " +
                    "stop-color=\"white\" stop-opacity=\"0.8\"/><stop offset=\"100%\" stop-color=\"" + colour() +
                    "\"/></radialGradient>";
            body += "<rect x=\"1\" y=\"1\" width=\"22\" height=\"22\" rx=\"4\" fill=\"url(#l" + n +
                    ")\" stroke=\"#333\" stroke-width=\"0.5\"/>";
            // A closed blob of four curves through (a,12), (12,a), (20,12) and (12,c). Each S
            // takes its first control point by reflecting the previous one: (8,a) about (12,a)
            // gives (16,a).
            body += "<path d=\"M" + std::to_string(a) + " 12 C" + std::to_string(a) + " 6 8 " + std::to_string(a) +
                    " 12 " + std::to_string(a) + " S20 6 20 12 S16 " + std::to_string(c) + " 12 " + std::to_string(c) +
                    " S" + std::to_string(a) + " 18 " + std::to_string(a) + " 12 Z\" fill=\"url(#r" + n + ")\"/>";
            body += "<path d=\"M7 " + std::to_string(b - 2) + " L12 " + std::to_string(b + 3) + " L17 " +
                    std::to_string(b - 2) + "\" fill=\"none\" stroke=\"" + colour() +
                    "\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
            // The digit joins the ".5" after it, giving a radius of 1.5, 2.5 or 3.5.
            body += "<circle cx=\"18\" cy=\"6\" r=\"" + std::to_string(1 + next(3)) + ".5\" fill=\"" + colour() +
                    "\" opacity=\"0.9\"/>";
            // Fill and opacity come through a style attribute here, so declarations are parsed as
            // well as plain attributes.
            body += "<polygon points=\"4,20 8," + std::to_string(c) + " 12,20\" style=\"fill:" + colour() +
                    ";fill-opacity:0.7\"/></g>\n";
        }
        // Rounds up so that a part-filled row counts: 85 icons give 124 / 40 = 3 rows.
        const int rows = (icon + kColumns - 1) / kColumns;
        // The viewBox is square and holds the longer direction: 3 rows against 40 columns gives 40
        // * 24 = 960 units.
        const std::string size = std::to_string(std::max(kColumns, rows) * 24);
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kSide) + "\" height=\"" +
               std::to_string(kSide) + "\" viewBox=\"0 0 " + size + " " + size + "\">\n" + body + "</svg>\n";
    }();
    return sheet;
}

void SetBytes(benchmark::State& state) {
    // Needs the final iteration count, so it is called after the timing loop.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(iconSheet().size()));
}

void SvgParseOurs(benchmark::State& state) {
    const std::string& text = iconSheet();
    for (auto _ : state) {
        // The result dies at the end of each pass, so freeing it is timed, as the unref is for
        // librsvg.
        auto document = svg::read(text);
        benchmark::DoNotOptimize(document);
    }
    SetBytes(state);
}

// librsvg's reading of the sheet; null (and the benchmark skipped) when it refuses it.
RsvgHandle* rsvgSheet(benchmark::State& state) {
    const std::string& text = iconSheet();
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), gsize(text.size()), &error);
    if (handle == nullptr) {
        state.SkipWithError("librsvg refused the sheet");
        g_clear_error(&error);
    }
    return handle;
}

void SvgParseRsvg(benchmark::State& state) {
    for (auto _ : state) {
        RsvgHandle* handle = rsvgSheet(state);
        if (handle == nullptr)
            return;
        g_object_unref(handle);
    }
    SetBytes(state);
}

void SvgDrawOurs(benchmark::State& state) {
    // Read once ahead of the loop, so that parsing stays out of the drawing time.
    auto read = svg::read(iconSheet());
    if (!read) {
        state.SkipWithError("the sheet did not read");
        return;
    }
    const auto document = read.takeValue();
    Image image(Image::ARGB, kSide, kSide, true);
    for (auto _ : state) {
        // Without this, translucent shapes would blend over the previous pass; the librsvg side
        // clears within its timing too.
        image.clear(image.getBounds());
        Graphics g(image);
        document->draw(g, 1.0f);
        benchmark::ClobberMemory();
    }
}

void SvgDrawRsvg(benchmark::State& state) {
    RsvgHandle* handle = rsvgSheet(state);
    if (handle == nullptr)
        return;
    GError* error = nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(kSide), double(kSide)};
    for (auto _ : state) {
        // The save and restore confine the CLEAR operator to this paint, so the sheet is drawn
        // with the default one.
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
            state.SkipWithError("librsvg did not draw the sheet");
            g_clear_error(&error);
            // Leaves by break, not return, so that the context, surface and handle are still
            // released below.
            break;
        }
        // Completes any drawing cairo has pending on the surface before the pass ends.
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
}

}  // namespace

BENCHMARK(SvgParseOurs)->Name("SvgParse1MB:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(SvgParseRsvg)->Name("SvgParse1MB:librsvg")->Unit(benchmark::kMillisecond);
BENCHMARK(SvgDrawOurs)->Name("SvgDraw1MB:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(SvgDrawRsvg)->Name("SvgDraw1MB:librsvg")->Unit(benchmark::kMillisecond);
