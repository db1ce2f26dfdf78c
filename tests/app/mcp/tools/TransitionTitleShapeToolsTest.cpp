// The transition, title and shape tools through Server::handle: exact answers, the steps
// recorded, and refusals that leave the project (or, after a creating step, that step alone).
#include <gtest/gtest.h>

#include "app/model/values/EffectParams.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/mcp/tools/EditingToolSupport.h"

namespace ardel::mcp::test {
namespace {

using morvel::Var;

// The creating tools leave their new clip selected, so the checks find it here without knowing its
// id beforehand.
const Clip& selectedClip(const Editor& editor) {
    const Clip* clip = editor.primarySelectedClip();
    // The ASSERT macros need a void function, so a missing selection is recorded as a failure and
    // the caller goes on with an empty clip.
    EXPECT_NE(clip, nullptr);
    // Static because the function returns a reference, which must stay valid after the call.
    static const Clip none;
    return clip != nullptr ? *clip : none;
}

// The position is the offset of the clip's centre from the frame's centre, so (0, 0) means
// centred.
std::pair<double, double> positionOf(const Clip& clip) {
    const Effect* motion = clip.findEffect(EffectType::motion);
    EXPECT_NE(motion, nullptr);
    // The pair returned here is (0, 0), which some checks expect; the failure recorded above is
    // what keeps such a check from passing.
    if (motion == nullptr)
        return {};
    return {motion->params[MotionParam::positionX].value, motion->params[MotionParam::positionY].value};
}

// The rows don't build on one another: one turns the start of clip 2 into a Wipe of 6 frames, and
// the next still expects the Cross Dissolve of 10 there.
TEST(TransitionTools, AddSetAndRemove) {
    // Without a type, audio clips get Constant Power and visual clips Cross Dissolve; without a
    // duration the result is 25 frames. A cut between touching clips is stored once, on the later
    // clip's start, so removing the end of clip 2 finds nothing. For a type of the wrong kind
    // add_transition reports an error, but set_transition answers with the unchanged transition
    // and lists no step. The edge "middle" acts on the end, as the check of tout shows.
    const ToolCase cases[] = {
        // Audio clip 11 touches 12: the transition lives on 12's start.
        {.tool = "add_transition",
         .arguments = R"({"clip_id":11,"edge":"end"})",
         .text = R"({"clip_id":12,"edge":"start","type":"Constant Power","duration":25})",
         .steps = {"Apply Constant Power"}},
        {.tool = "add_transition",
         .arguments = R"({"clip_id":2,"edge":"end"})",
         .text = R"({"clip_id":3,"edge":"start","type":"Cross Dissolve","duration":25})",
         .steps = {"Apply Cross Dissolve"}},
        {.tool = "add_transition",
         .arguments = R"({"clip_id":3,"edge":"end","type":"dip-to-black"})",
         .text = R"({"clip_id":3,"edge":"end","type":"Dip to Black","duration":25})",
         .steps = {"Apply Dip to Black"}},
        {.tool = "add_transition",
         .arguments = R"({"clip_id":3,"edge":"start","type":"Constant Power"})",
         .text = "Use a video transition on a visual clip",
         .isError = true},
        {.tool = "add_transition",
         .arguments = R"({"clip_id":13,"edge":"end","type":"Cross Dissolve"})",
         .text = "Use an audio transition on an audio clip",
         .isError = true},
        {.tool = "add_transition",
         .arguments = R"({"clip_id":3,"edge":"end","type":"fade"})",
         .text = "Unknown transition \"fade\"",
         .isError = true},
        {.tool = "add_transition",
         .arguments = R"({"clip_id":4,"edge":"start","duration_frames":12})",
         .text = R"({"clip_id":4,"edge":"start","type":"Cross Dissolve","duration":12})",
         .steps = {"Apply Cross Dissolve"}},
        // No number: 30 frames; too long: the clip's length.
        {.tool = "add_transition",
         .arguments = R"({"clip_id":5,"edge":"start","duration_frames":"abc"})",
         .text = R"({"clip_id":5,"edge":"start","type":"Cross Dissolve","duration":30})",
         .steps = {"Apply Cross Dissolve"}},
        {.tool = "add_transition",
         .arguments = R"({"clip_id":4,"edge":"start","duration_frames":1e12})",
         .text = R"({"clip_id":4,"edge":"start","type":"Cross Dissolve","duration":30})",
         .steps = {"Apply Cross Dissolve"}},
        {.tool = "add_transition",
         .arguments = R"({"clip_id":77,"edge":"start"})",
         .text = "No clip with id 77 in the active sequence",
         .isError = true},
        {.tool = "set_transition",
         .arguments = R"({"clip_id":2,"edge":"start","type":"wipe","duration_frames":6})",
         .text = R"({"type":"Wipe","duration":6})",
         .steps = {"Change Transition to Wipe"}},
        {.tool = "set_transition",
         .arguments = R"({"clip_id":2,"edge":"start","type":"Constant Gain"})",
         .text = R"({"type":"Cross Dissolve","duration":10})"},
        {.tool = "set_transition",
         .arguments = R"({"clip_id":2,"edge":"start","type":"bogus","duration_frames":6})",
         .text = "Unknown transition \"bogus\"",
         .isError = true},
        {.tool = "set_transition",
         .arguments = R"({"clip_id":999,"edge":"start"})",
         .text = "No transition there",
         .isError = true},
        {.tool = "set_transition",
         .arguments = R"({"clip_id":3,"edge":"end"})",
         .text = "No transition there",
         .isError = true},
        {.tool = "remove_transition",
         .arguments = R"({"clip_id":4,"edge":"middle"})",
         .text = "Removed",
         .steps = {"Remove Transition"},
         .check = [](const Editor& editor, const EditCall&) { EXPECT_FALSE(editor.sequence.clip(4)->tout.exists()); }},
        {.tool = "remove_transition",
         .arguments = R"({"clip_id":2,"edge":"start"})",
         .text = "Removed",
         .steps = {"Remove Transition"},
         .check = [](const Editor& editor, const EditCall&) { EXPECT_FALSE(editor.sequence.clip(2)->tin.exists()); }},
        {.tool = "remove_transition",
         .arguments = R"({"clip_id":2,"edge":"end"})",
         .text = "No transition there",
         .isError = true},
        {.tool = "remove_transition",
         .arguments = R"({"clip_id":999,"edge":"end"})",
         .text = "No clip with id 999 in the active sequence",
         .isError = true},
    };
    // The bench is passed as a factory rather than as a ready object, so the runner can build
    // projects itself.
    runToolCases(cases, makeEditingBench);
}

TEST(TitleTools, AddTitle) {
    // 39 one-byte characters put the next character exactly across the 40-byte limit of the name.
    const std::string ascii39(39, 'a');
    // The é takes bytes 40 and 41, so a plain cut at 40 would leave half of it and make the name
    // invalid UTF-8. Its bytes stand in an ordinary literal because a raw string would keep the
    // escapes as text.
    static const std::string split = R"({"text":")" + ascii39 + "\xc3\xa9" + R"(tail"})";
    // With one-byte characters only, the cut falls at exactly 40 of the 45.
    static const std::string long45 = R"({"text":")" + std::string(45, 'b') + R"("})";
    // The rows that create a title give no .text, since their answer describes a whole clip; they
    // look at the clip itself through .check.
    const ToolCase cases[] = {
        {.tool = "add_title",
         .arguments = R"({"text":"Hello"})",
         .steps = {"New Title"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 const Clip& title = selectedClip(editor);
                 // The id in the answer is compared with the selection, which proves that the tool
                 // selected the clip it reports.
                 EXPECT_EQ(call.structured()["id"].toInt64(), title.id);
                 EXPECT_EQ(call.structured()["kind"].toString(), "text");
                 EXPECT_EQ(title.name, "Hello");
                 EXPECT_EQ(title.text.text, "Hello");
                 // Alignment is stored as 0 for left, 1 for centre and 2 for right; a title
                 // without "align" is centred.
                 EXPECT_EQ(title.text.align, 1);
                 // No "at" was given, so this is the start the tool chose by itself.
                 EXPECT_EQ(title.start, 30);
                 EXPECT_EQ(positionOf(title), std::make_pair(0.0, 0.0));
             }},
        {.tool = "add_title",
         .arguments =
             R"({"text":"Hi","at":5,"x":1000,"y":500,"align":"middle","colour":"#FF0000","bold":false,"italic":true,
             "font":"DejaVu Sans","font_size":50,"background":true,"background_colour":"0x80102030",
             "stroke_width":"abc","stroke_colour":"#00FF00","shadow":true,"line_spacing":3,"shadow_colour":"#123456"})",
         .steps = {"New Title"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 const Clip& title = selectedClip(editor);
                 // Starting from the title's own style makes the fields not set below equal to
                 // themselves, so the comparison tests just the fields assigned here. Anything
                 // else that matters needs a check of its own, as line spacing and shadow colour
                 // get further down.
                 TextStyle want = title.text;
                 want.text = "Hi";
                 want.font = "DejaVu Sans";
                 want.size = 50.0;
                 // Six digits carry no alpha and become opaque, so #FF0000 gives 0xffff0000; the
                 // eight digits of the background colour bring their own alpha, 0x80.
                 want.colour = 0xffff0000u;
                 want.bold = false;
                 want.italic = true;
                 // "middle" is accepted as centre.
                 want.align = 1;
                 want.bg = true;
                 want.bgColour = 0x80102030u;
                 // The stroke width sent was "abc", which is no number and gives no stroke instead
                 // of an error.
                 want.stroke = 0.0;
                 want.strokeColour = 0xff00ff00u;
                 want.shadow = true;
                 EXPECT_EQ(title.text, want);
                 // add_title leaves line spacing and the shadow colour to set_text.
                 EXPECT_EQ(title.text.leading, TextStyle{}.leading);
                 EXPECT_EQ(title.text.shadowColour, TextStyle{}.shadowColour);
                 EXPECT_EQ(title.start, 5);
                 // x and y are given in frame pixels and stored from the centre of 1920 × 1080:
                 // 1000 - 960 = 40 and 500 - 540 = -40.
                 EXPECT_EQ(positionOf(title), std::make_pair(40.0, -40.0));
             }},
        {.tool = "add_title",
         .arguments = R"({"text":"L","align":"left"})",
         .steps = {"New Title"},
         .check = [](const Editor& editor, const EditCall&) { EXPECT_EQ(selectedClip(editor).text.align, 0); }},
        {.tool = "add_title",
         .arguments = R"({"text":"R","align":"right"})",
         .steps = {"New Title"},
         .check = [](const Editor& editor, const EditCall&) { EXPECT_EQ(selectedClip(editor).text.align, 2); }},
        // The name is cut at 40 bytes, before a character the cut would split.
        {.tool = "add_title",
         .arguments = split.c_str(),
         .steps = {"New Title"},
         .check = [ascii39](const Editor& editor, const EditCall&) { EXPECT_EQ(selectedClip(editor).name, ascii39); }},
        {.tool = "add_title",
         .arguments = long45.c_str(),
         .steps = {"New Title"},
         .check = [](const Editor& editor,
                     const EditCall&) { EXPECT_EQ(selectedClip(editor).name, std::string(40, 'b')); }},
        {.tool = "add_title",
         .arguments = R"({"text":"One","duration_frames":0})",
         .steps = {"New Title"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 // A duration of 0 is raised to 1 frame, so a title is never created empty; the
                 // answer must report the corrected length, not the one asked for.
                 EXPECT_EQ(selectedClip(editor).dur, 1);
                 EXPECT_EQ(call.structured()["duration"].toInt64(), 1);
             }},
        // V2 is free from 60 to the clip at 400: 500 frames from 100 end there.
        {.tool = "add_title",
         .arguments = R"({"text":"Long","at":100,"duration_frames":500})",
         .steps = {"New Title"},
         .setup =
             [](Editor& editor) {
                 // The blocking clip has id 30, starts at 400 and lasts 50 frames.
                 editor.sequence.video[1].clips.push_back(ardel::test::editor::clip(30, ClipKind::text, 400, 50));
             },
         .check =
             [](const Editor& editor, const EditCall&) {
                 const Clip& title = selectedClip(editor);
                 // The title must stay on V2 and be shortened; moving it to a free track at full
                 // length would fail here.
                 EXPECT_EQ(editor.sequence.find(title.id).first, (TrackRef{TrackType::video, 1}));
                 // From 100 to the blocking clip at 400 leaves 300 of the 500 frames asked for.
                 EXPECT_EQ(title.dur, 300);
             }},
        // A refused colour is read before the title is made: no clip, no step.
        {.tool = "add_title",
         .arguments = R"({"text":"Hello","colour":"red"})",
         .text = "Invalid colour \"red\" (use #RRGGBB or #AARRGGBB)",
         .isError = true},
        {.tool = "add_title",
         .arguments = R"({"text":"Hello","at":"soon"})",
         .text = "Invalid frame / timecode: soon",
         .isError = true},
    };
    runToolCases(cases, makeEditingBench);
}

TEST(TitleTools, SetText) {
    // Several arguments in one call are recorded as a single step. A bad colour refuses the whole
    // call, even when a valid "text" comes with it.
    const ToolCase cases[] = {
        {.tool = "set_text",
         .arguments =
             R"({"clip_id":5,"text":"Bye","line_spacing":"abc","shadow_colour":"#112233","align":"right","font_size":"big"})",
         .steps = {"Text"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 const Clip& clip = *editor.sequence.clip(5);
                 EXPECT_EQ(clip.text.text, "Bye");
                 // "abc" is no number, so the call goes through with 1.2 as the line spacing;
                 // "big" for the font size is treated alike.
                 EXPECT_EQ(clip.text.leading, 1.2);
                 // Unlike add_title, set_text does take the shadow colour and the line spacing.
                 EXPECT_EQ(clip.text.shadowColour, 0xff112233u);
                 EXPECT_EQ(clip.text.align, 2);
                 EXPECT_EQ(clip.text.size, TextStyle{}.size);
                 // Only add_title derives the clip's name from its text; changing the text later
                 // leaves the name alone.
                 EXPECT_EQ(clip.name, "Picture");
                 EXPECT_EQ(call.structured()["text"]["text"].toString(), "Bye");
             }},
        {.tool = "set_text",
         .arguments = R"({"clip_id":5,"line_spacing":2.5,"stroke_width":4})",
         .steps = {"Text"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 // A readable number does reach the style, which shows that the 1.2 in the row
                 // before comes from the unreadable value and not from an ignored argument.
                 EXPECT_EQ(editor.sequence.clip(5)->text.leading, 2.5);
                 EXPECT_EQ(editor.sequence.clip(5)->text.stroke, 4.0);
             }},
        {.tool = "set_text",
         .arguments = R"({"clip_id":5,"text":"X","colour":"red"})",
         .text = "Invalid colour \"red\" (use #RRGGBB or #AARRGGBB)",
         .isError = true},
        {.tool = "set_text",
         .arguments = R"({"clip_id":5,"text":"X","shadow_colour":"#zz0000"})",
         .text = "Tool failed: no hexadecimal digits in colour \"#zz0000\"",
         .isError = true},
        {.tool = "set_text", .arguments = R"({"clip_id":1,"text":"X"})", .text = "Not a text clip", .isError = true},
    };
    runToolCases(cases, makeEditingBench);
}

TEST(ShapeTools, AddShapeAndSetShape) {
    // "circle", "rect" and "rounded" are accepted besides the names listed in the error message,
    // but letter case counts, so "Rectangle" is refused. In the out-of-range row each number is a
    // valid double, yet x plus half the width is 2.55e308, beyond the largest double of about
    // 1.8e308.
    const ToolCase cases[] = {
        {.tool = "add_shape",
         .arguments = R"({"type":"circle"})",
         .steps = {"New Shape"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 const Clip& shape = selectedClip(editor);
                 EXPECT_EQ(call.structured()["kind"].toString(), "shape");
                 EXPECT_EQ(shape.shape.type, ShapeType::ellipse);
             }},
        // 200 × 100 centred on 1920 × 1080: top-left (860, 490), so the centre offset is 0.
        {.tool = "add_shape",
         .arguments = R"({"type":"ellipse","width":200,"height":100})",
         .steps = {"New Shape"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 const Clip& shape = selectedClip(editor);
                 // The size is taken over because both width and height were given; one alone is
                 // not enough for add_shape.
                 EXPECT_EQ(shape.shape.w, 200.0);
                 EXPECT_EQ(shape.shape.h, 100.0);
                 // x and y name the top-left corner, while the stored position refers to the
                 // centre. With x and y at 0 the next row gets 0 + 100 - 960 = -860 and 0 + 50 -
                 // 540 = -490.
                 EXPECT_EQ(positionOf(shape), std::make_pair(0.0, 0.0));
             }},
        {.tool = "add_shape",
         .arguments = R"({"type":"rect","width":200,"height":100,"x":0,"y":0})",
         .steps = {"New Shape"},
         .check = [](const Editor& editor,
                     const EditCall&) { EXPECT_EQ(positionOf(selectedClip(editor)), std::make_pair(-860.0, -490.0)); }},
        // Only a width: the Editor's own rectangle, 35 % of the width by 18 % of the height.
        {.tool = "add_shape",
         .arguments = R"({"type":"rectangle","width":200})",
         .steps = {"New Shape"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 // The requested width of 200 is dropped and the shape is 672 × 194.4.
                 // EXPECT_DOUBLE_EQ allows for the last bits of these products, which may depend
                 // on the order of the multiplications.
                 EXPECT_DOUBLE_EQ(selectedClip(editor).shape.w, 0.35 * 1920);
                 EXPECT_DOUBLE_EQ(selectedClip(editor).shape.h, 0.18 * 1080);
             }},
        {.tool = "add_shape",
         .arguments =
             R"({"type":"rounded_rectangle","fill":"#00FF00","filled":false,"stroke_width":3,"stroke_colour":"#80FFFFFF",
             "corner":"abc","duration_frames":10})",
         .steps = {"New Shape"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 const Clip& shape = selectedClip(editor);
                 EXPECT_EQ(shape.shape.type, ShapeType::roundedRectangle);
                 // The fill colour is stored although "filled" is false, so it is there if filling
                 // is turned on later.
                 EXPECT_EQ(shape.shape.fill, 0xff00ff00u);
                 EXPECT_FALSE(shape.shape.filled);
                 EXPECT_EQ(shape.shape.stroke, 3.0);
                 // Eight digits are read as alpha first, so 80 is the opacity and not part of the
                 // red.
                 EXPECT_EQ(shape.shape.strokeColour, 0x80ffffffu);
                 // The corner sent was "abc"; the shape is still made, with a radius of 32.
                 EXPECT_EQ(shape.shape.corner, 32.0);
                 EXPECT_EQ(shape.dur, 10);
             }},
        {.tool = "add_shape",
         .arguments = R"({"type":"hexagon"})",
         .text = "Invalid shape type \"hexagon\" (rectangle, rounded_rectangle, ellipse)",
         .isError = true},
        {.tool = "add_shape",
         .arguments = R"({"type":"Rectangle"})",
         .text = "Invalid shape type \"Rectangle\" (rectangle, rounded_rectangle, ellipse)",
         .isError = true},
        {.tool = "add_shape",
         .arguments = R"({"type":"rect","fill":"nope"})",
         .text = "Invalid colour \"nope\" (use #RRGGBB or #AARRGGBB)",
         .isError = true},
        {.tool = "add_shape",
         .arguments = R"({"type":"rect","width":1.7e308,"height":1,"x":1.7e308})",
         .text = "The shape's rectangle lies out of range",
         .isError = true},
        {.tool = "set_shape",
         .arguments = R"({"clip_id":20,"type":"rounded","width":"wide","height":50,"fill":"#FFFFFF"})",
         .steps = {"Shape"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 const ShapeStyle& shape = editor.sequence.clip(20)->shape;
                 EXPECT_EQ(shape.type, ShapeType::roundedRectangle);
                 // "wide" is no number, so the width is that of a default ShapeStyle, and the
                 // other arguments of the call still apply.
                 EXPECT_EQ(shape.w, ShapeStyle{}.w);
                 // Here the height counts without a valid width, whereas add_shape needs both.
                 EXPECT_EQ(shape.h, 50.0);
                 EXPECT_EQ(shape.fill, 0xffffffffu);
                 // The answer must describe the clip named in the call; set_shape works by id, so
                 // this check doesn't go through the selection.
                 EXPECT_EQ(call.structured()["id"].toInt64(), 20);
             }},
        {.tool = "set_shape",
         .arguments = R"({"clip_id":20,"type":"bad","width":10})",
         .text = "Invalid shape type \"bad\" (rectangle, rounded_rectangle, ellipse)",
         .isError = true},
        {.tool = "set_shape",
         .arguments = R"({"clip_id":20,"width":10,"stroke_colour":"#12"})",
         .text = "Invalid colour \"#12\" (use #RRGGBB or #AARRGGBB)",
         .isError = true},
        {.tool = "set_shape", .arguments = R"({"clip_id":5,"width":10})", .text = "Not a shape clip", .isError = true},
    };
    // The refused set_shape rows pair a valid width with a bad type or colour and list no step, so
    // one bad value must stop the whole change.
    runToolCases(cases, makeEditingBench);
}

}  // namespace
}  // namespace ardel::mcp::test
