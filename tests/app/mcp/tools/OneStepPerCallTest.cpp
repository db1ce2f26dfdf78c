// One tool call, one undo step: the creating tools apply what else the call asks for (a length,
// a mask's place and settings, a transition's length after a change of type) inside the
// creating step, named as it, so that one `undo` call gives back the project as no call had
// touched it.
#include <gtest/gtest.h>

#include "tests/app/mcp/tools/EditingToolSupport.h"

namespace ardel::mcp::test {
namespace {

TEST(OneStepPerCall, OneUndoCallTakesBackTheWholeCall) {
    struct Row {
        const char* tool;
        const char* arguments;
        const char* step;
    };
    const Row rows[] = {
        {"add_title", R"({"text":"One","at":300,"duration_frames":40})", "New Title"},
        {"add_shape", R"({"type":"ellipse","at":300,"duration_frames":10})", "New Shape"},
        {"add_color_matte", R"({"at":400,"duration_frames":12})", "Color Matte"},
        {"add_adjustment_layer", R"({"at":0,"duration_frames":5000})", "Adjustment Layer"},
        {"add_transition", R"({"clip_id":4,"edge":"start","duration_frames":12})", "Apply Cross Dissolve"},
        {"set_transition", R"({"clip_id":2,"edge":"start","type":"wipe","duration_frames":6})",
         "Change Transition to Wipe"},
        {"set_transition", R"({"clip_id":2,"edge":"start","duration_frames":6})", "Transition Duration"},
        {"add_mask", R"({"clip_id":1,"shape":"bezier","points":[[0,0],[100,0],[0,100]]})", "Add Bezier Mask"},
        {"add_mask", R"({"clip_id":1,"shape":"ellipse","feather":5,"inverted":true})", "Add Ellipse Mask"},
        {"new_sequence", R"({"name":"Second","fps":25,"width":640,"height":360})", "New Sequence"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tool) + " " + row.arguments);
        ToolBench bench = makeEditingBench();
        Editor& editor = *bench.editor;
        const std::string before = sequencesJson(editor);
        const EditCall call = callEditingTool(editor, *bench.server, row.tool, row.arguments);
        ASSERT_FALSE(call.isError) << call.text;
        ASSERT_TRUE(call.changed);
        EXPECT_EQ(call.steps, std::vector<std::string>{row.step});
        const EditCall undone = callEditingTool(editor, *bench.server, "undo", "{}");
        EXPECT_EQ(undone.text, "Undid 1 step(s)");
        EXPECT_EQ(sequencesJson(editor), before);
    }
}

}  // namespace
}  // namespace ardel::mcp::test
