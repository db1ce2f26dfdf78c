// The real `ardel`'s Import chooser takes files and folders in one go: a clip and a folder
// holding another are chosen with the keyboard in the chooser, and the project read back
// through `ardel --mcp` holds both. A zenity of the test's own stands by on PATH: were it run
// instead, it would write its arguments down and cancel.
#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

struct ArdelImportChooser : ArdelProgramWithWindowManager {
    void SetUp() override {
        ArdelProgramWithWindowManager::SetUp();
        fs::create_directories(fakes);
        test::writeFile(fakes / "zenity", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + calls.string() + "\"\nexit 1\n");
        fs::permissions(fakes / "zenity", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        env.set("PATH", fakes.string() + ":" + (path != nullptr ? path : ""));
        fs::create_directories(root / "shots");
        ASSERT_EQ(test::run(test::testMovieCommand("160x90", 25, 1.0, (root / "take.mov").string())).exitCode, 0);
        ASSERT_EQ(test::run(test::testMovieCommand("160x90", 25, 1.0, (root / "shots/inner.mov").string())).exitCode,
                  0);
    }
    // The text of `list_media`'s answer, through `ardel --mcp`.
    static std::string mediaListed() {
        const std::string requests =
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})"
            "\n"
            R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
            "\n"
            R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_media","arguments":{}}})"
            "\n";
        return test::runPython(
                   "import json, sys\n"
                   "replies = {r.get('id'): r for r in map(json.loads, sys.stdin.read().splitlines())}\n"
                   "print(replies[2]['result']['content'][0]['text'])\n",
                   {}, test::run({ARDEL_PROGRAM, "--mcp"}, requests).output)
            .output;
    }
    void keys(const std::string& window, const std::vector<std::string>& names) {
        for (const std::string& name : names)
            ASSERT_EQ(test::run({"xdotool", "key", "--window", window, name}).exitCode, 0) << name;
    }

    fs::path fakes = root / "fakes", calls = root / "zenity-calls.txt";
};

TEST_F(ArdelImportChooser, AFileAndAFolderAreImportedTogether) {
    std::unique_ptr<Program> editor;
    const std::string window = startEditor(editor, {project.string()});
    ASSERT_FALSE(window.empty()) << editor->err();
    ASSERT_EQ(mediaListed().find("take.mov"), std::string::npos);

    // A press that comes while the window is still settling may be refused: Import is asked
    // for again until its chooser shows.
    std::string chooser;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            EXPECT_EQ(test::run({"xdotool", "key", "--window", window, "ctrl+i"}).exitCode, 0);
            return test::waitUntil(
                [&] {
                    chooser = firstLine(test::run({"xdotool", "search", "--onlyvisible", "--name", "^Import$"}).output);
                    return !chooser.empty() || fs::exists(calls);
                },
                std::chrono::seconds(2));
        },
        kDeadline));
    ASSERT_FALSE(chooser.empty()) << "zenity was run instead:\n" << test::readFile(calls);
    // The message loop runs on while the chooser waits: the MCP service answers.
    EXPECT_NE(mediaListed().find("clip.mov"), std::string::npos);

    // Folders come first (fakes, home, shots), then the media files (clip.mov, take.mov): the
    // third folder is selected, then the last file is added to the selection.
    keys(chooser, {"Home", "Down", "Down", "ctrl+End", "ctrl+space"});
    // Open: the chooser closes on the press, so xdotool's release finds no window.
    test::run({"xdotool", "key", "--window", chooser, "Return"});
    std::string listed;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            listed = mediaListed();
            return listed.find("take.mov") != std::string::npos && listed.find("inner.mov") != std::string::npos;
        },
        kDeadline))
        << listed;
    EXPECT_TRUE(editor->running());
    EXPECT_FALSE(fs::exists(calls)) << test::readFile(calls);
}

}  // namespace
}  // namespace ardel::test::program
