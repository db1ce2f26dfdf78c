// The real `ardel` under openbox with its About window open: a click on the main window gives
// it the keyboard and it keeps it. Each window taking the focus it was just given must not ask
// the window manager for it anew, or two windows hand the focus back and forth without end and
// the keys typed land in either.
#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

// The playhead of the running editor, read through `ardel --mcp`; empty when no answer reads.
std::string playhead() {
    const std::string requests =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_project","arguments":{}}})"
        "\n";
    return test::runPython(
               "import json, sys\n"
               "for line in sys.stdin.read().splitlines():\n"
               "    reply = json.loads(line)\n"
               "    if reply.get('id') == 2:\n"
               "        print(json.loads(reply['result']['content'][0]['text'])['playhead'])\n",
               {}, test::run({ARDEL_PROGRAM, "--mcp"}, requests).output)
        .output;
}

std::string activeWindow() {
    return firstLine(test::run({"xdotool", "getactivewindow"}).output);
}

struct ArdelAboutFocus : ArdelProgramWithWindowManager {
    // Help > About from the band's application menu, its first item.
    std::string openAbout(const std::string& window) {
        EXPECT_EQ(test::run({"xdotool", "mousemove", "--window", window, "118", "17", "click", "1"}).exitCode, 0);
        EXPECT_FALSE(windowNamed("^PopupMenu$").empty());
        EXPECT_EQ(test::run({"xdotool", "key", "Down", "Return"}).exitCode, 0);
        const std::string about = windowNamed("^About Ardel$");
        // The window manager may hand the keyboard back to the main window as the menu closes:
        // About is then activated through it, as a click on it would.
        EXPECT_TRUE(test::waitUntil(
            [&] {
                if (activeWindow() == about)
                    return true;
                test::run({"xdotool", "windowactivate", "--sync", about});
                return false;
            },
            kDeadline));
        // The editor has seen About's map, and taken the focus it asked for then, before the
        // main window is clicked: an answer through the message thread comes after it.
        EXPECT_FALSE(playhead().empty());
        return about;
    }
    // A click beside the card, on the main window's own area, again while the window manager
    // has not made it the active window; from then on it must stay so.
    void clickMain(const std::string& window) {
        EXPECT_TRUE(test::waitUntil(
            [&] {
                test::run({"xdotool", "mousemove", "--window", window, "60", "300", "click", "1"});
                return activeWindow() == window;
            },
            kDeadline));
    }
};

TEST_F(ArdelAboutFocus, TheMainWindowKeepsTheKeyboardItWasClickedFor) {
    std::unique_ptr<Program> editor;
    const std::string window = startEditor(editor, {"project.ardel"});
    ASSERT_FALSE(window.empty()) << editor->err();
    ASSERT_FALSE(openAbout(window).empty());
    clickMain(window);
    // Opened again it is raised; then the main window is clicked once more.
    const std::string about = openAbout(window);
    ASSERT_FALSE(about.empty());
    clickMain(window);
    // Then on the timeline, beside the card that now lies under the main window, whose keys
    // step the playhead.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--window", window, "800", "700", "click", "1"}).exitCode, 0);
    ASSERT_EQ(activeWindow(), window);

    const std::string start = playhead();
    ASSERT_FALSE(start.empty());
    constexpr int kSteps = 8;
    for (int i = 0; i < kSteps; ++i) {
        ASSERT_EQ(test::run({"xdotool", "key", "Right"}).exitCode, 0);
        const std::string wanted = std::to_string(std::stoi(start) + i + 1) + "\n";
        ASSERT_TRUE(test::waitUntil([&] { return playhead() == wanted; }, kDeadline)) << "key " << i + 1 << " lost";
        ASSERT_EQ(activeWindow(), window);
    }
    EXPECT_TRUE(editor->running());
}

}  // namespace
}  // namespace ardel::test::program
