// Imports from a web address through a fake yt-dlp (a shell script set through ARDEL_YTDLP that
// prints what the tool would), the outcome in the status line, and the folders for downloads
// and generated media.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "app/base/AppFolders.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/MediaFixtures.h"
#include "tests/framework/system/FileTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
namespace fs = std::filesystem;

// Each test gets its own editor and temporary folder. The tests write a fake tool, start an import
// and then poll by hand, because no timer is relied on to collect the result.
class Downloads : public ::testing::Test {
protected:
    void SetUp() override {
        editor = headlessEditor();
        // The tests never create this folder although their tools write into it, so the import has
        // to have made it by the time the tool runs.
        env.set("ARDEL_DOWNLOAD_DIR", (dir / "downloads").string());
        // Keeps each message as "title: text", so one string shows both parts and an empty list
        // shows that nothing was reported.
        editor->onMessage = [this](const morvel::String& title, const morvel::String& text) {
            messages.push_back(title.toStdString() + ": " + text.toStdString());
        };
    }
    // The fake tool runs `body` in sh.
    void tool(const std::string& body) {
        const fs::path script = dir / "fake-yt-dlp";
        ardel::test::writeFile(script, "#!/bin/sh\n" + body + "\n");
        // The script is started as a program, so it needs the execute bits. A second call in one
        // test would overwrite it under the same name.
        fs::permissions(script, fs::perms(0755));
        env.set("ARDEL_YTDLP", script.string());
    }
    // Polls as the timer does until the download has been collected.
    void collect() {
        // The download object is dropped by a poll and not by the tool's end, so the poll has to
        // be part of the condition. A wait that only looked at the pointer would never finish.
        ardel::test::waitUntil([&] {
            editor->pollDownload();
            return !editor->download;
        });
        // An assertion in a helper leaves only the helper. The calling test is marked as failed
        // but goes on.
        ASSERT_FALSE(editor->download);
    }
    // Reports the editor's error text when a start fails and still returns the result, so that the
    // test itself can stop with ASSERT_TRUE.
    bool start(const char* address = "https://example.com/watch?v=1") {
        morvel::String error;
        const bool started = editor->importFromUrl(address, &error);
        EXPECT_TRUE(started) << error.toStdString();
        return started;
    }

    // Members are destroyed in reverse order, so the editor goes while the environment object and
    // the folder are still there. Keep the editor declared after both.
    ardel::test::TempDir dir;
    ardel::test::ScopedEnvironment env;
    std::unique_ptr<Editor> editor;
    std::vector<std::string> messages;
};

TEST_F(Downloads, AFinishedDownloadIsImported) {
    if (!MediaFixtures::get().ok)
        GTEST_SKIP() << "ffmpeg or sox missing";
    const fs::path landed = dir / "downloads" / "My clip [abc].mp4";
    // The tool copies a real movie into place first and names it last, so the file exists when its
    // path is read. The spaces and brackets in the name check that the path is taken whole.
    tool("cp '" + MediaFixtures::get().file("ten.mp4").string() + "' '" + landed.string() +
         "'\necho 'ARDELTITLE My clip'\necho 'ARDELPROGRESS 100%'\necho 'ARDELFILE " + landed.string() + "'");
    ASSERT_TRUE(start());
    // Attached after the start, so it hears only what collecting the download sets off.
    Recorder heard(*editor);
    collect();
    EXPECT_EQ(editor->jobMessage, morvel::String("Downloaded and imported: My clip [abc].mp4"));
    EXPECT_GT(editor->jobMessageTime, 0.0);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(editor->mediaPool.all().size(), 1u);
    // The pool is expected to hold the resolved path, which differs from the plain one where the
    // temporary folder is reached through a link.
    EXPECT_EQ(editor->mediaPool.all()[0].path, text(fs::canonical(landed)));
    EXPECT_EQ(heard.take().back(), "renderCacheChanged");
    EXPECT_EQ(editor->downloadTitle(), morvel::String());
}

TEST_F(Downloads, AFileThatCannotBeImportedShowsTheImportsFailure) {
    const fs::path landed = dir / "downloads" / "broken.mp4";
    // The tool itself succeeds here, so the failure has to come from importing the file and not
    // from the download.
    tool("echo 'not a movie' > '" + landed.string() + "'\necho 'ARDELFILE " + landed.string() + "'");
    ASSERT_TRUE(start());
    collect();
    EXPECT_EQ(editor->importFailures().size(), 1u);
    EXPECT_FALSE(editor->jobMessage.isEmpty());
    EXPECT_EQ(editor->jobMessage, editor->importFailures()[0].decoderMessage);
}

TEST_F(Downloads, ACancelOnlyShowsThatItWasCancelled) {
    tool("echo 'ARDELTITLE Long one'\nsleep 600");
    ASSERT_TRUE(start());
    // Waiting for the title makes sure the tool is up and sleeping, so the cancel meets a running
    // download and not one that has yet to start.
    ardel::test::waitUntil([&] { return !editor->download->title().isEmpty(); });
    EXPECT_EQ(editor->downloadTitle(), morvel::String("Long one"));
    editor->cancelDownload();
    // The cancelled download still has to be collected by polling before the status line is
    // checked.
    collect();
    EXPECT_EQ(editor->jobMessage, morvel::String("Download cancelled"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Downloads, AFailureShowsTheToolsText) {
    tool("echo 'ERROR: [generic] no video here'\nexit 1");
    ASSERT_TRUE(start());
    collect();
    EXPECT_EQ(editor->jobMessage, morvel::String("Download failed"));
    ASSERT_EQ(messages.size(), 1u);
    // A search from the back that may only match at 0 tests whether the text starts with this
    // title.
    EXPECT_EQ(messages[0].rfind("Import from URL: ", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find("no video here"), std::string::npos) << messages[0];
}

TEST_F(Downloads, StartsAreRefusedWhileOneRunsAndForOtherAddresses) {
    struct Case {
        std::string address;
        const char* error;  // empty: started
    };
    // The tool runs until the test makes the gate file (a minute at most).
    const fs::path gate = dir / "gate";
    tool("for i in $(seq 6000); do [ -e '" + gate.string() + "' ] && exit 0; sleep 0.01; done");
    // The order matters. The refused addresses come first, while nothing is running, then the
    // capital letters start a download, and only then can a good address be refused for being
    // second.
    const Case cases[] = {
        {"ftp://example.com/video", "This is not a web address (it should start with https://)."},
        {"http://a.b", "This is not a web address (it should start with https://)."},  // 10 characters
        {"https://example.com/a b", "This is not a web address (it should start with https://)."},
        {"https://example.com/a\tb", "This is not a web address (it should start with https://)."},
        {"https://example.com/a\nb", "This is not a web address (it should start with https://)."},
        {"https://example.com/\x01", "This is not a web address (it should start with https://)."},
        {"https://example.com/\x7f", "This is not a web address (it should start with https://)."},
        {"https://example.com/" + std::string(1 << 20, 'a'),
         "This is not a web address (it should start with https://)."},
        {"HTTPS://EXAMPLE.COM/V", ""},
        {"https://example.com/second", "A download is already running."},
    };
    for (const Case& c : cases) {
        morvel::String error;
        // An empty expected error means the import must start. Messages show only the first 40
        // characters, which keeps the address of over a million characters out of the log.
        EXPECT_EQ(editor->importFromUrl(morvel::String(c.address), &error), *c.error == '\0')
            << c.address.substr(0, 40);
        EXPECT_EQ(error, morvel::String(c.error)) << c.address.substr(0, 40);
    }
    // The address stands for the title until the tool names one.
    EXPECT_EQ(editor->downloadTitle(), morvel::String("HTTPS://EXAMPLE.COM/V"));
    // Done but not yet polled: a new start replaces it.
    ardel::test::writeFile(gate, "");
    // The flag shows that the tool has ended while the download object is still there, as nobody
    // has polled since. That is the state the next start has to replace.
    ardel::test::waitUntil([&] { return editor->download->done.load(); });
    EXPECT_TRUE(start("https://example.com/third"));
    EXPECT_EQ(editor->downloadTitle(), morvel::String("https://example.com/third"));
    editor->cancelDownload();
    // Collects the third download too, so that none is left when the fixture is torn down.
    collect();
}

TEST_F(Downloads, WithoutTheToolTheErrorNamesIt) {
    // Unsets the variable, and the next two lines point the search path and the home folder at
    // places without the tool. Folders with a fixed path can't be redirected, hence the skip
    // below.
    env.set("ARDEL_YTDLP", std::nullopt);
    env.set("PATH", (dir / "empty").string());
    env.set("HOME", (dir / "home").string());
    if (!urlimport::findYtDlp().isEmpty())
        GTEST_SKIP() << "a yt-dlp is installed in a fixed folder";
    morvel::String error;
    EXPECT_FALSE(editor->importFromUrl("https://example.com/v", &error));
    EXPECT_EQ(error, morvel::String("yt-dlp"));
    EXPECT_FALSE(editor->download);
}

TEST_F(Downloads, FoldersComeFromTheEnvironmentTheProjectOrTheVideosFolder) {
    struct Case {
        // Tells an unset variable from one set to an empty string; the second and third cases
        // expect the same folders for both.
        std::optional<std::string> variable;
        std::string project;
        std::string downloads, generated;  // "videos/" stands for the videos folder
    };
    const std::string videos = videosDir().getFullPathName().toStdString();
    const Case cases[] = {
        {"/media/elsewhere", "/work/Trip.ardel", "/media/elsewhere", "/media/elsewhere"},
        {"", "/work/Trip.ardel", "/work/Trip Downloads", "/work/Trip Generated"},
        {std::nullopt, "/work/Trip.ardel", "/work/Trip Downloads", "/work/Trip Generated"},
        {"", "", videos + "/Ardel Downloads", videos + "/Ardel Generated"},
    };
    for (const Case& c : cases) {
        env.set("ARDEL_DOWNLOAD_DIR", c.variable);
        // Both variables get the same value, so the first case expects one folder for both uses.
        // Without a value, /work/Trip.ardel gives "Trip Downloads" and "Trip Generated" beside the
        // project.
        env.set("ARDEL_GENERATED_DIR", c.variable);
        editor->projectPath = morvel::File(morvel::String(c.project));
        EXPECT_EQ(editor->downloadsFolder().getFullPathName().toStdString(), c.downloads) << c.project;
        EXPECT_EQ(editor->generatedFolder().getFullPathName().toStdString(), c.generated) << c.project;
    }
}

}  // namespace
