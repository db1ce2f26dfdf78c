#include "bench/app/editor/EditorBenchSupport.h"

#include <cstdlib>

#include "bench/app/model/ModelBenchSupport.h"
#include "framework/audio/devices/NullAudioDevices.h"

namespace ardel::bench {

namespace {

// The engine's clock: a second further at every reading, so that the engine's own tick lets
// go of replaced mixes (it keeps them 3 s) as it does in the running program.
double fakeSeconds() {
    static double now = 0.0;
    return now += 1.0;
}

}  // namespace

Sequence withEffects(Sequence s) {
    for (auto* list : {&s.video, &s.audio})
        for (Track& t : *list)
            for (Clip& c : t.clips)
                if (c.kind == ClipKind::audio)
                    c.effects = {Effect::make(EffectType::parametricEq), Effect::make(EffectType::gain)};
                else
                    c.effects = {Effect::make(EffectType::gaussianBlur), Effect::make(EffectType::brightnessContrast)};
    return s;
}

Fixture makeFixture(int scale) {
    Fixture f{withEffects(makeLinkedTracks(10000 / scale)), {}};
    for (int i = 0; i < 4; ++i) {
        Sequence other = withEffects(makeLinkedTracks(2000 / scale));
        other.id = 2 + i;
        f.others.push_back(std::move(other));
    }
    return f;
}

const Fixture& large() {
    static const Fixture f = makeFixture(1);
    return f;
}

std::unique_ptr<Editor> editorFor(const Fixture& f, int selected) {
    ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
    ::setenv("MORVEL_NO_GPU", "1", 1);
    morvel::nullaudio::setDevices({}, "", "");
    auto e = std::make_unique<Editor>(fakeSeconds);
    e->engine.stopTimer();  // ticked by hand where it matters
    e->stopTimer();
    e->undoLevels = kBenchUndoLevels;
    e->sequence = f.active;
    e->sequences = f.others;
    std::vector<std::int32_t> ids;
    for (const Clip& c : e->sequence.video[0].clips)
        if (int(ids.size()) < selected)
            ids.push_back(c.id);
    e->linkedSelection = false;
    e->select(ids, false);
    e->rebuildMix();
    return e;
}

}  // namespace ardel::bench
