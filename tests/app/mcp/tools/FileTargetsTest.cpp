// The files a client names: the tools that write one write under the extension of what they
// write and replace nothing but an empty file or a file of that kind; a named pipe in the place
// of a media file is refused at once, not waited on.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "framework/core/JSON.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

using ardel::test::readFile;
using ardel::test::writeFile;
using morvel::Var;

// The two parts of a tool result the tests compare: whether the tool reported an error, and its
// first text, which holds the answer or the reason for the refusal.
struct Outcome {
    bool isError = false;
    std::string text;
};

// Runs the tool on the bench's own server and reads the flag from the result's "isError" member,
// so a refusal comes back as a value to compare.
Outcome call(const ToolBench& bench, std::string_view tool, const std::string& arguments) {
    const Var result = callTool(*bench.server, tool, arguments);
    return {result["isError"].toBool(), firstText(result)};
}

// The path goes through the JSON writer, which quotes and escapes it, while `more` is pasted in as
// it stands and so has to start with a comma: `,"format":"wav"` gives
// `{"path":"…","format":"wav"}`. The doubled braces are fmt's way of writing one literal brace.
std::string pathArgument(const std::filesystem::path& path, std::string_view more = "") {
    return fmt::format(R"({{"path":{}{}}})", morvel::JSON::toString(Var(path.string())).toStdString(), more);
}

// Plain text that is none of the formats the tools write. Put under a matching extension, it shows
// that the content decides whether a file may be replaced.
const std::string kNotes = "Shopping: milk, eggs.\n";
const std::string kCaption = "1\n00:00:01,000 --> 00:00:02,000\nHello\n";

TEST(FileTargets, CaptionExportsWriteAtThePathAskedForAndReplaceOnlyCaptionFiles) {
    const ToolBench bench = makeToolBench();
    // The checks below look for the arrow of a cue's timing line, which an export without captions
    // would not contain.
    ASSERT_FALSE(bench.editor->sequence.captions.empty());
    const ardel::test::TempDir dir;
    writeFile(dir / "notes.txt", kNotes);
    writeFile(dir / "notes.srt", kNotes);
    writeFile(dir / "old.srt", kCaption);
    writeFile(dir / "old.vtt", "WEBVTT\n");
    writeFile(dir / "empty.srt", "");
    writeFile(dir / "webvtt.srt", "WEBVTT\n\n00:01.000 --> 00:02.000\nHi\n");
    // Nobody holds the other end of this pipe, so a plain blocking open of it would wait. The
    // refusal has to come from the file's type, before any such open.
    ASSERT_EQ(::mkfifo((dir / "pipe.srt").c_str(), 0600), 0);

    // SubRip under any name but ".vtt", at the path given and named in the answer.
    for (const char* name : {"captions.txt", "captions", "captions.SRT"}) {
        const Outcome added = call(bench, "export_captions", pathArgument(dir / name));
        EXPECT_FALSE(added.isError) << name << ": " << added.text;
        EXPECT_EQ(added.text, "Wrote " + (dir / name).string());
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the file begins with cue number 1.
        EXPECT_EQ(readFile(dir / name).rfind("1\n", 0), 0u) << name;
        EXPECT_NE(readFile(dir / name).find(" --> "), std::string::npos) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "captions.txt.srt"));

    // captions.txt is here because the loop above has just written it: it holds SubRip text, so it
    // may be replaced whatever its extension. old.vtt and empty.srt had no arrow before, so
    // finding one shows they were rewritten.
    for (const char* name : {"old.srt", "old.vtt", "empty.srt", "captions.txt"}) {
        const Outcome replaced = call(bench, "export_captions", pathArgument(dir / name));
        EXPECT_FALSE(replaced.isError) << name << ": " << replaced.text;
        EXPECT_NE(readFile(dir / name).find(" --> "), std::string::npos) << name;
    }
    // The extension alone earns nothing: notes.srt is refused for its text, and webvtt.srt, though
    // it holds a timed cue, for being WebVTT under a SubRip name.
    const std::pair<const char*, const char*> refused[] = {
        {"notes.srt", "it is not a SubRip caption file"},
        {"notes.txt", "it is not a SubRip caption file"},
        {"webvtt.srt", "it is not a SubRip caption file"},
        {"pipe.srt", "it is not a regular file"},
    };
    for (const auto& [name, why] : refused) {
        const Outcome outcome = call(bench, "export_captions", pathArgument(dir / name));
        EXPECT_TRUE(outcome.isError) << name;
        EXPECT_EQ(outcome.text, fmt::format("Will not replace {}: {}", (dir / name).string(), why));
    }
    // A refusal has to be decided before the file is opened for writing, or the old text would
    // already be gone.
    EXPECT_EQ(readFile(dir / "notes.srt"), kNotes);
    EXPECT_EQ(readFile(dir / "notes.txt"), kNotes);
    EXPECT_FALSE(std::filesystem::exists(dir / "notes.txt.srt"));
}

TEST(FileTargets, ProjectsAndExportsReplaceOnlyTheirOwnKind) {
    const ToolBench bench = makeToolBench();
    const ardel::test::TempDir dir;
    writeFile(dir / "notes.ardel", kNotes);
    writeFile(dir / "notes.mp4", kNotes);
    writeFile(dir / "notes.wav", kNotes);
    writeFile(dir / "clip.srt", kNotes);
    // The export below is asked for "frames" only; this is one of the numbered files it would
    // write, so the names derived from the path must be checked too.
    writeFile(dir / "frames_00002.png", kNotes);

    const Outcome project = call(bench, "save_project", pathArgument(dir / "notes.ardel"));
    EXPECT_EQ(project.text,
              fmt::format("Will not replace {}: it is not an Ardel project", (dir / "notes.ardel").string()));
    EXPECT_EQ(readFile(dir / "notes.ardel"), kNotes);
    // A project of ours is replaced, as every save does.
    ASSERT_FALSE(call(bench, "save_project", pathArgument(dir / "cut.ardel")).isError);
    EXPECT_FALSE(call(bench, "save_project", pathArgument(dir / "cut.ardel")).isError);

    // Each pair is the arguments and the exact error. In the third, clip.mov does not exist and
    // only its caption sidecar is in the way: the movie's extension gives way to .srt, and the
    // error names clip.srt, not the path asked for.
    const std::pair<std::string, std::string> refused[] = {
        {pathArgument(dir / "notes.mp4"),
         fmt::format("Will not replace {}: it is not an MP4 or QuickTime movie", (dir / "notes.mp4").string())},
        {pathArgument(dir / "notes.wav", R"(,"format":"wav")"),
         fmt::format("Will not replace {}: it is not a WAV file", (dir / "notes.wav").string())},
        {pathArgument(dir / "clip.mov", R"(,"format":"h264_mov","captions":"sidecar")"),
         fmt::format("Will not replace {}: it is not a SubRip caption file", (dir / "clip.srt").string())},
        {pathArgument(dir / "frames", R"(,"format":"png_sequence")"),
         fmt::format("Will not replace {}: it is not a PNG file", (dir / "frames_00002.png").string())},
    };
    for (const auto& [arguments, error] : refused) {
        const Outcome outcome = call(bench, "export_video", arguments);
        EXPECT_TRUE(outcome.isError) << arguments;
        EXPECT_EQ(outcome.text, error);
    }
    // The refusal comes when the export is asked for, so no job is left in the queue to fail
    // later.
    EXPECT_TRUE(bench.editor->exportQueue.empty());
    EXPECT_EQ(readFile(dir / "notes.mp4"), kNotes);

    // Any other extension gets the format's own after it.
    const Outcome queued = call(bench, "export_video", pathArgument(dir / "notes.txt"));
    ASSERT_FALSE(queued.isError) << queued.text;
    ASSERT_EQ(bench.editor->exportQueue.size(), 1u);
    // With no format given the export is an MP4, so notes.txt becomes notes.txt.mp4 and the
    // existing notes.txt is not in question.
    EXPECT_EQ(bench.editor->exportQueue[0].settings.path.toStdString(), (dir / "notes.txt.mp4").string());
    bench.editor->removeFromQueue(0);
}

// A named pipe called like media blocked the message thread in its open for ever.
TEST(FileTargets, APipeNamedLikeMediaIsRefusedAtOnce) {
    const ToolBench bench = makeToolBench(false);
    const ardel::test::TempDir dir;
    std::vector<std::filesystem::path> pipes;
    std::string paths;
    for (const char* name : {"x.wav", "x.mp4", "x.flac", "x.png"}) {
        pipes.push_back(dir / name);
        ASSERT_EQ(::mkfifo(pipes.back().c_str(), 0600), 0);
        // Builds the inside of a JSON array, each path quoted by the JSON writer and a comma
        // before every one but the first.
        paths += (paths.empty() ? "" : ",") + morvel::JSON::toString(Var(pipes.back().string())).toStdString();
    }
    // The call gets a thread of its own so that this one can time it. The lambda borrows `bench`
    // and `paths`, which both outlive it, as get() below waits for its end.
    auto called = std::async(std::launch::async,
                             [&] { return callTool(*bench.server, "import_media", "{\"paths\":[" + paths + "]}"); });
    // A failure guard only: a reader stuck in an open is let go by a writer, pipe after pipe,
    // and the test fails.
    if (called.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "import_media waited on a named pipe";
        // Opening a pipe for writing without blocking fails at once when nobody reads it. When a
        // reader is waiting, the open succeeds and lets it go on, and the close gives it end of
        // file. The rounds repeat because the import may then get stuck on the next pipe.
        while (called.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            for (const auto& pipe : pipes)
                ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
    }
    const Var result = called.get();
    EXPECT_TRUE(result["isError"].toBool());
    const Var errors = result["structuredContent"]["errors"];
    // One error for each pipe, in the order the paths were given; the count is asserted first
    // because the loop indexes both lists.
    ASSERT_EQ(errors.size(), pipes.size()) << firstText(result);
    for (std::size_t i = 0; i < pipes.size(); ++i)
        EXPECT_EQ(errors[i].toString().toStdString(),
                  fmt::format("Could not open the file: {} (not a regular file)", pipes[i].string()));
}

}  // namespace
}  // namespace ardel::mcp::test
