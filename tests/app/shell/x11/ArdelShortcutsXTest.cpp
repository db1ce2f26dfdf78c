// The real `ardel` started over a shortcuts file the user wrote: its key runs the command and
// the key it took over does not, as the project read back through `ardel --mcp` shows, and an
// OK in Preferences that changed no shortcut leaves the file byte for byte as it was.
#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

// One tool's reply text through the bridge, parsed by Python and reduced by `expression`
// (over `r`); empty when the bridge gave no reply.
std::string askEditor(const std::string& tool, const std::string& expression) {
    const std::string requests =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":")" +
        tool +
        R"(","arguments":{}}})"
        "\n";
    const test::CommandResult bridge = test::run({ARDEL_PROGRAM, "--mcp"}, requests);
    return test::runPython(
               "import json, sys\n"
               "for line in sys.stdin.read().splitlines():\n"
               "    reply = json.loads(line)\n"
               "    if reply.get('id') == 2:\n"
               "        r = json.loads(reply['result']['content'][0]['text'])\n"
               "        print(" +
                   expression + ")\n",
               {}, bridge.output)
        .output;
}

TEST_F(ArdelProgramWithWindowManager, AShortcutsFileGivesItsKeysAfterARestartAndOkKeepsIt) {
    // Written by hand, compactly: any rewrite shows in the bytes.
    const std::string written = R"({"marker":"E"})";
    test::writeFile(dataFile("Shortcuts.json"), written);
    std::unique_ptr<Program> editor;
    const std::string window = startEditor(editor, {"project.ardel"});
    ASSERT_FALSE(window.empty()) << editor->err();
    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", window}).exitCode, 0);
    const auto markers = [] { return askEditor("get_timeline", "len(r['markers'])"); };

    ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "e"}).exitCode, 0);
    EXPECT_TRUE(test::waitUntil([&] { return markers() == "1\n"; }, kDeadline)) << markers();
    // M gave its command away: the step after it shows that it was seen.
    ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "m", "Right"}).exitCode, 0);
    EXPECT_TRUE(test::waitUntil([] { return askEditor("get_project", "r['playhead']") == "1\n"; }, kDeadline));
    EXPECT_EQ(markers(), "1\n");

    // Preferences by its key, then OK, which writes the preferences: the button stands at the
    // window's lower right corner.
    ASSERT_FALSE(fs::exists(dataFile("Preferences.json")));
    ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "ctrl+comma"}).exitCode, 0);
    const std::string preferences = windowNamed("^Preferences$");
    ASSERT_FALSE(preferences.empty());
    const test::CommandResult size = test::runPython(
        "import subprocess, sys\n"
        "out = subprocess.run(['xdotool', 'getwindowgeometry', sys.argv[1]], capture_output=True,"
        " text=True).stdout\n"
        "w, h = out.split('Geometry: ')[1].split()[0].split('x')\n"
        "print(int(w) - 71, int(h) - 24)\n",
        {preferences});
    std::istringstream at(size.output);
    std::string x, y;
    at >> x >> y;
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--window", preferences, x, y, "click", "1"}).exitCode, 0);
    EXPECT_TRUE(test::waitUntil([&] { return fs::exists(dataFile("Preferences.json")); }, kDeadline));
    EXPECT_EQ(test::readFile(dataFile("Shortcuts.json")), written);
}

}  // namespace
}  // namespace ardel::test::program
