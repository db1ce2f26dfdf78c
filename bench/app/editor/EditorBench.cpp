// The editor against a bare copy of what it records. The fixture: 10,000 clips on 20 tracks
// with two effects each, and 4 other sequences of 2,000 clips; the engine runs without a device
// and the pool holds no media, so a mix rebuild walks the clips and finds nothing to play.
//
// The history holds whole states; with 27 MB a state here, the bench keeps 20 steps, and the
// memory cases run on a tenth of the fixture (the ratio does not depend on the size).
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include <benchmark/benchmark.h>

#include "app/editor/Editor.h"
#include "bench/app/editor/EditorBenchSupport.h"
#include "bench/app/model/ModelBenchSupport.h"

namespace {

using namespace ardel;

using bench::editorFor;
using bench::Fixture;
using bench::kBenchUndoLevels;
using bench::large;
using bench::makeFixture;
using bench::withEffects;

Editor::Change nudgeIn() {
    return [](Sequence& s) { s.in = s.in == 5 ? 6 : 5; };
}

// A step: one copy of the state, kept; at steady state the oldest step goes as one comes.
void oneStep(benchmark::State& state) {
    auto e = editorFor(large(), 100);
    for (int i = 0; i < kBenchUndoLevels; ++i)
        e->edit("Nudge", nudgeIn());
    for (auto _ : state)
        e->edit("Nudge", nudgeIn());
}

// The same state copied and dropped, as a step copies it and the history drops the oldest.
void copyState(benchmark::State& state) {
    const Fixture& f = large();
    const std::set<std::int32_t> selection{1, 2, 3};
    for (auto _ : state) {
        Editor::UndoEntry entry{"Nudge", f.active, selection, f.others};
        benchmark::DoNotOptimize(entry.sequence.nextId);
    }
}

// Undo and redo with 100 clips selected: no copy of the project, only moves. The mix rebuild
// that follows each is left out (the editor skips it while the source monitor plays) and
// printed beside the row, per rebuild.
void undoRedo(benchmark::State& state, const Fixture& f) {
    auto e = editorFor(f, 100);
    e->edit("Nudge", nudgeIn());
    const int rebuilds = 20;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rebuilds; ++i)
        e->rebuildMix();
    state.counters["mix_us"] =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rebuilds;
    e->sourcePlaying = true;
    for (auto _ : state) {
        e->undo();
        e->redo();
    }
    state.SetLabel("undo + redo, without the mix rebuild");
}

void undoRedoLarge(benchmark::State& state) {
    undoRedo(state, large());
}

void undoRedoSmall(benchmark::State& state) {
    static const Fixture f{withEffects(bench::makeLinkedTracks(100)), {}};
    undoRedo(state, f);
}

// A mouse move of a drag: the start state copied back and changed.
void gestureUpdate(benchmark::State& state) {
    auto e = editorFor(large(), 100);
    e->beginGesture("Drag");
    std::int64_t offset = 0;
    for (auto _ : state) {
        ++offset;
        e->updateGesture([offset](Sequence& s) { s.in = offset; });
    }
    e->cancelGesture();
}

void copySequence(benchmark::State& state) {
    const Sequence& s = large().active;
    for (auto _ : state) {
        Sequence copy = s;
        benchmark::DoNotOptimize(copy.nextId);
    }
}

// After a change, one copy for every asker.
void snapshotAfterChange(benchmark::State& state) {
    auto e = editorFor(large(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        e->sequenceDidChange(false);
        state.ResumeTiming();
        for (int asker = 0; asker < 4; ++asker)
            benchmark::DoNotOptimize(e->snapshot().get());
    }
}

void sharedCopy(benchmark::State& state) {
    const Sequence& s = large().active;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_shared<const Sequence>(s).get());
}

void snapshotRepeated(benchmark::State& state) {
    auto e = editorFor(large(), 0);
    (void)e->snapshot();
    for (auto _ : state)
        benchmark::DoNotOptimize(e->snapshot().get());
}

std::size_t heapBytes() {
    return mallinfo2().uordblks;
}

std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

// Heap held by 200 steps against 200 copies of one state; then resident memory over 10,000
// random steps with the history full (after 1,000 to settle), as a ratio.
void historyMemory(benchmark::State& state) {
    const Fixture f = makeFixture(10);
    for (auto _ : state) {
        auto e = editorFor(f, 100);
        e->undoLevels = 200;
        const std::size_t before = heapBytes();
        {
            Editor::UndoEntry one{"Nudge", e->sequence, e->selection, e->sequences};
            state.counters["state_MB"] = double(heapBytes() - before) / 1e6;
        }
        const std::size_t oneState = std::size_t(state.counters["state_MB"] * 1e6);
        const std::size_t start = heapBytes();
        for (int i = 0; i < 200; ++i)
            e->edit("Nudge", nudgeIn());
        state.counters["held_ratio"] = double(heapBytes() - start) / (200.0 * double(oneState));

        std::mt19937 rng(7);
        const auto randomSteps = [&](int count) {
            for (int i = 0; i < count; ++i) {
                switch (rng() % 5) {
                    case 0:
                        e->undo();
                        break;
                    case 1:
                        e->redo();
                        break;
                    case 2:
                        e->beginGesture("Drag");
                        e->updateGesture(nudgeIn());
                        e->endGesture();
                        break;
                    default:
                        e->edit("Nudge", nudgeIn());
                }
                e->engine.timerCallback();
            }
        };
        randomSteps(1000);
        const auto residentFull = double(residentBytes());
        randomSteps(10000);
        state.counters["resident_growth"] = double(residentBytes()) / residentFull;
    }
}

}  // namespace

BENCHMARK(oneStep)->Name("Edit:ardel")->Unit(benchmark::kMillisecond);
BENCHMARK(copyState)->Name("Edit:copy")->Unit(benchmark::kMillisecond);
BENCHMARK(undoRedoLarge)->Name("UndoRedo:ardel")->Unit(benchmark::kMicrosecond);
BENCHMARK(undoRedoSmall)->Name("UndoRedo:small project")->Unit(benchmark::kMicrosecond);
BENCHMARK(gestureUpdate)->Name("GestureUpdate:ardel")->Unit(benchmark::kMillisecond);
BENCHMARK(copySequence)->Name("GestureUpdate:copy")->Unit(benchmark::kMillisecond);
BENCHMARK(snapshotAfterChange)->Name("SnapshotAfterChange:ardel")->Unit(benchmark::kMillisecond);
BENCHMARK(sharedCopy)->Name("SnapshotAfterChange:copy")->Unit(benchmark::kMillisecond);
BENCHMARK(snapshotRepeated)->Name("SnapshotRepeated:ardel");
BENCHMARK(historyMemory)->Name("HistoryMemory:ardel")->Iterations(1)->Unit(benchmark::kSecond);
