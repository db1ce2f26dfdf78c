/*
 * Builds the media once for the whole suite with outside programs, then gives each test a fresh
 * editor and server over it. A tool call is pasted into a JSON-RPC text, handled by the server and
 * parsed back into a Called. Calls that return structured content leave it, with their text, in
 * jsonResults_, and TearDown compares the collected pairs in one go. When a program is missing or
 * fails, mediaMade stays false and SetUp skips the test before making an editor.
 */
#include "tests/app/mcp/tools/EditingToolFixture.h"

#include <fmt/format.h>

#include "app/mcp/tools/ArdelTools.h"
#include "app/model/values/ClipFactory.h"
#include "framework/core/JSON.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/SoundTestSupport.h"
#include "tests/app/mcp/protocol/McpTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {

namespace {

using morvel::Var;

// Null when a program is missing. media() and scratch() dereference it unchecked, so they belong
// after SetUp's skip check.
ardel::test::TempDir* mediaDir = nullptr;
bool mediaMade = false;

// The && chain stops at the first failure, and its order matters: espeak-ng must have written
// speech.wav before sox pads it with 1.5 s of silence in front and 4.3 s behind and cuts the
// result at 10 s.
bool makeMedia(const std::filesystem::path& dir) {
    using ardel::test::run;
    using ardel::test::editor::sox;
    const std::string speech = (dir / "speech.wav").string();
    // Ten seconds at 25 frames a second give the 250 frames that the camera clips in SetUp span.
    return run({"ffmpeg",
                "-nostdin",
                "-v",
                "error",
                "-f",
                "lavfi",
                "-i",
                "testsrc2=size=320x180:rate=25",
                "-f",
                "lavfi",
                "-i",
                "sine=frequency=440:sample_rate=48000",
                "-t",
                "10",
                "-c:v",
                "libx264",
                "-pix_fmt",
                "yuv420p",
                "-c:a",
                "aac",
                "-ac",
                "2",
                (dir / "movie.mp4").string()})
                   .exitCode == 0 &&
           run({"espeak-ng", "-w", speech, "Good morning. This is the dialogue of the test project, spoken twice."})
                   .exitCode == 0 &&
           sox({speech, "-r", "48000", "-c", "2", "-b", "16", (dir / "dialogue.wav").string(), "pad", "1.5", "4.3",
                "trim", "0", "10"}) &&
           sox({"-n", "-r", "48000", "-c", "2", "-b", "16", (dir / "music.wav").string(), "synth", "10", "sine", "220",
                "vol", "0.3"});
}

Clip placed(Editor& editor, std::int32_t id, ClipKind kind, std::int32_t media, std::int64_t start, std::int64_t dur) {
    Clip clip = makeClip(editor.sequence, kind);
    clip.id = id;
    clip.media = media;
    clip.start = start;
    clip.dur = dur;
    // Media 0 means a clip without a source, like the matte, and leaves srcLen as makeClip set it.
    // Another id must already be in the pool, as its info is dereferenced at once.
    if (media != 0)
        clip.srcLen = editor.mediaPool.info(media)->duration;
    return clip;
}

}  // namespace

void EditingToolTest::SetUpTestSuite() {
    if (!ardel::test::haveProgram("ffmpeg") || !ardel::test::haveProgram("sox") ||
        !ardel::test::haveProgram("espeak-ng"))
        return;
    mediaDir = new ardel::test::TempDir;
    std::filesystem::create_directory(mediaDir->path() / "scratch");
    mediaMade = makeMedia(mediaDir->path());
}

void EditingToolTest::TearDownTestSuite() {
    // Still null if SetUpTestSuite returned early; delete then does nothing.
    delete mediaDir;
    mediaDir = nullptr;
}

std::filesystem::path EditingToolTest::media(const std::string& name) {
    return mediaDir->path() / name;
}

std::filesystem::path EditingToolTest::scratch() {
    return mediaDir->path() / "scratch";
}

void EditingToolTest::SetUp() {
    // The skip returns from SetUp and the test body does not run, but TearDown still does and
    // leaves at once because jsonResults_ is empty.
    if (!mediaMade)
        GTEST_SKIP() << "needs ffmpeg, sox and espeak-ng";
    // The callback reads the member each time, so a test moves time by assigning clock.
    editor = ardel::test::editor::headlessEditor([this] { return clock; });
    Editor& e = *editor;
    Sequence& s = e.sequence;
    s.name = "Main";
    s.fps = kFps;
    s.width = 320;
    s.height = 180;
    // The imports come before the clips because placed() looks up each medium's duration by these
    // ids.
    const std::int32_t movie = ardel::test::editor::importDecoded(e, media("movie.mp4"));
    const std::int32_t dialogue = ardel::test::editor::importDecoded(e, media("dialogue.wav"));
    const std::int32_t music = ardel::test::editor::importDecoded(e, media("music.wav"));
    ASSERT_TRUE(movie != 0 && dialogue != 0 && music != 0);

    Clip camera = placed(e, kCamera, ClipKind::video, movie, 0, 250);
    camera.link = 1;
    camera.group = 1;
    Clip cameraSound = placed(e, kCameraSound, ClipKind::audio, movie, 0, 250);
    cameraSound.link = 1;
    Clip voice = placed(e, kVoice, ClipKind::audio, dialogue, 0, 250);
    voice.name = "Voice";
    voice.audioType = AudioRole::dialogue;
    Clip bed = placed(e, kMusic, ClipKind::audio, music, 0, 250);
    bed.name = "Music";
    bed.audioType = AudioRole::music;
    Clip matte = placed(e, kMatte, ClipKind::colour, 0, 200, 50);
    matte.group = 1;
    s.video[0].clips = {camera};
    s.video[1].clips = {matte};
    s.audio[0].clips = {cameraSound};
    s.audio[1].clips = {voice};
    s.audio[2].clips = {bed};
    // Keeps ids handed out later clear of the fixed clip ids 1 to 5.
    s.nextId = 100;

    Sequence second = Sequence::makeDefault();
    second.id = e.nextSequenceId++;
    second.name = "Second";
    e.sequences.push_back(second);
    // The fields above were written directly and not through Editor::edit, so the editor is told
    // here. Clearing the undo stack comes after that, so steps() starts empty.
    e.sequenceDidChange(true);
    e.undoStack.clear();

    // The tools are registered with a reference to the editor. The class declares server after
    // editor, so the server is destroyed first.
    server = std::make_unique<Server>("ardel", "Ardel", "1.0");
    registerArdelTools(*server, e);
    registerArdelResources(*server, e);
}

void EditingToolTest::TearDown() {
    if (jsonResults_.empty())
        return;
    std::vector<std::string> texts;
    for (const auto& [text, structured] : jsonResults_)
        texts.push_back(text);
    const std::vector<std::string> python = pythonCompact(texts);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(python[i], jsonResults_[i].second) << "json.loads of " << texts[i];
}

// Method and params are pasted in unescaped, so params must already be valid JSON. Each request
// gets a new Session, so nothing carries over through it.
Var EditingToolTest::rpc(std::string_view method, std::string_view params) {
    const std::string message = fmt::format(R"({{"jsonrpc":"2.0","id":7,"method":"{}","params":{}}})", method, params);
    Session session;
    const morvel::String reply = server->handle(message, session);
    return morvel::JSON::fromString(reply.toStringView());
}

Called EditingToolTest::call(std::string_view tool, std::string_view arguments) {
    Called called;
    called.result = rpc("tools/call", fmt::format(R"({{"name":"{}","arguments":{}}})", tool, arguments))["result"];
    EXPECT_TRUE(called.result.isObject()) << tool << " " << arguments;
    const Var& content = called.result["content"];
    if (content.size() > 0)
        called.text = content[0]["text"].toString().toStdString();
    called.isError = called.result["isError"].toBool();
    const Var& structured = called.result["structuredContent"];
    // Results that are text alone are not queued for the Python comparison.
    if (!structured.isNull())
        jsonResults_.emplace_back(called.text, morvel::JSON::toString(structured).toStdString());
    return called;
}

// Each row's steps are compared with the whole undo history, not just what the row added, so a row
// must list the earlier rows' steps too. A mismatch does not stop the later rows.
void EditingToolTest::script(const std::vector<ToolStep>& rows) {
    for (const ToolStep& row : rows) {
        SCOPED_TRACE(row.tool + " " + row.arguments);
        const Called called = call(row.tool, row.arguments);
        EXPECT_EQ(called.text, row.text);
        EXPECT_EQ(called.isError, row.isError);
        EXPECT_EQ(steps(), row.steps);
    }
}

std::vector<std::string> EditingToolTest::steps() const {
    std::vector<std::string> names;
    for (const auto& entry : editor->undoStack)
        names.push_back(entry.name.toStdString());
    return names;
}

}  // namespace ardel::mcp::test
