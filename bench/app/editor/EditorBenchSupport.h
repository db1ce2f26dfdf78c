#pragma once
// What the editor's benchmarks share: the large project and an editor holding it. The fixture:
// 10,000 clips (or a tenth) on 20 tracks with two effects each, and 4 other sequences of a fifth
// as many clips; the engine runs without a device and the pool holds no media, so a mix rebuild
// walks the clips and finds nothing to play.
#include <memory>
#include <vector>

#include "app/editor/Editor.h"

namespace ardel::bench {

// The history holds whole states; with 27 MB a state at full size, the benchmarks keep 20 steps.
inline constexpr int kBenchUndoLevels = 20;

struct Fixture {
    Sequence active;
    std::vector<Sequence> others;
};

// Video clips get a blur and a brightness effect, audio clips an equaliser and a gain.
Sequence withEffects(Sequence s);
// 10,000 / scale clips in the active sequence.
Fixture makeFixture(int scale);
// makeFixture(1), made once.
const Fixture& large();
// makeFixture(10), made once.
const Fixture& tenth();

// A headless editor on the fixture without linked selection, its timers stopped, the first
// `selected` clips of V1 selected and the mix built.
std::unique_ptr<Editor> editorFor(const Fixture& f, int selected);

}  // namespace ardel::bench
