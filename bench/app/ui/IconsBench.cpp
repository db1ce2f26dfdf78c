// The icon painter against librsvg: the icons made of lines, rectangles, ellipses, polygons and
// curves, at 24 pixels in one 12-column frame, ours from the painter and librsvg's from the SVG
// twins the tests' script writes (parsed before timing, each with its black backdrop). All 71
// at 24 pixels without a peer: the one-frame aim (under 2 ms).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/Theme.h"
#include "bench/support/MadeOnce.h"
#include "bench/support/RunCommand.h"

namespace {

using morvel::Colour;

// Times drawing a grid of small icons, white on black in our painter, with librsvg rendering SVG
// twins of the same icons into the same cells. The twins are produced by a Python script and read
// into memory before timing; both sides of the comparison take their icon numbers from them, so an
// icon without a twin is left out of both. A third benchmark draws the full set and needs no
// script. The 12 by 6 grid has 72 cells, which bounds the icon numbers that fit in the frame.
constexpr int kSide = 24, kColumns = 12, kRows = 6;

// Cells fill row by row: index 14 is column 2 of row 1, so its corner is at x 48, y 24.
morvel::Rectangle<float> cell(int index) {
    return {float(index % kColumns * kSide), float(index / kColumns * kSide), float(kSide), float(kSide)};
}

// The index is the icon's number, kept beside the text because skipped icons make it differ from
// the position in the list.
struct Twin {
    int index;
    std::string svg;
};

// The SVG twins at kSide pixels, or none when the script could not run.
const std::vector<Twin>& twins() {
    return benchpeer::madeOnce(0, [] {
        std::vector<Twin> out;
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ardel_icons_bench";
        std::filesystem::create_directories(dir);
        if (!benchpeer::runCommand(
                {"python3", ARDEL_SOURCE_DIR "/tests/app/ui/icons_svg.py", dir.string(), std::to_string(kSide)},
                benchpeer::Output::discarded))
            return out;
        for (int n = 0; n < ardel::theme::kIconCount; ++n) {
            std::ifstream in(dir / (std::to_string(n) + ".svg"));
            // A number without a file is passed over, so the list may have gaps but stays in
            // ascending order.
            if (!in)
                continue;
            std::ostringstream text;
            text << in.rdbuf();
            out.push_back({n, text.str()});
        }
        // The texts are already in memory, so the directory can go.
        std::filesystem::remove_all(dir);
        return out;
    });
}

// Each icon is drawn in the cell of its own number, not of its place in the list, so gaps stay
// empty just as they do in librsvg's frame.
void paintIcons(benchmark::State& state, const std::vector<int>& indexes) {
    morvel::Image frame(morvel::Image::ARGB, kColumns * kSide, kRows * kSide, true);
    for (auto _ : state) {
        morvel::Graphics g(frame);
        g.fillAll(Colour(0xff000000));
        for (const int n : indexes)
            ardel::theme::drawIcon(g, ardel::theme::Icon(n), cell(n), Colour(0xffffffff));
        benchmark::DoNotOptimize(frame.getPixelAt(0, 0));
    }
}

void IconsOurs(benchmark::State& state) {
    std::vector<int> indexes;
    for (const Twin& t : twins())
        indexes.push_back(t.index);
    // Without twins there is nothing to compare, so the run is reported as an error before the
    // timing loop starts.
    if (indexes.empty())
        return state.SkipWithError("the icons' SVG script did not run");
    state.SetLabel(std::to_string(indexes.size()) + " icons");
    paintIcons(state, indexes);
}

void IconsAll(benchmark::State& state) {
    std::vector<int> indexes;
    for (int n = 0; n < ardel::theme::kIconCount; ++n)
        indexes.push_back(n);
    paintIcons(state, indexes);
}

void IconsLibrsvg(benchmark::State& state) {
    std::vector<RsvgHandle*> handles;
    std::vector<int> indexes;
    for (const Twin& t : twins()) {
        GError* error = nullptr;
        RsvgHandle* h =
            rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(t.svg.data()), gsize(t.svg.size()), &error);
        // A twin that fails to parse is dropped and its GError freed. The two vectors grow
        // together, so handles[i] always belongs to indexes[i].
        if (h == nullptr) {
            g_clear_error(&error);
            continue;
        }
        handles.push_back(h);
        indexes.push_back(t.index);
    }
    if (handles.empty())
        return state.SkipWithError("no SVG twin parsed");
    state.SetLabel(std::to_string(handles.size()) + " icons");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kColumns * kSide, kRows * kSide);
    for (auto _ : state) {
        // A new context and a black fill for each frame match the new Graphics and fillAll in
        // paintIcons.
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        for (std::size_t i = 0; i < handles.size(); ++i) {
            const morvel::Rectangle<float> r = cell(indexes[i]);
            // librsvg scales the document to fit this viewport, which places it in the icon's
            // cell.
            const RsvgRectangle viewport{r.x, r.y, r.width, r.height};
            rsvg_handle_render_document(handles[i], cr, &viewport, nullptr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[0]);
    }
    cairo_surface_destroy(surface);
    // Each handle carries a reference from its creation, released here once the last frame is
    // drawn.
    for (RsvgHandle* h : handles)
        g_object_unref(h);
}

}  // namespace

BENCHMARK(IconsOurs)->Name("Icons71:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(IconsLibrsvg)->Name("Icons71:librsvg")->Unit(benchmark::kMicrosecond);
BENCHMARK(IconsAll)->Name("Icons71All:morvel")->Unit(benchmark::kMicrosecond);
