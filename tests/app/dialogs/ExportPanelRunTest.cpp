// Real exports of a 2 s sequence through the panel's own buttons, judged by ffprobe, identify,
// pngcheck and ffmpeg's loudness meter; a cancel and a vanished folder keep the old file; the
// progress bar is empty beside an error.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/app/dialogs/ExportPanelTestSupport.h"

namespace ardel {
namespace {

// Runs whole exports on the fixture's editor: each test loads the colour sequence, sets fields of
// an ExportPanel, calls the export button's onClick and pumps messages until the job ends, then
// judges the status line, the bar or the files on disk. The cancel and vanished-folder tests also
// hold the job at its first progress report with a shared flag, so that their change surely lands
// in mid-export. They must set that flag before waitForExport, or the job stays held while the
// test waits for it.
class ExportPanelRun : public test::dialogs::ExportPanelFixture {
protected:
    // Holds the export after its first progress report until the flag is set.
    std::shared_ptr<std::atomic<int>> holdAtFirstReport(const std::shared_ptr<std::atomic<bool>>& release) {
        // The hook keeps copies of both shared pointers, so the counter and the flag outlive a
        // test body that returns early.
        auto reports = std::make_shared<std::atomic<int>>(0);
        // Set this before the export starts, or the first report may pass unheld. The wait must
        // not run on the thread that pumps messages, since that thread is the one that sets the
        // flag.
        editor->exportJob.afterReportForTests = [reports, release] {
            // The count goes up before the wait, so a test that polls for 1 sees it while the job
            // is still held. Reports 2, 3 and later pass straight through.
            if (++*reports == 1) {
                EXPECT_TRUE(test::waitUntil([&] { return release->load(); }));
            }
        };
        return reports;
    }
    // Drains messages on the calling thread between 5 ms sleeps, for up to 60000 rounds, so it
    // gives up after about 300 s at the earliest. A condition that already holds returns at once.
    static void pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 60000 && !done(); ++i) {
            guitest::drainMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asked once more so that a condition met in the last round still counts. A failed ASSERT
        // leaves only this function: the calling test goes on.
        ASSERT_TRUE(done());
    }
};

// Asks about the first stream only. The two output options strip section wrappers and key names,
// leaving one bare value a line, which is why the expected texts end in a newline.
std::string probe(const std::string& path, const std::string& entries) {
    return test::run({"ffprobe", "-v", "error", "-select_streams", "0", "-show_entries", entries, "-of",
                      "default=noprint_wrappers=1:nokey=1", path})
        .output;
}

TEST_F(ExportPanelRun, EachFormatWritesWhatItNames) {
    const struct {
        int format;
        const char* name;
        const char* codec;  // of the first stream, by ffprobe
    } cases[] = {
        {ExportSettings::h264Mp4, "out.mp4", "h264"},
        {ExportSettings::proRes422, "out.mov", "prores"},
        {ExportSettings::audioWav, "out.wav", "pcm_s24le"},
    };
    useColourSequence();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportPanel panel(*editor, true);
        // Item ids are the format value plus one. The selection is made without notification, so
        // the path is set by the next call and not by a change handler.
        panel.formatBox.setSelectedId(c.format + 1, morvel::noNotification);
        outputIn(panel, c.name);
        // The handler returns while the export is still running; nothing about the result may be
        // checked before waitForExport.
        panel.exportButton.onClick();
        waitForExport(panel);
        const std::string path = (scratch.path() / c.name).string();
        EXPECT_EQ(panel.status.toStdString(), "Completed: " + path);
        EXPECT_EQ(panel.progressBar.getProgress(), 1.0);
        EXPECT_EQ(probe(path, "stream=codec_name"), std::string(c.codec) + "\n");
        // A WAV file has no picture, so ffprobe would have no width or height to print.
        if (c.format != ExportSettings::audioWav) {
            EXPECT_EQ(probe(path, "stream=width,height"), "160\n90\n");
        }
        // The 2 s sequence has 50 frames, 0.04 s each. A tolerance of 0.05 s forgives one frame
        // too many or too few, but not two, which would be 0.08 s off.
        EXPECT_NEAR(std::stod(probe(path, "format=duration")), 2.0, 0.05);
    }
}

TEST_F(ExportPanelRun, AGifAndAPngSequence) {
    useColourSequence();
    ExportPanel panel(*editor, true);
    panel.formatBox.setSelectedId(ExportSettings::animatedGif + 1, morvel::noNotification);
    outputIn(panel, "anim.gif");
    panel.exportButton.onClick();
    waitForExport(panel);
    // identify prints the format once for each frame of the GIF, so comparing the whole text
    // checks frame count, size and type together.
    const auto frames = test::run({"identify", "-format", "%w %h %m\n", (scratch.path() / "anim.gif").string()});
    ASSERT_EQ(frames.exitCode, 0) << frames.output;
    std::string expected;
    for (int i = 0; i < 30; ++i)  // 2 s at the default 15 fps
        expected += "160 90 GIF\n";
    EXPECT_EQ(frames.output, expected);

    // A folder of its own, because every entry in it is counted below and the scratch folder
    // already holds the GIF.
    const auto folder = scratch.path() / "frames";
    std::filesystem::create_directory(folder);
    panel.formatBox.setSelectedId(ExportSettings::pngSequence + 1, morvel::noNotification);
    // The typed name is only a base here: the export writes one file per frame, not a single
    // still.png.
    panel.pathEditor.setText(morvel::String((folder / "still.png").string()), false);
    panel.exportButton.onClick();
    waitForExport(panel);
    std::vector<std::string> pngs;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        pngs.push_back(entry.path().string());
    // 2 s at 25 frames a second. The exact count also shows that no temporary file stays behind,
    // and the assert keeps pngcheck from running on a wrong set.
    ASSERT_EQ(pngs.size(), 50u);
    std::vector<std::string> check{"pngcheck", "-q"};
    check.insert(check.end(), pngs.begin(), pngs.end());
    EXPECT_EQ(test::run(check).exitCode, 0);
}

TEST_F(ExportPanelRun, ALoudnessTargetIsMetWithinOneLu) {
    const auto tonePath = scratch.path() / "tone.wav";
    // A volume of 0.05 is about -26 dB, so the tone starts below the -23 LUFS target and the
    // export has to raise it. At 3 s it outlasts the 2 s sequence.
    ASSERT_EQ(test::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=3:sample_rate=48000", "-af",
                         "volume=0.05", tonePath.string()})
                  .exitCode,
              0);
    morvel::String error;
    const std::int32_t tone = editor->mediaPool.importFile(morvel::String(tonePath.string()), error);
    ASSERT_GT(tone, 0) << error.toStdString();
    // importFile returns while the audio may still be pending; the export is not started until the
    // pool has it.
    pumpUntil([&] { return !editor->mediaPool.audioPending(tone); });
    useColourSequence(160, 90, tone);
    ExportPanel panel(*editor, true);
    panel.formatBox.setSelectedId(ExportSettings::audioWav + 1, morvel::noNotification);
    panel.loudnessBox.setSelectedId(4, morvel::noNotification);  // -23 LUFS
    outputIn(panel, "mix.wav");
    panel.exportButton.onClick();
    waitForExport(panel);
    const auto measured = test::runPython(
        "import re, subprocess, sys\n"
        "out = subprocess.run(['ffmpeg', '-nostats', '-i', sys.argv[1], '-af', 'ebur128', '-f', 'null', '-'],"
        " capture_output=True, text=True).stderr\n"
        "print(re.findall(r'I:\\s+(-?[0-9.]+) LUFS', out)[-1])",
        {(scratch.path() / "mix.wav").string()});
    EXPECT_NEAR(std::stod(measured.output), -23.0, 1.0) << measured.output;
}

TEST_F(ExportPanelRun, ACancelShowsTheErrorAndKeepsThePreviousFile) {
    useColourSequence();
    const auto target = scratch.path() / "out.mp4";
    // Plain text instead of a real video: if the export touched the target at all, the comparison
    // at the end would show it.
    test::writeFile(target, "the previous export");
    const auto release = std::make_shared<std::atomic<bool>>(false);
    const auto reports = holdAtFirstReport(release);
    ExportPanel panel(*editor, true);
    outputIn(panel);
    panel.exportButton.onClick();
    // From here the job has started and is blocked in the hook, so the checks below cannot race
    // with its end.
    pumpUntil([&] { return reports->load() >= 1; });
    EXPECT_TRUE(panel.exporting());
    EXPECT_FALSE(panel.exportButton.isEnabled());
    guitest::drainMessages();
    EXPECT_TRUE(panel.cancelButton.isVisible());  // docked: shown while the export runs
    panel.start();                                // a second export does not start
    panel.queueButton.onClick();                  // the queue still takes one
    EXPECT_EQ(editor->exportQueue.size(), 1u);
    // Emptied again so that the held export is the only one left when the cancel comes.
    editor->removeFromQueue(0);

    // Cancel first, release second. The other way round, the short export could finish before the
    // cancel reached it.
    panel.cancelButton.onClick();
    release->store(true);
    waitForExport(panel);
    EXPECT_EQ(panel.status.toStdString(), "Error: cancelled");
    EXPECT_EQ(panel.progressBar.getProgress(), 0.0) << "no bar of progress beside the error";
    EXPECT_TRUE(panel.exportButton.isEnabled());
    EXPECT_EQ(test::readFile(target), "the previous export");
    // The status line is painted in the error red.
    const morvel::Image image = panel.createComponentSnapshot(panel.getLocalBounds());
    // Counts pixels in a box 184 wide and 20 high over the status line. Red above 0xc0 with green
    // below 0x90 leaves out white and grey, and asking for more than 10 allows for blurred glyph
    // edges. The box is tied to the panel's default size and layout.
    int red = 0;
    for (int y = 378; y < 398; ++y)
        for (int x = 16; x < 200; ++x)
            if (const morvel::Colour c = image.getPixelAt(x, y); c.getRed() > 0xc0 && c.getGreen() < 0x90)
                ++red;
    EXPECT_GT(red, 10);
}

TEST_F(ExportPanelRun, AFolderThatVanishesMidExportReportsTheErrorAndKeepsTheOldFile) {
    useColourSequence();
    const auto folder = scratch.path() / "out";
    std::filesystem::create_directory(folder);
    test::writeFile(folder / "out.wav", "old mix");
    const auto release = std::make_shared<std::atomic<bool>>(false);
    const auto reports = holdAtFirstReport(release);
    ExportPanel panel(*editor, true);
    panel.formatBox.setSelectedId(ExportSettings::audioWav + 1, morvel::noNotification);
    panel.pathEditor.setText(morvel::String((folder / "out.wav").string()), false);
    panel.exportButton.onClick();
    pumpUntil([&] { return reports->load() >= 1; });
    // Renamed while the job is held, so the output path stops existing before the export can
    // finish. The old file moves along with the folder and is read from its new place below.
    std::filesystem::rename(folder, scratch.path() / "moved");
    release->store(true);
    waitForExport(panel);
    EXPECT_TRUE(panel.status.startsWith("Error: ")) << panel.status.toStdString();
    EXPECT_EQ(panel.progressBar.getProgress(), 0.0) << "no bar of progress beside the error";
    EXPECT_EQ(test::readFile(scratch.path() / "moved" / "out.wav"), "old mix");
}

// After a completed export the bar stands at 100 %; an export refused before it starts (its
// folder gone) empties it beside the refusal.
TEST_F(ExportPanelRun, ARefusalAfterACompletedExportEmptiesTheBar) {
    useColourSequence();
    ExportPanel panel(*editor, true);
    panel.formatBox.setSelectedId(ExportSettings::audioWav + 1, morvel::noNotification);
    outputIn(panel, "out.wav");
    panel.exportButton.onClick();
    waitForExport(panel);
    // An assert, because an empty bar after the refusal proves something only if it was full
    // before.
    ASSERT_EQ(panel.progressBar.getProgress(), 1.0);
    panel.pathEditor.setText(morvel::String((scratch.path() / "gone" / "out.wav").string()), false);
    // No wait follows: the refusal is given inside the click itself.
    panel.exportButton.onClick();
    EXPECT_TRUE(panel.status.startsWith("Folder does not exist")) << panel.status.toStdString();
    EXPECT_EQ(panel.progressBar.getProgress(), 0.0);
}

TEST_F(ExportPanelRun, ASequenceNamedDotDotSlashExportsInsideTheProjectFolder) {
    useColourSequence();
    editor->sequence.name = "../x";
    const auto projectFolder = scratch.path() / "project";
    std::filesystem::create_directory(projectFolder);
    // Saved before the panel is built, so that the panel's own default path, which this test
    // keeps, points into the project's folder.
    ASSERT_EQ(editor->saveProject(morvel::String((projectFolder / "p.ardel").string())).toStdString(), "");
    ExportPanel panel(*editor, true);
    // Notified, unlike in the tests that set a path themselves, so that the default path takes the
    // extension of the new format.
    panel.formatBox.setSelectedId(ExportSettings::audioWav + 1, morvel::notifyNow);
    panel.exportButton.onClick();
    waitForExport(panel);
    std::vector<std::string> written;
    // Beside the project: its file, the open editor's lock and the export.
    for (const auto& entry : std::filesystem::directory_iterator(projectFolder))
        if (entry.path().filename() != ".p.ardel.lock")
            written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written.size(), 2u);
    EXPECT_TRUE(written[0].ends_with(".wav") || written[1].ends_with(".wav"));
    // Used unchanged, the name would climb out of the project folder and land here.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "x.wav"));
}

// A relative path typed in the field is read against the project's folder (the home folder for
// an unsaved project), never the process's working folder: the export lands there, and a
// missing folder is named in full.
TEST_F(ExportPanelRun, ARelativePathIsReadAgainstTheProjectsFolder) {
    useColourSequence();
    const auto projectFolder = scratch.path() / "project";
    std::filesystem::create_directory(projectFolder);
    ASSERT_EQ(editor->saveProject(morvel::String((projectFolder / "p.ardel").string())).toStdString(), "");
    ExportPanel panel(*editor, true);
    panel.formatBox.setSelectedId(ExportSettings::audioWav + 1, morvel::noNotification);
    panel.pathEditor.setText("relative-export.wav", false);
    panel.exportButton.onClick();
    waitForExport(panel);
    EXPECT_TRUE(std::filesystem::exists(projectFolder / "relative-export.wav")) << panel.status.toStdString();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "relative-export.wav"));
    // Clears up a stray file if the check above failed. Removing a file that does not exist is no
    // error.
    std::filesystem::remove(std::filesystem::current_path() / "relative-export.wav");

    const std::string home = morvel::File::getSpecialLocation(morvel::File::home).getFullPathName().toStdString();
    struct Case {
        bool saved;
        std::string folderNamed;
    };
    // The saved case must come first, since newProject gives up the saved project and with it the
    // folder that relative paths start from.
    for (const Case& c : {Case{true, (projectFolder / "missing-sub").string()}, Case{false, home + "/missing-sub"}}) {
        if (!c.saved)
            editor->newProject();
        // Loaded again for each case, because newProject replaces the sequence.
        useColourSequence();
        ExportPanel refusing(*editor, true);
        refusing.pathEditor.setText("missing-sub/out.wav", false);
        refusing.exportButton.onClick();
        EXPECT_EQ(refusing.status.toStdString(), "Folder does not exist: " + c.folderNamed) << "saved " << c.saved;
    }
}

}  // namespace
}  // namespace ardel
