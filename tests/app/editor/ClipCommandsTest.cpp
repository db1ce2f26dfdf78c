// Grouping, linking, enabling and effects, as a table of cases on the small project (see
// TimelineCommandsTestSupport.h). Links: 1-11, 2-12, 3-13, 5-15; group 1: clips 1 and 5.
#include <gtest/gtest.h>

#include "app/model/values/EffectParams.h"
#include "tests/app/editor/TimelineCommandsTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

// Runs clip commands on the small project and checks the steps they record and the clips they
// leave. Each table entry sets up a selection or an effect list, calls the command and then
// inspects the clips by id. Whether linked selection is on matters throughout, since it makes
// select take in linked clips and group mates. maskOnPrevious builds the masks for the effect
// cases: applyTo is 1 for a mask that limits the effect before it and 0 otherwise.
Effect maskOnPrevious(bool onPrevious) {
    Effect m = Effect::make(EffectType::mask);
    m.params[MaskParam::applyTo].value = onPrevious ? 1.0 : 0.0;
    return m;
}

const std::vector<CommandCase> kClipCases = {
    {"a group takes the next id, and again",
     [](Editor& e) {
         // With 4 as the highest group in use, the first call assigns 5 and the second 6. Both
         // calls record a step, even though the clips are already grouped the second time.
         e.sequence.clip(4)->group = 4;
         e.select({2, 3}, false);
     },
     [](Editor& e) {
         e.groupSelection();
         e.groupSelection();
     },
     {"Group", "Group"},
     [](const Editor& e) {
         // Clips 12 and 13 were not named in the selection but came in through their links to 2
         // and 3.
         for (const std::int32_t id : {2, 3, 12, 13})
             EXPECT_EQ(e.sequence.clip(id)->group, 6) << id;
         EXPECT_EQ(e.sequence.clip(4)->group, 4);
     }},
    {"one clip with its link is two",
     [](Editor& e) { e.select({2}, false); },
     [](Editor& e) { e.groupSelection(); },
     {"Group"},
     [](const Editor& e) { EXPECT_EQ(e.sequence.clip(12)->group, 2); }},
    {"a single unlinked clip is no group",
     [](Editor& e) { e.select({4}, false); },
     [](Editor& e) { e.groupSelection(); },
     {}},
    {"ungroup leaves the group's other clips",
     [](Editor& e) {
         // With linked selection on, selecting 5 would bring its group mate 1 along and the whole
         // group would go.
         e.setLinkedSelection(false);
         e.select({5}, false);
     },
     [](Editor& e) { e.ungroupSelection(); },
     {"Ungroup"},
     [](const Editor& e) {
         EXPECT_EQ(e.sequence.clip(5)->group, 0);
         EXPECT_EQ(e.sequence.clip(1)->group, 1);
     }},
    {"ungroup with nothing grouped",
     [](Editor& e) { e.select({3}, false); },
     [](Editor& e) { e.ungroupSelection(); },
     {}},
    {"link of one clip", [](Editor& e) { e.select({4}, false); }, [](Editor& e) { e.linkSelection(); }, {}},
    {"link of two",
     [](Editor& e) {
         e.select({3, 4}, false);
     },
     [](Editor& e) { e.linkSelection(); },
     {"Link"},
     [](const Editor& e) {
         // Clip 3 had link 3 and the highest link in use was 5, so a value above 5 shows that both
         // clips got a fresh one.
         EXPECT_NE(e.sequence.clip(4)->link, 0);
         EXPECT_EQ(e.sequence.clip(4)->link, e.sequence.clip(3)->link);
         EXPECT_GT(e.sequence.clip(4)->link, 5);
     }},
    {"unlink of one clip",
     [](Editor& e) {
         // Linked selection is off so that 13 stays out of the selection.
         e.setLinkedSelection(false);
         e.select({3}, false);
     },
     [](Editor& e) { e.unlinkSelection(); },
     {"Unlink"},
     [](const Editor& e) {
         EXPECT_EQ(e.sequence.clip(3)->link, 0);
         // The partner that was not selected keeps its link number, although no other clip shares
         // it now.
         EXPECT_EQ(e.sequence.clip(13)->link, 3);
     }},
    {"unlink of nothing", {}, [](Editor& e) { e.unlinkSelection(); }, {}},
    {"enable toggles the whole selection",
     [](Editor& e) {
         e.setLinkedSelection(false);
         e.sequence.clip(4)->enabled = false;
         e.select({3, 4}, false);
     },
     [](Editor& e) {
         // Clip 3 is enabled and 4 is not. One enabled clip is enough for the call to disable the
         // whole selection; the next call finds none enabled and turns both on. The step is named
         // "Enable" in both directions.
         e.setClipEnabled(true);
         EXPECT_FALSE(e.sequence.clip(3)->enabled || e.sequence.clip(4)->enabled);
         e.setClipEnabled(true);
     },
     {"Enable", "Enable"},
     [](const Editor& e) { EXPECT_TRUE(e.sequence.clip(3)->enabled && e.sequence.clip(4)->enabled); }},
    {"enable without a selection", {}, [](Editor& e) { e.setClipEnabled(true); }, {}},
    {"an audio effect does not go on a video clip", {}, [](Editor& e) { e.addEffect(4, EffectType::reverb); }, {}},
    {"a built-in effect is not added", {}, [](Editor& e) { e.addEffect(4, EffectType::opacity); }, {}},
    {"an effect is appended and its clip becomes primary",
     [](Editor& e) { e.sequence.clip(4)->effects = {Effect::make(EffectType::motion)}; },
     [](Editor& e) { e.addEffect(4, EffectType::gaussianBlur); },
     {"Add Gaussian Blur"},
     [](const Editor& e) {
         ASSERT_EQ(e.sequence.clip(4)->effects.size(), 2u);
         EXPECT_EQ(e.sequence.clip(4)->effects[1].type, EffectType::gaussianBlur);
         EXPECT_EQ(e.primaryClip, 4);
     }},
    {"an effect leaves with the masks that limit it",
     [](Editor& e) {
         // Removing the blur at index 0 also removes the two masks right behind it that apply to
         // the previous effect. The last mask does not, so it stays and is the one effect left.
         e.sequence.clip(4)->effects = {Effect::make(EffectType::gaussianBlur), maskOnPrevious(true),
                                        maskOnPrevious(true), maskOnPrevious(false)};
     },
     [](Editor& e) { e.removeEffect(4, 0); },
     {"Remove Effect"},
     [](const Editor& e) {
         ASSERT_EQ(e.sequence.clip(4)->effects.size(), 1u);
         EXPECT_EQ(e.sequence.clip(4)->effects[0].params[MaskParam::applyTo].value, 0.0);
     }},
    {"a mask leaves alone",
     [](Editor& e) {
         // Index 1 is a mask, and removing it does not take the mask behind it: the blur and one
         // mask remain.
         e.sequence.clip(4)->effects = {Effect::make(EffectType::gaussianBlur), maskOnPrevious(true),
                                        maskOnPrevious(true)};
     },
     [](Editor& e) { e.removeEffect(4, 1); },
     {"Remove Effect"},
     [](const Editor& e) { EXPECT_EQ(e.sequence.clip(4)->effects.size(), 2u); }},
    {"built-in effects and bad indices stay",
     [](Editor& e) { e.sequence.clip(4)->effects = {Effect::make(EffectType::motion)}; },
     [](Editor& e) {
         // Four refusals that record nothing: motion is built in, index 1 is past the single
         // effect, -1 is before it, and clip 77 does not exist.
         e.removeEffect(4, 0);
         e.removeEffect(4, 1);
         e.removeEffect(4, -1);
         e.removeEffect(77, 0);
     },
     {}},
};

TEST(ClipCommands, EachRecordsItsStepsOrNone) {
    runCommandCases(kClipCases);
}

}  // namespace
