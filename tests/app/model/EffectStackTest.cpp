// An effect list shared by its copies until one is written: reading keeps the sharing, every
// write is seen by the written copy alone, and positions read from a shared list still count.
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "app/model/values/Clip.h"
#include "app/model/values/EffectStack.h"

namespace {

using namespace ardel;

EffectStack twoEffects() {
    return {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
}

TEST(EffectStack, ReadingKeepsTheListShared) {
    const EffectStack a = twoEffects();
    const EffectStack b = a;
    EXPECT_TRUE(a.sharesWith(b));
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].type, EffectType::opacity);
    EXPECT_EQ(&*b.begin(), &*a.begin());
    EffectStack none;
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.sharesWith(EffectStack()));
    EXPECT_EQ(none, EffectStack(std::vector<Effect>{}));
}

// A clip read for its effects (as the reader and a render thread's snapshot do) keeps sharing
// them; only the writing lookup of a present effect takes a list of its own.
TEST(EffectStack, AClipsEffectLookedUpForReadingStaysShared) {
    Clip original;
    original.effects = twoEffects();
    Clip copy = original;
    EXPECT_NE(std::as_const(copy).findEffect(EffectType::opacity), nullptr);
    EXPECT_EQ(std::as_const(copy).findEffect(EffectType::crop), nullptr);
    EXPECT_TRUE(copy.effects.sharesWith(original.effects));
    EXPECT_EQ(copy.findEffect(EffectType::crop), nullptr);
    EXPECT_TRUE(copy.effects.sharesWith(original.effects)) << "a search that found nothing copied";
    copy.findEffect(EffectType::opacity)->on = false;
    EXPECT_FALSE(copy.effects.sharesWith(original.effects));
    EXPECT_TRUE(original.findEffect(EffectType::opacity)->on);
}

TEST(EffectStack, AWriteIsSeenByTheWrittenCopyAlone) {
    const std::vector<std::pair<const char*, std::function<void(EffectStack&)>>> writes = {
        {"index", [](EffectStack& s) { s[0].on = false; }},
        {"at", [](EffectStack& s) { s.at(1).on = false; }},
        {"front", [](EffectStack& s) { s.front().text = "x"; }},
        {"iterator", [](EffectStack& s) { (s.end() - 1)->on = false; }},
        {"push", [](EffectStack& s) { s.push_back(Effect::make(EffectType::crop)); }},
        {"emplace", [](EffectStack& s) { s.emplace_back(Effect::make(EffectType::crop)); }},
        {"pop", [](EffectStack& s) { s.pop_back(); }},
        {"resize", [](EffectStack& s) { s.resize(5); }},
        {"clear", [](EffectStack& s) { s.clear(); }},
        {"edit", [](EffectStack& s) { s.edit().front().params.clear(); }},
        {"insert list", [](EffectStack& s) { s.insert(s.begin() + 1, {Effect::make(EffectType::tint)}); }},
    };
    for (const auto& [name, write] : writes) {
        // Either copy may be the one written: the other keeps what both held.
        for (const bool original : {false, true}) {
            EffectStack a = twoEffects();
            EffectStack b = a;
            write(original ? a : b);
            const EffectStack& kept = original ? b : a;
            const EffectStack& written = original ? a : b;
            EXPECT_EQ(kept, twoEffects()) << name;
            EXPECT_NE(written, twoEffects()) << name;
            EXPECT_FALSE(a.sharesWith(b)) << name;
        }
    }
}

TEST(EffectStack, PositionsFromTheSharedListStillCount) {
    EffectStack a = twoEffects();
    const EffectStack b = a;
    const EffectStack& shared = a;
    auto at = a.insert(shared.begin() + 1, Effect::make(EffectType::crop));
    EXPECT_EQ(at->type, EffectType::crop);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2].type, EffectType::opacity);

    EffectStack c = b;
    const EffectStack& cShared = c;
    c.erase(cShared.begin(), cShared.begin() + 1);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].type, EffectType::opacity);
    EXPECT_EQ(b, twoEffects());
}

}  // namespace
