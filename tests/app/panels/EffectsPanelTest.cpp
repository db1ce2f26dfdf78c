// The effects panel, headless: its tree against the published table, the search, header
// toggles, double-clicks as the Editor's steps, drags with their description and scrolling.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/panels/EffectsPanel.h"
#include "framework/core/JSON.h"
#include "framework/gui/DragAndDrop.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/panels/PanelTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace ardel {
namespace {

// Doubles as the drag container, so a drag begun in the panel can be read back from the host. Host
// and panel share an origin, so the y of a panel row is also the y to press in the host.
struct DragHost : widgettest::Host, morvel::DragAndDropContainer {
    DragHost() : Host(300, 1600) {}
};

// "Group: Sub (item, item); Sub (...)" per top group, as the table writes it.
std::vector<std::string> tree(const std::vector<EffectsPanel::Row>& rows) {
    std::vector<std::string> out;
    std::string line;
    bool inSub = false;
    // The bracket is closed only if an item opened it, so a collapsed category prints as its bare
    // name.
    const auto closeSub = [&] {
        if (inSub)
            line += ")";
        inSub = false;
    };
    for (const EffectsPanel::Row& r : rows) {
        if (r.depth == 0) {
            closeSub();
            if (!line.empty())
                out.push_back(line);
            line = r.label + ":";
        } else if (r.depth == 1) {
            closeSub();
            // A line still ending in its colon has no category yet: "Audio Effects:" takes "
            // Amplitude", and the next category is joined with "; ".
            line += (line.ends_with(":") ? " " : "; ") + r.label;
        } else {
            line += (inSub ? ", " : " (") + r.label;
            inSub = true;
        }
    }
    // No header follows the last group, so its bracket and line are finished here.
    closeSub();
    if (!line.empty())
        out.push_back(line);
    return out;
}

std::vector<std::string> labels(const std::vector<EffectsPanel::Row>& rows) {
    std::vector<std::string> out;
    for (const EffectsPanel::Row& r : rows)
        out.push_back(r.label);
    return out;
}

morvel::MouseEvent wheelEvent() {
    return morvel::MouseEvent({}, {}, nullptr, nullptr, 0.0, {}, 0.0, 0, false);
}

// Members are destroyed in reverse order, so the panel goes before the host that shows it and the
// editor it was built on.
class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        host.addAndMakeVisible(panel);
        panel.setBounds(0, 0, 300, 1600);
    }
    // Messages still queued run here, while the panel and editor exist.
    void TearDown() override { guitest::drainMessages(); }
    // Rows are 22 high and start 34 down, so row 3 is pressed at 34 + 66 + 11 = 111. This holds
    // only while the panel is not scrolled.
    void press(int row) {
        const float y = float(34 + 22 * row + 11);
        host.press(100.0f, y);
        host.release(100.0f, y);
    }

    guitest::RecordingPlatform platform;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    DragHost host;
    EffectsPanel panel{*editor};
};

TEST_F(Effects, TheTreeIsTheTable) {
    const std::vector<std::string> audioCategories{"Amplitude",  "Delay and Echo",  "Distortion", "Filter and EQ",
                                                   "Modulation", "Noise Reduction", "Reverb"};
    // At start the audio categories are collapsed: open them all by their headers.
    for (const std::string& category : audioCategories) {
        // Listed afresh for each category, because opening one moves the later ones: Amplitude's
        // four items push Delay and Echo from row 2 to row 6. The copy also predates the press, so
        // the item called Reverb is not yet in it and only the header of that name is pressed.
        const auto rows = panel.rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].label == category)
                press(int(i));
    }
    EXPECT_EQ(tree(panel.rows()),
              (std::vector<std::string>{
                  "Audio Effects: Amplitude (Gain, Dynamics (Compressor), Hard Limiter, Noise Gate); Delay and Echo "
                  "(Delay); Distortion (Saturation); Filter and EQ (Parametric EQ); Modulation (Chorus / Flanger, "
                  "Phaser); Noise Reduction (DeNoise, DeEsser); Reverb (Reverb)",
                  "Audio Transitions: Crossfade (Constant Power, Constant Gain)",
                  "Video Effects: Blur & Sharpen (Gaussian Blur, Sharpen); Channel (Invert); Color Correction "
                  "(Dadaduz Ozare, Brightness & Contrast, Tint, RGB Curves, Color Wheels, LUT (.cube)); Distort (Warp "
                  "Stabilizer, Transform); Graphics (Drop Shadow, Outer Glow, Outline, Gradient Fill, Typewriter); "
                  "Image Control (Black & White); Keying (Chroma Key, Track Matte Key); Stylize (Vignette, "
                  "Posterize); Time (Time Remapping); Transform (Crop, Flip, Mask)",
                  "Video Transitions: Dissolve (Cross Dissolve, Film Dissolve, Morph Cut, Dip to Black, Dip to "
                  "White); Slide & Wipe (Push, Slide, Wipe); Zoom & Iris (Cross Zoom, Iris Box, Iris Round)"}));
    // Items under a transition group are transitions, the rest effects.
    std::string group;
    // Relies on the categories opened above; collapsed ones would leave their items out of this
    // check.
    for (const EffectsPanel::Row& r : panel.rows()) {
        if (r.depth == 0)
            group = r.label;
        if (!r.isHeader) {
            EXPECT_EQ(r.kind, group.ends_with("Transitions") ? "transition" : "effect") << r.label;
        }
    }
}

TEST_F(Effects, StartsWithTheAudioCategoriesCollapsed) {
    const std::vector<std::string> all = labels(panel.rows());
    // Nine rows reach from the first group to the next one. A category left open would put an item
    // among them and shift the rest.
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 9),
              (std::vector<std::string>{"Audio Effects", "Amplitude", "Delay and Echo", "Distortion", "Filter and EQ",
                                        "Modulation", "Noise Reduction", "Reverb", "Audio Transitions"}));
}

TEST_F(Effects, SearchKeepsMatchesAndTheirHeaders) {
    struct Case {
        const char* query;
        std::vector<std::string> rows;
    };
    // Case is ignored and only item names count: "BLUR" leaves out Sharpen although its category
    // matches, and "stylize", a category name alone, finds nothing. "gain" finds Gain inside a
    // collapsed category.
    for (const Case& c :
         {Case{"BLUR", {"Video Effects", "Blur & Sharpen", "Gaussian Blur"}},
          {"dissolve", {"Video Transitions", "Dissolve", "Cross Dissolve", "Film Dissolve"}},
          {"stylize", {}},
          {"gain", {"Audio Effects", "Amplitude", "Gain", "Audio Transitions", "Crossfade", "Constant Gain"}}}) {
        panel.searchField().setText(c.query);
        EXPECT_EQ(labels(panel.rows()), c.rows) << c.query;
    }
    // The audio category stays collapsed under the search; clearing it closes the group again.
    EXPECT_TRUE(panel.collapsedGroups().contains("ae/Amplitude"));
    panel.searchField().setText({});
    // -1 means that the label has no row at present.
    EXPECT_EQ(panel.rowCentreY("Gain"), -1);
}

TEST_F(Effects, DoubleClicksAreTheEditorsSteps) {
    editor->sequence = test::editor::smallProject(1);
    const auto clickTwiceAt = [&](int y) {
        // The last argument is the click count; the second press carries 2, which makes the pair a
        // double-click.
        host.peer().onMouseDown(morvel::MouseButton::left, 100.0f, float(y), {}, 1);
        host.release(100.0f, float(y));
        host.peer().onMouseDown(morvel::MouseButton::left, 100.0f, float(y), {}, 2);
        host.release(100.0f, float(y));
    };
    const auto clickTwice = [&](const char* label) {
        // Stops a missing row's -1 from being clicked as a position. A failed ASSERT leaves only
        // this lambda, and the test goes on.
        ASSERT_GE(panel.rowCentreY(label), 0) << label;
        clickTwiceAt(panel.rowCentreY(label));
    };
    clickTwice("Cross Dissolve");
    EXPECT_TRUE(editor->undoStack.empty());  // nothing selected
    editor->select({3}, false);
    clickTwice("Cross Dissolve");
    const auto names = editor->historyNames();
    // One double-click with a selection leaves two steps of the same name. The ASSERT also guards
    // the two indexed reads below.
    ASSERT_EQ(editor->undoStack.size(), 2u);
    EXPECT_EQ(names[0].toStdString(), "Apply Cross Dissolve");
    EXPECT_EQ(names[1].toStdString(), "Apply Cross Dissolve");
    editor->select({3}, false);
    clickTwice("Gaussian Blur");
    EXPECT_EQ(editor->historyNames().back().toStdString(), "Add Gaussian Blur");
    const std::size_t steps = editor->undoStack.size();
    const auto rows = panel.rows();
    const auto header =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.label == "Video Effects"; });
    // With the audio categories collapsed, Video Effects is row 12, so the click lands at 34 + 264
    // + 11 = 309.
    clickTwiceAt(34 + 22 * int(header - rows.begin()) + 11);  // a header: toggles, no step
    EXPECT_EQ(editor->undoStack.size(), steps);
}

TEST_F(Effects, DragsCarryKindAndName) {
    const int y = panel.rowCentreY("Iris Box");
    host.press(100.0f, float(y));
    // Three pixels from the press is still a click; six, below, is a drag.
    host.move(103.0f, float(y));
    EXPECT_FALSE(host.isDragAndDropActive());
    host.move(106.0f, float(y));
    ASSERT_TRUE(host.isDragAndDropActive());
    // Compared as text, so the order of the keys matters as well as their values.
    EXPECT_EQ(morvel::JSON::toString(host.getCurrentDragDescription()).toStdString(),
              R"({"type":"transition","name":"Iris Box"})");
    host.release(106.0f, float(y));
    guitest::drainMessages();
    // A header never starts one.
    host.press(100.0f, float(34 + 11));
    // 29 pixels down, well beyond the distance that started the drag above.
    host.move(100.0f, float(34 + 40));
    EXPECT_FALSE(host.isDragAndDropActive());
    host.release(100.0f, float(34 + 40));
}

TEST_F(Effects, ScrollingStopsAtTheEnd) {
    panel.setBounds(0, 0, 300, 200);
    const int rows = int(panel.rows().size());
    for (int i = 0; i < 40; ++i)
        panel.mouseWheelMove(wheelEvent(), {0.0f, -1.0f, false});
    // The end is where the last row meets the panel's bottom edge. The 63 rows shown at the start
    // give 1386 - 200 + 34 = 1220, so 40 notches must average at least 30.5 pixels each to get
    // there.
    EXPECT_EQ(panel.scroll(), 22 * rows - 200 + 34);
    panel.mouseWheelMove(wheelEvent(), {0.0f, 40.0f, true});
    EXPECT_EQ(panel.scroll(), 0);
    // Now the rows need only 1420 of the 2000 pixels. The same sum would give -580, and the offset
    // has to stay at 0.
    panel.setBounds(0, 0, 300, 2000);
    panel.mouseWheelMove(wheelEvent(), {0.0f, -1.0f, false});
    EXPECT_EQ(panel.scroll(), 0);
}

}  // namespace
}  // namespace ardel
