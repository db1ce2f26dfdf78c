// The real `ardel` with a file panel held open (a fake zenity that waits for a gate file): the
// window goes on painting (the question answered before the panel leaves the window's
// picture) and an MCP call through `ardel --mcp` is answered while the panel is still up.
#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

struct ArdelFilePanel : ArdelProgramWithWindowManager {
    ArdelFilePanel() {
        const fs::path bin = root / "bin";
        fs::create_directories(bin);
        fs::copy_file(test::testScript("framework/gui/x11/fake_zenity.py"), bin / "zenity");
        const char* path = std::getenv("PATH");
        env.set("PATH", bin.string() + ":" + (path != nullptr ? path : ""));
        env.set("FAKE_ZENITY_LOG", (root / "argv").string());
        env.set("FAKE_ZENITY_GATE", gate.string());
        // Past every wait of the test: only the gate ends the panel while it runs.
        env.set("FAKE_ZENITY_GATE_SECONDS", std::to_string(3 * kDeadline.count()));
        env.set("FAKE_ZENITY_ENDED", ended.string());
        env.set("FAKE_ZENITY_EXIT", "1");  // cancelled
    }
    bool panelShown() const { return fs::exists(root / "argv"); }
    fs::path gate = root / "gate", ended = root / "ended";
};

TEST_F(ArdelFilePanel, TheWindowPaintsAndMcpIsAnsweredWhileAPanelIsOpen) {
    std::unique_ptr<Program> editor;
    // The clip imported on the command line modifies the project, so Open asks first.
    const std::string window = startEditor(editor, {"project.ardel", "clip.mov"});
    ASSERT_FALSE(window.empty()) << editor->err();
    EXPECT_EQ(markersOnTheTimeline(), 0);  // settled: the editor answers
    const fs::path plain = root / "plain.png", asked = root / "asked.png", behind = root / "behind.png";
    ASSERT_TRUE(shoot(window, plain));

    ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "ctrl+o"}).exitCode, 0);
    ASSERT_TRUE(test::waitUntil([&] { return shoot(window, asked) && distance(plain, asked) > 0.05; }, kDeadline))
        << "the question did not show";
    ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "Return"}).exitCode, 0);  // Continue
    ASSERT_TRUE(test::waitUntil([&] { return panelShown(); }, kDeadline));

    EXPECT_EQ(markersOnTheTimeline(), 0);
    EXPECT_FALSE(fs::exists(ended)) << "the MCP call was answered only once the panel had closed";
    EXPECT_TRUE(test::waitUntil(
        [&] { return shoot(window, behind) && distance(behind, plain) < distance(behind, asked); }, kDeadline));
    EXPECT_FALSE(fs::exists(ended)) << "the question stayed drawn while the panel was open";

    test::writeFile(gate, "");
    ASSERT_TRUE(test::waitUntil([&] { return fs::exists(ended); }, kDeadline));
    EXPECT_TRUE(editor->running());
    EXPECT_FALSE(windowNamed("^Ardel - project \\*$").empty());  // cancelled: nothing opened
    EXPECT_EQ(markersOnTheTimeline(), 0);
}

}  // namespace
}  // namespace ardel::test::program
