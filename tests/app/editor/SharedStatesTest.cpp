// The history's states and the render snapshot hold what an edit left alone in common with the
// live model, and a write through any of them shows in none of the others.
#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/model/edit/MoveEdits.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

Sequence withEffects() {
    Sequence s = smallProject(1);
    for (auto* list : {&s.video, &s.audio})
        for (Track& t : *list) {
            t.effects = {Effect::make(EffectType::volume)};
            for (Clip& c : t.clips)
                c.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
        }
    return s;
}

const Effect* effectsOf(const Sequence& s, std::int32_t clipId) {
    return s.clip(clipId)->effects.data();
}

TEST(SharedStates, AnEditCopiesOnlyWhatItChanged) {
    auto e = headlessEditor();
    const Sequence start = withEffects();
    e->sequence = start;
    const auto frozen = e->snapshot();
    EXPECT_EQ(effectsOf(*frozen, 3), effectsOf(e->sequence, 3));

    e->edit("Switch off", [](Sequence& s) { s.clip(2)->effects[1].on = false; });
    ASSERT_EQ(e->undoStack.size(), 1u);
    const Sequence& before = e->undoStack.back().sequence;
    EXPECT_EQ(effectsOf(before, 3), effectsOf(e->sequence, 3));
    EXPECT_EQ(effectsOf(before, 11), effectsOf(e->sequence, 11));
    EXPECT_NE(effectsOf(before, 2), effectsOf(e->sequence, 2));
    EXPECT_EQ(effectsOf(*e->snapshot(), 3), effectsOf(e->sequence, 3));

    // The edited clip changed in the live model alone.
    EXPECT_TRUE(frozen->clip(2)->effects[1].on);
    EXPECT_TRUE(before.clip(2)->effects[1].on);
    EXPECT_FALSE(e->sequence.clip(2)->effects[1].on);
    EXPECT_EQ(before, start);
    EXPECT_EQ(*frozen, start);
}

TEST(SharedStates, AWriteThroughOneStateShowsInNoOther) {
    // Each row writes the live model's effects of clip 3 (or V1's) a different way after the
    // history and the snapshot took their copies.
    const std::vector<std::pair<const char*, std::function<void(Sequence&)>>> writes = {
        {"index", [](Sequence& s) { s.clip(3)->effects[0].on = false; }},
        {"iterator", [](Sequence& s) { s.clip(3)->effects.begin()->on = false; }},
        {"back", [](Sequence& s) { s.clip(3)->effects.back().on = false; }},
        {"push", [](Sequence& s) { s.clip(3)->effects.push_back(Effect::make(EffectType::invert)); }},
        {"insert",
         [](Sequence& s) {
             auto& fx = s.clip(3)->effects;
             fx.insert(fx.begin(), Effect::make(EffectType::crop));
         }},
        {"erase",
         [](Sequence& s) {
             auto& fx = s.clip(3)->effects;
             fx.erase(fx.begin());
         }},
        {"clear", [](Sequence& s) { s.clip(3)->effects.clear(); }},
        {"assign", [](Sequence& s) { s.clip(3)->effects = {Effect::make(EffectType::tint)}; }},
        {"track", [](Sequence& s) { s.video[0].effects[0].on = false; }},
        {"copied clip", [](Sequence& s) { *s.clip(3) = *s.clip(2); }},
    };
    for (const auto& [name, write] : writes) {
        auto e = headlessEditor();
        e->sequence = withEffects();
        e->edit("Move", [](Sequence& s) { edit::moveClips(s, {4}, 5, 0, 0, false); });
        const Sequence moved = e->sequence;
        const auto frozen = e->snapshot();
        const Sequence before = e->undoStack.back().sequence;

        write(e->sequence);
        EXPECT_NE(e->sequence, moved) << name;
        EXPECT_EQ(*frozen, moved) << name;
        EXPECT_EQ(e->undoStack.back().sequence, before) << name;

        // Undo and redo bring back exactly what each step held.
        const Sequence written = e->sequence;
        e->undo();
        EXPECT_EQ(e->sequence, before) << name;
        e->redo();
        EXPECT_EQ(e->sequence, written) << name;

        // And a write in the state the undo brought back leaves the redo's state alone.
        e->undo();
        write(e->sequence);
        EXPECT_EQ(e->redoStack.back().sequence, written) << name;
    }
}

// The render thread reads each snapshot it is handed, copies clips out of it and drops them,
// while the message thread edits the same clips' effects: ThreadSanitizer watches the counts.
TEST(SharedStates, ARenderThreadReadsSnapshotsWhileEditsGoOn) {
    auto e = headlessEditor();
    e->sequence = withEffects();
    std::mutex handOver;
    std::shared_ptr<const Sequence> latest = e->snapshot();
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread render([&] {
        while (!done.load()) {
            std::shared_ptr<const Sequence> s;
            {
                std::lock_guard lock(handOver);
                s = latest;
            }
            bool sane = true;
            forEachClip(*s, [&](const Clip& c) {
                const Clip copy = c;
                sane = sane && copy.effects.size() == 2 && copy.effects[0].type == EffectType::motion;
                return true;
            });
            EXPECT_TRUE(sane);
            reads.fetch_add(1);
        }
    });
    for (int i = 0; i < 300 || reads.load() < 20; ++i) {
        e->edit("Switch", [i](Sequence& s) {
            Clip* c = s.clip(i % 2 == 0 ? 2 : 12);
            c->effects[1].on = !c->effects[1].on;
        });
        std::lock_guard lock(handOver);
        latest = e->snapshot();
    }
    done.store(true);
    render.join();
    EXPECT_EQ(*latest, e->sequence);
}

}  // namespace
