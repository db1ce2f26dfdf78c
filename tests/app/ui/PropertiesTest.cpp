// The properties reports and their window: media reports of ffmpeg-made files against what
// ffprobe reads of their headers (properties_judge.py), the rows of sequences and clips, the
// copied text against a Python rebuild, and the window's sizes, buttons and "Copied" note.
#include <gtest/gtest.h>

#include <set>

#include "app/ui/Dialogs.h"
#include "app/ui/PropertiesView.h"
#include "framework/core/JSON.h"
#include "framework/core/Unicode.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

// Flattens property sections into text lines and checks them against ffprobe, literal expectations
// and a Python script, then drives the window that shows them. A section gives one "=title" line
// and each row a "title|label|value" line, with the titles all ahead of the rows, so tests can
// compare whole reports or search for one line. Where a single value matters, row fetches it from
// the sections directly. The media tests share one folder of files made once for the suite, while
// each test gets a fresh editor. The window tests run on a recording platform, and the delayed end
// of the "Copied" note is caught in a list and called by hand.
std::vector<std::string> reportLines(const std::vector<PropertySection>& sections) {
    std::vector<std::string> lines;
    for (const PropertySection& s : sections)
        lines.push_back("=" + s.title.toStdString());
    for (const PropertySection& s : sections)
        for (const auto& [label, value] : s.rows)
            lines.push_back(s.title.toStdString() + "|" + label.toStdString() + "|" + value.toStdString());
    return lines;
}

// Ends each line with a newline, the last one too, so two reports can be compared as one string
// and a failure shows them whole.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// What ffprobe decides, every line of it in our report and the section titles the same.
void expectJudged(const std::vector<PropertySection>& sections, const std::filesystem::path& file) {
    // A failed ASSERT here leaves only this helper. The calling test goes on with its own checks.
    const test::CommandResult judge = test::runPythonScript("app/ui/properties_judge.py", {file.string()});
    ASSERT_EQ(judge.exitCode, 0) << judge.output;
    // The two directions differ in strictness. Titles must match the script's as whole lists, in
    // the same order, while rows are only looked up one by one, so a row of ours that the script
    // does not print goes unnoticed.
    const std::vector<std::string> ours = reportLines(sections);
    std::vector<std::string> ourTitles, expectedTitles;
    for (const std::string& line : ours)
        if (line[0] == '=')
            ourTitles.push_back(line);
    std::stringstream lines(judge.output);
    std::string line;
    // A line starting with "=" is a title and anything else counts as a row. A blank line would
    // therefore be searched for as a row and fail.
    while (std::getline(lines, line)) {
        if (line[0] == '=')
            expectedTitles.push_back(line);
        else
            EXPECT_NE(std::find(ours.begin(), ours.end(), line), ours.end()) << line << "\nours:\n" << joined(ours);
    }
    EXPECT_EQ(ourTitles, expectedTitles);
}

// The result points into the vector passed in, so it must not outlive it. With equal titles the
// first section wins.
const PropertySection* section(const std::vector<PropertySection>& sections, const std::string& title) {
    for (const PropertySection& s : sections)
        if (s.title == title)
            return &s;
    return nullptr;
}

// "(none)" stands for a missing section as well as a missing label, which lets tests check for
// absence with a plain comparison. The value is returned as a copy, so the sections may be a
// temporary.
std::string row(const std::vector<PropertySection>& sections, const std::string& title, const std::string& label) {
    if (const PropertySection* s = section(sections, title))
        for (const auto& [l, v] : s->rows)
            if (l == label)
                return v.toStdString();
    return "(none)";
}

// The encoded files are costly to make, so they are built once and only read by the tests. What a
// test changes is its own editor, made anew in SetUp.
class MediaReports : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The ffmpeg runs are chained with &&, so the
    // first failure stops the rest and leaves made_ false. The order matters, as movie.mp4 is
    // remuxed from plain.mp4.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir();
        const std::string d = dir_->path().string();
        // One cue of 0.8 s, which ends inside the one second that -t 1 lets through. It becomes
        // the mov_text stream.
        test::writeFile(*dir_ / "s.srt", "1\n00:00:00,000 --> 00:00:00,800\nHello\n");
        // 1080 × 1920 stored, turned a quarter by the display matrix; two sound streams and
        // a subtitle stream.
        made_ = test::run({"ffmpeg",
                           "-v",
                           "error",
                           "-y",
                           "-f",
                           "lavfi",
                           "-i",
                           "testsrc=size=1080x1920:rate=25",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=frequency=440:sample_rate=48000",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=frequency=660:sample_rate=44100",
                           "-i",
                           d + "/s.srt",
                           "-map",
                           "0",
                           "-map",
                           "1",
                           "-map",
                           "2",
                           "-map",
                           "3",
                           "-t",
                           "1",
                           "-c:v",
                           "libx264",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "aac",
                           "-ac:a:0",
                           "2",
                           "-ac:a:1",
                           "1",
                           "-c:s",
                           "mov_text",
                           d + "/plain.mp4"})
                        .exitCode == 0 &&
                test::run({"ffmpeg", "-v", "error", "-y", "-i", d + "/plain.mp4", "-map", "0", "-c", "copy",
                           "-metadata:s:v:0", "rotate=90", d + "/movie.mp4"})
                        .exitCode == 0 &&
                test::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1",
                           d + "/still.png"})
                        .exitCode == 0;
    }
    // Deletes the folder object by hand, since a static raw pointer has no owner. Setting it to
    // null leaves no dangling pointer between runs of the suite.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so without ffmpeg's files
        // each test fails here instead of on confusing report differences.
        ASSERT_TRUE(made_);
        editor = test::editor::headlessEditor();
    }

    // Returns a value, so it cannot use ASSERT, which needs a void function. On failure the test
    // is marked failed but continues with id 0.
    std::int32_t import(const std::string& name) {
        morvel::String error;
        const std::int32_t id = editor->mediaPool.importFile((*dir_ / name).string(), error);
        EXPECT_NE(id, 0) << error.toStdString();
        return id;
    }

    // Static because SetUpTestSuite has no fixture object to store them in.
    static inline test::TempDir* dir_ = nullptr;
    static inline bool made_ = false;
    std::unique_ptr<Editor> editor;
};

TEST_F(MediaReports, AMovieSaysWhatFfprobeReads) {
    const std::int32_t id = import("movie.mp4");
    const std::vector<PropertySection> sections = mediaPropertySections(*editor, id);
    expectJudged(sections, *dir_ / "movie.mp4");
    EXPECT_EQ(row(sections, "File", "Name"), "movie.mp4");
    EXPECT_EQ(row(sections, "File", "Folder"), dir_->path().string());
    EXPECT_EQ(row(sections, "File", "Type"), "Video with audio");
    // A file that exists has no Status row at all. The row appears in the offline report below.
    EXPECT_EQ(row(sections, "File", "Status"), "(none)");
    // An id that the pool does not hold gives an empty report rather than an error.
    EXPECT_TRUE(mediaPropertySections(*editor, id + 100).empty());
}

TEST_F(MediaReports, AStillHasNoTimeRows) {
    const std::vector<PropertySection> sections = mediaPropertySections(*editor, import("still.png"));
    expectJudged(sections, *dir_ / "still.png");
    for (const char* label : {"Duration", "Overall bitrate"})
        EXPECT_EQ(row(sections, "File", label), "(none)");
    // row answers the same for a missing section, so it is expectJudged above that pins which
    // titles the report has.
    for (const char* label : {"Frame rate", "Frames"})
        EXPECT_EQ(row(sections, "Image", label), "(none)");
}

TEST_F(MediaReports, AMissingFileSaysWhatTheRecordKnows) {
    MediaInfo record;
    // The folder "gone" is never created, so nothing can be read from disk and each row has to
    // come from the record.
    record.path = (*dir_ / "gone" / "clip.mov").string();
    record.name = "clip.mov";
    record.duration = 4;
    record.fps = 29.97;
    record.width = 1920;
    record.height = 1080;
    record.hasVideo = record.hasAudio = true;
    record.codec = "avc1";
    record.transfer = "PQ";
    record.bitDepth = 10;
    const std::int32_t id = editor->mediaPool.addOffline(record);
    const std::vector<PropertySection> sections = mediaPropertySections(*editor, id);
    // Compares the whole report, so the order of the rows counts and an extra row fails too. The
    // record says only that there is audio, hence the single "Present" row in that section.
    EXPECT_EQ(joined(reportLines(sections)), joined({
                                                 "=File",
                                                 "=Video",
                                                 "=Audio",
                                                 "File|Name|clip.mov",
                                                 "File|Folder|" + (*dir_ / "gone").string(),
                                                 "File|Status|Offline (file not found)",
                                                 "File|Type|Video with audio",
                                                 "File|Duration|00:00:04.000",
                                                 "Video|Codec|H.264 / AVC (avc1)",
                                                 "Video|Frame size|1920 × 1080",
                                                 "Video|Frame rate|29.97 fps",
                                                 "Video|Bit depth|10-bit",
                                                 "Video|Color|PQ (HDR)",
                                                 "Audio|Present|Yes",
                                             }));
}

TEST(PropertyFormatters, SizesAndRates) {
    // One zero side is enough to give an empty text.
    EXPECT_EQ(sizeText(0, 1080), "");
    EXPECT_EQ(sizeText(1920, 1080), "1920 × 1080");
    // Zero and negative rates give an empty text. 23.976 keeps three decimals while 24.999 becomes
    // 25, so rounding to three places alone would not pass. 30000/1001 is 29.97003 and must read
    // 29.97, without a trailing zero.
    const std::vector<std::pair<double, std::string>> rates = {{0, ""},
                                                               {-1, ""},
                                                               {25, "25 fps"},
                                                               {29.97, "29.97 fps"},
                                                               {23.976, "23.976 fps"},
                                                               {12.5, "12.5 fps"},
                                                               {24.999, "25 fps"},
                                                               {30000.0 / 1001.0, "29.97 fps"}};
    for (const auto& [fps, text] : rates)
        EXPECT_EQ(fpsText(fps), text) << fps;
}

TEST(TimelineReports, SequenceAndClipRows) {
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    Sequence& s = editor->sequence;
    s = Sequence::makeDefault();
    // At 25 frames a second the 50-frame clips below last 2 s each, which is the base of the
    // expected times.
    s.fps = 25;
    s.colour = Sequence::Colour::pq;
    s.video[1].name = "Titles";
    Clip reversed = test::editor::clip(1, ClipKind::video, 0, 50);
    reversed.media = 0;
    // For a reversed clip this is where playing starts, in seconds, and the source is then read
    // backwards. Two seconds at full speed run from 10 down to 8, and the report gives the lower
    // time as Source In and the higher as Source Out.
    reversed.in = 10;
    reversed.reversed = true;
    s.video[0].clips.push_back(reversed);
    // Starts at frame 25 and ends at 75, later than the other two clips, so it alone sets the
    // sequence's length: 75 / 25 = 3 s.
    Clip title = test::editor::clip(2, ClipKind::text, 25, 50);
    title.text.text = "Hello";
    title.name = "";
    s.video[1].clips.push_back(title);
    Clip slow = test::editor::clip(3, ClipKind::audio, 0, 50);
    slow.media = 0;
    slow.speed = 0.5;
    slow.enabled = false;
    s.audio[0].clips.push_back(slow);

    const std::vector<PropertySection> sequence = sequencePropertySections(s);
    EXPECT_EQ(row(sequence, "Sequence", "Color space"), "Rec.2100 PQ");
    // Counts across video and audio tracks: two clips on video and one on audio.
    EXPECT_EQ(row(sequence, "Sequence", "Clips"), "3");
    // The last field here is frames, after a colon, unlike the milliseconds after a point in the
    // clip's source times.
    EXPECT_EQ(row(sequence, "Sequence", "Duration"), "00:00:03:00");
    EXPECT_EQ(row(sequence, "Sequence", "Markers"), "(none)");
    s.colour = Sequence::Colour::sdr;
    EXPECT_EQ(row(sequencePropertySections(s), "Sequence", "Color space"), "Rec.709");

    // Clips are looked up by id alone. The report finds the track itself, and its number counts
    // from 1, so video[0] is V1.
    const std::vector<PropertySection> first = clipPropertySections(*editor, 1);
    EXPECT_EQ(row(first, "Clip", "Track"), "V1");
    EXPECT_EQ(row(first, "Clip", "Source In"), "00:00:08.000");
    EXPECT_EQ(row(first, "Clip", "Source Out"), "00:00:10.000");
    EXPECT_EQ(row(first, "Clip", "Speed"), "100%, reversed");
    EXPECT_EQ(first.size(), 1u);  // media 0: no item in the pool

    const std::vector<PropertySection> second = clipPropertySections(*editor, 2);
    EXPECT_EQ(row(second, "Clip", "Track"), "V2  (Titles)");
    EXPECT_EQ(row(second, "Clip", "Type"), "Text");
    EXPECT_EQ(row(second, "Clip", "Text"), "Hello");
    // A text clip has no source to play from, so its source and speed rows are left out instead of
    // showing zeros.
    EXPECT_EQ(row(second, "Clip", "Source In"), "(none)");
    EXPECT_EQ(row(second, "Clip", "Speed"), "(none)");

    const std::vector<PropertySection> third = clipPropertySections(*editor, 3);
    EXPECT_EQ(row(third, "Clip", "Track"), "A1");
    EXPECT_EQ(row(third, "Clip", "Speed"), "50%");
    EXPECT_EQ(row(third, "Clip", "Source Out"), "00:00:02.000");
    EXPECT_EQ(row(third, "Clip", "Enabled"), "No");
    EXPECT_TRUE(clipPropertySections(*editor, 99).empty());
}

// Python rebuilds the clipboard text from the sections given as JSON.
TEST(PropertiesText, IsPythonsRebuildAndAlwaysValidUtf8) {
    // The section without rows is there on purpose: its heading must still be written. The
    // non-ASCII letter checks that the text passes through JSON, Python and back unchanged.
    const std::vector<PropertySection> sections = {
        {"File", {{"Name", "Clip ğ.mov"}, {"Folder", "/tmp/a b"}}},
        {"Video", {{"Codec", "H.264 / AVC (avc1)"}}},
        {"Empty", {}},
    };
    morvel::Var json = morvel::Var::array();
    for (const PropertySection& s : sections) {
        morvel::Var rows = morvel::Var::array();
        // Each row goes over as an array of two, which the script turns into the tuple that its
        // "%s: %s" needs. An array also keeps the order of the rows.
        for (const auto& [label, value] : s.rows)
            rows.append(morvel::Var::array({label, value}));
        json.append(morvel::Var::object({{"title", s.title}, {"rows", rows}}));
    }
    const test::CommandResult python = test::runPython(
        "import json,sys; d=json.load(sys.stdin); sys.stdout.write(sys.argv[1] + '\\n' + ''.join("
        "'\\n[%s]\\n' % s['title'] + ''.join('%s: %s\\n' % tuple(r) for r in s['rows']) for s in d))",
        {"Clip ğ.mov"}, morvel::JSON::toString(json).toStdString());
    ASSERT_EQ(python.exitCode, 0);
    EXPECT_EQ(propertiesText("Clip ğ.mov", sections).toStdString(), python.output);

    // Control characters and bad bytes from a file's headers never break a line or the text.
    const std::string bad = std::string("a\nb\tc\x01") + "\xff\xc3";
    const std::string text =
        propertiesText(morvel::String(bad), {{"File", {{"Name", morvel::String(bad)}}}}).toStdString();
    EXPECT_TRUE(morvel::unicode::isValidUTF8(text));
    // The four are the ends of the name line, the blank line, "[File]" and the one row. Had the
    // newline inside the bad name survived in both places, there would be six.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

// The texts are all alike because the size checks depend only on how many rows and sections there
// are.
PropertySection rowsOf(int n) {
    PropertySection s{"S", {}};
    for (int i = 0; i < n; ++i)
        s.rows.emplace_back("Label", "Value");
    return s;
}

TEST(PropertiesWindow, SizesAndButtons) {
    guitest::RecordingPlatform platform;
    // C is the height of the content. The three values used here fit 42 for each section plus 20
    // for each row: 2 × 42 + 7 × 20 = 224. The window adds 120 around it, giving 344.
    PropertiesView two("Clip", {rowsOf(3), rowsOf(4)}, "/tmp/clip.mov");  // C = 224
    EXPECT_EQ(two.getWidth(), 560);
    EXPECT_EQ(two.getHeight(), 344);
    EXPECT_TRUE(two.showInFolderButton.isVisible());
    // The buttons are laid out from the right: OK ends 20 short of the edge at 540, and each
    // further one ends 8 before its neighbour, so 450 - 8 = 442 is the right end of Show in
    // Folder.
    EXPECT_EQ(two.okButton.getBounds(), morvel::Rectangle<int>(450, 302, 90, 30));
    EXPECT_EQ(two.showInFolderButton.getBounds(), morvel::Rectangle<int>(312, 302, 130, 30));
    EXPECT_EQ(two.copyButton.getBounds(), morvel::Rectangle<int>(214, 302, 90, 30));
    EXPECT_EQ(two.viewport.getViewedComponent()->getWidth(), 520);

    PropertiesView small("Clip", {rowsOf(2)}, "");  // C = 82, offline: no Show in Folder
    // 82 + 120 would be 202, so the lower limit of 260 applies.
    EXPECT_EQ(small.getHeight(), 260);
    EXPECT_FALSE(small.showInFolderButton.isVisible());
    // The hidden button leaves no gap: Copy moves up beside OK, ending at 442.
    EXPECT_EQ(small.copyButton.getBounds(), morvel::Rectangle<int>(352, 218, 90, 30));

    PropertiesView tall("Clip", std::vector<PropertySection>(5, rowsOf(7)), "");  // C = 910
    // 910 + 120 would be 1030, so the height stops at 720 and the content has to scroll. The
    // scroll bar takes 12 from the content's width.
    EXPECT_EQ(tall.getHeight(), 720);
    EXPECT_EQ(tall.viewport.getViewedComponent()->getWidth(), 520 - 12);
    EXPECT_EQ(tall.viewport.getViewedComponent()->getHeight(), 910);

    tall.setSize(100, 200);  // too small: the leftmost buttons shrink to nothing
    // What is left of 100 after a margin of 20 on both sides. OK is placed first and uses it up,
    // so Copy gets a width of 0, not a negative one.
    EXPECT_EQ(tall.okButton.getWidth(), 60);
    EXPECT_EQ(tall.copyButton.getWidth(), 0);
}

TEST(PropertiesWindow, CopyPutsTheTextOnTheClipboardAndTheNoteEnds) {
    guitest::RecordingPlatform platform;
    // Declared outside the block below, so the caught callbacks outlive the view.
    std::vector<std::pair<int, std::function<void()>>> delayed;
    const std::vector<PropertySection> report = {{"File", {{"Name", "a.mov"}}}};
    {
        auto view = std::make_unique<PropertiesView>("a.mov", report, "");
        // Keeps the callbacks instead of starting a timer, so the test decides when the time is up
        // and does not wait.
        view->callAfterDelay = [&](int ms, std::function<void()> f) { delayed.emplace_back(ms, std::move(f)); };
        view->copyButton.onClick();  // the clipboard's text is checked on a real X server
        EXPECT_EQ(view->status, "Copied");
        view->copyAll();
        // Each copy asks for its own delayed call, even while the note of the one before is still
        // showing.
        ASSERT_EQ(delayed.size(), 2u);
        EXPECT_EQ(delayed[0].first, 1500);
        delayed[0].second();
        EXPECT_EQ(view->status, "");
    }
    // The callback has to notice by itself that its view was destroyed. Reaching through a plain
    // pointer to it would be a use after free.
    delayed[1].second();  // the view is gone: nothing
}

TEST(PropertiesWindow, AnIdThatNamesNothingOpensNothing) {
    guitest::RecordingPlatform platform;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    // Counts are compared with this one, not with zero, so windows that are already open do not
    // matter.
    const int before = morvel::ComponentPeer::getNumPeers();
    // The sign of the id chooses the report: a negated sequence id means that sequence, a positive
    // id a media item. All three ids here match nothing.
    showMediaProperties(*editor, -999, nullptr);
    showMediaProperties(*editor, 999, nullptr);
    showClipProperties(*editor, 999, nullptr);
    EXPECT_EQ(morvel::ComponentPeer::getNumPeers(), before);
    showMediaProperties(*editor, -editor->sequence.id, nullptr);
    ASSERT_EQ(morvel::ComponentPeer::getNumPeers(), before + 1);
    // Peers are indexed from 0, so the old count is the index of the one just added. The ASSERT
    // before this line makes sure that it exists.
    auto* dialog = dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(before)->getComponent());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Properties");
    ASSERT_NE(dynamic_cast<PropertiesView*>(dialog->getContentComponent()), nullptr);
    closeDialog(dialog->getContentComponent(), 0);
    // The count is read only after the pending messages have run, so a close that finishes through
    // the message queue is complete by then.
    guitest::drainMessages();
    EXPECT_EQ(morvel::ComponentPeer::getNumPeers(), before);
}

}  // namespace
}  // namespace ardel
