#pragma once
// What the editor benchmarks share: the fixture of 10,000 clips on 20 tracks with two effects
// each and 4 other sequences of 2,000 clips, and a headless editor holding it (no device, no
// timers: the bench ticks by hand).
#include <memory>
#include <vector>

#include "app/editor/Editor.h"

namespace ardel::bench {

inline constexpr int kBenchUndoLevels = 20;

struct Fixture {
    Sequence active;
    std::vector<Sequence> others;
};

// Every clip with two effects of its kind.
Sequence withEffects(Sequence s);
// The fixture divided by `scale`.
Fixture makeFixture(int scale);
const Fixture& large();
// An editor holding the fixture with the first `selected` clips of V1 selected.
std::unique_ptr<Editor> editorFor(const Fixture& f, int selected);

}  // namespace ardel::bench
