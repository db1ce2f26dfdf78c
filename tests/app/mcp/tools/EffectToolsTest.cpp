// The effect, mask and transform tools through Server::handle: each case's exact answer, its
// steps, and for a refusal a project left as it was.
#include <gtest/gtest.h>

#include <cmath>

#include "app/analysis/MaskShapes.h"
#include "app/model/values/EffectDefs.h"
#include "tests/app/mcp/tools/EditingToolSupport.h"

namespace ardel::mcp::test {
namespace {

using morvel::Var;

// Positions of the effects on the bench's visual clips: the two built-in ones come first and
// kAdded is the first one appended after them. They do not fit audio clips, where Volume sits at
// 0.
constexpr std::size_t kMotion = 0, kOpacity = 1, kAdded = 2;

// Frames count from the start of the clip, not of the sequence. The list is compared in order, so
// pairs must be given in the order the parameter stores them, which is by ascending frame in the
// cases below.
std::vector<Keyframe> keys(std::initializer_list<std::pair<std::int64_t, double>> pairs) {
    std::vector<Keyframe> result;
    for (const auto& [frame, value] : pairs)
        result.push_back({frame, value});
    return result;
}

// An index past the end is recorded as a failure, and at() then throws instead of reading beyond
// the vector.
const Effect& effectAt(const Editor& editor, std::int32_t clipId, std::size_t index) {
    const Clip* clip = editor.sequence.clip(clipId);
    EXPECT_TRUE(clip != nullptr && index < clip->effects.size());
    return clip->effects.at(index);
}

// The position in this list is the stored number: Normal is 0, Screen 2, Difference 7 and Soft
// Light 8. The refusal text quotes the list, so a new blend mode changes both this string and the
// clamping case that expects 8.
const char* const kChoices = "Normal|Multiply|Screen|Overlay|Add|Darken|Lighten|Difference|Soft Light";

TEST(EffectTools, AddEffectAndRemoveEffect) {
    // Returns the check for a successful add. It captures by value, since the returned function
    // outlives the call that made it. The reply and the editor are checked separately, so a reply
    // naming the wrong index fails even if the effect was added.
    const auto added = [](std::int32_t clip, const char* name, int index) {
        return [=](const Editor& editor, const EditCall& call) {
            EXPECT_EQ(call.structured()["name"].toString(), name);
            EXPECT_EQ(call.structured()["index"].toInt64(), index);
            EXPECT_EQ(effectDef(effectAt(editor, clip, std::size_t(index)).type).name, name);
        };
    };
    // New effects go to the end: clip 1 already has Motion, Opacity and the blur, so the next
    // index is 3; clip 3 has two effects and gives 2; audio clip 11 has just Volume and gives 1.
    // Numeric references are rounded, so 2.4 finds index 2 and -0.6 becomes -1, which is refused.
    // 1e300 is held at the largest 64-bit integer, as the expected text shows, and the text "2"
    // counts as an index, not a name.
    const ToolCase cases[] = {
        {.tool = "add_effect",
         .arguments = R"({"clip_id":1,"effect":"gaussian blur"})",
         .steps = {"Add Gaussian Blur"},
         .check = added(1, "Gaussian Blur", 3)},
        {.tool = "add_effect",
         .arguments = R"({"clip_id":3,"effect":"Gaussian-Blur"})",
         .steps = {"Add Gaussian Blur"},
         .check = added(3, "Gaussian Blur", 2)},
        {.tool = "add_effect",
         .arguments = R"({"clip_id":11,"effect":"GAIN"})",
         .steps = {"Add Gain"},
         .check = added(11, "Gain", 1)},
        {.tool = "add_effect",
         .arguments = R"({"clip_id":1,"effect":"Blur"})",
         .text = "Unknown effect \"Blur\" (see list_effects)",
         .isError = true},
        {.tool = "add_effect",
         .arguments = R"({"clip_id":1,"effect":null})",
         .text = "Missing required argument: effect",
         .isError = true},
        {.tool = "add_effect",
         .arguments = R"({"clip_id":1,"effect":"  "})",
         .text = "Unknown effect \"  \" (see list_effects)",
         .isError = true},
        {.tool = "add_effect",
         .arguments = R"({"clip_id":1,"effect":"Gain"})",
         .text = "Gain is an audio effect",
         .isError = true},
        {.tool = "add_effect",
         .arguments = R"({"clip_id":11,"effect":"Gaussian Blur"})",
         .text = "Gaussian Blur is a video effect",
         .isError = true},
        {.tool = "add_effect",
         .arguments = R"({"clip_id":5,"effect":"Motion"})",
         .text = "Motion is built into every clip: use set_effect_param",
         .isError = true},
        {.tool = "add_effect",
         .arguments = R"({"clip_id":20,"effect":"Typewriter"})",
         .text = "Typewriter works on text clips only",
         .isError = true},
        {.tool = "add_effect",
         .arguments = R"({"clip_id":1,"effect":"Drop Shadow"})",
         .text = "Drop Shadow works on text and shape clips only",
         .isError = true},
        {.tool = "add_effect",
         .arguments = R"({"clip_id":999,"effect":"Gaussian Blur"})",
         .text = "No clip with id 999 in the active sequence",
         .isError = true},
        {.tool = "remove_effect",
         .arguments = R"({"clip_id":1,"effect":"gaussian-blur"})",
         .text = "Removed Gaussian Blur",
         .steps = {"Remove Effect"},
         .check = [](const Editor& editor,
                     const EditCall&) { EXPECT_EQ(editor.sequence.clip(1)->effects.size(), 2u); }},
        {.tool = "remove_effect",
         .arguments = R"({"clip_id":1,"effect":2.4})",
         .text = "Removed Gaussian Blur",
         .steps = {"Remove Effect"}},
        {.tool = "remove_effect",
         .arguments = R"({"clip_id":1,"effect":"2"})",
         .text = "Removed Gaussian Blur",
         .steps = {"Remove Effect"}},
        {.tool = "remove_effect",
         .arguments = R"({"clip_id":1,"effect":0})",
         .text = "Built-in effects cannot be removed",
         .isError = true},
        {.tool = "remove_effect",
         .arguments = R"({"clip_id":1,"effect":7})",
         .text = "Effect index 7 out of range (clip has 3)",
         .isError = true},
        {.tool = "remove_effect",
         .arguments = R"({"clip_id":1,"effect":-0.6})",
         .text = "Effect index -1 out of range (clip has 3)",
         .isError = true},
        {.tool = "remove_effect",
         .arguments = R"({"clip_id":1,"effect":1e300})",
         .text = "Effect index 9223372036854775807 out of range (clip has 3)",
         .isError = true},
        {.tool = "remove_effect",
         .arguments = R"({"clip_id":1,"effect":""})",
         .text = "The clip has no effect named \"\"",
         .isError = true},
        {.tool = "remove_effect",
         .arguments = R"({"clip_id":1,"effect":"Sharpen"})",
         .text = "The clip has no effect named \"Sharpen\"",
         .isError = true},
    };
    // Several rows remove the same blur from clip 1. That works because each row gets its own
    // bench, where the blur is back at index 2.
    runToolCases(cases, makeEditingBench);
}

TEST(EffectTools, SetEffectParamValuesAndChoices) {
    // Builds the check for a plain value. The test for no animation matters because a call that
    // wrote a keyframe could otherwise go unnoticed here. Comparing doubles exactly is right: the
    // expected numbers are stored as given or at a limit, not computed.
    const auto value = [](std::int32_t clip, std::size_t effect, std::size_t param, double want) {
        return [=](const Editor& editor, const EditCall& call) {
            EXPECT_EQ(call.structured()["index"].toInt64(), std::int64_t(effect));
            const Param& p = paramOf(editor, clip, effect, param);
            EXPECT_FALSE(p.isAnimated());
            EXPECT_EQ(p.value, want);
        };
    };
    // Out-of-range numbers are clamped and still count as a change: scale "2000" is stored as
    // 1000, and blend mode 12 as 8, the last choice. A choice can be given by name in another case
    // ("screen" gives 2) or as a number in text ("7"). Text that is no finite number is refused,
    // including "-1e400", which overflows a double. The colour #102030 has no alpha, so it is
    // stored with alpha ff as 0xff102030, and a double holds any 32-bit value exactly.
    const ToolCase cases[] = {
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":"motion","param":"position_x","value":12.5})",
         .steps = {"Change Position X"},
         .check = value(1, kMotion, MotionParam::positionX, 12.5)},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":0,"param":2,"value":"2000"})",
         .steps = {"Change Scale"},
         .check = value(1, kMotion, MotionParam::scale, 1000.0)},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":"Opacity","param":9,"value":1})",
         .text = "Parameter index 9 out of range (Opacity has 2)",
         .isError = true},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":"Opacity","param":"nope","value":1})",
         .text = "\"Opacity\" has no parameter \"nope\" (Opacity, Blend Mode)",
         .isError = true},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":"Opacity","param":"Blend Mode","value":"screen"})",
         .steps = {"Change Blend Mode"},
         .check = value(1, kOpacity, OpacityParam::blendMode, 2.0)},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":"Opacity","param":"Blend Mode","value":"7"})",
         .steps = {"Change Blend Mode"},
         .check = value(1, kOpacity, OpacityParam::blendMode, 7.0)},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":"Opacity","param":"Blend Mode","value":12})",
         .steps = {"Change Blend Mode"},
         .check = value(1, kOpacity, OpacityParam::blendMode, 8.0)},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":"Opacity","param":"Blend Mode","value":"bright"})",
         .text = std::string("\"bright\" is not a choice of Blend Mode (") + kChoices + ")",
         .isError = true},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":"Opacity","param":"Blend Mode","value":"2","keyframe":true})",
         .text = "Blend Mode cannot be keyframed",
         .isError = true},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":4,"effect":"tint","param":"Map Black To","value":"#102030"})",
         .steps = {"Change Map Black To"},
         .check = value(4, kAdded, 0, double(0xff102030u))},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":4,"effect":"tint","param":"Map Black To","value":"red"})",
         .text = "Invalid colour \"red\" (use #RRGGBB or #AARRGGBB)",
         .isError = true},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":4,"effect":"tint","param":0,"value":"#102030","at_frame":3})",
         .text = "Map Black To cannot be keyframed",
         .isError = true},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":0,"param":0,"value":"abc"})",
         .text = "Value of Position X must be a number",
         .isError = true},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":0,"param":0,"value":"-1e400"})",
         .text = "Value of Position X must be a number",
         .isError = true},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":0,"param":0,"value":"nan"})",
         .text = "Value of Position X must be a number",
         .isError = true},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":0,"param":0})",
         .text = "param and value are required",
         .isError = true},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":0,"value":1})",
         .text = "param and value are required",
         .isError = true},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":0,"param":0,"value":1,"at_frame":"abc"})",
         .text = "Invalid frame / timecode: abc",
         .isError = true},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":5,"param":0,"value":1})",
         .text = "Effect index 5 out of range (clip has 3)",
         .isError = true},
    };
    // Colour and choice parameters refuse both keyframe and at_frame, and param and value must
    // come together. For those refusals the runner also demands that the project is unchanged, so
    // nothing may be written before the arguments have been judged.
    runToolCases(cases, makeEditingBench);
}

TEST(EffectTools, SetEffectParamKeyframesAndSwitch) {
    // Compares the whole key list, so a lost or an extra key fails as well as a wrong value. The
    // switch is checked in both the reply and the editor, and is expected on unless the row says
    // otherwise.
    const auto blurKeys = [](std::vector<Keyframe> want, bool on = true) {
        return [=](const Editor& editor, const EditCall& call) {
            EXPECT_EQ(call.structured()["enabled"].toBool(), on);
            EXPECT_EQ(effectAt(editor, 1, kAdded).on, on);
            EXPECT_EQ(paramOf(editor, 1, kAdded, 0).keys, want);
        };
    };
    // A static parameter gets a key when keyframe or at_frame asks for one. An animated parameter
    // gets one even without them, at the playhead, and a value at the frame of an existing key
    // replaces that key: at frame 40, 25 becomes 7.
    const ToolCase cases[] = {
        // A static parameter keyed at the playhead (30) of clip 3, which starts at 90.
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":3,"effect":"Motion","param":"Scale","value":80,"keyframe":true})",
         .steps = {"Change Scale"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 // Keys are stored relative to the clip: 30 - 90 = -60. A playhead outside the
                 // clip is accepted, so negative frames must survive.
                 EXPECT_EQ(paramOf(editor, 3, kMotion, MotionParam::scale).keys, keys({{-60, 80.0}}));
                 // The reply reports the same clip-relative frame, not the sequence frame 30.
                 EXPECT_EQ(
                     call.structured()["params"][std::size_t(MotionParam::scale)]["keyframes"][std::size_t(0)]["frame"]
                         .toInt64(),
                     -60);
             }},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":3,"effect":"Motion","param":"Scale","value":80,"at_frame":"00:00:04:05"})",
         .steps = {"Change Scale"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 // At 25 fps, 00:00:04:05 is 4 × 25 + 5 = 105, and 105 - 90 = 15 within the clip.
                 EXPECT_EQ(paramOf(editor, 3, kMotion, MotionParam::scale).keys, keys({{15, 80.0}}));
             }},
        // An animated parameter: the key at the playhead is inserted, the others stay.
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":"Gaussian Blur","param":0,"value":10})",
         .steps = {"Change Blurriness"},
         .check = blurKeys(keys({{0, 5.0}, {30, 10.0}, {40, 25.0}}))},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":2,"param":0,"value":7,"at_frame":40})",
         .steps = {"Change Blurriness"},
         .check = blurKeys(keys({{0, 5.0}, {40, 7.0}}))},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":2,"param":0,"value":500,"clear_keyframes":true})",
         .steps = {"Change Blurriness"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 // Clearing removes the keys at 0 and 40 and leaves a static value, here 500
                 // clamped to the limit of 200. When keyframe is also true, as in the next row,
                 // the old keys go first and the new one at 30 is all that remains.
                 const Param& p = paramOf(editor, 1, kAdded, 0);
                 EXPECT_FALSE(p.isAnimated());
                 EXPECT_EQ(p.value, 200.0);
             }},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":2,"param":0,"value":9,"clear_keyframes":true,"keyframe":true})",
         .steps = {"Change Blurriness"},
         .check = blurKeys(keys({{30, 9.0}}))},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":2,"enabled":false})",
         .steps = {"Effect On/Off"},
         .check = blurKeys(keys({{0, 5.0}, {40, 25.0}}), false)},
        {.tool = "set_effect_param",
         .arguments = R"({"clip_id":1,"effect":2,"enabled":false,"param":0,"value":1,"at_frame":0})",
         .steps = {"Change Blurriness"},
         .check = blurKeys(keys({{0, 1.0}, {40, 25.0}}), false)},
    };
    // Switching the effect off leaves its keys alone. Alone it records "Effect On/Off"; together
    // with a value there is a single step named after the parameter, so one undo takes back both
    // changes.
    runToolCases(cases, makeEditingBench);
}

TEST(EffectTools, AddMask) {
    // Checks a mask on clip 1. In the rows below the stored shape is 0 for an ellipse and 1 for a
    // rectangle. The expected index is 3, right after the blur at 2.
    const auto maskAt = [](std::size_t index, double shape) {
        return [=](const Editor& editor, const EditCall& call) {
            EXPECT_EQ(call.structured()["name"].toString(), "Mask");
            EXPECT_EQ(call.structured()["index"].toInt64(), std::int64_t(index));
            EXPECT_EQ(effectAt(editor, 1, index).type, EffectType::mask);
            EXPECT_EQ(paramOf(editor, 1, index, MaskParam::shape).value, shape);
        };
    };
    // An unknown shape such as "triangle" is not refused but becomes an ellipse. A number that is
    // not finite is refused by name before any step, while a limit_effect given as null is read as
    // an empty name and refused, not treated as left out.
    const ToolCase cases[] = {
        {.tool = "add_mask",
         .arguments = R"({"clip_id":1,"shape":"bezier","points":[[0,0],[100,0],[0,100]],"smooth":true})",
         .steps = {"Add Bezier Mask"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 // The centre is the mean of the points on each axis: (0 + 100 + 0) / 3, about
                 // 33.33.
                 const double c = 100.0 / 3.0;
                 EXPECT_DOUBLE_EQ(paramOf(editor, 1, 3, MaskParam::centerX).value, c);
                 EXPECT_DOUBLE_EQ(paramOf(editor, 1, 3, MaskParam::centerY).value, c);
                 const MaskPath path = MaskPath::fromData(effectAt(editor, 1, 3).data);
                 // An ASSERT, because the loop below indexes three vertices.
                 ASSERT_EQ(path.vertices.size(), 3u);
                 EXPECT_TRUE(path.closed);
                 const float points[3][2] = {{0, 0}, {100, 0}, {0, 100}};
                 for (int i = 0; i < 3; ++i) {
                     // Vertices are stored relative to the centre, so the second point (100, 0)
                     // becomes about (66.67, -33.33). The difference is taken in double and
                     // narrowed to float last, hence the float comparison.
                     EXPECT_FLOAT_EQ(path.vertices[i].x, float(points[i][0] - c));
                     EXPECT_FLOAT_EQ(path.vertices[i].y, float(points[i][1] - c));
                 }
                 // ((100, 0) - (0, 100)) / 6 out, its negative in.
                 EXPECT_FLOAT_EQ(path.vertices[0].outX, 100.0f / 6);
                 // The path is closed, so the neighbours of vertex 0 are vertex 1 and, wrapping
                 // round, vertex 2. Handles are offsets from their own vertex, so the centre does
                 // not enter into them.
                 EXPECT_FLOAT_EQ(path.vertices[0].outY, -100.0f / 6);
                 EXPECT_FLOAT_EQ(path.vertices[0].inX, -100.0f / 6);
             }},
        {.tool = "add_mask",
         .arguments = R"({"clip_id":1,"shape":"bezier","points":[[0,0],[100,0],[0,100]]})",
         .steps = {"Add Bezier Mask"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 const MaskPath path = MaskPath::fromData(effectAt(editor, 1, 3).data);
                 ASSERT_EQ(path.vertices.size(), 3u);
                 // Without smooth the handles stay zero, which leaves straight edges between the
                 // points.
                 EXPECT_EQ(path.vertices[1].outX, 0.0f);
             }},
        {.tool = "add_mask",
         .arguments = R"({"clip_id":1,"shape":"triangle"})",
         .steps = {"Add Ellipse Mask"},
         .check = maskAt(3, 0.0)},
        {.tool = "add_mask",
         .arguments =
             R"({"clip_id":1,"shape":"rectangle","center_x":-40,"center_y":null,"width":5000,"feather":-5,"inverted":true})",
         .steps = {"Add Rectangle Mask"},
         .check =
             [&](const Editor& editor, const EditCall& call) {
                 // Reuses the common check. Capturing maskAt by reference works because the row
                 // runs inside runToolCases, while this test's locals still exist.
                 maskAt(3, 1.0)(editor, call);
                 EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::centerX).value, -40.0);
                 // A null centre coordinate does not cause a refusal; the parameter reads 0.
                 EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::centerY).value, 0.0);
                 // Clamping follows the parameter's limits, not the picture: a width of 5000 is
                 // kept although the frame is 1920 wide, while a feather of -5 is raised to 0.
                 EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::width).value, 5000.0);
                 EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::feather).value, 0.0);
                 EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::inverted).value, 1.0);
             }},
        // A mask limiting the blur goes right after it.
        {.tool = "add_mask",
         .arguments = R"({"clip_id":3,"shape":"ellipse","limit_effect":"Motion"})",
         .text = "limit_effect must be an added video effect (e.g. Dadaduz Ozare, Gaussian Blur)",
         .isError = true},
        {.tool = "add_mask",
         .arguments = R"({"clip_id":1,"shape":"ellipse","limit_effect":null})",
         .text = "The clip has no effect named \"\"",
         .isError = true},
        {.tool = "add_mask",
         .arguments = R"({"clip_id":1,"shape":"ellipse","limit_effect":"Gaussian Blur"})",
         .steps = {"Add Ellipse Mask"},
         .check =
             [&](const Editor& editor, const EditCall& call) {
                 maskAt(3, 0.0)(editor, call);
                 // 1 ties the mask to the effect before it. The next row, without limit_effect,
                 // expects 0 at the same index, so position alone does not decide this.
                 EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::applyTo).value, 1.0);
             }},
        {.tool = "add_mask",
         .arguments = R"({"clip_id":1,"shape":"ellipse"})",
         .steps = {"Add Ellipse Mask"},
         .check = [](const Editor& editor,
                     const EditCall&) { EXPECT_EQ(paramOf(editor, 1, 3, MaskParam::applyTo).value, 0.0); }},
        {.tool = "add_mask",
         .arguments = R"({"clip_id":11,"shape":"ellipse"})",
         .text = "Masks work on video, image, title, shape and colour clips",
         .isError = true},
        {.tool = "add_mask",
         .arguments = R"({"clip_id":1,"shape":"bezier","points":[[0,0],[1,1]]})",
         .text = "A bezier mask needs at least 3 points",
         .isError = true},
        {.tool = "add_mask",
         .arguments = R"({"clip_id":1,"shape":"bezier","points":"many"})",
         .text = "A bezier mask needs at least 3 points",
         .isError = true},
        // Numbers that no save could hold are refused before any step.
        {.tool = "add_mask",
         .arguments = R"({"clip_id":1,"shape":"ellipse","center_x":"1e400"})",
         .text = "center_x must be a finite number",
         .isError = true},
        {.tool = "add_mask",
         .arguments = R"({"clip_id":1,"shape":"ellipse","feather":"-inf"})",
         .text = "feather must be a finite number",
         .isError = true},
        {.tool = "add_mask",
         .arguments = R"({"clip_id":1,"shape":"bezier","points":[[0,0],["1e999",0],[0,1]]})",
         .text = "Each point coordinate must be a finite number",
         .isError = true},
        {.tool = "add_mask",
         .arguments = R"({"clip_id":1,"shape":"bezier","points":[[0,0],[1e308,-1e308],[-1e308,1e308]],"smooth":true})",
         .steps = {"Add Bezier Mask"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 // The inputs are finite doubles, but the difference of 1e308 and -1e308 overflows
                 // a double, and each alone is far above the largest float (about 3.4e38). The
                 // stored floats must be finite all the same.
                 for (const float value : effectAt(editor, 1, 3).data)
                     EXPECT_TRUE(std::isfinite(value));
             }},
    };
    runToolCases(cases, makeEditingBench);
}

TEST(EffectTools, TrackMaskRefusals) {
    // The rows go deeper one by one: clip 5 is text and fails on its kind, clip 1 is video but has
    // no mask, and clip 2 has a mask and gets as far as starting the job. Naming the blur gives
    // the same answer as having no mask, and a null effect is looked up as an empty name, not
    // taken as left out.
    const ToolCase cases[] = {
        {.tool = "track_mask",
         .arguments = R"({"clip_id":5})",
         .text = "Mask tracking works on video clips",
         .isError = true},
        {.tool = "track_mask",
         .arguments = R"({"clip_id":1})",
         .text = "The clip has no mask (add_mask)",
         .isError = true},
        {.tool = "track_mask",
         .arguments = R"({"clip_id":1,"effect":"Gaussian Blur"})",
         .text = "The clip has no mask (add_mask)",
         .isError = true},
        {.tool = "track_mask",
         .arguments = R"({"clip_id":1,"effect":null})",
         .text = "The clip has no effect named \"\"",
         .isError = true},
        // The fixture's media is offline: the job cannot start.
        {.tool = "track_mask",
         .arguments = R"({"clip_id":2,"direction":"backward"})",
         .text = "Could not start tracking (the clip's media must be an online video file)",
         .isError = true},
    };
    // No row expects a step, so the runner also checks that the project JSON is the same after
    // each refusal.
    runToolCases(cases, makeEditingBench);
}

TEST(EffectTools, SetTransformAndPresets) {
    // set_transform takes x and y in frame coordinates from the top left, while Motion stores the
    // offset from the centre. On the 1920 × 1080 bench x = 960 gives 960 - 960 = 0 and y = 0 gives
    // 0 - 540 = -540. One call writes several parameters under a single step, and one bad number
    // refuses the whole call: with x = 5 and y = "1e400", x is not written either.
    const ToolCase cases[] = {
        {.tool = "set_transform",
         .arguments = R"({"clip_id":1,"x":960,"y":0,"scale_percent":5000,"rotation_degrees":-720})",
         .steps = {"Transform"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 EXPECT_EQ(call.structured()["id"].toInt64(), 1);
                 EXPECT_EQ(call.structured()["effects"].size(), 3u);
                 EXPECT_EQ(paramOf(editor, 1, kMotion, MotionParam::positionX).value, 0.0);
                 EXPECT_EQ(paramOf(editor, 1, kMotion, MotionParam::positionY).value, -540.0);
                 // 5000 is stored as given here, whereas set_effect_param holds Scale at 1000. A
                 // change to one tool's limits must not be assumed to reach the other.
                 EXPECT_EQ(paramOf(editor, 1, kMotion, MotionParam::scale).value, 5000.0);
                 EXPECT_EQ(paramOf(editor, 1, kMotion, MotionParam::rotation).value, -720.0);
             }},
        {.tool = "set_transform",
         .arguments = R"({"clip_id":3,"opacity_percent":50,"at_frame":100})",
         .steps = {"Transform"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 // at_frame counts in the sequence, so 100 - 90 gives key frame 10 in the clip.
                 EXPECT_EQ(paramOf(editor, 3, kOpacity, OpacityParam::opacity).keys, keys({{10, 50.0}}));
                 // Arguments that were not sent leave their parameters alone; at_frame does not
                 // put keys on the rest of the transform.
                 EXPECT_FALSE(paramOf(editor, 3, kMotion, MotionParam::scale).isAnimated());
             }},
        // An effect stored with fewer parameters than its definition (an older file) gets the
        // missing ones at their defaults before one is written.
        {.tool = "set_transform",
         .arguments = R"({"clip_id":3,"rotation_degrees":45})",
         .steps = {"Transform"},
         .setup = [](Editor& editor) { editor.sequence.clip(3)->effects[kMotion].params.resize(1); },
         .check =
             [](const Editor& editor, const EditCall&) {
                 const Effect& motion = effectAt(editor, 3, kMotion);
                 // The setup cut the list down to Position X. The size is asserted first because
                 // the lines below index parameters that exist only if the list was filled up
                 // again.
                 ASSERT_EQ(motion.params.size(), std::size_t(MotionParam::count));
                 // Scale was neither stored nor sent, so 100 can only come from its default.
                 EXPECT_EQ(motion.params[MotionParam::scale].value, 100.0);
                 EXPECT_EQ(motion.params[MotionParam::rotation].value, 45.0);
             }},
        {.tool = "set_transform",
         .arguments = R"({"clip_id":11,"x":1})",
         .text = "Audio clips have no position",
         .isError = true},
        {.tool = "set_transform",
         .arguments = R"({"clip_id":1,"x":5,"y":"1e400"})",
         .text = "y must be a finite number",
         .isError = true},
        {.tool = "set_transform",
         .arguments = R"({"clip_id":1,"scale_percent":"big"})",
         .text = "scale_percent must be a finite number",
         .isError = true},
        {.tool = "apply_animation_preset",
         .arguments = R"({"clip_ids":[1,11],"preset":"wobble"})",
         .text = "Applied Pop In",
         .steps = {"Pop In"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 // The unknown preset "wobble" falls back to Pop In, which animates Scale.
                 EXPECT_TRUE(paramOf(editor, 1, kMotion, MotionParam::scale).isAnimated());
                 // The undo step holds the sequence as it was before the edit, so equality shows
                 // that audio clip 11 was passed over without making the call fail.
                 EXPECT_EQ(*editor.sequence.clip(11), *editor.undoStack.back().sequence.clip(11));
             }},
        {.tool = "apply_animation_preset",
         .arguments = R"({"clip_ids":[5],"preset":"fade_in_out"})",
         .text = "Applied Fade In && Out",
         .steps = {"Fade In && Out"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 // The doubled ampersand in this row's text and step is part of the name itself,
                 // and both must match exactly.
                 EXPECT_TRUE(paramOf(editor, 5, kOpacity, OpacityParam::opacity).isAnimated());
             }},
        {.tool = "apply_animation_preset",
         .arguments = R"({"clip_ids":[1,999],"preset":"fade_in"})",
         .text = "No clip with id 999 in the active sequence",
         .isError = true},
    };
    // In the last row clip 1 exists and 999 does not. The call is refused as a whole, and the
    // runner's unchanged check proves that clip 1 was not animated first.
    runToolCases(cases, makeEditingBench);
}

}  // namespace
}  // namespace ardel::mcp::test
