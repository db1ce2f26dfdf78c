// The assistant panel from fake events: the transcript's wrapping (Turkish letters, emoji, a
// long path, a character wider than the line) always in whole UTF-8 characters, tool details
// cut at a character boundary, answers joined, progress lines removed at the end, requests
// stripped, and the text size kept within its bounds and saved.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <chrono>
#include <memory>
#include <thread>

#include "app/panels/AiPanel.h"
#include "app/ui/Preferences.h"
#include "app/ui/Theme.h"
#include "tests/app/ai/FakeProvider.h"
#include "tests/app/base/EnvironmentScope.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using Strings = std::vector<std::string>;

// Feeds a real AiPanel over a headless editor and reads back what it keeps: the entries built from
// events and the lines its transcript lays out from them. Most tests call onEvent through event(),
// a few press the panel's buttons, and the last one sends a request to a loopback stub and waits
// for the agent's replies to come through the message queue. Wrapped text goes through judged(),
// so a separate UTF-8 decoder has the say. The settings and preferences paths point into a temp
// folder that each test gets anew.
class AiPanelTest : public ::testing::Test {
protected:
    // The paths are set before the panel is built, so that its constructor too sees the scratch
    // files and not the user's own settings.
    void SetUp() override {
        env.set("ARDEL_AI_FILE", (scratch.path() / "ai.json").string());
        env.set("ARDEL_PREFS_FILE", (scratch.path() / "Preferences.json").string());
        env.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
        panel = std::make_unique<AiPanel>(*editor);
        panel->setSize(320, 600);
    }
    // Calls onEvent directly, so entries can be read on the next line without draining messages.
    // The defaults describe a successful event that starts a new chunk; a failed tool result needs
    // both trailing arguments, as in false, false.
    void event(int kind, const std::string& text, const std::string& detail = {}, bool append = false, bool ok = true) {
        AiEvent e = AiEvent::of(kind, morvel::String(text));
        e.detail = morvel::String(detail);
        e.append = append;
        e.ok = ok;
        panel->onEvent(e);
    }
    // Python's word on every line: valid UTF-8, one answer line per input line.
    static std::string judged(const Strings& lines) {
        // Every line is ended, not separated, by a NUL: an empty line still counts as one, and the
        // split's last empty piece is what [:-1] drops. Two lines "a" and "" become a, NUL, NUL
        // and print 2.
        std::string joined;
        for (const auto& l : lines)
            joined += l + '\0';
        // A line cut inside a character makes decode raise before the print, so the output is then
        // no count at all. The newline that print adds is why callers compare with "1\n".
        return test::runPython(
                   "import sys\n"
                   "parts = sys.stdin.buffer.read().split(b'\\0')[:-1]\n"
                   "for p in parts: p.decode('utf-8')\n"
                   "print(len(parts))",
                   {}, joined)
            .output;
    }

    // Members go in reverse order: the panel before the editor it was built on, and the platform
    // after everything that may use it.
    guitest::RecordingPlatform platform;
    test::TempDir scratch;
    test::EnvironmentScope env;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    std::unique_ptr<AiPanel> panel;
};

// Widths are small against the 30-point font, so that each long case has to break, within words as
// well as at spaces.
TEST_F(AiPanelTest, WrappedLinesAreWholeCharactersAndLoseNothing) {
    const morvel::Font font = theme::font(30.0f);
    const struct {
        std::string text;
        float width;
    } cases[] = {
        {"ğşı ğşıĞŞİ çöü ğğğğğğğğğğğğğğğğğğğğğğğğ", 60.0f},
        {"🙂🙂🙂🙂🙂 😀 🎬🎬🎬🎬🎬🎬🎬", 50.0f},
        {"/home/user/" + std::string(289, 'a'), 120.0f},
        {"漢字漢字 x", 5.0f},  // every character wider than the line: each alone, whole
        {"a\n\nb ", 40.0f},    // an empty paragraph and a trailing space survive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Strings lines = AiPanel::wrap(c.text, font, c.width);
        // The count shows that no line holds a NUL, and the decoding that each line is valid UTF-8
        // by itself, not only when joined to the next one.
        EXPECT_EQ(judged(lines), std::to_string(lines.size()) + "\n");
        std::string rejoined;
        for (const auto& l : lines)
            rejoined += l;
        std::string expected = c.text;
        // Wrapping may drop the spaces and newlines it breaks at, so they are left out of the
        // comparison. Only spaces are taken from the rejoined text: a newline left inside a
        // wrapped line still fails.
        std::erase_if(expected, [](char ch) { return ch == ' ' || ch == '\n'; });
        std::erase_if(rejoined, [](char ch) { return ch == ' '; });
        EXPECT_EQ(rejoined, expected);
    }
    // A width that fits no character still has to move forward by one character per line.
    EXPECT_EQ(AiPanel::wrap("漢字", font, 5.0f), (Strings{"漢", "字"}));
    // Empty text gives one empty line, not an empty list.
    EXPECT_EQ(AiPanel::wrap("", font, 40.0f), Strings{""});
}

// The limit is 140 bytes, not characters, and the ellipsis comes on top of it. With 139 x's and a
// two-byte letter, a cut at 140 would split the letter, so the cut moves back to 139.
TEST_F(AiPanelTest, ToolDetailsAreCutAtACharacterBoundary) {
    const struct {
        std::string detail;
        std::string shown;
    } cases[] = {
        {std::string(140, 'x'), std::string(140, 'x')},
        {std::string(141, 'x'), std::string(140, 'x') + "…"},
        {std::string(139, 'x') + "ğ", std::string(139, 'x') + "…"},  // 141 bytes: the letter goes whole
    };
    for (const auto& c : cases) {
        // Each call adds an entry of its own, so back() is the one for this case.
        event(AiEvent::ToolCall, "add_marker", c.detail);
        EXPECT_EQ(panel->entries.back().detail.toStdString(), c.shown);
    }
    EXPECT_EQ(judged({panel->entries.back().detail.toStdString()}), "1\n");
}

TEST_F(AiPanelTest, EventsBuildTheTranscript) {
    event(AiEvent::Text, "Hello");
    event(AiEvent::Text, " world", {}, true);  // a delta joins directly
    event(AiEvent::Text, "Next");              // a new chunk after a blank line
    event(AiEvent::ToolCall, "add_marker", R"({"at": 5})");
    // Two status lines with different fates: the one that ends in "running…" goes when Finished
    // arrives, "Kept" stays.
    event(AiEvent::Status, "Rendering running…");
    event(AiEvent::Status, "Kept");
    // A result is matched to its call by name. Without a match it changes no entry and adds none,
    // which the count of four below confirms.
    event(AiEvent::ToolResult, "nothing_like_it", "failed", false, false);  // matches no call
    EXPECT_TRUE(panel->entries[1].ok);
    event(AiEvent::ToolResult, "add_marker", "", false, false);  // an empty detail keeps the arguments
    ASSERT_EQ(panel->entries.size(), 4u);
    EXPECT_EQ(panel->entries[0].text, "Hello world\n\nNext");
    EXPECT_FALSE(panel->entries[1].ok);
    EXPECT_EQ(panel->entries[1].detail, R"({"at": 5})");
    event(AiEvent::Finished, "");
    // With the progress line gone from index 2, "Kept" moves down from index 3 into its place.
    ASSERT_EQ(panel->entries.size(), 3u);
    EXPECT_EQ(panel->entries[2].text, "Kept");
    // The layout runs parallel to the entries, so laid[1] is the tool call. Searching backwards
    // from position 0 with rfind is a starts-with test.
    ASSERT_EQ(panel->transcript.laid.size(), 3u);
    EXPECT_EQ(panel->transcript.laid[1].lines.front().rfind("✕ add_marker", 0), 0u);
}

// The transcript keeps its wrapped lines between events instead of wrapping everything again.
// Whatever is kept must equal a layout from scratch, in total height, lines and vertical
// positions.
TEST_F(AiPanelTest, TheKeptLayoutIsTheOneAFreshLayoutGivesAfterEveryEvent) {
    const auto same = [&](const std::string& step) {
        SCOPED_TRACE(step);
        // A second Transcript on the same panel sees the same entries but has nothing kept, which
        // makes it the reference.
        AiPanel::Transcript fresh(*panel);
        const int width = panel->transcript.getWidth();
        EXPECT_EQ(fresh.layout(width), panel->transcript.layout(width));
        ASSERT_EQ(fresh.laid.size(), panel->transcript.laid.size());
        for (std::size_t i = 0; i < fresh.laid.size(); ++i) {
            EXPECT_EQ(fresh.laid[i].lines, panel->transcript.laid[i].lines) << i;
            EXPECT_EQ(fresh.laid[i].y, panel->transcript.laid[i].y) << i;
        }
    };
    // The progress line comes first on purpose: when it is removed at the end, every entry below
    // it has to move up.
    event(AiEvent::Status, "Thinking running…");
    // The deltas break where a kept layout is easily wrong: a blank line split over two deltas
    // ("on\n", then "\nA"), a word in two halves, several newlines at the end, and a word wider
    // than the line that goes on growing.
    const std::string deltas[] = {"The first paragraph has words enough to wrap at this width",
                                  " and goes on\n",
                                  "\nA second one ",
                                  "half",
                                  "word continues here with ğşı and 🙂🙂\n\n\n",
                                  "last ",
                                  std::string(120, 'x'),
                                  std::string(50, 'y'),  // the broken word grows on
                                  " and ends in words  with two spaces"};
    for (const std::string& d : deltas) {
        // The first delta asks to append although only a status line stands before it.
        event(AiEvent::Text, d, {}, true);
        same(d);
    }
    event(AiEvent::ToolCall, "add_marker", R"({"at": 5, "name": "a marker with a long name to wrap"})");
    same("tool call");
    // The result replaces the detail of an entry that was already laid out, so its kept lines no
    // longer hold.
    event(AiEvent::ToolResult, "add_marker", "failed: the frame is past the end", false, false);
    same("tool result");
    event(AiEvent::Text, "A new chunk");
    event(AiEvent::Text, " grows", {}, true);
    same("new chunk");
    // A new width, like the new text size below, makes the kept lines of all entries stale at
    // once, with no event to announce it.
    panel->setSize(200, 600);
    same("narrower");
    panel->setFontSize(20.0f);
    same("larger text");
    event(AiEvent::Finished, "");
    same("finished");
    panel->newConversation();
    same("new conversation");
    EXPECT_TRUE(panel->transcript.wrapped.empty());
}

// The header is painted often: ai.json is read again only when its size or time changed.
TEST_F(AiPanelTest, TheHeaderReadsTheSettingsFileOnlyWhenItChanged) {
    const std::size_t before = panel->settingsReads;
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(panel->headerText(), panel->headerText());
    // One read is allowed here for the first call; a hundred calls must not add a second.
    EXPECT_LE(panel->settingsReads, before + 1);
    const std::size_t settled = panel->settingsReads;
    AiSettings changed = panel->settings();
    changed.provider = Gemini;
    ASSERT_TRUE(changed.save(AiSettings::file()));
    const auto file = scratch.path() / "ai.json";
    // The time is pushed on by five seconds, so the change does not depend on how finely the file
    // system keeps time.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    EXPECT_TRUE(panel->headerText().startsWith(AiSettings::providerName(Gemini)));
    // Exactly one more read, although settings() was called in between as well.
    EXPECT_EQ(panel->settingsReads, settled + 1);
    panel->headerText();
    EXPECT_EQ(panel->settingsReads, settled + 1);
}

TEST_F(AiPanelTest, AnEmptyTranscriptIsSixteenHighAndALongToolLineKeepsThreeLines) {
    EXPECT_EQ(panel->transcript.layout(300), 16);
    // 139 bytes stay under the limit of 140 for details, so the ellipsis at the end of line three
    // comes from the limit on lines. It has a space before it, which the one for cut details has
    // not.
    event(AiEvent::ToolCall, "import_media", std::string(139, 'w'));
    const auto& lines = panel->transcript.laid.back().lines;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[2].ends_with(" …"));
}

TEST_F(AiPanelTest, ARequestIsStrippedAndBlankOnesAreNotSent) {
    panel->input.setText("  \n \n", false);
    panel->sendButton.onClick();
    EXPECT_TRUE(panel->entries.empty());
    // A refused request leaves the typed text in the input as it was.
    EXPECT_EQ(panel->input.getText(), "  \n \n");
}

TEST_F(AiPanelTest, TheTextSizeStaysWithinItsBoundsAndIsSaved) {
    // Each press moves the size by one point. At 30 and at 11 the press outwards changes nothing,
    // then 11 goes to 12.
    editor->aiTextSize = 30.0;
    panel->largerButton.onClick();
    EXPECT_EQ(editor->aiTextSize, 30.0);
    editor->aiTextSize = 11.0;
    panel->smallerButton.onClick();
    EXPECT_EQ(editor->aiTextSize, 11.0);
    panel->largerButton.onClick();
    EXPECT_EQ(editor->aiTextSize, 12.0);
    EXPECT_EQ(Preferences::load(Preferences::file()).aiTextSize, 12.0);
    // The input grows with the text: 12 × 3.6 = 43.2, rounded to 43.
    EXPECT_EQ(panel->input.getHeight(), int(std::lround(12 * 3.6)));
}

TEST_F(AiPanelTest, TheHeaderNamesTheProviderAndMode) {
    test::writeFile(scratch.path() / "ai.json",
                    R"({"provider": "gemini", "providers": {"gemini": {"mode": "apiKey"}}})");
    EXPECT_EQ(panel->headerText(), "Gemini · API");
    // Without a "mode" in the file, Claude falls back to the local session.
    test::writeFile(scratch.path() / "ai.json", R"({"provider": "claude"})");
    EXPECT_EQ(panel->headerText(), "Claude · local session");
}

}  // namespace
}  // namespace ardel

namespace ardel {
namespace {

// A request through the panel's Send against a loopback stub that answers with one add_marker
// call: the transcript shows the tool line and the answer, and the edit is one undo step.
TEST_F(AiPanelTest, ARequestAgainstAStubIsOneUndoableStep) {
    using morvel::JSON;
    using morvel::Var;
    // Wraps one answer for the stub; the content is written as JSON text and parsed here.
    const auto reply = [](const char* content, const char* stop) {
        return Var::object({{"body", Var::object({{"content", JSON::fromString(content)}, {"stop_reason", stop}})}});
    };
    // Two replies for one request: the first asks for the tool, the second ends the turn once the
    // tool's result was sent back.
    test::FakeProvider stub(
        Var::array(
            {reply(R"([{"type": "tool_use", "id": "tu_1", "name": "add_marker", "input": {"at": 10}}])", "tool_use"),
             reply(R"([{"type": "text", "text": "Marked."}])", "end_turn")}),
        "anthropic");
    env.set("ANTHROPIC_API_KEY", "sk-test");
    test::writeFile(scratch.path() / "ai.json", R"({"provider": "claude", "providers": {"claude": {"mode": "apiKey",
                                                   "baseUrl": ")" +
                                                    stub.baseUrl() + R"("}}})");
    editor->sequence = test::editor::smallProject(1);
    // With no markers and no history to begin with, the one step found at the end can only come
    // from the request.
    editor->sequence.markers.clear();
    editor->clearHistory();
    const Sequence before = editor->sequence;
    panel->input.setText("mark frame 10", false);
    panel->sendButton.onClick();
    // The button changes within the click, before any reply could have been handled.
    EXPECT_EQ(panel->sendButton.label, "Stop");
    // Both conditions are needed, since the agent may be idle while its last events still wait in
    // the queue. The three entries are the request, the tool line and the answer. 12000 rounds of
    // 5 ms give it at least a minute before the checks fail.
    for (int i = 0; i < 12000 && (panel->agent.isBusy() || panel->entries.size() < 3); ++i) {
        guitest::drainMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    guitest::drainMessages();
    ASSERT_EQ(panel->entries.size(), 3u);
    EXPECT_EQ(panel->entries[1].kind, AiPanel::Entry::tool);
    EXPECT_EQ(panel->entries[1].text, "add_marker");
    EXPECT_TRUE(panel->entries[1].ok);
    EXPECT_EQ(panel->entries[2].text, "Marked.");
    EXPECT_EQ(panel->sendButton.label, "Send");
    EXPECT_EQ(editor->historyNames(), std::vector<morvel::String>{"Add Marker"});
    editor->undo();
    EXPECT_EQ(editor->sequence, before);
}

}  // namespace
}  // namespace ardel
