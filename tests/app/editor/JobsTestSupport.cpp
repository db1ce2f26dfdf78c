/*
 * Makes test movies by running ffmpeg and drives an editor's background jobs without a message
 * loop. Movies are kept in a static table under their names, so tests that ask for the same one
 * share a file. A test places such a movie on the timeline, starts a job through the editor, then
 * calls the timer loop here, which collects the results on the calling thread.
 */
#include "tests/app/editor/JobsTestSupport.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "app/editor/internal/JobRecords.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::editor {

namespace fs = std::filesystem;

// The name alone is the key: a second call with the same name and other arguments returns the
// first movie.
std::filesystem::path footage(const std::string& name, const std::vector<std::string>& ffmpegArgs) {
    static TempDir dir;  // kept to the end: later tests reuse the movies
    static std::mutex mutex;
    static std::map<std::string, fs::path> made;
    // Held while ffmpeg runs too, so two threads can't make the same file at once.
    const std::lock_guard lock(mutex);
    if (const auto found = made.find(name); found != made.end())
        return found->second;
    const fs::path path = dir / name;
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    args.insert(args.end(), ffmpegArgs.begin(), ffmpegArgs.end());
    args.push_back(path.string());
    const fs::path result = run(args).exitCode == 0 ? path : fs::path();
    // A failure is stored as well, as an empty path, so ffmpeg isn't tried again for that name.
    made[name] = result;
    return result;
}

std::filesystem::path testMovie(int width, int height, double seconds) {
    return footage(fmt::format("test{}x{}-{}.mov", width, height, seconds),
                   {"-f", "lavfi", "-i", fmt::format("testsrc2=s={}x{}:r=25:d={}", width, height, seconds), "-c:v",
                    "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

std::int32_t placeMovie(Editor& editor, const std::filesystem::path& file, std::int32_t clipId, std::int64_t start,
                        std::int64_t frames, bool withSound) {
    morvel::String error;
    const std::int32_t media = editor.mediaPool.importFile(morvel::String(file.string()), error);
    if (media == 0)
        return 0;
    Clip c;
    c.id = clipId;
    c.kind = ClipKind::video;
    c.media = media;
    c.start = start;
    c.dur = frames;
    // Picture and sound share the clip's id as their link; 0 leaves the picture unlinked.
    c.link = withSound ? clipId : 0;
    editor.sequence.video[0].clips.push_back(c);
    editor.sequence.video[0].sortClips();
    if (withSound) {
        c.kind = ClipKind::audio;
        // Clip 1 gets sound clip 1001, so tests should keep their own ids clear of that range.
        c.id = clipId + 1000;
        editor.sequence.audio[0].clips.push_back(c);
        editor.sequence.audio[0].sortClips();
    }
    editor.sequenceDidChange(true);
    return media;
}

bool runJobs(Editor& editor, double limitSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (editor.proxyJob || editor.renderJob || !editor.analyses.empty()) {
        // Checked once a tick, so one long timer callback can overrun the limit.
        if (std::chrono::steady_clock::now() > until)
            return false;
        editor.timerCallback();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool haveFfmpeg() {
    return haveProgram("ffmpeg") && haveProgram("ffprobe");
}

}  // namespace ardel::test::editor
