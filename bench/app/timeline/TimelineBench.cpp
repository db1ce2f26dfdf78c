// The timeline panel's frame budget (16.7 ms at 60 Hz) on the CPU path: 10,000 clips on 20
// tracks in a 1920 x 800 panel, at zoom 4 and zoomed to fit (every clip a few pixels wide),
// with the audio clips' waveforms decoded; cairo drawing the same primitive list (lane fills,
// clip bodies, label strips, outlines, labels and waveform columns) is the peer. Then a playhead
// step's repaint of its two columns over the fitted view, one drag step (updateGesture and the
// repaint) on 5,000 clips, and hitClip and snapDelta on a 5,000-clip track, in µs a call.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/model/edit/MoveEdits.h"
#include "app/timeline/TimelinePanel.h"
#include "bench/app/editor/EditorBenchSupport.h"
#include "bench/app/timeline/BenchSound.h"
#include "framework/graphics/geometry/RectangleList.h"
#include "framework/graphics/raster/Graphics.h"

namespace {

using ardel::TimelinePanel;

// Times full paints, narrow repaints, drag steps and two look-ups on large sequences. Two builders
// make their editor and panel on first use and keep them in statics, so building is not timed,
// while zoom and playhead carry over from one benchmark to the next; the painting ones therefore
// set their zoom first. For the cairo peer, the panel's layout is flattened into a list of
// primitives before the loop, and only drawing that list is timed.
struct Scene {
    std::unique_ptr<ardel::Editor> editor;
    std::unique_ptr<TimelinePanel> panel;
};

// Scale 1 gives the large fixture in slot 0, and another scale gives the makeFixture(2) one in
// slot 1. Each slot is filled at its first request, sound decoding included, and the same panel is
// handed out afterwards.
Scene& scene(int scale) {
    static std::unique_ptr<Scene> scenes[3];
    const int slot = scale == 1 ? 0 : 1;
    if (!scenes[slot]) {
        static const ardel::bench::Fixture half = ardel::bench::makeFixture(2);
        auto s = std::make_unique<Scene>();
        s->editor = ardel::bench::editorFor(scale == 1 ? ardel::bench::large() : half, 1);
        ardel::bench::decodeSound(*s->editor);
        s->panel = std::make_unique<TimelinePanel>(*s->editor);
        s->panel->setSize(1920, 800);
        scenes[slot] = std::move(s);
    }
    return *scenes[slot];
}

// Called at the start of a benchmark, since the shared panel still has the zoom that the previous
// one left.
void zoomFor(TimelinePanel& panel, bool fit) {
    if (fit)
        panel.zoomToFit();
    else
        panel.setZoom(4.0, 0.0);
}

void PaintOurs(benchmark::State& state) {
    Scene& s = scene(1);
    zoomFor(*s.panel, state.range(0) != 0);
    morvel::Image frame(morvel::Image::ARGB, 1920, 800, true);
    {
        // The render bar's look-ups are made once per change of the view; the frames that
        // follow (playhead, hover, selection) reuse them.
        morvel::Graphics g(frame);
        s.panel->paint(g);
    }
    for (auto _ : state) {
        morvel::Graphics g(frame);
        s.panel->paint(g);
        benchmark::DoNotOptimize(frame.getPixelAt(500, 300));
    }
}

// A playhead step during playback repaints the old and the new playhead columns only, as the
// panel asks its peer to: the same 16-pixel columns as a clip region over the fitted view.
void PlayheadRepaint(benchmark::State& state) {
    Scene& s = scene(1);
    zoomFor(*s.panel, true);
    morvel::Image frame(morvel::Image::ARGB, 1920, 800, true);
    {
        morvel::Graphics g(frame);
        // A full paint before timing, so that the pixels outside the later clip regions already
        // hold the view.
        s.panel->paint(g);
    }
    // Sixteen pixels wide, starting 7 left of the rounded playhead position and running from y 34
    // to the bottom: a playhead at x 500 gives x 493 up to, but not including, 509.
    const auto column = [&](std::int64_t f) {
        return morvel::Rectangle<int>(int(std::lround(s.panel->xOf(double(f)))) - 7, 34, 16, 800 - 34);
    };
    std::int64_t playhead = 0;
    for (auto _ : state) {
        // Steps by 30 frames up to 50010, the first value above 50000, then goes back to 0.
        const std::int64_t next = playhead > 50000 ? 0 : playhead + 30;
        // The old column must be taken before playhead is overwritten below; without it the line
        // drawn in the previous step would stay in the frame.
        morvel::RectangleList dirty(column(playhead));
        dirty.add(column(next));
        s.editor->playhead = playhead = next;
        morvel::Graphics g(frame);
        g.reduceClipRegion(dirty);
        s.panel->paint(g);
        benchmark::DoNotOptimize(frame.getPixelAt(500, 300));
    }
}

// The primitives the panel's paint of the same view is made of, listed once.
struct Primitive {
    enum Kind { fill, outline, text } kind;
    float x, y, w, h;
    std::uint32_t colour;
    std::string label;
};

// Lists the primitives in painting order, so that later ones cover earlier ones: the background,
// then for each lane its fill, header and label, then each clip's body, strip, waveform, name and
// outline. Coordinates are panel pixels, with the lanes' content starting at x 168.
std::vector<Primitive> primitivesOf(TimelinePanel& panel) {
    std::vector<Primitive> out;
    out.push_back({Primitive::fill, 0, 0, 1920, 800, 0xff1e1e1e, {}});
    const ardel::Sequence& seq = panel.editor.sequence;
    for (const TimelinePanel::Lane& lane : panel.lanes()) {
        out.push_back({Primitive::fill, 168, float(lane.y), 1752, float(lane.height), 0xff1d1d1d, {}});
        out.push_back({Primitive::fill, 0, float(lane.y), 168, float(lane.height), 0xff222222, {}});
        out.push_back({Primitive::text, 82, float(lane.y) + 12, 30, 18, 0xffc8c8c8, "V1"});
        for (const ardel::Clip& c : seq.track(lane.track)->clips) {
            const auto r = panel.clipRect(c, lane.track);
            // Clips wholly outside x 168 to 1920 are left out, so at zoom 4 the list holds far
            // less than the sequence. A clip that is partly inside keeps its full rectangle.
            if (r.getRight() < 168 || r.x > 1920)
                continue;
            out.push_back({Primitive::fill, r.x, r.y, r.width, r.height, 0xff504a78, {}});
            out.push_back({Primitive::fill, r.x, r.y, r.width, 16, 0xff8378c0, {}});
            // One fill, 1 pixel wide and 20 high, for each visible pixel column: an audio clip
            // from x 100 to 200 adds 32 of them, at 168 to 199.
            if (c.kind == ardel::ClipKind::audio)
                for (float px = std::max(r.x, 168.0f); px < std::min(r.getRight(), 1920.0f); ++px)
                    out.push_back({Primitive::fill, px, r.y + 20, 1, 20, 0xff60d0a0, {}});
            // The label's width goes to zero or below for clips up to 8 pixels wide, -3 for one of
            // 5 pixels; PaintCairo tests for that and draws no text.
            out.push_back({Primitive::text, r.x + 4, r.y, r.width - 8, 16, 0xff101010, c.name.toStdString()});
            out.push_back({Primitive::outline, r.x, r.y, r.width, r.height, 0xff0e0e0e, {}});
        }
    }
    return out;
}

// Splits 0xAARRGGBB into the 0 to 1 channels cairo takes: the red of 0xff504a78 is 80 / 255, about
// 0.31.
void source(cairo_t* cr, std::uint32_t c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0,
                          ((c >> 24) & 255) / 255.0);
}

void PaintCairo(benchmark::State& state) {
    Scene& s = scene(1);
    zoomFor(*s.panel, state.range(0) != 0);
    // Listed before the loop, after the zoom is set, because the rectangles come from the panel's
    // current view.
    const std::vector<Primitive> list = primitivesOf(*s.panel);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 800);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 11);
        for (const Primitive& p : list) {
            source(cr, p.colour);
            if (p.kind == Primitive::fill) {
                cairo_rectangle(cr, p.x, p.y, p.w, p.h);
                cairo_fill(cr);
            } else if (p.kind == Primitive::outline) {
                cairo_set_line_width(cr, 1);
                cairo_rectangle(cr, p.x + 0.5, p.y + 0.5, p.w - 1, p.h - 1);
                cairo_stroke(cr);
            } else if (p.w > 0) {
                // cairo_clip can only shrink the current clip, so each label is enclosed in save
                // and restore; otherwise the following primitives would be cut to this label's
                // box.
                cairo_save(cr);
                cairo_rectangle(cr, p.x, p.y, p.w, p.h);
                cairo_clip(cr);
                // cairo places text by its baseline, hence 12 pixels below the top of the label.
                cairo_move_to(cr, p.x, p.y + 12);
                cairo_show_text(cr, p.label.c_str());
                cairo_restore(cr);
            }
        }
        cairo_destroy(cr);
        // The flush finishes pending drawing before the surface's bytes are read directly. Byte
        // 4000 is the start of pixel 1000 in the top row, at 4 bytes a pixel.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[4000]);
    }
    cairo_surface_destroy(surface);
}

void DragStep(benchmark::State& state) {
    Scene& s = scene(2);
    s.panel->setZoom(4.0, 0.0);
    ardel::Editor& e = *s.editor;
    // A copy of the selection the editor holds, made once, so that each step moves the same clips
    // and the copying stays out of the timing.
    const std::vector<std::int32_t> ids(e.selection.begin(), e.selection.end());
    morvel::Image frame(morvel::Image::ARGB, 1920, 800, true);
    e.beginGesture("Move");
    std::int64_t delta = 0;
    for (auto _ : state) {
        // Runs 1, 2, 3, 1 and so on, so two successive steps never ask for the same delta.
        delta = delta == 3 ? 1 : delta + 1;
        e.updateGesture([&](ardel::Sequence& q) {
            ardel::edit::moveClips(q, ids, ardel::edit::clampMoveDelta(q, ids, delta), 0, 0, false);
        });
        morvel::Graphics g(frame);
        s.panel->paint(g);
    }
    // Closes the gesture opened above, as the library may call this function several times on the
    // same editor, and each call begins a gesture of its own.
    e.cancelGesture();
}

struct Track5k {
    std::unique_ptr<ardel::Editor> editor;
    std::unique_ptr<TimelinePanel> panel;
};

// One video track of 5,000 clips, each 10 long and starting 12 after the one before, which leaves
// gaps of 2; the last runs from 59988 to 59998.
Track5k& track5k() {
    static Track5k t = [] {
        ardel::bench::Fixture f{ardel::Sequence::makeDefault(), {}};
        auto& clips = f.active.video[0].clips;
        for (int i = 0; i < 5000; ++i) {
            ardel::Clip c;
            c.id = 100 + i;
            c.start = std::int64_t(i) * 12;
            c.dur = 10;
            clips.push_back(c);
        }
        // The clips take ids 100 to 5099, so the next id has to lie above them to stay unique.
        f.active.nextId = 6000;
        Track5k out;
        out.editor = ardel::bench::editorFor(f, 1);
        out.panel = std::make_unique<TimelinePanel>(*out.editor);
        out.panel->setSize(1920, 800);
        out.panel->setZoom(4.0, 0.0);
        return out;
    }();
    return t;
}

void HitClip(benchmark::State& state) {
    Track5k& t = track5k();
    float x = 170;
    for (auto _ : state) {
        // Sweeps the row at y 170 in steps of 7, going back to 170 after 1906, so the calls meet
        // different places along the track.
        x = x > 1900 ? 170 : x + 7;
        benchmark::DoNotOptimize(t.panel->hitClip({x, 170}));
    }
}

void SnapDelta(benchmark::State& state) {
    Track5k& t = track5k();
    // Id 100 is the track's first clip, which starts at 0; the delta tried for it cycles through 0
    // to 41.
    const std::vector<std::int32_t> dragged = {100};
    std::int64_t d = 0;
    for (auto _ : state) {
        d = d > 40 ? 0 : d + 1;
        benchmark::DoNotOptimize(t.panel->snapDelta(d, dragged));
    }
}

}  // namespace

BENCHMARK(PaintOurs)->Name("PaintTimeline10k:morvel/zoom4")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintCairo)->Name("PaintTimeline10k:cairo/zoom4")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintOurs)->Name("PaintTimeline10k:morvel/fit")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintCairo)->Name("PaintTimeline10k:cairo/fit")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PlayheadRepaint)->Name("PlayheadRepaint10k:morvel/fit")->Unit(benchmark::kMillisecond);
BENCHMARK(DragStep)->Name("DragStep5k:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(HitClip)->Name("HitClip5k:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(SnapDelta)->Name("SnapDelta5k:morvel")->Unit(benchmark::kMicrosecond);
