// The transition, title and shape tools through Server::handle: exact answers, the steps
// recorded, and refusals that leave the project (or, after a creating step, that step alone).
#include <gtest/gtest.h>

#include "app/model/values/EffectParams.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/mcp/EditingToolTestSupport.h"

namespace ardel::mcp::test {
namespace {

using morvel::Var;

// Hands back the clip that add_title or add_shape has just made, which those tools leave selected.
// A missing selection is recorded with EXPECT rather than ASSERT, because gtest's ASSERT macros
// can only be used in functions returning void; the test then runs on with an empty clip instead
// of dereferencing null.
const Clip& selectedClip(const Editor& editor) {
    const Clip* clip = editor.primarySelectedClip();
    EXPECT_NE(clip, nullptr);
    // Static because the function returns a reference: a plain local would be gone before the
    // caller reads it.
    static const Clip none;
    return clip != nullptr ? *clip : none;
}

// Reads the clip's offset from its motion effect, in pixels from the centre of the canvas. Without
// that effect it returns (0, 0), which is also the right answer for a centred clip, so the EXPECT
// below is what makes such a case fail.
std::pair<double, double> positionOf(const Clip& clip) {
    const Effect* motion = clip.findEffect(EffectType::motion);
    EXPECT_NE(motion, nullptr);
    if (motion == nullptr)
        return {};
    return {motion->params[MotionParam::positionX].value, motion->params[MotionParam::positionY].value};
}

TEST(TransitionTools, AddSetAndRemove) {
    // Each row gives the tool, its arguments, the expected answer, whether it is an error, the
    // steps recorded, and optionally a check and a setup. Without a type, a visual clip gets Cross
    // Dissolve and an audio clip Constant Power. Type names match loosely: "dip-to-black" finds
    // Dip to Black and "wipe" finds Wipe. A requested duration is a second step after the one that
    // applies the type, so those rows list two names.
    const EffectToolCase cases[] = {
        // Audio clip 11 touches 12: the transition lives on 12's start.
        {"add_transition",
         R"({"clip_id":11,"edge":"end"})",
         R"({"clip_id":12,"edge":"start","type":"Constant Power","duration":25})",
         false,
         {"Apply Constant Power"}},
        {"add_transition",
         R"({"clip_id":2,"edge":"end"})",
         R"({"clip_id":3,"edge":"start","type":"Cross Dissolve","duration":25})",
         false,
         {"Apply Cross Dissolve"}},
        {"add_transition",
         R"({"clip_id":3,"edge":"end","type":"dip-to-black"})",
         R"({"clip_id":3,"edge":"end","type":"Dip to Black","duration":25})",
         false,
         {"Apply Dip to Black"}},
        {"add_transition",
         R"({"clip_id":3,"edge":"start","type":"Constant Power"})",
         "Use a video transition on a visual clip",
         true,
         {}},
        {"add_transition",
         R"({"clip_id":13,"edge":"end","type":"Cross Dissolve"})",
         "Use an audio transition on an audio clip",
         true,
         {}},
        {"add_transition", R"({"clip_id":3,"edge":"end","type":"fade"})", "Unknown transition \"fade\"", true, {}},
        {"add_transition",
         R"({"clip_id":4,"edge":"start","duration_frames":12})",
         R"({"clip_id":4,"edge":"start","type":"Cross Dissolve","duration":12})",
         false,
         {"Apply Cross Dissolve", "Transition Duration"}},
        // No number: 30 frames; too long: the clip's length.
        {"add_transition",
         R"({"clip_id":5,"edge":"start","duration_frames":"abc"})",
         R"({"clip_id":5,"edge":"start","type":"Cross Dissolve","duration":30})",
         false,
         {"Apply Cross Dissolve", "Transition Duration"}},
        {"add_transition",
         R"({"clip_id":4,"edge":"start","duration_frames":1e12})",
         R"({"clip_id":4,"edge":"start","type":"Cross Dissolve","duration":30})",
         false,
         {"Apply Cross Dissolve", "Transition Duration"}},
        {"add_transition", R"({"clip_id":77,"edge":"start"})", "No clip with id 77 in the active sequence", true, {}},
        {"set_transition",
         R"({"clip_id":2,"edge":"start","type":"wipe","duration_frames":6})",
         R"({"type":"Wipe","duration":6})",
         false,
         {"Change Transition to Wipe", "Transition Duration"}},
        {"set_transition",
         R"({"clip_id":2,"edge":"start","type":"Constant Gain"})",
         R"({"type":"Cross Dissolve","duration":10})",
         false,
         {}},
        {"set_transition",
         R"({"clip_id":2,"edge":"start","type":"bogus","duration_frames":6})",
         "Unknown transition \"bogus\"",
         true,
         {}},
        {"set_transition", R"({"clip_id":999,"edge":"start"})", "No transition there", true, {}},
        {"set_transition", R"({"clip_id":3,"edge":"end"})", "No transition there", true, {}},
        {"remove_transition",
         R"({"clip_id":4,"edge":"middle"})",
         "Removed",
         false,
         {"Remove Transition"},
         [](const Var&, const Editor& editor) { EXPECT_FALSE(editor.sequence.clip(4)->tout.exists()); }},
        {"remove_transition",
         R"({"clip_id":2,"edge":"start"})",
         "Removed",
         false,
         {"Remove Transition"},
         [](const Var&, const Editor& editor) { EXPECT_FALSE(editor.sequence.clip(2)->tin.exists()); }},
        {"remove_transition", R"({"clip_id":2,"edge":"end"})", "No transition there", true, {}},
        {"remove_transition",
         R"({"clip_id":999,"edge":"end"})",
         "No clip with id 999 in the active sequence",
         true,
         {}},
    };
    // Rows do not build on each other: one sets clip 2's start to a 6-frame Wipe, yet the next
    // still reads Cross Dissolve at 10. That next row shows set_transition answering a type of the
    // wrong kind with the unchanged transition and no step, where add_transition returns an error.
    // An unknown type is refused before the duration is applied, hence no step there either. An
    // edge that is neither start nor end, such as "middle", acts on the end.
    runCases(cases);
}

TEST(TitleTools, AddTitle) {
    // 39 bytes, so that the two-byte character added next takes up bytes 40 and 41 and a cut at 40
    // would fall in its middle. The name must then back off to these 39.
    const std::string ascii39(39, 'a');
    // The cases hold bare pointers from c_str(), so this string and the next must stay alive and
    // unchanged until runCases returns.
    static const std::string split = R"({"text":")" + ascii39 + "\xc3\xa9" + R"(tail"})";
    // Plain one-byte characters, so here the cut falls at exactly 40.
    static const std::string long45 = R"({"text":")" + std::string(45, 'b') + R"("})";
    const EffectToolCase cases[] = {
        {"add_title",
         R"({"text":"Hello"})",
         "",
         false,
         {"New Title"},
         [](const Var& result, const Editor& editor) {
             // The new title is found through the selection, and its id must equal the one in the
             // answer, since a client needs that id for follow-up calls such as set_text.
             const Clip& title = selectedClip(editor);
             EXPECT_EQ(result["id"].toInt64(), title.id);
             EXPECT_EQ(result["kind"].toString(), "text");
             EXPECT_EQ(title.name, "Hello");
             EXPECT_EQ(title.text.text, "Hello");
             // Alignment is stored as a number: 0 for left, 1 for centre, 2 for right. With no
             // "align" argument a title is centred.
             EXPECT_EQ(title.text.align, 1);
             // The request has no "at", so frame 30 comes from the state of the project and not
             // from the arguments.
             EXPECT_EQ(title.start, 30);
             EXPECT_EQ(positionOf(title), std::make_pair(0.0, 0.0));
         }},
        {"add_title",
         R"({"text":"Hi","at":5,"x":1000,"y":500,"align":"middle","colour":"#FF0000","bold":false,"italic":true,
             "font":"DejaVu Sans","font_size":50,"background":true,"background_colour":"0x80102030",
             "stroke_width":"abc","stroke_colour":"#00FF00","shadow":true,"line_spacing":3,"shadow_colour":"#123456"})",
         "",
         false,
         {"New Title"},
         [](const Var&, const Editor& editor) {
             const Clip& title = selectedClip(editor);
             // Starts as a copy of the actual style and then overwrites just the fields the
             // request names. A field that is not overwritten is compared with itself and cannot
             // fail, which is why line spacing and shadow colour get their own checks against a
             // default TextStyle afterwards.
             TextStyle want = title.text;
             want.text = "Hi";
             want.font = "DejaVu Sans";
             want.size = 50.0;
             // A six-digit colour has no alpha, so it is stored as opaque: #FF0000 becomes
             // 0xffff0000.
             want.colour = 0xffff0000u;
             want.bold = false;
             want.italic = true;
             // "middle" is accepted as another word for centre.
             want.align = 1;
             want.bg = true;
             // Eight digits carry alpha first, here 0x80, and a 0x prefix is accepted in place of
             // the #.
             want.bgColour = 0x80102030u;
             // A stroke width that is not a number reads as 0 and does not refuse the call.
             want.stroke = 0.0;
             want.strokeColour = 0xff00ff00u;
             want.shadow = true;
             EXPECT_EQ(title.text, want);
             // add_title leaves line spacing and the shadow colour to set_text.
             EXPECT_EQ(title.text.leading, TextStyle{}.leading);
             // The request did send "#123456" for this, so equality with the default proves that
             // add_title ignored it.
             EXPECT_EQ(title.text.shadowColour, TextStyle{}.shadowColour);
             EXPECT_EQ(title.start, 5);
             // Arguments are canvas pixels from the top-left corner, while the motion effect
             // stores the distance from the centre. On 1920 × 1080 that is 1000 − 960 = 40 and 500
             // − 540 = −40.
             EXPECT_EQ(positionOf(title), std::make_pair(40.0, -40.0));
         }},
        {"add_title",
         R"({"text":"L","align":"left"})",
         "",
         false,
         {"New Title"},
         [](const Var&, const Editor& editor) { EXPECT_EQ(selectedClip(editor).text.align, 0); }},
        {"add_title",
         R"({"text":"R","align":"right"})",
         "",
         false,
         {"New Title"},
         [](const Var&, const Editor& editor) { EXPECT_EQ(selectedClip(editor).text.align, 2); }},
        // The name is cut at 40 bytes, before a character the cut would split.
        {"add_title",
         split.c_str(),
         "",
         false,
         {"New Title"},
         [ascii39](const Var&, const Editor& editor) { EXPECT_EQ(selectedClip(editor).name, ascii39); }},
        {"add_title",
         long45.c_str(),
         "",
         false,
         {"New Title"},
         [](const Var&, const Editor& editor) { EXPECT_EQ(selectedClip(editor).name, std::string(40, 'b')); }},
        {"add_title",
         R"({"text":"One","duration_frames":0})",
         "",
         false,
         {"New Title", "Duration"},
         [](const Var& result, const Editor& editor) {
             // A length of 0 is raised to one frame, and the answer reports the length really set,
             // not the one asked for.
             EXPECT_EQ(selectedClip(editor).dur, 1);
             EXPECT_EQ(result["duration"].toInt64(), 1);
         }},
        // V2 is free from 60 to the clip at 400: 500 frames from 100 end there.
        {"add_title",
         R"({"text":"Long","at":100,"duration_frames":500})",
         "",
         false,
         {"New Title", "Duration"},
         [](const Var&, const Editor& editor) {
             const Clip& title = selectedClip(editor);
             // Track indices count from zero, so video 1 is V2. The title has to land there for
             // the clip at 400 to limit it.
             EXPECT_EQ(editor.sequence.find(title.id).first, (TrackRef{TrackType::video, 1}));
             // 100 + 500 would end at 600, over the clip at 400, so the title is shortened to 400
             // − 100 = 300 frames rather than refused or moved to another track.
             EXPECT_EQ(title.dur, 300);
         },
         [](Editor& editor) {
             // Setup, run before the tool is called. The clip goes straight into the track's list,
             // not through an edit, so the expected steps hold just those of the tool itself.
             editor.sequence.video[1].clips.push_back(ardel::test::editor::clip(30, ClipKind::text, 400, 50));
         }},
        // A refused colour is read before the title is made: no clip, no step.
        {"add_title",
         R"({"text":"Hello","colour":"red"})",
         "Invalid colour \"red\" (use #RRGGBB or #AARRGGBB)",
         true,
         {}},
        {"add_title", R"({"text":"Hello","at":"soon"})", "Invalid frame / timecode: soon", true, {}},
    };
    // The refused rows expect an empty step list: a colour or a start that cannot be read must
    // leave no half-made title behind.
    runCases(cases);
}

TEST(TitleTools, SetText) {
    // However many fields one call changes, it records a single "Text" step. In the refused rows a
    // valid "text" stands beside the bad colour, so the empty step list shows that nothing is
    // applied until all the arguments have been read. The two bad colours take different routes:
    // "colour" gets the tool's own message, while "shadow_colour" fails in the conversion and
    // comes back with the "Tool failed:" prefix.
    const EffectToolCase cases[] = {
        {"set_text",
         R"({"clip_id":5,"text":"Bye","line_spacing":"abc","shadow_colour":"#112233","align":"right","font_size":"big"})",
         "",
         false,
         {"Text"},
         [](const Var& result, const Editor& editor) {
             const Clip& clip = *editor.sequence.clip(5);
             EXPECT_EQ(clip.text.text, "Bye");
             // Text that is not a number falls back to a spacing of 1.2, unlike add_title's stroke
             // width, which falls back to 0.
             EXPECT_EQ(clip.text.leading, 1.2);
             EXPECT_EQ(clip.text.shadowColour, 0xff112233u);
             EXPECT_EQ(clip.text.align, 2);
             // "big" is not a number either, and the size ends up equal to that of a default
             // TextStyle.
             EXPECT_EQ(clip.text.size, TextStyle{}.size);
             // add_title names the clip after its text, but a later set_text leaves the name
             // alone.
             EXPECT_EQ(clip.name, "Picture");
             // The answer nests the whole style under "text", and the words themselves are a field
             // of that name inside it.
             EXPECT_EQ(result["text"]["text"].toString(), "Bye");
         }},
        {"set_text",
         R"({"clip_id":5,"line_spacing":2.5,"stroke_width":4})",
         "",
         false,
         {"Text"},
         [](const Var&, const Editor& editor) {
             // Line spacing is honoured here, although add_title ignores the same argument.
             EXPECT_EQ(editor.sequence.clip(5)->text.leading, 2.5);
             EXPECT_EQ(editor.sequence.clip(5)->text.stroke, 4.0);
         }},
        {"set_text",
         R"({"clip_id":5,"text":"X","colour":"red"})",
         "Invalid colour \"red\" (use #RRGGBB or #AARRGGBB)",
         true,
         {}},
        {"set_text",
         R"({"clip_id":5,"text":"X","shadow_colour":"#zz0000"})",
         "Tool failed: no hexadecimal digits in colour \"#zz0000\"",
         true,
         {}},
        {"set_text", R"({"clip_id":1,"text":"X"})", "Not a text clip", true, {}},
    };
    runCases(cases);
}

TEST(ShapeTools, AddShapeAndSetShape) {
    // Shape names are matched exactly, with a few short forms: "circle" gives an ellipse, "rect" a
    // rectangle and "rounded" a rounded rectangle. Case matters, so "Rectangle" is refused,
    // whereas transition types match whatever their case.
    const EffectToolCase cases[] = {
        {"add_shape",
         R"({"type":"circle"})",
         "",
         false,
         {"New Shape"},
         [](const Var& result, const Editor& editor) {
             const Clip& shape = selectedClip(editor);
             EXPECT_EQ(result["kind"].toString(), "shape");
             EXPECT_EQ(shape.shape.type, ShapeType::ellipse);
         }},
        // 200 × 100 centred on 1920 × 1080: top-left (860, 490), so the centre offset is 0.
        {"add_shape",
         R"({"type":"ellipse","width":200,"height":100})",
         "",
         false,
         {"New Shape"},
         [](const Var&, const Editor& editor) {
             const Clip& shape = selectedClip(editor);
             EXPECT_EQ(shape.shape.w, 200.0);
             EXPECT_EQ(shape.shape.h, 100.0);
             EXPECT_EQ(positionOf(shape), std::make_pair(0.0, 0.0));
         }},
        {"add_shape",
         R"({"type":"rect","width":200,"height":100,"x":0,"y":0})",
         "",
         false,
         {"New Shape"},
         [](const Var&, const Editor& editor) {
             // x and y place the top-left corner, but the motion effect moves the centre. A 200 ×
             // 100 shape at (0, 0) has its centre at (100, 50), which gives 100 − 960 = −860 and
             // 50 − 540 = −490.
             EXPECT_EQ(positionOf(selectedClip(editor)), std::make_pair(-860.0, -490.0));
         }},
        // Only a width: the Editor's own rectangle, 35 % of the width by 18 % of the height.
        {"add_shape",
         R"({"type":"rectangle","width":200})",
         "",
         false,
         {"New Shape"},
         [](const Var&, const Editor& editor) {
             // The given width of 200 is dropped because it takes width and height together to
             // replace the default rectangle. That makes 672 × 194.4, compared with
             // EXPECT_DOUBLE_EQ because such products may differ in the last bits.
             EXPECT_DOUBLE_EQ(selectedClip(editor).shape.w, 0.35 * 1920);
             EXPECT_DOUBLE_EQ(selectedClip(editor).shape.h, 0.18 * 1080);
         }},
        {"add_shape",
         R"({"type":"rounded_rectangle","fill":"#00FF00","filled":false,"stroke_width":3,"stroke_colour":"#80FFFFFF",
             "corner":"abc","duration_frames":10})",
         "",
         false,
         {"New Shape", "Duration"},
         [](const Var&, const Editor& editor) {
             const Clip& shape = selectedClip(editor);
             EXPECT_EQ(shape.shape.type, ShapeType::roundedRectangle);
             // The fill colour is stored even though "filled" is false; the two are separate
             // settings.
             EXPECT_EQ(shape.shape.fill, 0xff00ff00u);
             EXPECT_FALSE(shape.shape.filled);
             EXPECT_EQ(shape.shape.stroke, 3.0);
             EXPECT_EQ(shape.shape.strokeColour, 0x80ffffffu);
             // A corner radius that is not a number becomes 32.
             EXPECT_EQ(shape.shape.corner, 32.0);
             // As with titles, the length is set after the shape is made, and so appears as a
             // second step.
             EXPECT_EQ(shape.dur, 10);
         }},
        {"add_shape",
         R"({"type":"hexagon"})",
         "Invalid shape type \"hexagon\" (rectangle, rounded_rectangle, ellipse)",
         true,
         {}},
        {"add_shape",
         R"({"type":"Rectangle"})",
         "Invalid shape type \"Rectangle\" (rectangle, rounded_rectangle, ellipse)",
         true,
         {}},
        {"add_shape",
         R"({"type":"rect","fill":"nope"})",
         "Invalid colour \"nope\" (use #RRGGBB or #AARRGGBB)",
         true,
         {}},
        {"add_shape",
         R"({"type":"rect","width":1.7e308,"height":1,"x":1.7e308})",
         "The shape's rectangle lies out of range",
         true,
         {}},
        {"set_shape",
         R"({"clip_id":20,"type":"rounded","width":"wide","height":50,"fill":"#FFFFFF"})",
         "",
         false,
         {"Shape"},
         [](const Var& result, const Editor& editor) {
             // set_shape works on clip 20, the project's own shape clip, and changes just the
             // fields it is given, all in one "Shape" step.
             const ShapeStyle& shape = editor.sequence.clip(20)->shape;
             EXPECT_EQ(shape.type, ShapeType::roundedRectangle);
             // "wide" is not a number, and the width ends up equal to that of a default
             // ShapeStyle. The height in the same call still takes effect.
             EXPECT_EQ(shape.w, ShapeStyle{}.w);
             EXPECT_EQ(shape.h, 50.0);
             EXPECT_EQ(shape.fill, 0xffffffffu);
             EXPECT_EQ(result["id"].toInt64(), 20);
         }},
        {"set_shape",
         R"({"clip_id":20,"type":"bad","width":10})",
         "Invalid shape type \"bad\" (rectangle, rounded_rectangle, ellipse)",
         true,
         {}},
        {"set_shape",
         R"({"clip_id":20,"width":10,"stroke_colour":"#12"})",
         "Invalid colour \"#12\" (use #RRGGBB or #AARRGGBB)",
         true,
         {}},
        {"set_shape", R"({"clip_id":5,"width":10})", "Not a shape clip", true, {}},
    };
    // In the out-of-range row each number fits in a double, but the centre does not: 1.7e308 +
    // 0.85e308 overflows to infinity, so the rectangle is refused before a clip is made. The
    // refused set_shape rows pair a valid width with a bad type or colour and expect no step, so
    // the width must not be applied on its own.
    runCases(cases);
}

}  // namespace
}  // namespace ardel::mcp::test
