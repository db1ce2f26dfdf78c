// What an edit costs the main window: a clip moved by a frame, or the move undone, through the
// Editor that every real panel listens to, each change followed by the queued messages and the
// paint of the dirty region, at 1,000, 10,000 and 100,000 clips (aim: under 16 ms at 10,000).
// The peer is the same change on an Editor without a window, the model's own cost: what the
// window adds should not grow with the clips, only with what changed and what is visible.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "app/mainwindow/window/MainComponent.h"
#include "app/model/edit/MoveEdits.h"
#include "bench/app/editor/EditorBenchSupport.h"
#include "bench/app/mainwindow/DiscardingPresenter.h"
#include "bench/app/model/ModelBenchSupport.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace {

using namespace ardel;

const bench::Fixture& fixture(int clips) {
    static std::map<int, bench::Fixture> made;
    auto it = made.find(clips);
    if (it == made.end())
        it = made.emplace(clips, bench::Fixture{bench::withEffects(bench::makeLinkedTracks(clips)), {}}).first;
    return it->second;
}

struct Window {
    explicit Window(int clips) : editor(bench::editorFor(fixture(clips), 0)) {
        platform.screens = {
            {morvel::Rectangle<float>{0, 0, 1920, 1080}, morvel::Rectangle<float>{0, 0, 1920, 1050}, 1.0f, true}};
        main = std::make_unique<MainComponent>(*editor);
        main->setBounds(0, 0, 1920, 1080);
        host.addAndMakeVisible(*main);
        static_cast<guitest::RecordingView*>(host.peer().getView())->customPresenter = &presenter;
        settle();
    }
    ~Window() {
        main.reset();
        editor.reset();
    }
    void settle() {
        guitest::drainMessages();
        host.peer().performAnyPendingRepaintsNow();
    }

    guitest::RecordingPlatform platform;
    bench::DiscardingPresenter presenter;
    std::unique_ptr<Editor> editor;
    widgettest::Host host{1920, 1080};
    std::unique_ptr<MainComponent> main;
};

// A clip halfway along V1 moved into the gap after it by an edit, and back by its undo: one
// change an iteration, the edits and the undos taking turns.
struct MoveAndUndo {
    explicit MoveAndUndo(Editor& e) : editor(e) {
        const std::vector<Clip>& clips = editor.sequence.video[0].clips;
        ids = {clips[clips.size() / 2].id};
    }
    ~MoveAndUndo() {
        if (moved)
            editor.undo();
    }
    void step() {
        if (moved)
            editor.undo();
        else
            editor.edit("Move", [&](Sequence& s) { edit::moveClips(s, ids, 1, 0, 0, false); });
        moved = !moved;
    }
    Editor& editor;
    std::vector<std::int32_t> ids;
    bool moved = false;
};

void EditInWindowOurs(benchmark::State& state) {
    const auto w = std::make_unique<Window>(int(state.range(0)));
    const std::int64_t before = w->editor->sequence.video[0].clips.back().start;
    {
        MoveAndUndo change(*w->editor);
        for (auto _ : state) {
            change.step();
            w->settle();
        }
    }
    if (w->editor->sequence.video[0].clips.back().start != before)
        state.SkipWithError("the move was not undone");
    state.counters["aim_ms"] = 16.0;
    state.SetLabel("a move or its undo");
}

void EditInWindowHeadless(benchmark::State& state) {
    static std::map<int, std::unique_ptr<Editor>> editors;
    std::unique_ptr<Editor>& e = editors[int(state.range(0))];
    if (!e)
        e = bench::editorFor(fixture(int(state.range(0))), 0);
    MoveAndUndo change(*e);
    for (auto _ : state)
        change.step();
    state.SetLabel("a move or its undo");
}

}  // namespace

BENCHMARK(EditInWindowOurs)
    ->Name("EditInWindow:ardel")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EditInWindowHeadless)
    ->Name("EditInWindow:headless")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
