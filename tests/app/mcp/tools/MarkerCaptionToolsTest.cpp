// The marker, caption and generator-clip tools on the editing project, called as JSON-RPC
// texts: exact results and errors, the steps recorded, caption files read back by ffprobe
// and written by Python.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/Views.h"
#include "framework/core/JSON.h"
#include "tests/app/mcp/tools/EditingToolFixture.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

using Steps = std::vector<std::string>;

// Adds short forms of the sequence's markers and captions to the editing fixture, so that a whole
// list, its order included, is compared in one expectation.
class MarkerCaptionTools : public EditingToolTest {
protected:
    // Keeps the order of the sequence and does not sort, so a marker left in the wrong place fails
    // the comparison.
    std::vector<std::int64_t> markerFrames() const {
        std::vector<std::int64_t> frames;
        for (const Marker& marker : editor->sequence.markers)
            frames.push_back(marker.frame);
        return frames;
    }
    // Writes each caption as "start..end text" in frames, such as "100..200 A2", in the sequence's
    // own order.
    std::vector<std::string> captions() const {
        std::vector<std::string> list;
        for (const Caption& caption : editor->sequence.captions)
            list.push_back(fmt::format("{}..{} {}", caption.start, caption.end, caption.text.toStdString()));
        return list;
    }
    // ffprobe's packets of a caption file: "format start end" lines.
    static std::string probeCaptions(const std::filesystem::path& file) {
        // Two runs, since the format name and the packets are separate sections: the first gives
        // one line such as "srt", the second a "start,duration" line in seconds for each caption.
        // Joined, they make one string to compare.
        const auto format = ardel::test::run(
            {"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0", file.string()});
        const auto packets = ardel::test::run({"ffprobe", "-v", "error", "-show_entries",
                                               "packet=pts_time,duration_time", "-of", "csv=p=0", file.string()});
        return format.output + packets.output;
    }
};

TEST_F(MarkerCaptionTools, Markers) {
    // The lists of recorded steps expected after each stage. Every change that succeeds adds one
    // name, and a row that fails repeats the list of the row before it, which shows that a refused
    // call records nothing.
    const Steps one{"Add Marker"}, two{"Add Marker", "Add Marker"}, three{"Add Marker", "Add Marker", "Add Marker"};
    Steps four = three;
    four.push_back("Add Marker");
    Steps edited = four;
    edited.push_back("Edit Marker");
    Steps deleted = edited;
    deleted.push_back("Delete Marker");
    // Each row gives the tool, its arguments, the expected text, whether it is an error, and the
    // steps recorded by then. The rows build on each other: the four adds leave frames 0, 25, 50,
    // 50, so index 4 is just past the end. Moving marker 0 to frame 100 gives 25, 50, 50, 100, and
    // deleting index 0 then removes the one at 25, not the one just moved.
    script({
        {"add_marker", "{}", R"({"index":0,"frame":0})", false, one},
        {"add_marker", R"({"at":50,"name":"A"})", R"({"index":1,"frame":50})", false, two},
        // Equal markers: the index is the last of them.
        {"add_marker", R"({"at":50,"name":"A"})", R"({"index":2,"frame":50})", false, three},
        {"add_marker", R"({"at":"00:00:01:00","name":"B","comment":"c","duration_frames":10,"colour":"#80FF0000"})",
         R"({"index":1,"frame":25})", false, four},
        {"add_marker", R"({"at":"later"})", "Invalid frame / timecode: later", true, four},
        {"add_marker", R"({"colour":"green"})", R"(Invalid colour "green" (use #RRGGBB or #AARRGGBB))", true, four},
        {"update_marker", R"({"index":4,"name":"x"})", "No marker with that index", true, four},
        {"update_marker", R"({"index":"first"})", "No marker with that index", true, four},
        {"update_marker", R"({"index":0,"colour":"bad"})", R"(Invalid colour "bad" (use #RRGGBB or #AARRGGBB))", true,
         four},
        {"update_marker", R"({"index":0,"at":100})", "Updated marker", false, edited},
        {"delete_marker", R"({"index":-1})", "No marker with that index", true, edited},
        {"delete_marker", R"({"index":1e300})", "No marker with that index", true, edited},
        {"delete_marker", R"({"index":0})", "Deleted marker", false, deleted},
    });
    EXPECT_EQ(markerFrames(), (std::vector<std::int64_t>{50, 50, 100}));
    // The point marker made with no arguments: empty, green, at the playhead of then.
    const Marker& moved = editor->sequence.markers[2];
    // Only the frame has changed, from 0 to 100: an update leaves the fields it is not given as
    // they were. The marker is read before the undos below, which change the list it refers into.
    EXPECT_EQ(moved, (Marker{100, {}, 0xFF3CB371, 0, {}}));
    // The first undo brings back the deleted marker and the second returns the moved one to frame
    // 0, so the list is 0, 25, 50, 50 again and index 1 is "B".
    editor->undo();
    editor->undo();
    const Marker& full = editor->sequence.markers[1];
    // The eight-digit colour has its alpha first, so "#80FF0000" is half-transparent red, kept as
    // 0x80FF0000.
    EXPECT_EQ(full, (Marker{25, "B", 0x80FF0000, 10, "c"}));
}

TEST_F(MarkerCaptionTools, CaptionsRefuseOverlapsAndKeepTheirOrder) {
    const Steps one{"Add Caption"}, two{"Add Caption", "Add Caption"};
    const Steps three{"Add Caption", "Add Caption", "Add Caption"};
    Steps edited = three;
    edited.push_back("Edit Caption");
    Steps moved = edited;
    moved.push_back("Edit Caption");
    Steps deleted = moved;
    deleted.push_back("Delete Caption");
    // After the three adds the order is early (50..60), A, B, so index 1 is A. Giving A only a new
    // start of 200 meets its kept end of 200 and is refused as empty. Moving early to 300..320
    // puts it last, which is why the delete of index 2 removes it and leaves A2 and B.
    script({
        {"add_caption", R"({"start":200,"end":250,"text":"B"})", R"({"index":0})", false, one},
        {"add_caption", R"({"start":100,"end":201,"text":"A"})", "Overlaps the caption at 200..250", true, one},
        {"add_caption", R"({"start":100,"end":200,"text":"A"})", R"({"index":0})", false, two},  // touching
        {"add_caption", R"({"start":"00:00:02:00","end":60,"text":"early"})", R"({"index":0})", false, three},
        {"add_caption", R"({"start":70,"end":70,"text":"none"})", "end must be after start", true, three},
        {"add_caption", R"({"start":"x","end":70,"text":"none"})", "Invalid frame / timecode: x", true, three},
        {"update_caption", R"({"index":1,"text":"A2"})", "Updated caption", false, edited},  // never its own overlap
        {"update_caption", R"({"index":1,"end":210})", "Overlaps the caption at 200..250", true, edited},
        {"update_caption", R"({"index":1,"start":200})", "end must be after start", true, edited},
        {"update_caption", R"({"index":3})", "No caption with that index", true, edited},
        {"update_caption", R"({"index":0,"start":300,"end":320})", "Updated caption", false, moved},
        {"delete_caption", R"({"index":3})", "No caption with that index", true, moved},
        {"delete_caption", R"({"index":2})", "Deleted caption", false, deleted},
    });
    EXPECT_EQ(captions(), (std::vector<std::string>{"100..200 A2", "200..250 B"}));
}

TEST_F(MarkerCaptionTools, CaptionFilesRoundTrip) {
    if (!ardel::test::haveProgram("ffprobe"))
        GTEST_SKIP() << "needs ffprobe";
    call("add_caption", R"({"start":100,"end":200,"text":"First line"})");
    call("add_caption", R"({"start":210,"end":233,"text":"Second"})");
    const Steps added{"Add Caption", "Add Caption"};
    // The extension is matched without regard to case, so ".VTT" still chooses WebVTT.
    const std::string vtt = (scratch() / "x.VTT").string();
    // Any other extension is SubRip at the path asked for.
    const std::string srt = (scratch() / "x.txt").string();
    // Exports leave the project as it is, so the recorded steps stay at the two adds. The error
    // for the folder that does not exist names only the file, not its whole path.
    script({
        {"export_captions", fmt::format(R"({{"path":"{}"}})", vtt), "Wrote " + vtt, false, added},
        {"export_captions", fmt::format(R"({{"path":"{}"}})", srt), "Wrote " + srt, false, added},
        {"export_captions", fmt::format(R"({{"path":"{}"}})", (scratch() / "no/such/x.srt").string()),
         "Could not write the file: x.srt", true, added},
    });
    // Frames over 25 fps: 4 s to 8 s and 8.4 s to 9.32 s.
    const std::string packets = "4.000000,4.000000\n8.400000,0.920000\n";
    // Both formats must give the same times; only the format name ffprobe recognises from the file
    // differs.
    EXPECT_EQ(probeCaptions(vtt), "webvtt\n" + packets);
    EXPECT_EQ(probeCaptions(srt), "srt\n" + packets);

    // Files written by Python: each caption replaces those it overlaps.
    const auto written = ardel::test::runPython(R"(
import sys
folder = sys.argv[1]
open(folder + '/in.srt', 'w', encoding='utf-8').write(
    '1\n00:00:05,000 --> 00:00:06,000\nRéplique\n\n2\n00:00:20,000 --> 00:00:21,500\nLater\n\n')
open(folder + '/in.vtt', 'w', encoding='utf-8').write(
    'WEBVTT\n\n00:00:08.800 --> 00:00:09.000\nOver the second\n')
)",
                                                {scratch().string()});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    Steps imported = added;
    imported.push_back("Import Captions");
    Steps both = imported;
    both.push_back("Import Captions");
    // The count in the answer is of all captions in the sequence, not of those read: in.vtt holds
    // one, yet the answer is 3. The first import puts 125..150 over "First line" (100..200) and
    // adds 500..538, leaving "Second" alone. The second import's 220..225 lies within 210..233 and
    // replaces "Second" whole.
    script({
        {"import_captions", fmt::format(R"({{"path":"{}"}})", (scratch() / "in.srt").string()), "3 caption(s)", false,
         imported},
        {"import_captions", fmt::format(R"({{"path":"{}"}})", (scratch() / "in.vtt").string()), "3 caption(s)", false,
         both},
    });
    // Times are rounded to the nearest frame: 21.5 s at 25 fps is 537.5, which becomes 538.
    EXPECT_EQ(captions(),
              (std::vector<std::string>{"125..150 Réplique", "220..225 Over the second", "500..538 Later"}));
    // The wording of this error is left open and only has to be there; the steps checked below
    // show that the failed import recorded none.
    const Called missing =
        call("import_captions", fmt::format(R"({{"path":"{}"}})", (scratch() / "none.srt").string()));
    EXPECT_TRUE(missing.isError);
    EXPECT_FALSE(missing.text.empty());
    EXPECT_EQ(steps(), both);
}

TEST_F(MarkerCaptionTools, GeneratorClips) {
    // Given neither length nor colour, the matte takes the defaults. It goes in at the playhead,
    // which the tool first moves to `at`; that move is not a step of its own, so a single "Color
    // Matte" is recorded.
    const Called matte = call("add_color_matte", R"({"at":300})");
    ASSERT_FALSE(matte.isError) << matte.text;
    EXPECT_EQ(editor->playhead, 300);
    EXPECT_EQ(steps(), (Steps{"Color Matte"}));
    const std::int32_t matteId = std::int32_t(matte.result["structuredContent"]["id"].toInt64());
    const Clip& made = needClip(*editor, matteId);
    EXPECT_EQ(made.start, 300);
    EXPECT_EQ(made.colour, 0xFF2060C0u);
    // The text of the answer is the clip's own view written as JSON, the same data the test reads
    // as structured content.
    EXPECT_EQ(matte.text, morvel::JSON::toString(clipVar(editor->sequence, made, false)).toStdString());

    // A length of 0 is raised to one frame, so no empty clip is made, and a six-digit colour is
    // taken as opaque: "#102030" comes back as "#FF102030".
    const Called short1 = call("add_color_matte", R"({"at":400,"duration_frames":0,"colour":"#102030"})");
    ASSERT_FALSE(short1.isError) << short1.text;
    EXPECT_EQ(short1.result["structuredContent"]["duration"].toInt64(), 1);
    EXPECT_EQ(short1.result["structuredContent"]["colour"].toString(), "#FF102030");
    EXPECT_EQ(steps(), (Steps{"Color Matte", "Color Matte"}));

    // The playhead moves before the colour is read; nothing is added.
    const Called refused = call("add_color_matte", R"({"at":40,"colour":"blue"})");
    EXPECT_EQ(refused.text, R"(Invalid colour "blue" (use #RRGGBB or #AARRGGBB))");
    EXPECT_EQ(editor->playhead, 40);
    EXPECT_EQ(steps().size(), 2u);

    // An adjustment layer cut short by the next clip on its track.
    const Called layer = call("add_adjustment_layer", R"({"at":0,"duration_frames":5000})");
    ASSERT_FALSE(layer.isError) << layer.text;
    const Clip& adjustment = needClip(*editor, std::int32_t(layer.result["structuredContent"]["id"].toInt64()));
    EXPECT_EQ(adjustment.kind, ClipKind::adjustment);
    EXPECT_EQ(adjustment.start, 0);
    // The layer's track is not assumed: its id gives the track and the place on it, and the clip
    // after it there sets the limit.
    const auto [ref, index] = editor->sequence.find(adjustment.id);
    const Track& track = *editor->sequence.track(ref);
    // As the layer starts at 0, the next clip's start frame is also the room before it. With no
    // clip after it, the full 5000 frames fit.
    const std::int64_t room =
        size_t(index) + 1 < track.clips.size() ? track.clips[size_t(index) + 1].start : std::int64_t(5000);
    // With a next clip at 300 the layer would be 300 long; with one at 6000 it would keep the 5000
    // asked for.
    EXPECT_EQ(adjustment.dur, std::min<std::int64_t>(room, 5000));
    EXPECT_EQ(steps(), (Steps{"Color Matte", "Color Matte", "Adjustment Layer"}));
    EXPECT_EQ(call("add_adjustment_layer", R"({"at":"x"})").text, "Invalid frame / timecode: x");
}

}  // namespace
}  // namespace ardel::mcp::test
