// The About window, headless on the recording platform: the memory and display texts as
// tables, the os-release name, the rows for an unsaved project without an audio device, the
// report text, one window after two opens, the keys that close it, and a canary
// secret that reaches neither the About text nor any entry of the diagnostic report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "app/base/Log.h"
#include "app/dialogs/AboutWindow.h"
#include "app/dialogs/DiagnosticReport.h"
#include "framework/core/JSON.h"
#include "framework/gui/KeyPress.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

class About : public ::testing::Test {
protected:
    void SetUp() override {
        editor = test::editor::headlessEditor();
        editor->sequence = test::editor::smallProject(1);
    }
    void TearDown() override { AboutWindow::close(); }

    std::string row(const char* section, const char* name) const {
        for (const auto& s : AboutWindow::current()->getSections())
            if (s.title == section)
                for (const auto& [n, v] : s.rows)
                    if (n == name)
                        return v.toStdString();
        return "(no row)";
    }
    int windows() const {
        int n = 0;
        for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
            n += dynamic_cast<AboutWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()) != nullptr;
        return n;
    }

    guitest::RecordingPlatform platform;
    std::unique_ptr<Editor> editor;
};

TEST(AboutTexts, MemoryReadsInGigabytesFrom1024Megabytes) {
    const std::pair<std::int64_t, const char*> cases[] = {{16384, "16.0 GB"}, {512, "512 MB"},  {1023, "1023 MB"},
                                                          {1024, "1.0 GB"},   {1536, "1.5 GB"}, {0, "0 MB"}};
    for (const auto& [mb, text] : cases)
        EXPECT_EQ(AboutWindow::memoryText(mb).toStdString(), text) << mb;
}

TEST(AboutTexts, DisplaysAreListedInPixelsWithTheMainOneMarked) {
    using D = morvel::Displays::Display;
    EXPECT_EQ(AboutWindow::displaysText(
                  morvel::Displays({D{{0, 0, 1512, 982}, {}, 2.0f, true}, D{{1512, 0, 1920, 1080}, {}, 1.0f, false},
                                    D{{0, 982, 1280, 720}, {}, 1.5f, false}}))
                  .toStdString(),
              "3024\xc3\x97"
              "1964 (main), 1920\xc3\x97"
              "1080, 1920\xc3\x97"
              "1080");
    EXPECT_EQ(AboutWindow::displaysText(morvel::Displays()).toStdString(), "");
}

TEST(AboutTexts, OperatingSystemNameComesFromOsRelease) {
    const std::pair<const char*, const char*> cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME='Arch Linux'\nVERSION=rolling\n", "Arch Linux rolling"},
        {"NAME=Alpine", "Alpine"},
        {"# nothing\n=\nPRETTY_NAME=\"\n", "\""},
        {"", ""},
    };
    for (const auto& [release, name] : cases)
        EXPECT_EQ(AboutWindow::osReleaseName(release).toStdString(), name) << release;
}

TEST_F(About, RowsOfAnUnsavedProjectWithoutAudioDevice) {
    platform.screens = {{{0, 0, 1280, 720}, {0, 0, 1280, 700}, 1.0f, true}};
    AboutWindow::open(*editor, nullptr, true);
    ASSERT_NE(AboutWindow::current(), nullptr);
    EXPECT_EQ(row("Project", "File"), "unsaved");
    EXPECT_EQ(row("Audio", "Audio device"), "none (silent playback)");
    EXPECT_EQ(row("System", "Displays"),
              "1280\xc3\x97"
              "720 (main)");
    EXPECT_TRUE(std::regex_match(row("Picture", "Video decoding"), std::regex(R"(FFmpeg libavcodec \d+\.\d+\.\d+)")));
    EXPECT_TRUE(std::regex_match(row("Software", "Compiler"), std::regex(R"((GCC|Clang) \d+\.\d+\.\d+)")));
    // No endpoint listens here, whatever the preferences say.
    EXPECT_EQ(row("Software", "MCP server"), "off");
    EXPECT_TRUE(std::regex_match(row("Project", "Contents"),
                                 std::regex("0 media \xc2\xb7 9 clips \xc2\xb7 \\d+ video / \\d+ audio tracks")));
    // Centred on the primary display's usable area.
    EXPECT_EQ(AboutWindow::current()->getPeer()->getScreenPosition(), morvel::Point<float>(250, 70));

    const std::string info = AboutWindow::current()->infoText().toStdString();
    EXPECT_TRUE(std::regex_search(info, std::regex("^Ardel \\S+ \\(build \\S+, .+\\)\n\nSystem\n  Operating system: .+ "
                                                   "\\(64-bit\\)\n  Processor: ")))
        << info;
    EXPECT_NE(info.find("\nProject\n  File: unsaved\n  Sequence: "), std::string::npos) << info;
}

TEST_F(About, ASecondOpenGathersAgainInTheOneWindow) {
    AboutWindow::open(*editor, nullptr, true);
    AboutWindow* first = AboutWindow::current();
    editor->projectPath = morvel::File("/projects/Holiday.ardel");
    AboutWindow::open(*editor, nullptr, true);
    EXPECT_EQ(AboutWindow::current(), first);
    EXPECT_EQ(windows(), 1);
    EXPECT_EQ(row("Project", "File"), "Holiday.ardel");
    // The port the endpoint listens on, not the preference's.
    editor->mcpEndpoint = "http://127.0.0.1:45123/mcp";
    AboutWindow::open(*editor, nullptr, true);
    EXPECT_EQ(row("Software", "MCP server"), "on \xc2\xb7 port 45123");
}

TEST_F(About, EscapeAndReturnCloseItAfterTheHandlerAndCtrlCCopies) {
    for (int key : {morvel::KeyPress::escapeKey, morvel::KeyPress::returnKey}) {
        AboutWindow::open(*editor, nullptr, true);
        EXPECT_TRUE(AboutWindow::current()->keyPressed(morvel::KeyPress(key)));
        EXPECT_NE(AboutWindow::current(), nullptr);  // not destroyed inside its own handler
        guitest::drainMessages();
        EXPECT_EQ(AboutWindow::current(), nullptr);
        EXPECT_EQ(windows(), 0);
    }
    AboutWindow::open(*editor, nullptr, true);
    EXPECT_FALSE(AboutWindow::current()->keyPressed(morvel::KeyPress('c')));
    EXPECT_TRUE(AboutWindow::current()->keyPressed(morvel::KeyPress('c', morvel::ModifierKeys::commandModifier)));
    EXPECT_EQ(AboutWindow::current()->getStatus().toStdString(), "Copied");
}

// "Log Folder" hands the file manager the log (a refused gdbus and a fake xdg-open first on PATH,
// each writing its arguments, one a line).
TEST_F(About, LogFolderRevealsTheLogFile) {
    test::TempDir scratch;
    const auto bin = scratch / "bin";
    std::filesystem::create_directories(bin);
    for (const auto& [name, code] : {std::pair{"gdbus", 1}, std::pair{"xdg-open", 0}}) {
        const std::string args = (scratch / (std::string(name) + ".args")).string();
        test::writeFile(bin / name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + args +
                                        ".tmp\"\nmv \"" + args + ".tmp\" \"" + args + "\"\nexit " +
                                        std::to_string(code) + "\n");
        std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
    }
    const std::string oldPath = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    std::filesystem::create_directories(scratch / "logs");
    log::start(morvel::File(morvel::String((scratch / "logs" / "Ardel.log").string())));
    AboutWindow::open(*editor, nullptr, true);
    AboutWindow::current()->logButton.onClick();
    const auto opened = scratch / "xdg-open.args";
    EXPECT_TRUE(test::waitUntil([&] { return std::filesystem::exists(opened); }));
    EXPECT_EQ(test::readFile(opened), (scratch / "logs").string() + "\n");
    EXPECT_EQ(row("Software", "Log"), "Ardel.log");
    log::stop();
    ::setenv("PATH", oldPath.c_str(), 1);
}

// A key the user keeps in the environment and in the assistant's settings stays out of both.
TEST_F(About, ACanarySecretIsInNeitherTheAboutTextNorTheReport) {
    const std::string canary = "sk-canary-7f3c9e21d4";
    test::TempDir home, out;
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("OPENAI_API_KEY", canary.c_str(), 1);
    std::filesystem::create_directories(home / "config" / "Ardel");
    test::writeFile(home / "config" / "Ardel" / "ai.json", "{\"apiKey\": \"" + canary + "\"}");
    log::start(morvel::File(morvel::String((home / "Ardel.log").string())));
    AboutWindow::open(*editor, nullptr, true);
    EXPECT_EQ(AboutWindow::current()->infoText().toStdString().find(canary), std::string::npos);
    ASSERT_EQ(writeDiagnosticReport(*editor, morvel::File(morvel::String((out / "r.zip").string()))), "");
    log::stop();
    const auto r = test::runPythonScript("app/dialogs/report_zip.py", {(out / "r.zip").string(), canary});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const morvel::Var json = morvel::JSON::fromString(r.output);
    EXPECT_EQ(json["names"].size(), 2u);  // report.txt and Ardel.log
    EXPECT_EQ(json["canary"].size(), 0u) << r.output;
}

}  // namespace
}  // namespace ardel
