// EDL and Final Cut Pro XML: files judged by xmllint, writes that keep the earlier file, the
// import's tracks, speeds and links, and export followed by import.
#include <gtest/gtest.h>

#include "app/model/edit/SpeedEdits.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/export/ExportTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
using ardel::test::readFile;
using ardel::test::writeFile;

// A document of one sequence at 25 fps: `tracks` holds, per track, its kind ("video" or
// "audio") and its clip items as XML text.
std::string xmeml(const std::string& name, const std::vector<std::pair<std::string, std::string>>& tracks) {
    // The two kinds go into separate strings because the format nests them under separate
    // elements. Tracks of one kind keep their relative order, however the list mixes them, and
    // empty `items` still give an empty track.
    std::string video, audio;
    for (const auto& [kind, items] : tracks)
        (kind == "video" ? video : audio) += "<track>" + items + "</track>";
    return "<?xml version=\"1.0\"?><xmeml version=\"5\"><sequence><name>" + name +
           "</name><rate><timebase>25</timebase></rate><media><video>" + video + "</video><audio>" + audio +
           "</audio></media></sequence></xmeml>";
}

// `start` and `end` are timeline frames, `in` and `out` source frames, so (out - in) / (end -
// start) is the clip's speed. An item without a path writes a file element holding nothing but the
// id, which refers back to the item that gave the path. The path goes in as it stands, so a caller
// must percent-encode it, as in "/gone/b%20c.wav".
std::string item(const std::string& file, std::int64_t start, std::int64_t end, std::int64_t in, std::int64_t out,
                 const std::string& path = "") {
    return "<clipitem><start>" + std::to_string(start) + "</start><end>" + std::to_string(end) + "</end><in>" +
           std::to_string(in) + "</in><out>" + std::to_string(out) + "</out><file id=\"" + file + "\">" +
           (path.empty() ? "" : "<pathurl>file://localhost" + path + "</pathurl>") + "</file></clipitem>";
}

// Holds one import and all it needs. The members' order matters: `dir` is built first and
// destroyed last, so the document stays on disk for as long as the editor lives and a test can
// import it again.
struct Imported {
    test::TempDir dir;
    std::unique_ptr<Editor> e = headlessEditor();
    std::string result;

    // The file name counts as well as the document: a sequence with an empty name takes its name
    // from it.
    explicit Imported(const std::string& document, const std::string& fileName = "cut.xml") {
        writeFile(dir / fileName, document);
        result = e->importFcpXml((dir / fileName).string()).toStdString();
    }
};

TEST(Interchange, ImportBuildsTracksSpeedsAndLinks) {
    // `a` plays 100 source frames in 50 timeline frames. `b` has equal In and Out, so no speed can
    // be worked out from it. Its path is percent-encoded and must come back with a plain space.
    const std::string a = item("f1", 0, 50, 100, 200, "/gone/a.mov"), b = item("f2", 60, 80, 30, 30, "/gone/b%20c.wav");
    Imported x(xmeml("", {{"video", a},
                          {"video", ""},
                          {"audio", item("f1", 0, 50, 100, 200)},
                          {"audio", ""},
                          {"audio", ""},
                          {"audio", b}}));
    // Neither file exists, yet the import goes through and returns a notice. Two items use f1, but
    // its path is listed once.
    EXPECT_EQ(x.result, "Missing files (offline):\n/gone/a.mov\n/gone/b c.wav");
    const Sequence& s = x.e->sequence;
    EXPECT_EQ(s.name, "cut");
    // The editor starts with one sequence, so the imported one takes the next id, 2, and the
    // counter moves on to 3.
    EXPECT_EQ(s.id, 2);
    EXPECT_EQ(x.e->nextSequenceId, 3);
    EXPECT_EQ(s.fps, 25.0);
    // The document has two video tracks and the result three, the last without clips. The four
    // audio tracks match the document's four, empty ones included, so b stays on the fourth.
    EXPECT_EQ(s.video.size(), 3u);
    EXPECT_EQ(s.audio.size(), 4u);
    ASSERT_EQ(s.video[0].clips.size(), 1u);
    const Clip& v = s.video[0].clips[0];
    EXPECT_EQ(v.start, 0);
    EXPECT_EQ(v.dur, 50);
    // `in` is kept in seconds: source frame 100 at 25 fps is 4.0.
    EXPECT_DOUBLE_EQ(v.in, 4.0);
    // 200 - 100 source frames over 50 - 0 timeline frames.
    EXPECT_DOUBLE_EQ(v.speed, 2.0);
    // A missing file can't be measured, so an hour, 3600 seconds, serves as its length, here and
    // in its media record.
    EXPECT_EQ(v.srcLen, 3600.0);
    EXPECT_EQ(v.name, "a.mov");
    const Clip& sound = s.audio[0].clips.at(0);
    EXPECT_EQ(sound.kind, ClipKind::audio);
    // The picture and the sound come from f1 and cover the same frames, so they share one link
    // that isn't 0. The lone sound on the fourth track has no partner and keeps 0, which means
    // unlinked.
    EXPECT_NE(v.link, 0);
    EXPECT_EQ(sound.link, v.link);
    const Clip& single = s.audio[3].clips.at(0);
    EXPECT_EQ(single.link, 0);
    EXPECT_EQ(single.speed, 1.0);  // Out not above In
    const auto media = x.e->mediaPool.all();
    ASSERT_EQ(media.size(), 2u);
    EXPECT_TRUE(media[0].offline && media[1].offline);
    EXPECT_EQ(media[0].duration, 3600.0);
    EXPECT_EQ(v.media, media[0].id);

    // A second import reuses the items, offline ones too; undo takes the sequence, not the media.
    EXPECT_EQ(x.e->importFcpXml((x.dir / "cut.xml").string()), "");
    EXPECT_EQ(x.e->sequence.video[0].clips.at(0).media, v.media);
    EXPECT_EQ(x.e->mediaPool.all().size(), 2u);
    // The starting sequence and the two imported ones; undo then takes away just the later import.
    EXPECT_EQ(x.e->sequenceList().size(), 3u);
    x.e->undo();
    EXPECT_EQ(x.e->sequenceList().size(), 2u);
    EXPECT_EQ(x.e->mediaPool.all().size(), 2u);
}

TEST(Interchange, AHostileDocumentImportsWithinTheModelsRange) {
    const std::int64_t huge = 4'000'000'000'000'000;  // within the reader's frame bound
    // The first item asks for 4e15 source frames in one timeline frame, far above the top speed.
    // The second spreads one source frame over 999990, far below the lowest. The third runs from a
    // negative In to a huge Out. The later two also depend on the id "f" to find their path.
    Imported x(xmeml("Hostile", {{"video", item("f", 0, 1, 0, huge, "/gone/x.mov") + item("f", 10, 1000000, 5, 6) +
                                               item("f", 2000000, 2000001, -huge, huge)}}));
    EXPECT_EQ(x.result, "Missing files (offline):\n/gone/x.mov");
    const auto& clips = x.e->sequence.video[0].clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].speed, edit::kMaxSpeed);
    EXPECT_EQ(clips[1].speed, edit::kMinSpeed);
    EXPECT_EQ(clips[2].speed, edit::kMaxSpeed);
    // An In before the start of the source is held at 0.
    EXPECT_EQ(clips[2].in, 0.0);
}

TEST(Interchange, RefusedFilesChangeNothing) {
    test::TempDir dir;
    writeFile(dir / "other.xml", "<fcpxml/>");
    auto e = headlessEditor();
    // A full copy, so that the comparison after the refusals covers the whole sequence and not
    // just chosen fields.
    const Sequence before = e->sequence;
    EXPECT_EQ(e->importFcpXml((dir / "missing.xml").string()), "Could not open the file: missing.xml");
    EXPECT_EQ(e->importFcpXml((dir / "other.xml").string()), "not xmeml (Final Cut Pro 7 XML)");
    EXPECT_EQ(e->sequence, before);
    // The sequence alone wouldn't show a stray undo step, a set-aside sequence or a media record
    // left by a half-done import.
    EXPECT_TRUE(e->sequences.empty() && e->undoStack.empty() && e->mediaPool.all().empty());
}

TEST(Interchange, ExportThenImportKeepsPlacesInPointsAndPaths) {
    test::TempDir dir;
    const std::string tone = test::exporting::makeTone(dir, "tone.wav", 10.0, 0.5);
    // The space in the name makes the path go through escaping on export and unescaping on import.
    // If the two disagreed, the media ids compared below would differ.
    const std::string movie = test::exporting::makeMovie(dir, "mo vie.mp4", 10.0, 64, 36, 25.0);
    auto e = headlessEditor();
    const std::int32_t sound = test::exporting::importMedia(e->mediaPool, tone);
    const std::int32_t picture = test::exporting::importMedia(e->mediaPool, movie);
    Sequence s = smallProject(1);
    // The project's clips need media records with real files behind them, since a clip without
    // media is left out of the export.
    for (Clip& c : s.video[0].clips)
        c.media = picture;
    s.video[1].clips.clear();  // a title: not in the format
    for (Clip& c : s.audio[0].clips)
        c.media = sound;
    s.audio[1].clips.clear();
    e->sequence = s;

    const auto xml = dir / "out.xml";
    ASSERT_EQ(e->exportFcpXml(xml.string()), "");
    // A parser independent of the editor's own reader judges whether the XML is well formed, so a
    // mistake shared by writer and reader can't hide.
    const auto lint = test::run({"xmllint", "--noout", xml.string()}, {}, true);
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    ASSERT_EQ(e->exportEdl((dir / "out.edl").string()), "");
    // Drop-frame counting belongs to the 29.97 family of rates, so a 25 fps sequence must be
    // declared non-drop.
    EXPECT_NE(readFile(dir / "out.edl").find("FCM: NON-DROP FRAME"), std::string::npos);

    ASSERT_EQ(e->importFcpXml(xml.string()), "");
    const Sequence& back = e->sequence;
    // The new id shows that the import has become the current sequence. Without this check the
    // loop below could compare the exported sequence with itself and pass.
    ASSERT_EQ(back.id, 2);
    // Only V1 and A1 still hold clips, so they are the only pair of tracks to compare.
    for (const auto& [original, imported] : {std::pair{&s.video[0], &back.video[0]}, {&s.audio[0], &back.audio[0]}}) {
        // Stops the test on a mismatch, because the loop indexes both lists by the original's
        // size.
        ASSERT_EQ(imported->clips.size(), original->clips.size());
        for (std::size_t i = 0; i < original->clips.size(); ++i) {
            const Clip &o = original->clips[i], &n = imported->clips[i];
            EXPECT_EQ(n.start, o.start) << i;
            EXPECT_EQ(n.dur, o.dur) << i;
            // The file holds In points as frames, the model holds them as seconds, so the value is
            // converted twice and may differ by rounding.
            EXPECT_DOUBLE_EQ(n.in, o.in) << i;
            EXPECT_EQ(n.media, o.media) << i;
        }
    }
    EXPECT_EQ(e->mediaPool.all().size(), 2u);  // the same files: the same items
}

// A clip whose media record is gone cannot be described in the file: the export writes the
// others and names each one it left out.
TEST(Interchange, ExportNamesTheClipsItLeavesOutForWantOfMedia) {
    test::TempDir dir;
    const std::string tone = test::exporting::makeTone(dir, "tone.wav", 10.0, 0.5);
    auto e = headlessEditor();
    const std::int32_t sound = test::exporting::importMedia(e->mediaPool, tone);
    Sequence s = smallProject(1);
    s.video[1].clips.clear();
    for (Clip& c : s.video[0].clips)
        c.media = 99;  // no such record
    // Given a name of its own to show that the message uses the clip's name and not a fixed word.
    s.video[0].clips[1].name = "Interview";
    for (Clip& c : s.audio[0].clips)
        c.media = sound;
    s.audio[1].clips.clear();
    e->sequence = s;

    const auto xml = dir / "out.xml";
    // A non-empty result is a notice here, not a failure: the file is written, as the import below
    // shows. The places are timecodes at 25 fps, so a clip starting at frame 90 reads 00:00:03:15
    // (3 × 25 + 15).
    EXPECT_EQ(e->exportFcpXml(xml.string()),
              "Left out of the file, having no media:\nPicture (V1 00:00:00:00)\nInterview (V1 00:00:02:00)\n"
              "Picture (V1 00:00:03:15)\nPicture (V1 00:00:08:00)");
    ASSERT_EQ(e->importFcpXml(xml.string()), "");
    EXPECT_TRUE(e->sequence.video[0].clips.empty());
    EXPECT_EQ(e->sequence.audio[0].clips.size(), 3u);
}

TEST(Interchange, ExportsWriteThroughATemporaryFile) {
    test::TempDir dir;
    auto e = headlessEditor();
    e->sequence = smallProject(1);
    // Without the folder nothing can be created at all; the message names the file alone, not its
    // whole path.
    EXPECT_EQ(e->exportEdl((dir / "no such folder" / "cut.edl").string()), "Could not write the file: cut.edl");
    EXPECT_EQ(e->exportFcpXml((dir / "no such folder" / "cut.xml").string()), "Could not write the file: cut.xml");
    // Longer than the limit set below, so truncating or partly overwriting the file in place would
    // show in the comparison.
    const std::string earlier(4096, 'x');
    for (const char* name : {"cut.edl", "cut.xml"}) {
        writeFile(dir / name, earlier);
        {
            // The inner scope lifts the limit before the next round, whose writeFile needs 4096
            // bytes and would fail under a limit of 64.
            test::exporting::FileSizeLimit limit(64);
            const std::string path = (dir / name).string();
            EXPECT_EQ(std::string(name) == "cut.edl" ? e->exportEdl(path) : e->exportFcpXml(path), "Write error");
        }
        EXPECT_EQ(readFile(dir / name), earlier) << name;
    }
    EXPECT_EQ(test::filesIn(dir.path()).size(), 2u);  // no temporary left behind
}

}  // namespace
