// The edits the timeline repeats on every mouse move of a drag, on N clips on 20 tracks (ten
// video tracks with their linked audio, N = 2,500, 10,000 and 40,000 to show how each grows):
// moving a selection of 100 clips, magnetic snapping of that move, removing the selection with
// ripple, and splitting at the playhead on all tracks.
#include <benchmark/benchmark.h>

#include <map>

#include "app/model/ClipEdits.h"
#include "app/model/ClipFactory.h"
#include "app/model/MoveEdits.h"
#include "app/model/TrackEdits.h"

namespace {

using namespace ardel;

constexpr int kTracksPerKind = 10;
constexpr std::int64_t kClipLength = 100;
constexpr std::int64_t kGapLength = 20;
constexpr std::int64_t kDragDelta = 37;  // lands each run's last clip over the next clip's head

struct Fixture {
    Sequence sequence;
    std::vector<std::int32_t> selection;  // ten linked pairs from the middle of V3..V7 / A3..A7
};

// On each video track N / 20 clips with gaps between them, each linked to an audio clip of the
// same range on the audio track of the same number; every fourth cut carries a transition.
const Fixture& fixtureOf(int clips) {
    static std::map<int, Fixture> made;
    auto [it, added] = made.try_emplace(clips);
    if (!added)
        return it->second;
    Fixture& f = it->second;
    Sequence& s = f.sequence;
    s = Sequence::makeDefault();
    while (s.video.size() < kTracksPerKind)
        edit::addTrack(s, TrackType::video);
    while (s.audio.size() < kTracksPerKind)
        edit::addTrack(s, TrackType::audio);
    const int perTrack = clips / (2 * kTracksPerKind);
    std::int32_t link = 1;
    for (int t = 0; t < kTracksPerKind; ++t)
        for (int i = 0; i < perTrack; ++i) {
            const std::int64_t start = i * (kClipLength + kGapLength) + t;
            for (TrackType type : {TrackType::video, TrackType::audio}) {
                Clip c = makeClip(s, type == TrackType::video ? ClipKind::video : ClipKind::audio);
                c.start = start;
                c.dur = kClipLength;
                c.media = 1;
                c.link = link;
                c.srcLen = 3600.0;
                c.in = 10.0;
                if (i % 4 == 0)
                    c.tout = Transition{TransitionType::crossDissolve, 10, 0, 0};
                s.tracks(type)[std::size_t(t)].clips.push_back(std::move(c));
            }
            ++link;
        }
    for (int t = 2; t < 7; ++t)
        for (TrackType type : {TrackType::video, TrackType::audio}) {
            const auto& list = s.tracks(type)[std::size_t(t)].clips;
            for (std::size_t i = list.size() / 2; i < list.size() / 2 + 10; ++i)
                f.selection.push_back(list[i].id);
        }
    return f;
}

// Each iteration edits the original again, restored by copy assignment outside the timing.
template <typename Edit>
void runEdit(benchmark::State& state, Edit&& edit) {
    const Fixture& f = fixtureOf(int(state.range(0)));
    Sequence s = f.sequence;
    edit(s, f.selection);
    for (auto _ : state) {
        state.PauseTiming();
        s = f.sequence;
        state.ResumeTiming();
        edit(s, f.selection);
        benchmark::DoNotOptimize(s.nextId);
    }
}

void moveSelection(benchmark::State& state) {
    runEdit(state, [](Sequence& s, const std::vector<std::int32_t>& ids) {
        benchmark::DoNotOptimize(edit::moveClips(s, ids, kDragDelta, 0, 0, true));
    });
}

void moveSelectionUpATrack(benchmark::State& state) {
    runEdit(state, [](Sequence& s, const std::vector<std::int32_t>& ids) {
        benchmark::DoNotOptimize(edit::moveClips(s, ids, kDragDelta, 1, 1, false));
    });
}

void magneticDelta(benchmark::State& state) {
    const Fixture& f = fixtureOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(edit::magneticDelta(f.sequence, f.selection, kDragDelta, 0, 0));
}

void removeSelectionRipple(benchmark::State& state) {
    runEdit(state, [](Sequence& s, const std::vector<std::int32_t>& ids) { edit::removeClips(s, ids, true); });
}

void splitAllTracks(benchmark::State& state) {
    runEdit(state, [](Sequence& s, const std::vector<std::int32_t>&) {
        edit::splitAllTracks(s, s.duration() / 2 + 50, false);
    });
}

void addArgs(benchmark::internal::Benchmark* b) {
    b->Arg(2500)->Arg(10000)->Arg(40000)->Iterations(300)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(moveSelection)->Name("DragMove:ardel")->Apply(addArgs);
BENCHMARK(moveSelectionUpATrack)->Name("DragMoveTrack:ardel")->Apply(addArgs);
BENCHMARK(magneticDelta)->Name("DragMagnetic:ardel")->Apply(addArgs);
BENCHMARK(removeSelectionRipple)->Name("DragRippleDelete:ardel")->Apply(addArgs);
BENCHMARK(splitAllTracks)->Name("DragSplitAllTracks:ardel")->Apply(addArgs);

}  // namespace
