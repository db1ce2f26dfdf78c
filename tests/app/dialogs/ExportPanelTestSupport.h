#pragma once
// What the export panel tests share: the dialog fixture with a presets file of its own, a 2 s
// colour sequence, and a wait for the panel's export to end (long deadline, judged by the
// panel's own state, never by time).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/base/AppFolders.h"
#include "app/dialogs/internal/ExportPanel.h"
#include "tests/app/dialogs/DialogTestSupport.h"

namespace ardel::test::dialogs {

class ExportPanelFixture : public DialogTest {
protected:
    // The presets file's variable is set once for the process: an export's reveal of its file
    // starts the file manager from a thread of its own, which reads the environment.
    static void SetUpTestSuite() {
        static const test::TempDir folder;
        presetsPath = folder.path() / "Export Presets.json";
        ::setenv("ARDEL_PRESETS_FILE", presetsPath.c_str(), 1);
    }
    void SetUp() override {
        DialogTest::SetUp();
        std::filesystem::remove(presetsPath);
    }
    void TearDown() override {
        DialogTest::TearDown();
        editor->exportJob.waitUntilFinished();
        guitest::drainMessages();
    }
    // The output in the scratch folder, under the name.
    void outputIn(ExportPanel& panel, const std::string& name = "out.mp4") {
        panel.pathEditor.setText(morvel::String((scratch.path() / name).string()), false);
    }
    void writePresets(const std::string& json) { test::writeFile(presetsPath, json); }
    static std::filesystem::path videosDirPath() { return videosDir().getFullPathName().toStdString(); }

    // A colour matte of 2 s at 25 fps in a small frame, with a tone under it when given.
    void useColourSequence(int width = 160, int height = 90, std::int32_t toneMedia = 0) {
        Sequence s = Sequence::makeDefault();
        s.name = "Clip Export";
        s.width = width;
        s.height = height;
        s.fps = 25.0;
        Clip matte = test::editor::clip(1, ClipKind::colour, 0, 50);
        matte.colour = 0xff2060c0;
        s.video[0].clips = {matte};
        if (toneMedia > 0) {
            Clip tone = test::editor::clip(2, ClipKind::audio, 0, 50);
            tone.media = toneMedia;
            s.audio[0].clips = {tone};
        }
        editor->sequence = s;
        editor->clearHistory();
    }
    // Runs the message loop until the panel's export has ended.
    static void waitForExport(ExportPanel& panel) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (panel.exporting() && std::chrono::steady_clock::now() < deadline) {
            guitest::drainMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(panel.exporting());
        panel.editor.exportJob.waitUntilFinished();
        guitest::drainMessages();
    }

    static inline std::filesystem::path presetsPath;
};

}  // namespace ardel::test::dialogs
