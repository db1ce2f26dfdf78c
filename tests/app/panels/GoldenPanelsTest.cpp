// The list panels (markers, captions, history, export queue) and an assistant transcript as the
// software renderer paints them, against goldens in tests/data/panels: ImageMagick's count of
// pixels differing by more than 2 % may be at most 0.1 % of the picture. ARDEL_GOLDEN_DUMP
// writes the pictures (to make or review the goldens).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/panels/AiPanel.h"
#include "app/panels/ListPanels.h"
#include "tests/app/base/EnvironmentScope.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/ui/UiTestImages.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

// The tests put a headless Editor or a panel into a fixed state, size the panel and pass it to
// this helper, which snapshots its full local bounds. The size therefore has to be set before the
// call. The result is a share of the picture, so the limit of 0.1 % is written 0.001. The fixture
// keeps settings files in a scratch folder and starts from the small test project. Within a test,
// state carries over from one panel to the next.
double differingAgainstGolden(morvel::Component& c, const std::string& name) {
    return uitest::differingFromGolden(c.createComponentSnapshot(c.getLocalBounds()),
                                       test::dataDir() / "panels" / name);
}

class GoldenPanels : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture's members, the editor included, are built before SetUp runs, so these values
        // reach only what reads them from here on, such as the panels built in the test bodies.
        env.set("ARDEL_AI_FILE", (scratch.path() / "ai.json").string());
        env.set("ARDEL_PREFS_FILE", (scratch.path() / "Preferences.json").string());
        env.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
        editor->sequence = test::editor::smallProject(1);
    }
    void TearDown() override { guitest::drainMessages(); }

    guitest::RecordingPlatform platform;
    test::TempDir scratch;
    test::EnvironmentScope env;
    // Declared last and so destroyed first, while the platform, the scratch folder and the
    // environment still exist.
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
};

TEST_F(GoldenPanels, TheListPanels) {
    editor->sequence.markers = {{0, "Start", 0xff3cb371, 0, ""},
                                {40, "Chorus with a name long enough to be cut at the edge", 0xffe0a030, 20, "note"},
                                {90, "Ğüşiöç", 0xffd05a5a, -5, ""}};
    // Frame 45 lies inside the marker that starts at 40 and spans 20 frames, so that row is
    // painted lit and the other two are not.
    editor->playhead = 45;
    MarkersPanel markers(*editor);
    markers.setSize(420, 140);
    EXPECT_LE(differingAgainstGolden(markers, "markers.png"), 0.001);

    CaptionsPanel captions(*editor);
    captions.setSize(300, 200);
    editor->selectCaption(1);
    EXPECT_LE(differingAgainstGolden(captions, "captions.png"), 0.001);

    // Six edits and two undos leave Step 4 current, with Steps 5 and 6 still to redo. With the
    // opening position that makes seven rows of 22 px, which fit into the 200 px.
    for (int i = 0; i < 6; ++i)
        editor->edit(fmt::format("Step {}", i + 1), [](Sequence& s) { s.markers.push_back({}); });
    editor->undo();
    editor->undo();
    HistoryPanel history(*editor);
    history.setSize(300, 200);
    EXPECT_LE(differingAgainstGolden(history, "history.png"), 0.001);

    using State = Editor::QueueItem::State;
    const auto item = [](const char* label, State state) {
        Editor::QueueItem q;
        q.label = label;
        q.state = state;
        return q;
    };
    editor->exportQueue = {item("Interview.mp4", State::Done), item("Trailer.mov", State::Waiting),
                           item("Broken.gif", State::Failed), item("Stopped.mp4", State::Cancelled)};
    ExportQueuePanel queue(*editor);
    queue.setSize(300, 200);
    EXPECT_LE(differingAgainstGolden(queue, "export-queue.png"), 0.001);
}

TEST_F(GoldenPanels, ATranscript) {
    AiPanel panel(*editor);
    panel.setSize(320, 420);
    const auto event = [&](int kind, const char* text, const char* detail = "", bool ok = true) {
        AiEvent e = AiEvent::of(kind, morvel::String(text));
        e.detail = morvel::String(detail);
        e.ok = ok;
        panel.onEvent(e);
    };
    // The user's line is put straight into the entries; the rest of the transcript goes through
    // onEvent.
    panel.entries.push_back({AiPanel::Entry::user, "Mark the chorus and cut the silence", {}, true, {}});
    event(AiEvent::ToolCall, "add_marker", R"({"at": 40, "name": "Chorus"})");
    event(AiEvent::ToolResult, "add_marker");
    // The second call gets a result with ok false, so the picture holds a failed tool beside one
    // that worked.
    event(AiEvent::ToolCall, "split_clip", R"({"clip": 7, "at": 1200})");
    event(AiEvent::ToolResult, "split_clip", "clip 7 does not exist", false);
    event(AiEvent::Text, "I marked the chorus at frame 40. The silence could not be cut: clip 7 is gone.");
    event(AiEvent::Error, "The provider answered HTTP 529");
    event(AiEvent::Finished, "");
    EXPECT_LE(differingAgainstGolden(panel, "transcript.png"), 0.001);
}

}  // namespace
}  // namespace ardel
