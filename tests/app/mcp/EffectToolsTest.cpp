// The effect, mask and transform tools through Server::handle: each case's exact answer, its
// steps, and for a refusal a project left as it was.
#include <gtest/gtest.h>

#include <cmath>

#include "app/analysis/MaskShapes.h"
#include "app/model/values/EffectDefs.h"
#include "tests/app/mcp/EditingToolTestSupport.h"

namespace ardel::mcp::test {
namespace {

using morvel::Var;

// Indexes into a visual clip's effect list. The built-ins hold slots 0 and 1, so the first added
// effect sits at 2: the blur on clip 1, the tint on clip 4. Audio clips carry just Volume, so on
// them an added effect starts at 1 and these constants do not apply.
constexpr std::size_t kMotion = 0, kOpacity = 1, kAdded = 2;

// Builds the expected key list in the order given, without sorting. The checks compare whole
// vectors, so a case must list its keys in the order the parameter stores them, which is ascending
// by frame. Frames count from the clip's start, not from the start of the timeline.
std::vector<Keyframe> keys(std::initializer_list<std::pair<std::int64_t, double>> pairs) {
    std::vector<Keyframe> result;
    for (const auto& [frame, value] : pairs)
        result.push_back({frame, value});
    return result;
}

// Gives a reference into the editor's live sequence, so it is meant for reading straight after the
// call and not for keeping across another edit.
const Effect& effectAt(const Editor& editor, std::int32_t clipId, std::size_t index) {
    const Clip* clip = editor.sequence.clip(clipId);
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so
    // cannot be used in a function that returns one.
    EXPECT_TRUE(clip != nullptr && index < clip->effects.size());
    // An index past the end throws from at(), which gtest reports as a failure of the test,
    // instead of reading beyond the list.
    return clip->effects.at(index);
}

// The order matters: a choice is stored as its position in this list, counted from 0. Screen is
// therefore 2, Difference 7 and Soft Light 8, the last valid value. The refusal text for an
// unknown choice quotes the list in exactly this form.
const char* const kChoices = "Normal|Multiply|Screen|Overlay|Add|Darken|Lighten|Difference|Soft Light";

// Effects are found by name or by index. Names match without regard to case, and a hyphen counts
// as a space, so "gaussian-blur" finds Gaussian Blur, but part of a name such as "Blur" does not.
// Adding also depends on the clip's kind: audio against video, text only, or text and shape only.
TEST(EffectTools, AddEffectAndRemoveEffect) {
    // The index is where the new effect must land, at the end of the list: 3 on clip 1, which
    // already has the blur, 2 on clip 3 and 1 on audio clip 11.
    const auto added = [](std::int32_t clip, const char* name, int index) {
        // Captures by copy, since the check runs inside runCases, long after this helper's own
        // parameters are gone.
        return [=](const Var& result, const Editor& editor) {
            EXPECT_EQ(result["name"].toString(), name);
            EXPECT_EQ(result["index"].toInt64(), index);
            // Goes from the stored type back to its definition's name, so a right answer over a
            // wrong edit still fails.
            EXPECT_EQ(effectDef(effectAt(editor, clip, std::size_t(index)).type).name, name);
        };
    };
    // A fresh bench for each case means removals do not add up: index 2 is the blur every time.
    // Numeric indexes are rounded to the nearest whole number, so 2.4 removes effect 2 and -0.6 is
    // reported as -1, while 1e300 is held at the largest 64-bit integer. The text "2" is read as
    // an index, but an empty text is looked up as a name.
    const EffectToolCase cases[] = {
        {"add_effect",
         R"({"clip_id":1,"effect":"gaussian blur"})",
         "",
         false,
         {"Add Gaussian Blur"},
         added(1, "Gaussian Blur", 3)},
        {"add_effect",
         R"({"clip_id":3,"effect":"Gaussian-Blur"})",
         "",
         false,
         {"Add Gaussian Blur"},
         added(3, "Gaussian Blur", 2)},
        {"add_effect", R"({"clip_id":11,"effect":"GAIN"})", "", false, {"Add Gain"}, added(11, "Gain", 1)},
        {"add_effect", R"({"clip_id":1,"effect":"Blur"})", "Unknown effect \"Blur\" (see list_effects)", true, {}},
        {"add_effect", R"({"clip_id":1,"effect":null})", "Missing required argument: effect", true, {}},
        {"add_effect", R"({"clip_id":1,"effect":"  "})", "Unknown effect \"  \" (see list_effects)", true, {}},
        {"add_effect", R"({"clip_id":1,"effect":"Gain"})", "Gain is an audio effect", true, {}},
        {"add_effect", R"({"clip_id":11,"effect":"Gaussian Blur"})", "Gaussian Blur is a video effect", true, {}},
        {"add_effect",
         R"({"clip_id":5,"effect":"Motion"})",
         "Motion is built into every clip: use set_effect_param",
         true,
         {}},
        {"add_effect", R"({"clip_id":20,"effect":"Typewriter"})", "Typewriter works on text clips only", true, {}},
        {"add_effect",
         R"({"clip_id":1,"effect":"Drop Shadow"})",
         "Drop Shadow works on text and shape clips only",
         true,
         {}},
        {"add_effect",
         R"({"clip_id":999,"effect":"Gaussian Blur"})",
         "No clip with id 999 in the active sequence",
         true,
         {}},
        {"remove_effect",
         R"({"clip_id":1,"effect":"gaussian-blur"})",
         "Removed Gaussian Blur",
         false,
         {"Remove Effect"},
         [](const Var&, const Editor& editor) { EXPECT_EQ(editor.sequence.clip(1)->effects.size(), 2u); }},
        {"remove_effect", R"({"clip_id":1,"effect":2.4})", "Removed Gaussian Blur", false, {"Remove Effect"}},
        {"remove_effect", R"({"clip_id":1,"effect":"2"})", "Removed Gaussian Blur", false, {"Remove Effect"}},
        {"remove_effect", R"({"clip_id":1,"effect":0})", "Built-in effects cannot be removed", true, {}},
        {"remove_effect", R"({"clip_id":1,"effect":7})", "Effect index 7 out of range (clip has 3)", true, {}},
        {"remove_effect", R"({"clip_id":1,"effect":-0.6})", "Effect index -1 out of range (clip has 3)", true, {}},
        {"remove_effect",
         R"({"clip_id":1,"effect":1e300})",
         "Effect index 9223372036854775807 out of range (clip has 3)",
         true,
         {}},
        {"remove_effect", R"({"clip_id":1,"effect":""})", "The clip has no effect named \"\"", true, {}},
        {"remove_effect", R"({"clip_id":1,"effect":"Sharpen"})", "The clip has no effect named \"Sharpen\"", true, {}},
    };
    runCases(cases);
}

// Covers writes that leave the parameter static. Out-of-range numbers are limited to the
// parameter's range, while values that cannot be read as a finite number, or as a choice or colour
// where one is needed, are refused before any step is recorded.
TEST(EffectTools, SetEffectParamValuesAndChoices) {
    // Expects one plain value and no keys on the given parameter. The arguments are copied into
    // the returned check, which outlives this call.
    const auto value = [](std::int32_t clip, std::size_t effect, std::size_t param, double want) {
        return [=](const Var& result, const Editor& editor) {
            EXPECT_EQ(result["index"].toInt64(), std::int64_t(effect));
            const Param& p = paramOf(editor, clip, effect, param);
            EXPECT_FALSE(p.isAnimated());
            // Exact equality is right here: each expected number, limits, choice positions and
            // 32-bit colours included, is held by a double without rounding.
            EXPECT_EQ(p.value, want);
        };
    };
    // Worked values: Scale "2000" is read from text and limited to 1000. Blend Mode "screen"
    // becomes 2, "7" is taken as a position, and 12 is limited to 8. The colour "#102030" gains
    // full alpha and is stored as the number 0xff102030. Choices and colours refuse keys, whether
    // asked for through keyframe or through at_frame.
    const EffectToolCase cases[] = {
        {"set_effect_param",
         R"({"clip_id":1,"effect":"motion","param":"position_x","value":12.5})",
         "",
         false,
         {"Change Position X"},
         value(1, kMotion, MotionParam::positionX, 12.5)},
        {"set_effect_param",
         R"({"clip_id":1,"effect":0,"param":2,"value":"2000"})",
         "",
         false,
         {"Change Scale"},
         value(1, kMotion, MotionParam::scale, 1000.0)},
        {"set_effect_param",
         R"({"clip_id":1,"effect":"Opacity","param":9,"value":1})",
         "Parameter index 9 out of range (Opacity has 2)",
         true,
         {}},
        {"set_effect_param",
         R"({"clip_id":1,"effect":"Opacity","param":"nope","value":1})",
         "\"Opacity\" has no parameter \"nope\" (Opacity, Blend Mode)",
         true,
         {}},
        {"set_effect_param",
         R"({"clip_id":1,"effect":"Opacity","param":"Blend Mode","value":"screen"})",
         "",
         false,
         {"Change Blend Mode"},
         value(1, kOpacity, OpacityParam::blendMode, 2.0)},
        {"set_effect_param",
         R"({"clip_id":1,"effect":"Opacity","param":"Blend Mode","value":"7"})",
         "",
         false,
         {"Change Blend Mode"},
         value(1, kOpacity, OpacityParam::blendMode, 7.0)},
        {"set_effect_param",
         R"({"clip_id":1,"effect":"Opacity","param":"Blend Mode","value":12})",
         "",
         false,
         {"Change Blend Mode"},
         value(1, kOpacity, OpacityParam::blendMode, 8.0)},
        {"set_effect_param",
         R"({"clip_id":1,"effect":"Opacity","param":"Blend Mode","value":"bright"})",
         std::string("\"bright\" is not a choice of Blend Mode (") + kChoices + ")",
         true,
         {}},
        {"set_effect_param",
         R"({"clip_id":1,"effect":"Opacity","param":"Blend Mode","value":"2","keyframe":true})",
         "Blend Mode cannot be keyframed",
         true,
         {}},
        {"set_effect_param",
         R"({"clip_id":4,"effect":"tint","param":"Map Black To","value":"#102030"})",
         "",
         false,
         {"Change Map Black To"},
         value(4, kAdded, 0, double(0xff102030u))},
        {"set_effect_param",
         R"({"clip_id":4,"effect":"tint","param":"Map Black To","value":"red"})",
         "Invalid colour \"red\" (use #RRGGBB or #AARRGGBB)",
         true,
         {}},
        {"set_effect_param",
         R"({"clip_id":4,"effect":"tint","param":0,"value":"#102030","at_frame":3})",
         "Map Black To cannot be keyframed",
         true,
         {}},
        {"set_effect_param",
         R"({"clip_id":1,"effect":0,"param":0,"value":"abc"})",
         "Value of Position X must be a number",
         true,
         {}},
        {"set_effect_param",
         R"({"clip_id":1,"effect":0,"param":0,"value":"-1e400"})",
         "Value of Position X must be a number",
         true,
         {}},
        {"set_effect_param",
         R"({"clip_id":1,"effect":0,"param":0,"value":"nan"})",
         "Value of Position X must be a number",
         true,
         {}},
        {"set_effect_param", R"({"clip_id":1,"effect":0,"param":0})", "param and value are required", true, {}},
        {"set_effect_param", R"({"clip_id":1,"effect":0,"value":1})", "param and value are required", true, {}},
        {"set_effect_param",
         R"({"clip_id":1,"effect":0,"param":0,"value":1,"at_frame":"abc"})",
         "Invalid frame / timecode: abc",
         true,
         {}},
        {"set_effect_param",
         R"({"clip_id":1,"effect":5,"param":0,"value":1})",
         "Effect index 5 out of range (clip has 3)",
         true,
         {}},
    };
    runCases(cases);
}

// Covers when a write becomes a key. A static parameter gets one only when keyframe or at_frame
// asks for it, while a parameter that already has keys gets one at the playhead even without being
// asked.
TEST(EffectTools, SetEffectParamKeyframesAndSwitch) {
    // Looks at Blurriness, parameter 0 of the blur on clip 1. That clip starts at 0, so its key
    // frames equal timeline frames.
    const auto blurKeys = [](std::vector<Keyframe> want, bool on = true) {
        return [=](const Var& result, const Editor& editor) {
            EXPECT_EQ(result["enabled"].toBool(), on);
            // The switch is read from the project as well as from the answer, so the two cannot
            // disagree unnoticed.
            EXPECT_EQ(effectAt(editor, 1, kAdded).on, on);
            // Compares the full list, which also proves that keys the call did not name are still
            // there with their old values.
            EXPECT_EQ(paramOf(editor, 1, kAdded, 0).keys, want);
        };
    };
    // From the fixture's keys 0:5 and 40:25, a write at the playhead adds 30:10 between them, and
    // one at frame 40 replaces 25 with 7. With clear_keyframes the old keys go first, so adding
    // keyframe leaves the new key alone. Switching the effect and setting a value in one call
    // records a single step, named after the parameter.
    const EffectToolCase cases[] = {
        // A static parameter keyed at the playhead (30) of clip 3, which starts at 90.
        {"set_effect_param",
         R"({"clip_id":3,"effect":"Motion","param":"Scale","value":80,"keyframe":true})",
         "",
         false,
         {"Change Scale"},
         [](const Var& result, const Editor& editor) {
             // The playhead at 30 lies before the clip's start at 90, so the key lands at 30 - 90
             // = -60. Negative key frames are kept, not moved to 0.
             EXPECT_EQ(paramOf(editor, 3, kMotion, MotionParam::scale).keys, keys({{-60, 80.0}}));
             // The answer must give the key in the same clip-relative frames as the project, not
             // as timeline frame 30.
             EXPECT_EQ(
                 result["params"][std::size_t(MotionParam::scale)]["keyframes"][std::size_t(0)]["frame"].toInt64(),
                 -60);
         }},
        {"set_effect_param",
         R"({"clip_id":3,"effect":"Motion","param":"Scale","value":80,"at_frame":"00:00:04:05"})",
         "",
         false,
         {"Change Scale"},
         [](const Var&, const Editor& editor) {
             // At 25 fps the timecode is 4 × 25 + 5 = 105 on the timeline, and 105 - 90 = 15
             // within the clip.
             EXPECT_EQ(paramOf(editor, 3, kMotion, MotionParam::scale).keys, keys({{15, 80.0}}));
         }},
        // An animated parameter: the key at the playhead is inserted, the others stay.
        {"set_effect_param",
         R"({"clip_id":1,"effect":"Gaussian Blur","param":0,"value":10})",
         "",
         false,
         {"Change Blurriness"},
         blurKeys(keys({{0, 5.0}, {30, 10.0}, {40, 25.0}}))},
        {"set_effect_param",
         R"({"clip_id":1,"effect":2,"param":0,"value":7,"at_frame":40})",
         "",
         false,
         {"Change Blurriness"},
         blurKeys(keys({{0, 5.0}, {40, 7.0}}))},
        {"set_effect_param",
         R"({"clip_id":1,"effect":2,"param":0,"value":500,"clear_keyframes":true})",
         "",
         false,
         {"Change Blurriness"},
         [](const Var&, const Editor& editor) {
             const Param& p = paramOf(editor, 1, kAdded, 0);
             // Clearing without asking for a key must leave a static value, even though the
             // playhead would otherwise have received a key.
             EXPECT_FALSE(p.isAnimated());
             // The 500 asked for is limited to 200, the top of Blurriness.
             EXPECT_EQ(p.value, 200.0);
         }},
        {"set_effect_param",
         R"({"clip_id":1,"effect":2,"param":0,"value":9,"clear_keyframes":true,"keyframe":true})",
         "",
         false,
         {"Change Blurriness"},
         blurKeys(keys({{30, 9.0}}))},
        {"set_effect_param",
         R"({"clip_id":1,"effect":2,"enabled":false})",
         "",
         false,
         {"Effect On/Off"},
         blurKeys(keys({{0, 5.0}, {40, 25.0}}), false)},
        {"set_effect_param",
         R"({"clip_id":1,"effect":2,"enabled":false,"param":0,"value":1,"at_frame":0})",
         "",
         false,
         {"Change Blurriness"},
         blurKeys(keys({{0, 1.0}, {40, 25.0}}), false)},
    };
    runCases(cases);
}

// One add_mask call can record several steps, and their order is part of each expectation. Undoing
// such a call completely takes as many undos as there are names listed.
TEST(EffectTools, AddMask) {
    // For masks added to clip 1, whose three effects put the new one at index 3. The shape is
    // stored as a number: 0 for an ellipse, 1 for a rectangle.
    const auto maskAt = [](std::size_t index, double shape) {
        return [=](const Var& result, const Editor& editor) {
            EXPECT_EQ(result["name"].toString(), "Mask");
            EXPECT_EQ(result["index"].toInt64(), std::int64_t(index));
            EXPECT_EQ(effectAt(editor, 1, index).type, EffectType::mask);
            EXPECT_EQ(paramOf(editor, 1, index, MaskParam::shape).value, shape);
        };
    };
    // Some checks below capture maskAt by reference, which holds because runCases calls them
    // before this test returns. An unknown shape such as "triangle" falls back to an ellipse
    // instead of being refused.
    const EffectToolCase cases[] = {
        {"add_mask",
         R"({"clip_id":1,"shape":"bezier","points":[[0,0],[100,0],[0,100]],"smooth":true})",
         "",
         false,
         {"Add Bezier Mask", "Mask Position", "Mask Settings"},
         [](const Var&, const Editor& editor) {
             // The mask's centre is the average of its points: (0 + 100 + 0) / 3, about 33.33, on
             // both axes.
             const double c = 100.0 / 3.0;
             EXPECT_DOUBLE_EQ(paramOf(editor, 1, 3, MaskParam::centerX).value, c);
             EXPECT_DOUBLE_EQ(paramOf(editor, 1, 3, MaskParam::centerY).value, c);
             // The path lives in the effect's data array rather than in its parameters, so it has
             // to be decoded before its points can be compared.
             const MaskPath path = MaskPath::fromData(effectAt(editor, 1, 3).data);
             // Fatal, because the lines after it index the vertices.
             ASSERT_EQ(path.vertices.size(), 3u);
             EXPECT_TRUE(path.closed);
             const float points[3][2] = {{0, 0}, {100, 0}, {0, 100}};
             for (int i = 0; i < 3; ++i) {
                 // Vertices are stored relative to the centre, so the point (0, 0) becomes about
                 // (-33.33, -33.33). A path kept in the caller's own coordinates would be offset
                 // twice when the centre is applied.
                 EXPECT_FLOAT_EQ(path.vertices[i].x, float(points[i][0] - c));
                 EXPECT_FLOAT_EQ(path.vertices[i].y, float(points[i][1] - c));
             }
             // ((100, 0) - (0, 100)) / 6 out, its negative in.
             EXPECT_FLOAT_EQ(path.vertices[0].outX, 100.0f / 6);
             // The path is closed, so the neighbours of vertex 0 are the second point and the last
             // one. On y that gives (0 - 100) / 6, about -16.67.
             EXPECT_FLOAT_EQ(path.vertices[0].outY, -100.0f / 6);
             EXPECT_FLOAT_EQ(path.vertices[0].inX, -100.0f / 6);
         }},
        {"add_mask",
         R"({"clip_id":1,"shape":"bezier","points":[[0,0],[100,0],[0,100]]})",
         "",
         false,
         {"Add Bezier Mask", "Mask Position", "Mask Settings"},
         [](const Var&, const Editor& editor) {
             const MaskPath path = MaskPath::fromData(effectAt(editor, 1, 3).data);
             ASSERT_EQ(path.vertices.size(), 3u);
             // Without smooth the handles stay at zero, which leaves straight edges between the
             // points.
             EXPECT_EQ(path.vertices[1].outX, 0.0f);
         }},
        {"add_mask",
         R"({"clip_id":1,"shape":"triangle"})",
         "",
         false,
         {"Add Ellipse Mask", "Mask Settings"},
         maskAt(3, 0.0)},
        {"add_mask",
         R"({"clip_id":1,"shape":"rectangle","center_x":-40,"center_y":null,"width":5000,"feather":-5,"inverted":true})",
         "",
         false,
         {"Add Rectangle Mask", "Mask Settings"},
         [&](const Var& result, const Editor& editor) {
             // Runs the shared check first, then looks at the values specific to this call.
             maskAt(3, 1.0)(result, editor);
             EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::centerX).value, -40.0);
             // A null centre counts as not given and yields 0 rather than an error.
             EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::centerY).value, 0.0);
             // Width is kept as asked, although 5000 is wider than the 1920 frame.
             EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::width).value, 5000.0);
             // A negative feather is raised to 0.
             EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::feather).value, 0.0);
             EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::inverted).value, 1.0);
         }},
        // A mask limiting the blur goes right after it.
        {"add_mask",
         R"({"clip_id":3,"shape":"ellipse","limit_effect":"Motion"})",
         "limit_effect must be an added video effect (e.g. Dadaduz Ozare, Gaussian Blur)",
         true,
         {}},
        {"add_mask",
         R"({"clip_id":1,"shape":"ellipse","limit_effect":null})",
         "The clip has no effect named \"\"",
         true,
         {}},
        {"add_mask",
         R"({"clip_id":1,"shape":"ellipse","limit_effect":"Gaussian Blur"})",
         "",
         false,
         {"Add Ellipse Mask", "Mask Settings"},
         [&](const Var& result, const Editor& editor) {
             maskAt(3, 0.0)(result, editor);
             // The position alone proves little here, since a mask without a limit also lands at 3
             // on this clip. This parameter tells them apart: 1 when the mask limits an effect, 0
             // when it does not.
             EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::applyTo).value, 1.0);
         }},
        {"add_mask",
         R"({"clip_id":1,"shape":"ellipse"})",
         "",
         false,
         {"Add Ellipse Mask", "Mask Settings"},
         [](const Var&, const Editor& editor) { EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::applyTo).value, 0.0); }},
        {"add_mask",
         R"({"clip_id":11,"shape":"ellipse"})",
         "Masks work on video, image, title, shape and colour clips",
         true,
         {}},
        {"add_mask",
         R"({"clip_id":1,"shape":"bezier","points":[[0,0],[1,1]]})",
         "A bezier mask needs at least 3 points",
         true,
         {}},
        {"add_mask",
         R"({"clip_id":1,"shape":"bezier","points":"many"})",
         "A bezier mask needs at least 3 points",
         true,
         {}},
        // Numbers that no save could hold are refused before any step.
        {"add_mask",
         R"({"clip_id":1,"shape":"ellipse","center_x":"1e400"})",
         "center_x must be a finite number",
         true,
         {}},
        {"add_mask",
         R"({"clip_id":1,"shape":"ellipse","feather":"-inf"})",
         "feather must be a finite number",
         true,
         {}},
        {"add_mask",
         R"({"clip_id":1,"shape":"bezier","points":[[0,0],["1e999",0],[0,1]]})",
         "Each point coordinate must be a finite number",
         true,
         {}},
        {"add_mask",
         R"({"clip_id":1,"shape":"bezier","points":[[0,0],[1e308,-1e308],[-1e308,1e308]],"smooth":true})",
         "",
         false,
         {"Add Bezier Mask", "Mask Position", "Mask Settings"},
         [](const Var&, const Editor& editor) {
             // Each coordinate passes as a finite double, yet 1e308 is far beyond what a float can
             // hold, and the difference between the neighbours of the first point, 2e308,
             // overflows even a double. Every stored float must come out finite all the same.
             for (const float value : effectAt(editor, 1, 3).data)
                 EXPECT_TRUE(std::isfinite(value));
         }},
    };
    runCases(cases);
}

// Only calls that never start a tracking job. Clip 5 is text, clip 1 has no mask, and naming an
// effect that is not a mask gives the same answer as having none. Clip 2 does have a mask, so it
// passes those checks and stops at its media.
TEST(EffectTools, TrackMaskRefusals) {
    const EffectToolCase cases[] = {
        {"track_mask", R"({"clip_id":5})", "Mask tracking works on video clips", true, {}},
        {"track_mask", R"({"clip_id":1})", "The clip has no mask (add_mask)", true, {}},
        {"track_mask", R"({"clip_id":1,"effect":"Gaussian Blur"})", "The clip has no mask (add_mask)", true, {}},
        {"track_mask", R"({"clip_id":1,"effect":null})", "The clip has no effect named \"\"", true, {}},
        // The fixture's media is offline: the job cannot start.
        {"track_mask",
         R"({"clip_id":2,"direction":"backward"})",
         "Could not start tracking (the clip's media must be an online video file)",
         true,
         {}},
    };
    runCases(cases);
}

// set_transform takes positions in frame pixels from the top left corner, while Motion stores
// offsets from the frame's centre. However many values a call sets, it records one step.
TEST(EffectTools, SetTransformAndPresets) {
    const EffectToolCase cases[] = {
        {"set_transform",
         R"({"clip_id":1,"x":960,"y":0,"scale_percent":5000,"rotation_degrees":-720})",
         "",
         false,
         {"Transform"},
         [](const Var& result, const Editor& editor) {
             EXPECT_EQ(result["id"].toInt64(), 1);
             // Motion, Opacity and the blur: the answer describes the whole clip, not just what
             // changed.
             EXPECT_EQ(result["effects"].size(), 3u);
             // x 960 is the middle of a 1920 wide frame, so 960 - 960 = 0.
             EXPECT_EQ(paramOf(editor, 1, kMotion, MotionParam::positionX).value, 0.0);
             // y 0 is the top edge of a 1080 high frame, so 0 - 540 = -540.
             EXPECT_EQ(paramOf(editor, 1, kMotion, MotionParam::positionY).value, -540.0);
             // Not limited here, whereas set_effect_param holds the same parameter to 1000.
             EXPECT_EQ(paramOf(editor, 1, kMotion, MotionParam::scale).value, 5000.0);
             // Full turns are kept; -720 is not folded back to 0.
             EXPECT_EQ(paramOf(editor, 1, kMotion, MotionParam::rotation).value, -720.0);
         }},
        {"set_transform",
         R"({"clip_id":3,"opacity_percent":50,"at_frame":100})",
         "",
         false,
         {"Transform"},
         [](const Var&, const Editor& editor) {
             // Timeline frame 100 is frame 10 of a clip that starts at 90. Opacity had no keys, so
             // this is its only one.
             EXPECT_EQ(paramOf(editor, 3, kOpacity, OpacityParam::opacity).keys, keys({{10, 50.0}}));
             // Giving at_frame keys only the values named in the call; Scale was not among them
             // and stays static.
             EXPECT_FALSE(paramOf(editor, 3, kMotion, MotionParam::scale).isAnimated());
         }},
        // An effect stored with fewer parameters than its definition (an older file) gets the
        // missing ones at their defaults before one is written.
        {"set_transform",
         R"({"clip_id":3,"rotation_degrees":45})",
         "",
         false,
         {"Transform"},
         [](const Var&, const Editor& editor) {
             const Effect& motion = effectAt(editor, 3, kMotion);
             // Fatal, because the next two lines index parameters that the setup had removed.
             ASSERT_EQ(motion.params.size(), std::size_t(MotionParam::count));
             EXPECT_EQ(motion.params[MotionParam::scale].value, 100.0);
             EXPECT_EQ(motion.params[MotionParam::rotation].value, 45.0);
         },
         [](Editor& editor) { editor.sequence.clip(3)->effects[kMotion].params.resize(1); }},
        {"set_transform", R"({"clip_id":11,"x":1})", "Audio clips have no position", true, {}},
        {"set_transform", R"({"clip_id":1,"x":5,"y":"1e400"})", "y must be a finite number", true, {}},
        {"set_transform", R"({"clip_id":1,"scale_percent":"big"})", "scale_percent must be a finite number", true, {}},
        {"apply_animation_preset",
         R"({"clip_ids":[1,11],"preset":"wobble"})",
         "Applied Pop In",
         false,
         {"Pop In"},
         [](const Var&, const Editor& editor) {
             // The unknown name "wobble" falls back to Pop In, which puts keys on Scale.
             EXPECT_TRUE(paramOf(editor, 1, kMotion, MotionParam::scale).isAnimated());
             // The newest undo entry holds the sequence from before the call's single step, so
             // equality shows that audio clip 11, though listed, was passed over untouched.
             EXPECT_EQ(*editor.sequence.clip(11), *editor.undoStack.back().sequence.clip(11));
         }},
        {"apply_animation_preset",
         R"({"clip_ids":[5],"preset":"fade_in_out"})",
         "Applied Fade In && Out",
         false,
         {"Fade In && Out"},
         [](const Var&, const Editor& editor) {
             EXPECT_TRUE(paramOf(editor, 5, kOpacity, OpacityParam::opacity).isAnimated());
         }},
        {"apply_animation_preset",
         R"({"clip_ids":[1,999],"preset":"fade_in"})",
         "No clip with id 999 in the active sequence",
         true,
         {}},
    };
    // In the last case clip 1 is valid and 999 is not: the whole call is refused, and the
    // unchanged sequence shows that the preset was not applied to clip 1 first.
    runCases(cases);
}

}  // namespace
}  // namespace ardel::mcp::test
