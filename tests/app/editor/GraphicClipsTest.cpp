// Titles, shapes, colour mattes, adjustment layers and presets, as a table of cases on the small
// project (see TimelineCommandsTestSupport.h): 1920 x 1080 at 25 fps, V1 busy from 0 to 150 and
// 200 to 230, V2 from 20 to 60, V3 empty; new clips take ids from 100 on.
#include <gtest/gtest.h>

#include "app/model/edit/TrackEdits.h"
#include "app/model/values/ClipFactory.h"
#include "app/model/values/EffectParams.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/TimelineCommandsTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

// The new clip: the whole selection, on the video track given (0 = V1).
const Clip& newClip(const Editor& e, std::int32_t videoIndex) {
    // The function returns a reference even when its check fails, so it needs an object that
    // outlives the call. An empty clip then fails the caller's checks instead of crashing them.
    static const Clip none;
    EXPECT_EQ(e.selection.size(), 1u);
    if (e.selection.size() != 1)
        return none;
    const std::int32_t id = *e.selection.begin();
    // The small project hands out ids from 100, while clips placed by a setup use 90. This catches
    // a selection left on an older clip.
    EXPECT_GE(id, 100);
    EXPECT_EQ(e.sequence.find(id).first, (TrackRef{TrackType::video, videoIndex}));
    return *e.sequence.clip(id);
}

// The offset of the clip's centre from the centre of the frame, in pixels. Without a Motion effect
// it gives values that no case expects.
std::pair<double, double> position(const Clip& c) {
    const Effect* motion = c.findEffect(EffectType::motion);
    if (motion == nullptr)
        return {-1e300, -1e300};
    return {motion->params[MotionParam::positionX].value, motion->params[MotionParam::positionY].value};
}

// Leaves the one track whose clips fill 0 to 150 and 200 to 230.
void onlyV1(Editor& e) {
    e.sequence.video.resize(1);
}

// A case holds its name, a setup, the command, the names of the undo steps expected and a check of
// the result. An empty list of steps means that the command must not record anything.
const std::vector<CommandCase> kGraphicCases = {
    // Titles and shapes: the first free unlocked track from V2 up.
    {"a title skips a busy V2 for V3, though V1 is free",
     {},
     [](Editor& e) { e.newTitle(0, 0, 0); },
     {"New Title"},
     [](const Editor& e) {
         // The title would cover 0 to 125, and the clip on V2 from 20 to 60 is in the way, so
         // index 2 is V3.
         const Clip& c = newClip(e, 2);
         EXPECT_EQ(c.kind, ClipKind::text);
         EXPECT_EQ(c.name.toStdString(), "Graphic");
         EXPECT_EQ(c.text.text.toStdString(), "New Title");
         EXPECT_EQ(c.start, 0);
         // 5 s at 25 fps; at 30000/1001 the same 5 s are 149.85 frames, rounded to 150.
         EXPECT_EQ(c.dur, 125);
         // 8 % of the 1080 lines. For a height of 200 that would be 16, which is raised to the
         // minimum of 24 in the case further down.
         EXPECT_DOUBLE_EQ(c.text.size, 86.4);
         EXPECT_EQ(position(c), std::make_pair(0.0, 0.0));
         EXPECT_EQ(e.sequence.video.size(), 3u);
     }},
    {"V2 locked and V3 busy: a fourth track",
     [](Editor& e) {
         // V2 is emptied as well, so the lock alone keeps the title off it. On V3 the clip from
         // 100 to 130 overlaps the title's 0 to 125.
         e.sequence.video[1].locked = true;
         e.sequence.video[1].clips.clear();
         e.sequence.video[2].clips = {clip(90, ClipKind::text, 100, 30)};
     },
     [](Editor& e) { e.newTitle(0, 0, 0); },
     {"New Title"},
     [](const Editor& e) {
         newClip(e, 3);
         EXPECT_EQ(e.sequence.video.size(), 4u);
     }},
    {"a negative frame is the playhead; the only track busy adds V2",
     [](Editor& e) {
         onlyV1(e);
         // Frame 10 lies inside V1's first clip, so the title cannot go there and a second track
         // is made for it.
         e.setPlayhead(10);
     },
     [](Editor& e) { e.newTitle(-1, 5, -7); },
     {"New Title"},
     [](const Editor& e) {
         const Clip& c = newClip(e, 1);
         EXPECT_EQ(c.start, 10);
         EXPECT_EQ(position(c), std::make_pair(5.0, -7.0));
     }},
    {"the only track free takes the title",
     onlyV1,
     [](Editor& e) { e.newTitle(300, 0, 0); },
     {"New Title"},
     [](const Editor& e) { newClip(e, 0); }},
    {"a title touching a clip's end is free of it",
     [](Editor& e) { e.sequence.video[2].clips = {clip(90, ClipKind::text, 0, 30)}; },
     [](Editor& e) { e.newTitle(60, 0, 0); },
     {"New Title"},
     [](const Editor& e) { newClip(e, 1); }},
    {"without video tracks one is added",
     [](Editor& e) { e.sequence.video.clear(); },
     [](Editor& e) { e.newTitle(0, 0, 0); },
     {"New Title"},
     [](const Editor& e) {
         newClip(e, 0);
         EXPECT_EQ(e.sequence.video.size(), 1u);
     }},
    {"200 lines: the smallest font",
     [](Editor& e) { e.sequence.height = 200; },
     [](Editor& e) { e.newTitle(400, 0, 0); },
     {"New Title"},
     [](const Editor& e) { EXPECT_DOUBLE_EQ(newClip(e, 1).text.size, 24.0); }},
    {"30000/1001: 150 frames",
     [](Editor& e) { e.sequence.fps = 30000.0 / 1001.0; },
     [](Editor& e) { e.newTitle(400, 0, 0); },
     {"New Title"},
     [](const Editor& e) { EXPECT_EQ(newClip(e, 1).dur, 150); }},
    {"a shape fills the rectangle, centred on its unrounded centre",
     {},
     [](Editor& e) { e.newShape(ShapeType::roundedRectangle, 400, morvel::Rectangle<double>(100, 50, 300.4, 200.6)); },
     {"New Shape"},
     [](const Editor& e) {
         const Clip& c = newClip(e, 1);
         EXPECT_EQ(c.kind, ClipKind::shape);
         EXPECT_EQ(c.name.toStdString(), "Rectangle");
         EXPECT_EQ(c.shape.type, ShapeType::roundedRectangle);
         // Width and height are rounded to whole pixels: 300.4 to 300 and 200.6 to 201.
         EXPECT_EQ(c.shape.w, 300.0);
         EXPECT_EQ(c.shape.h, 201.0);
         // The centre comes from the rectangle as given: 100 + 150.2 - 960 = -709.8 and 50 + 100.3
         // - 540 = -389.7, each then rounded. The rounded height would put the second value at
         // -389.5, right on the edge between two pixels.
         EXPECT_EQ(position(c), std::make_pair(-710.0, -390.0));
         EXPECT_EQ(c.dur, 125);
     }},
    {"a tiny rectangle still gives a pixel",
     {},
     [](Editor& e) { e.newShape(ShapeType::rectangle, 400, morvel::Rectangle<double>(0, 0, 0.2, 0.0)); },
     {"New Shape"},
     [](const Editor& e) {
         const Clip& c = newClip(e, 1);
         // Rounding alone would give 0 for both sides, a shape that could not be seen.
         EXPECT_EQ(c.shape.w, 1.0);
         EXPECT_EQ(c.shape.h, 1.0);
     }},
    {"an ellipse without a rectangle is a centred circle",
     {},
     [](Editor& e) { e.newShape(ShapeType::ellipse, 0, std::nullopt); },
     {"New Shape"},
     [](const Editor& e) {
         const Clip& c = newClip(e, 2);
         EXPECT_EQ(c.name.toStdString(), "Ellipse");
         // 35 % of the 1920 pixels of width. The height takes the same number, which makes the
         // ellipse a circle.
         EXPECT_EQ(c.shape.w, 672.0);
         EXPECT_EQ(c.shape.h, 672.0);
         EXPECT_EQ(position(c), std::make_pair(0.0, 0.0));
     }},
    {"a rectangle without one is 18 % of the height",
     {},
     [](Editor& e) { e.newShape(ShapeType::rectangle, 400, std::nullopt); },
     {"New Shape"},
     [](const Editor& e) {
         const Clip& c = newClip(e, 1);
         EXPECT_EQ(c.shape.w, 672.0);
         EXPECT_DOUBLE_EQ(c.shape.h, 194.4);
     }},
    // Colour mattes: V1, whatever is there.
    {"a matte inside a locked V1 clip splits it around itself",
     [](Editor& e) {
         // The lock is set to show that a matte goes onto V1 regardless, unlike a title, which
         // passes over locked tracks.
         e.sequence.video[0].locked = true;
         // One second is 25 frames, so the matte covers 20 to 45 inside clip 1, which runs from 0
         // to 50. What remains of the clip is 0 to 20 before it and 45 to 50 after it.
         e.stillSeconds = 1.0;
         e.setPlayhead(20);
     },
     [](Editor& e) { e.newColorMatte(0xff102030); },
     {"Color Matte"},
     [](const Editor& e) {
         const Clip& c = newClip(e, 0);
         EXPECT_EQ(c.kind, ClipKind::colour);
         EXPECT_EQ(c.name.toStdString(), "Color Matte");
         EXPECT_EQ(c.colour, 0xff102030u);
         EXPECT_EQ(c.start, 20);
         EXPECT_EQ(c.dur, 25);
         const auto& v1 = e.sequence.video[0].clips;
         // The pieces are read by index below, so the test stops here if the split did not happen.
         ASSERT_GE(v1.size(), 3u);
         EXPECT_EQ(v1[0].id, 1);
         EXPECT_EQ(v1[0].end(), 20);
         EXPECT_EQ(v1[2].start, 45);
         EXPECT_EQ(v1[2].end(), 50);
     }},
    {"a matte without video tracks adds one",
     [](Editor& e) { e.sequence.video.clear(); },
     [](Editor& e) { e.newColorMatte(0xffffffff); },
     {"Color Matte"},
     [](const Editor& e) { EXPECT_EQ(newClip(e, 0).dur, 125); }},
    // Adjustment layers: directly above the highest content in their span.
    {"a layer over V1 and V3 with V2 and V4 empty goes onto V4",
     [](Editor& e) {
         // The fourth track is there beforehand, so the layer has a free place above V3 and the
         // count must stay at 4.
         edit::addTrack(e.sequence, TrackType::video);
         e.sequence.video[1].clips.clear();
         e.sequence.video[2].clips = {clip(90, ClipKind::text, 100, 30)};
         // The layer has to reach past frame 100, where the clip on V3 begins. With 4 s it would
         // end exactly there, V1 would be the highest content and V2 the place to go.
         e.stillSeconds = 4.8;  // 120 frames: up to 120
     },
     [](Editor& e) { e.newAdjustmentLayer(); },
     {"Adjustment Layer"},
     [](const Editor& e) {
         const Clip& c = newClip(e, 3);
         EXPECT_EQ(c.kind, ClipKind::adjustment);
         EXPECT_EQ(c.name.toStdString(), "Adjustment Layer");
         EXPECT_EQ(c.dur, 120);
         EXPECT_EQ(e.sequence.video.size(), 4u);
     }},
    {"a layer under a busy top track adds a track, locks aside",
     [](Editor& e) {
         e.sequence.video[2].clips = {clip(90, ClipKind::text, 0, 30)};
         // A locked clip still counts as content to be covered. The layer goes above it, and as V3
         // is the top track, that takes a new one.
         e.sequence.video[2].locked = true;
     },
     [](Editor& e) { e.newAdjustmentLayer(); },
     {"Adjustment Layer"},
     [](const Editor& e) {
         newClip(e, 3);
         EXPECT_EQ(e.sequence.video.size(), 4u);
     }},
    {"a layer over nothing goes onto V1",
     [](Editor& e) { e.setPlayhead(400); },
     [](Editor& e) { e.newAdjustmentLayer(); },
     {"Adjustment Layer"},
     [](const Editor& e) { newClip(e, 0); }},
    // Presets: the selected clips that are not sound.
    {"a preset on sound only does nothing",
     [](Editor& e) {
         // With linked selection on, choosing the sounds 11 and 12 would bring in their pictures 1
         // and 2, and the preset would have something to work on.
         e.setLinkedSelection(false);
         e.select({11, 12}, false);
     },
     [](Editor& e) { e.applyPreset(GraphicPreset::fadeIn); },
     {}},
    {"a preset on nothing selected does nothing", {}, [](Editor& e) { e.applyPreset(GraphicPreset::popIn); }, {}},
    {"a preset on clips without Opacity and Motion changes nothing and takes no step",
     [](Editor& e) {
         // Clips made by clip() are given no effects, so the preset finds no parameter to put
         // keyframes on. The pictures are selected without their sound.
         e.setLinkedSelection(false);
         e.select({1, 2}, false);
     },
     [](Editor& e) { e.applyPreset(GraphicPreset::fadeOut); },
     {}},
    {"a preset applied again over its own keyframes takes no second step",
     [](Editor& e) {
         e.sequence.clip(5)->effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
         e.setLinkedSelection(false);
         e.select({5}, false);
         // Applied straight to the clip, outside the undo history. The command then writes the
         // same keyframes again, the sequence comes out equal to what it was, and no step is
         // recorded.
         applyGraphicPreset(*e.sequence.clip(5), GraphicPreset::slideUp, e.sequence.fps);
     },
     [](Editor& e) { e.applyPreset(GraphicPreset::slideUp); },
     {}},
    {"two titles take one step named after the preset",
     [](Editor& e) {
         Clip title = clip(90, ClipKind::text, 100, 30);
         title.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
         e.sequence.video[2].clips = {title};
         // Clip 5 gets the same two effects as the new title, so the preset can act on both.
         e.sequence.clip(5)->effects = title.effects;
         e.setLinkedSelection(false);
         // 15 is the sound linked to clip 5. It is passed over and does not keep the two titles
         // from being changed.
         e.select({5, 90, 15}, false);
     },
     [](Editor& e) { e.applyPreset(GraphicPreset::fadeInAndOut); },
     {"Fade In && Out"},
     [](const Editor& e) {
         for (const std::int32_t id : {5, 90}) {
             const Effect* opacity = e.sequence.clip(id)->findEffect(EffectType::opacity);
             // Two keyframes for the fade in and two for the fade out.
             EXPECT_EQ(opacity->params[OpacityParam::opacity].keys.size(), 4u) << id;
         }
     }},
};

TEST(GraphicClips, EachRecordsItsStepsOrNone) {
    runCommandCases(kGraphicCases);
}

}  // namespace
