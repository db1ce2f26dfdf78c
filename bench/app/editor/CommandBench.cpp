// The timeline commands against `edit` with a trivial change, on the editor benchmarks' project
// of 10,000 clips on 20 tracks (and a tenth of it, to show the cost grows with the clips), 100
// clips of V1 selected. A command's own work should be small beside the copy its step makes.
//
// Each iteration runs the command, then (untimed) undoes it, which brings back the state and
// the selection it started from; the peer runs its step in the same loop.
#include <benchmark/benchmark.h>

#include "app/editor/Editor.h"
#include "bench/app/editor/EditorBenchSupport.h"

namespace {

using namespace ardel;
using namespace ardel::bench;

constexpr int kSelected = 100;

const Fixture& fixtureOf(const benchmark::State& state) {
    return state.range(0) >= 10000 ? large() : tenth();
}

// The playhead lies inside a clip on every track: clips of 100 frames every 120, each track
// starting a frame later than the one below.
std::int64_t middleOfClips(const Sequence& s) {
    return (s.duration() / 2 / 120) * 120 + 50;
}

// The history is full from the start, so each step lets go of a state as it does in use.
template <typename Prepare, typename Command>
void runUndone(benchmark::State& state, int selected, bool recordsStep, Prepare&& prepare, Command&& command) {
    auto e = editorFor(fixtureOf(state), selected);
    for (int i = 0; i < kBenchUndoLevels; ++i)
        e->edit("Fill", [](Sequence& s) { s.in = s.in == 5 ? 6 : 5; });
    prepare(*e);
    bool asExpected = true;
    for (auto _ : state) {
        const std::uint64_t changes = e->changeCounter;
        asExpected = command(*e) && asExpected;
        state.PauseTiming();
        const bool stepped = e->changeCounter != changes;
        asExpected = asExpected && stepped == recordsStep;
        if (stepped)
            e->undo();
        state.ResumeTiming();
    }
    if (!asExpected)
        state.SkipWithError(recordsStep ? "the command recorded no step" : "the command failed");
}

void nothing(Editor&) {}

// A command that tells no failure.
template <typename Command>
auto done(Command&& command) {
    return [command](Editor& e) {
        command(e);
        return true;
    };
}

void trivialStep(benchmark::State& state) {
    runUndone(state, kSelected, true, nothing, done([](Editor& e) { e.edit("Nudge", [](Sequence& s) { s.in = 7; }); }));
}

void deleteRipple(benchmark::State& state) {
    runUndone(state, kSelected, true, nothing, done([](Editor& e) { e.deleteSelection(true); }));
}

void nudge(benchmark::State& state) {
    runUndone(state, kSelected, true, nothing, done([](Editor& e) { e.nudgeSelection(1); }));
}

void paste(benchmark::State& state) {
    runUndone(
        state, kSelected, true,
        [](Editor& e) {
            e.copySelection();
            e.setPlayhead(middleOfClips(e.sequence));
        },
        done([](Editor& e) { e.paste(false); }));
}

void addEdit(benchmark::State& state) {
    runUndone(
        state, 0, true, [](Editor& e) { e.setPlayhead(middleOfClips(e.sequence)); },
        done([](Editor& e) { e.addEdit(true); }));
}

void defaultTransition(benchmark::State& state) {
    runUndone(state, kSelected, true, nothing, done([](Editor& e) { e.applyDefaultTransition(true, true); }));
}

// No step: a copy of the clips in the first quarter onto the clipboard.
void copyRange(benchmark::State& state) {
    runUndone(
        state, 0, false,
        [](Editor& e) {
            e.modifyWithoutUndo([](Sequence& s) {
                s.in = 0;
                s.out = s.duration() / 4;
            });
        },
        [](Editor& e) { return e.copyRange(); });
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(deleteRipple)->Name("DeleteSelectionRipple:ardel")->Apply(sizes);
BENCHMARK(trivialStep)->Name("DeleteSelectionRipple:edit")->Apply(sizes);
BENCHMARK(nudge)->Name("NudgeSelection:ardel")->Apply(sizes);
BENCHMARK(trivialStep)->Name("NudgeSelection:edit")->Apply(sizes);
BENCHMARK(paste)->Name("Paste100:ardel")->Apply(sizes);
BENCHMARK(trivialStep)->Name("Paste100:edit")->Apply(sizes);
BENCHMARK(addEdit)->Name("AddEditAllTracks:ardel")->Apply(sizes);
BENCHMARK(trivialStep)->Name("AddEditAllTracks:edit")->Apply(sizes);
BENCHMARK(defaultTransition)->Name("ApplyDefaultTransition:ardel")->Apply(sizes);
BENCHMARK(trivialStep)->Name("ApplyDefaultTransition:edit")->Apply(sizes);
BENCHMARK(copyRange)->Name("CopyRangeQuarter:ardel")->Apply(sizes);
BENCHMARK(trivialStep)->Name("CopyRangeQuarter:edit")->Apply(sizes);
