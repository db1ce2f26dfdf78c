/*
 * Makes the test media with ffmpeg and sox on the first call of get() and shares them with the
 * whole process. Each command runs only if those before it succeeded, so one failure clears ok,
 * and SetUp then skips the test. Otherwise SetUp gives the test a new editor.
 */
#include "tests/app/editor/MediaFixtures.h"

#include "tests/app/editor/EditorTestSupport.h"
#include "tests/support/TestMovie.h"

namespace ardel::test::editor {

const MediaFixtures& MediaFixtures::get() {
    static const MediaFixtures fixtures;
    return fixtures;
}

MediaFixtures::MediaFixtures() {
    const auto movieOf = [&](const std::string& name, const std::string& size, int rate, double seconds) {
        ok = ok && run(testMovieCommand(size, rate, seconds, (dir_ / name).string())).exitCode == 0;
    };
    movieOf("hd24.mp4", "1280x720", 24, 1.0);
    movieOf("fhd25.mov", "1920x1080", 25, 1.0);
    movieOf("ten.mp4", "64x48", 25, 10.0);
    movieOf("four.mp4", "64x48", 25, 4.0);
    ok = ok && run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", (dir_ / "tone.wav").string(), "synth", "2",
                    "sine", "440"})
                       .exitCode == 0;
    ok = ok && run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x240", "-frames:v",
                    "1", (dir_ / "still.png").string()})
                       .exitCode == 0;
    writeFile(dir_ / "notes.txt", "not media\n");
}

void MediaEditorTest::SetUp() {
    // GTEST_SKIP returns from SetUp, so the editor stays null.
    if (!MediaFixtures::get().ok)
        GTEST_SKIP() << "ffmpeg or sox missing";
    editor = headlessEditor();
    editor->sequence = Sequence::makeDefault();
    editor->sequence.fps = 25.0;
}

double ffprobeSeconds(const std::filesystem::path& file) {
    const auto result =
        run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file.string()});
    // stod stops at the newline after the number, and throws if there is no number.
    return std::stod(result.output);
}

}  // namespace ardel::test::editor
