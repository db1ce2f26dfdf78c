// Navigation, drops and menus on the editor benchmarks' 10,000-clip sequence in a 1920 x 800
// panel, the audio clips' waveforms decoded: a vertical wheel step, a horizontal one, a Ctrl + wheel zoom and a zoom-bar drag step,
// each with the repaint that follows, against one 60 Hz frame (16.7 ms); the drop preview a
// drag move recomputes (aim: under 1 ms); the clip menu of a 5,000-clip selection (under 2 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/timeline/TimelinePanel.h"
#include "bench/app/editor/EditorBenchSupport.h"
#include "bench/app/timeline/BenchSound.h"
#include "framework/graphics/raster/Graphics.h"

namespace {

using ardel::TimelinePanel;

struct Scene {
    std::unique_ptr<ardel::Editor> editor;
    std::unique_ptr<TimelinePanel> panel;
    morvel::Image frame{morvel::Image::ARGB, 1920, 800, true};
    std::int32_t media = 0;

    void paint() {
        morvel::Graphics g(frame);
        panel->paint(g);
        benchmark::DoNotOptimize(frame.getPixelAt(500, 300));
    }
    morvel::MouseEvent at(float x, float y, std::int32_t modifiers = 0) {
        return {{x, y}, morvel::ModifierKeys(modifiers), panel.get(), panel.get(), 0.0, {x, y}, 0.0, 1, false};
    }
};

Scene& scene() {
    static Scene s = [] {
        Scene out;
        out.editor = ardel::bench::editorFor(ardel::bench::large(), 1);
        ardel::bench::decodeSound(*out.editor);
        out.panel = std::make_unique<TimelinePanel>(*out.editor);
        out.panel->setSize(1920, 800);
        // A movie with sound, as the pool records it (offline: only its record is read).
        ardel::MediaInfo movie;
        movie.path = "/nowhere/interview.mov";
        movie.name = "interview.mov";
        movie.duration = 10.0;
        movie.fps = 25.0;
        movie.hasVideo = movie.hasAudio = true;
        out.media = out.editor->mediaPool.addOffline(movie);
        return out;
    }();
    s.panel->setZoom(4.0, 0.0);
    s.panel->scrollX = 0.0;
    s.panel->scrollY = 120;
    s.paint();  // the render bar's look-ups, made once per view change
    return s;
}

// One wheel notch each way in turn, so that the view swings between two states.
void Wheel(benchmark::State& state) {
    Scene& s = scene();
    const int kind = int(state.range(0));  // 0 vertical, 1 horizontal, 2 Ctrl + wheel zoom
    const std::int32_t mods = kind == 2 ? morvel::ModifierKeys::commandModifier : 0;
    float sign = 1.0f;
    for (auto _ : state) {
        morvel::MouseWheelDetails wheel;
        (kind == 1 ? wheel.deltaX : wheel.deltaY) = sign;
        sign = -sign;
        s.panel->mouseWheelMove(s.at(900, 300, mods), wheel);
        s.paint();
    }
}

// A press in the middle of the zoom bar's thumb, then one pixel each way in turn.
void ZoomBarDrag(benchmark::State& state) {
    Scene& s = scene();
    const double w = 1920 - 168, visible = w / s.panel->zoom;
    const double total = std::max(double(s.editor->sequence.duration()) * 1.2, visible);
    const float x = float(168 + (w * visible / total) / 2), y = 800 - 7;
    s.panel->mouseDown(s.at(x, y, morvel::ModifierKeys::leftButtonModifier));
    int step = 0;
    for (auto _ : state) {
        step = 1 - step;
        s.panel->mouseDrag(s.at(x + float(step), y, morvel::ModifierKeys::leftButtonModifier));
        s.paint();
    }
    s.panel->mouseUp(s.at(x, y));
}

void DropPreview(benchmark::State& state) {
    Scene& s = scene();
    const morvel::Var media = morvel::Var::object({{"type", "media"}, {"id", std::int64_t(s.media)}});
    int x = 400;
    for (auto _ : state) {
        x = x > 1800 ? 400 : x + 3;
        s.panel->updateDropPreview(media, {x, 200}, {});
        benchmark::DoNotOptimize(s.panel->dropRect);
    }
}

void ClipMenu(benchmark::State& state) {
    Scene& s = scene();
    std::vector<std::int32_t> ids;
    for (const auto* list : {&s.editor->sequence.video, &s.editor->sequence.audio})
        for (const ardel::Track& t : *list)
            for (const ardel::Clip& c : t.clips)
                if (ids.size() < 5000)
                    ids.push_back(c.id);
    s.editor->select(ids, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.panel->clipMenu(ids.front()));
    s.editor->clearSelection();
}

}  // namespace

BENCHMARK(Wheel)->Name("WheelStep10k:morvel/vertical")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Wheel)->Name("WheelStep10k:morvel/horizontal")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Wheel)->Name("WheelStep10k:morvel/ctrlZoom")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(ZoomBarDrag)->Name("ZoomBarDragStep10k:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(DropPreview)->Name("DropPreview10k:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(ClipMenu)->Name("ClipMenu5kSelected:morvel")->Unit(benchmark::kMicrosecond);
