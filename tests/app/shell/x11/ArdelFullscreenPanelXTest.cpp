// The real `ardel` with its full-screen program output up, under openbox: the output's window is
// titled "Ardel", and Save As pressed in it opens the real zenity panel over it (the window
// manager's stacking order says so); a click on the panel's title bar leaves the keys with the
// panel, the name typed there saves the project, and the output is kept above again after. A
// question asked in the main window brings that window over the output while it is up.
#include <regex>

#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

// The client windows, bottom first, as the window manager stacks them.
std::vector<unsigned long> stacking() {
    const std::string text = test::run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).output;
    std::vector<unsigned long> windows;
    const std::regex id("0x[0-9a-f]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it)
        windows.push_back(std::stoul(it->str(), nullptr, 16));
    return windows;
}

// Where `window` is in the stacking order; -1 when it is not there.
int stackingIndex(const std::string& window) {
    if (window.empty())
        return -1;
    const std::vector<unsigned long> order = stacking();
    const auto at = std::find(order.begin(), order.end(), std::stoul(window));
    return at == order.end() ? -1 : int(at - order.begin());
}

struct Geometry {
    int x = -1, y = -1, width = 0;
};

Geometry geometryOf(const std::string& window) {
    const std::string info = test::run({"xwininfo", "-id", window}).output;
    std::smatch m;
    const auto field = [&](const char* name) {
        return std::regex_search(info, m, std::regex(std::string(name) + R"(:\s+(-?\d+))")) ? std::stoi(m[1]) : -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width")};
}

// The output takes the focus: the active window, once it is the full-screen one; empty when
// none becomes it.
std::string activeFullScreenWindow() {
    std::string output;
    test::waitUntil(
        [&] {
            output = firstLine(test::run({"xdotool", "getactivewindow"}).output);
            return !output.empty() &&
                   ArdelProgram::property(output, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") !=
                       std::string::npos;
        },
        kDeadline);
    return output;
}

TEST_F(ArdelProgramWithWindowManager, SaveAsOverTheFullScreenOutputOpensItsPanelOnTop) {
    env.set("NO_AT_BRIDGE", "1");
    std::unique_ptr<Program> editor;
    const std::string main = startEditor(editor, {"project.ardel"});
    ASSERT_FALSE(main.empty()) << editor->err();
    ASSERT_EQ(test::run({"xdotool", "key", "--window", main, "ctrl+shift+f"}).exitCode, 0);
    const std::string output = activeFullScreenWindow();
    ASSERT_FALSE(output.empty());
    EXPECT_NE(property(output, "_NET_WM_NAME").find("= \"Ardel\""), std::string::npos)
        << property(output, "_NET_WM_NAME");
    ASSERT_TRUE(test::waitUntil([&] { return stackingIndex(output) > stackingIndex(main); }, kDeadline));

    ASSERT_EQ(test::run({"xdotool", "key", "--window", output, "ctrl+shift+s"}).exitCode, 0);
    const std::string panel = windowNamed("^Save Project$");
    ASSERT_FALSE(panel.empty());
    int panelAt = -1, outputAt = -1;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            panelAt = stackingIndex(panel);
            outputAt = stackingIndex(output);
            return panelAt > outputAt && outputAt >= 0;
        },
        kDeadline))
        << "panel at " << panelAt << ", full-screen output at " << outputAt;

    // The click lands on the panel's frame, above its top edge, where the output covered it.
    const Geometry g = geometryOf(panel);
    ASSERT_GE(g.x, 0);
    ASSERT_EQ(
        test::run({"xdotool", "mousemove", std::to_string(g.x + g.width / 2), std::to_string(g.y - 8), "click", "1"})
            .exitCode,
        0);
    // The keys go where the window manager has put the focus once it has taken the click.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return firstLine(test::run({"xdotool", "getactivewindow"}).output) == panel;
        },
        kDeadline))
        << "the click left the keys elsewhere";
    const fs::path elsewhere = root / "elsewhere.ardel";
    ASSERT_EQ(test::run({"xdotool", "key", "ctrl+a"}).exitCode, 0);
    ASSERT_EQ(test::run({"xdotool", "type", elsewhere.string()}).exitCode, 0);
    ASSERT_EQ(test::run({"xdotool", "key", "Return"}).exitCode, 0);
    EXPECT_TRUE(test::waitUntil([&] { return fs::exists(elsewhere) && validJson(elsewhere); }, kDeadline));
    // With the panel gone the output is kept above again.
    EXPECT_TRUE(test::waitUntil(
        [&] { return property(output, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos; }, kDeadline));
    EXPECT_GT(stackingIndex(output), stackingIndex(main));
    EXPECT_TRUE(editor->running());
}

// Open with unsaved changes asks first, in the main window: that window comes above the output
// while the question is up, and Return reaches the question (Continue opens the panel).
TEST_F(ArdelProgramWithWindowManager, AQuestionAskedOverTheFullScreenOutputComesAboveIt) {
    env.set("NO_AT_BRIDGE", "1");
    std::unique_ptr<Program> editor;
    const std::string main = startEditor(editor, {"project.ardel"});
    ASSERT_FALSE(main.empty()) << editor->err();
    ASSERT_EQ(test::run({"xdotool", "key", "--window", main, "m"}).exitCode, 0);
    ASSERT_FALSE(windowNamed("^Ardel - project \\*$").empty());
    const fs::path plain = root / "plain.png", covered = root / "covered.png", asked = root / "asked.png";
    ASSERT_TRUE(shoot(main, plain));
    ASSERT_EQ(test::run({"xdotool", "key", "--window", main, "ctrl+shift+f"}).exitCode, 0);
    const std::string output = activeFullScreenWindow();
    ASSERT_FALSE(output.empty());
    ASSERT_TRUE(test::waitUntil([&] { return stackingIndex(output) > stackingIndex(main); }, kDeadline));
    // What the main window's place shows while the output covers it.
    ASSERT_TRUE(shoot(main, covered));

    ASSERT_EQ(test::run({"xdotool", "key", "--window", output, "ctrl+o"}).exitCode, 0);
    EXPECT_TRUE(test::waitUntil([&] { return stackingIndex(main) > stackingIndex(output); }, kDeadline))
        << "main window at " << stackingIndex(main) << ", full-screen output at " << stackingIndex(output);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return firstLine(test::run({"xdotool", "getactivewindow"}).output) == main;
        },
        kDeadline));
    // Answered once it shows, as a user would: neither the window as it was nor the output's
    // picture left where the window came up.
    ASSERT_TRUE(test::waitUntil(
        [&] { return shoot(main, asked) && distance(plain, asked) > 0.05 && distance(covered, asked) > 0.05; },
        kDeadline))
        << "the question did not show";
    // To the main window itself: that it is the active window is checked above; this checks
    // that the question, above the output, takes the key.
    ASSERT_EQ(test::run({"xdotool", "key", "--window", main, "Return"}).exitCode, 0);
    EXPECT_FALSE(windowNamed("^Open Project$").empty());
}

}  // namespace
}  // namespace ardel::test::program
