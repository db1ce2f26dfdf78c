// The transport, selection, undo and export tools on the editing project, called as JSON-RPC
// texts: exact results and errors, the steps they record, and the files the export queue
// writes, judged by ffprobe, ImageMagick and Python's zlib.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "framework/system/MessageLoop.h"
#include "tests/app/editor/SoundTestSupport.h"
#include "tests/app/mcp/tools/EditingToolFixture.h"
#include "tests/support/Gate.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

using Steps = std::vector<std::string>;
using ardel::test::editor::pumpUntil;

// Adds two helpers to the editing fixture: one builds the arguments of an export call, the other
// drives the message loop until that export has ended. Exports end in several states, so a test
// must check the state it gets back.
class TransportTools : public EditingToolTest {
protected:
    // One get_export_status entry, polled on the message loop until its state is final.
    morvel::Var waitForExport(int index) {
        // Kept outside the lambda so that the entry of the last poll is returned, even after a
        // timeout.
        morvel::Var entry;
        const bool finished = pumpUntil(
            [&] {
                // The index is a place in the queue, not a fixed id: removing an earlier item
                // shifts it.
                entry = call("get_export_status").result["structuredContent"]["exports"][size_t(index)];
                const std::string state = entry["state"].toString().toStdString();
                return state != "waiting" && state != "running";
            },
            std::chrono::minutes(15));  // a guard: exports under the sanitizers on a loaded machine
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(finished) << "export " << index << " did not finish";
        return entry;
    }
    // The extra text follows the path's value directly, so it must be empty or begin with a comma:
    // ,"width":160 gives {"path":"...","width":160}. The path goes in without JSON escaping.
    // Doubled braces are fmt's way to write one brace.
    std::string exportTo(const std::string& name, const std::string& extra) {
        return fmt::format(R"({{"path":"{}"{}}})", (scratch() / name).string(), extra);
    }
};

// Each row holds a tool, its arguments, the expected text, the error flag and the steps on record
// after the call, oldest first. The rows share one editor, so their order matters.
TEST_F(TransportTools, PlayheadPlaybackInOutSelectionAndUndo) {
    const Steps clearMark{"Clear In/Out", "Mark In/Out"};
    const Steps twice{"Clear In/Out", "Mark In/Out", "Mark In/Out"};
    // The project runs at 25 fps: 00:00:02:05 is 2 * 25 + 5 = frame 55, and 24.5 rounds up to 25.
    // Selecting records no step, and ids that are unknown, huge or not numbers are passed over.
    // Counts of undo steps are held to what exists: 5 asked with 3 on record undoes 3, and a
    // negative count does nothing.
    script({
        {"set_playhead", R"({"frame":-10})", "Playhead at 0 (00:00:00:00)", false, {}},
        {"set_playhead", R"({"frame":"00:00:02:05"})", "Playhead at 55 (00:00:02:05)", false, {}},
        {"set_playhead", R"({"frame":1e9})", "Playhead at 1000000000 (11111:06:40:00)", false, {}},
        {"set_playhead", R"({"frame":"soon"})", "Invalid frame / timecode: soon", true, {}},
        {"set_playhead", R"({"frame":24.5})", "Playhead at 25 (00:00:01:00)", false, {}},
        {"playback", R"({"action":"play"})", "Playing", false, {}},
        {"playback", R"({"action":"play"})", "Playing", false, {}},
        {"playback", R"({"action":"rewind"})", "Stopped", false, {}},
        {"playback", R"({"action":"stop"})", "Stopped", false, {}},
        // "clear" alone: two steps, the second changing nothing.
        {"set_in_out", R"({"clear":true})", R"({"in":-1,"out":-1})", false, clearMark},
        // A bad "out" is found before the step: In stays unset and nothing is recorded.
        {"set_in_out", R"({"in":100,"out":"later"})", "Invalid frame / timecode: later", true, clearMark},
        {"set_in_out", R"({"in":100,"out":"00:00:07:24"})", R"({"in":100,"out":199})", false, twice},
        {"select_clips", R"({"clip_ids":[5]})", "3 selected", false, twice},  // the group and its links
        {"select_clips", R"({"clip_ids":[1]})", "3 selected", false, twice},
        {"select_clips", R"({"clip_ids":[3,99999,1e300,"x"]})", "1 selected", false, twice},
        {"select_clips", R"({"clip_ids":[]})", "0 selected", false, twice},
        {"undo", R"({"steps":0})", "Undid 0 step(s)", false, twice},
        {"undo", R"({"steps":5})", "Undid 3 step(s)", false, {}},
        {"undo", R"({"steps":2,"redo":true})", "Redid 2 step(s)", false, clearMark},
        {"undo", R"({"steps":-1e300,"redo":true})", "Redid 0 step(s)", false, clearMark},
        {"undo", "{}", "Undid 1 step(s)", false, {"Clear In/Out"}},
    });
    // The 100 to 199 marks were the third step, which the redo of two steps did not bring back, so
    // both marks are at -1, the value for unset.
    EXPECT_EQ(editor->sequence.in, -1);
    EXPECT_EQ(editor->sequence.out, -1);
}

// Time is moved by hand and the timer callbacks are called directly, so the result does not depend
// on how fast the machine runs.
TEST_F(TransportTools, PlaybackRunsOnTheEnginesClock) {
    call("set_playhead", R"({"frame":50})");
    EXPECT_EQ(call("playback", R"({"action":"play"})").text, "Playing");
    ASSERT_TRUE(editor->engine.isPlaying());
    // One second at 25 fps takes the playhead from 50 to 75. The engine's callback runs before the
    // editor's, and the playhead is read after both.
    clock += 1.0;
    editor->engine.timerCallback();
    editor->timerCallback();
    EXPECT_EQ(editor->playhead, 75);
    // "play" while playing neither restarts nor stops it.
    EXPECT_EQ(call("playback", R"({"action":"play"})").text, "Playing");
    // The clock has not moved since the last check, so a changed playhead here could only come
    // from the second "play".
    EXPECT_EQ(editor->playhead, 75);
    // "pause" is answered like "stop", as "rewind" is in the script above.
    EXPECT_EQ(call("playback", R"({"action":"pause"})").text, "Stopped");
    EXPECT_FALSE(editor->engine.isPlaying());
    // set_playhead stops playback first.
    call("playback", R"({"action":"play"})");
    EXPECT_EQ(call("set_playhead", R"({"frame":10})").text, "Playhead at 10 (00:00:00:10)");
    EXPECT_FALSE(editor->engine.isPlaying());
}

// A refused call must leave the queue as it was, so the emptiness check at the end covers the rows
// of the loop as well.
TEST_F(TransportTools, RefusedExportsQueueNothing) {
    const std::string path = (scratch() / "refused.mp4").string();
    struct Case {
        std::string extra;
        std::string error;
    };
    // "to" is exclusive, so 40 to 40 holds no frame, and 00:00:02:00 is frame 50, which lies
    // before 80. A size as large as 1e300 gets the ordinary range message.
    const Case cases[] = {
        {R"(,"width":0)", "width must be 16 to 8192"},
        {R"(,"width":100000)", "width must be 16 to 8192"},
        {R"(,"height":-4)", "height must be 16 to 8192"},
        {R"(,"height":1e300)", "height must be 16 to 8192"},
        {R"(,"from":40,"to":40)", "Empty range"},
        {R"(,"from":80,"to":"00:00:02:00")", "Empty range"},
        {R"(,"to":"soon")", "Invalid frame / timecode: soon"},
    };
    for (const Case& c : cases) {
        const Called called = call("export_video", fmt::format(R"({{"path":"{}"{}}})", path, c.extra));
        EXPECT_TRUE(called.isError) << c.extra;
        EXPECT_EQ(called.text, c.error) << c.extra;
    }
    // With the clips gone, a call without any range or size is refused too, with a message of its
    // own.
    editor->sequence.video[0].clips.clear();
    editor->sequence.video[1].clips.clear();
    for (Track& track : editor->sequence.audio)
        track.clips.clear();
    EXPECT_EQ(call("export_video", fmt::format(R"({{"path":"{}"}})", path)).text, "The sequence is empty");
    EXPECT_TRUE(editor->exportQueue.empty());
    EXPECT_EQ(call("get_export_status").text, R"({"exports":[]})");
    EXPECT_EQ(call("cancel_export", R"({"index":0})").text, "No export with that index");
}

// Checks what each call puts in the queue, not the files: the output path, the label and the
// settings.
TEST_F(TransportTools, PathsFormatsAndRanges) {
    // Queued behind a long export that is cancelled at once, so that nothing else runs.
    call("export_video", exportTo("long.mov", R"(,"format":"prores_4444")"));
    struct Case {
        std::string extra;
        std::string output;  // below the scratch folder
        // The range as the queue stores it, with "out" one past the last frame.
        std::int64_t in, out;
        int format;
    };
    // The extension comes from the format. A PNG sequence gets none, and "vp9_webm" is not a known
    // format here, so it is queued as H.264. An explicit "from" or "to" replaces just its own end
    // of the range: "in_out" with "from":10 gives 10 to 200.
    const Case cases[] = {
        {R"(,"format":"gif")", "clip.gif", 0, 250, ExportSettings::animatedGif},
        {R"(,"format":"png_sequence")", "clip", 0, 250, ExportSettings::pngSequence},
        {R"(,"format":"vp9_webm")", "clip.mp4", 0, 250, ExportSettings::h264Mp4},
        {R"(,"format":"wav","range":"in_out")", "clip.wav", 100, 200, ExportSettings::audioWav},
        {R"(,"range":"in_out","from":10)", "clip.mp4", 10, 200, ExportSettings::h264Mp4},
        {R"(,"range":"all","to":"00:00:01:00")", "clip.mp4", 0, 25, ExportSettings::h264Mp4},
    };
    // The Out mark names the last frame included, so 199 becomes 200 in the settings.
    editor->sequence.in = 100;
    editor->sequence.out = 199;
    for (const Case& c : cases) {
        const Called called =
            call("export_video", fmt::format(R"({{"path":"{}"{}}})", (scratch() / "clip").string(), c.extra));
        ASSERT_FALSE(called.isError) << called.text;
        const std::string output = (scratch() / c.output).string();
        // The long export holds index 0, so the first row is answered with index 1.
        EXPECT_EQ(called.text,
                  fmt::format(R"({{"queue_index":{},"output":"{}"}})", editor->exportQueue.size() - 1, output));
        const Editor::QueueItem& item = editor->exportQueue.back();
        EXPECT_EQ(item.label.toStdString(), "Main -> " + std::filesystem::path(output).filename().string());
        EXPECT_EQ(item.settings.format, c.format) << c.extra;
        EXPECT_EQ(item.settings.in, c.in) << c.extra;
        EXPECT_EQ(item.settings.out, c.out) << c.extra;
        EXPECT_EQ(item.settings.width, 320);
        EXPECT_EQ(item.settings.height, 180);
    }
    // The last row named none of these options, so they show the defaults: sound on, captions 0,
    // bitrate 0.
    const Editor::QueueItem& last = editor->exportQueue.back();
    EXPECT_TRUE(last.settings.audio);
    EXPECT_EQ(last.settings.captions, 0);
    EXPECT_EQ(last.settings.bitrate, 0.0);
    call(
        "export_video",
        exportTo(
            "set.mp4",
            R"(,"video_bitrate_mbps":2.5,"include_audio":false,"captions":"sidecar","normalize_lufs":-16,"width":160,"height":90)"));
    const ExportSettings& set = editor->exportQueue.back().settings;
    // The argument is in megabits and the setting in bits per second: 2.5 becomes 2500000.
    EXPECT_EQ(set.bitrate, 2500000.0);
    EXPECT_FALSE(set.audio);
    EXPECT_EQ(set.captions, 1);
    EXPECT_EQ(set.lufs, -16.0);
    EXPECT_EQ(set.width, 160);
    EXPECT_EQ(set.height, 90);

    // Cancelling a waiting item removes it; the later ones move up.
    const size_t queued = editor->exportQueue.size();
    // Index 1 is the GIF, the first item behind the long export. Once it is gone, the PNG
    // sequence, labelled "Main -> clip", stands in its place.
    EXPECT_EQ(call("cancel_export", R"({"index":1})").text, "Cancelled");
    EXPECT_EQ(editor->exportQueue.size(), queued - 1);
    EXPECT_EQ(editor->exportQueue[1].label.toStdString(), "Main -> clip");
    // The waiting items go first, so that none of them can start when the long export is
    // cancelled.
    while (editor->exportQueue.size() > 1)
        editor->removeFromQueue(1);
    call("cancel_export", R"({"index":0})");
    EXPECT_EQ(waitForExport(0)["state"].toString(), "cancelled");
}

// The finished files are read back by other programs, which do not share the exporter's code.
TEST_F(TransportTools, ExportsOfTheInOutRangeDecode) {
    if (!ardel::test::haveProgram("ffprobe") || !ardel::test::haveProgram("identify"))
        GTEST_SKIP() << "needs ffprobe and ImageMagick";
    // Frames 100 to 199 inclusive are 100 frames, or 4 seconds at 25 fps.
    call("set_in_out", R"({"in":100,"out":199})");
    // The frames get a folder of their own because the Python check counts every PNG in it.
    std::filesystem::create_directories(scratch() / "frames");
    ASSERT_FALSE(call("export_video", exportTo("cut", R"(,"range":"in_out")")).isError);
    ASSERT_FALSE(call("export_video", exportTo("cut.gif", R"(,"range":"in_out","format":"gif")")).isError);
    ASSERT_FALSE(call("export_video", exportTo("frames/cut", R"(,"format":"png_sequence","from":0,"to":5)")).isError);
    for (int index = 0; index < 3; ++index) {
        // Finished items stay in the queue, so the indices still match the order of the calls.
        const morvel::Var entry = waitForExport(index);
        EXPECT_EQ(entry["state"].toString(), "done") << entry["message"].toString().toStdString();
        EXPECT_EQ(entry["progress"].toDouble(), 1.0);
        EXPECT_EQ(entry["index"].toInt64(), index);
    }
    // With -count_frames ffprobe decodes the stream and counts what it reads, so the number does
    // not come from the file's header.
    const auto frames =
        ardel::test::run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,nb_read_frames", "-of", "csv=p=0", (scratch() / "cut.mp4").string()});
    EXPECT_EQ(frames.output, "h264,100\n");
    // The GIF runs at 15 fps over the same 4 s.
    const auto gif = ardel::test::run({"identify", "-format", "%n\n", (scratch() / "cut.gif").string()});
    // Checked before std::stoi, which throws when the output does not start with a number.
    // identify prints the count once for each frame, and stoi reads the first line.
    ASSERT_EQ(gif.exitCode, 0);
    EXPECT_EQ(std::stoi(gif.output), 60);
    // Verifies the CRC of each PNG chunk, then the size of the unpacked pixels. Each row has one
    // filter byte, so 320 by 180 in RGB must unpack to 180 * (1 + 320 * 3) = 172980 bytes.
    const auto pngs = ardel::test::runPython(R"(
import glob, struct, sys, zlib
files = sorted(glob.glob(sys.argv[1] + '/*.png'))
for name in files:
    data = open(name, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', name
    pos, idat = 8, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        assert zlib.crc32(kind + body) == struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])[0], name
        if kind == b'IDAT':
            idat += body
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
        pos += 12 + length
    assert depth == 8, name
    assert len(zlib.decompress(idat)) == height * (1 + width * {2: 3, 6: 4}[colour]), name
print(len(files), width, height)
)",
                                             {(scratch() / "frames").string()});
    // A failed assertion in the script ends it before the print, so the exact output also proves
    // that each check passed. "to":5 is exclusive: frames 0 to 4 make five files.
    EXPECT_EQ(pngs.output, "5 320 180\n") << pngs.output;
}

TEST_F(TransportTools, CancellingARunningExportKeepsTheEarlierFile) {
    // A QuickTime file's first box and then anything: a movie the export may replace.
    const std::string earlier = std::string(
                                    "\0\0\0\x14"
                                    "ftypqt  \0\0\0\0"
                                    "qt  ",
                                    20) +
                                "the user's earlier file";
    // The length 20 is passed because the text starts with NUL bytes, where std::string would
    // otherwise stop. The literal is split after \x14 because the "f" that follows is a hex digit
    // and would join the escape.
    ardel::test::writeFile(scratch() / "kept.mov", earlier);
    // Held at its first report while the cancel comes.
    const auto held = std::make_shared<ardel::test::Gate>();
    // Set before the export is queued, so that the first report already meets the gate. The lambda
    // holds its own shared pointer, which keeps the gate alive for as long as the hook exists.
    editor->queueJob.afterReportForTests = [held] { held->arrive(); };
    call("export_video", exportTo("kept.mov", R"(,"format":"prores_4444")"));
    // Once the gate has been reached the export is running, not waiting, which is the case this
    // test needs.
    ASSERT_TRUE(held->waitForArrivals());
    EXPECT_EQ(call("cancel_export", R"({"index":0})").text, "Cancelled");
    // The status already says "cancelled" while the export is still held at the gate.
    EXPECT_EQ(call("get_export_status").result["structuredContent"]["exports"][size_t(0)]["state"].toString(),
              "cancelled");
    held->open();
    waitForExport(0);
    EXPECT_EQ(ardel::test::readFile(scratch() / "kept.mov"), earlier);
    // A finished item stays as it is.
    EXPECT_EQ(call("cancel_export", R"({"index":0})").text, "Cancelled");
    // A cancelled running item stays listed, unlike a waiting one, which is removed.
    EXPECT_EQ(editor->exportQueue.size(), 1u);
    const std::string status = call("get_export_status").text;
    // Compared up to "progress" only, since what follows depends on how far the export had come.
    EXPECT_EQ(status.substr(0, status.find(R"(,"progress")")),
              fmt::format(R"({{"exports":[{{"index":0,"name":"Main -> kept.mov","output":"{}","state":"cancelled")",
                          (scratch() / "kept.mov").string()));
}

}  // namespace
}  // namespace ardel::mcp::test
