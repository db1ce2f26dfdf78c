// The real `ardel`: the snapshot with and without a display, judged by pngcheck and
// ImageMagick, and next to a running editor whose port file it leaves alone; the interactive
// start's log lines, the main window's place, hints and title, MCP through the bridge.
#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

TEST_F(ArdelProgram, SnapshotWithAndWithoutADisplay) {
    const x11test::XServer server;
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(makeProject());
    for (const bool withDisplay : {false, true}) {
        SCOPED_TRACE(withDisplay ? "with DISPLAY" : "without DISPLAY");
        fs::remove(root / "out.png");
        Program snapshot({"--snapshot", "out.png", "--timeline", "clip.mov"}, root.path(), withDisplay);
        EXPECT_EQ(snapshot.wait(), 0) << snapshot.err();
        EXPECT_EQ(snapshot.out(), "snapshot: out.png\n");
        EXPECT_EQ(test::run({"pngcheck", "-q", (root / "out.png").string()}).exitCode, 0);
        const test::CommandResult id = test::run({"identify", "-format", "%wx%h %k", (root / "out.png").string()});
        std::istringstream fields(id.output);
        std::string size;
        int colours = 0;
        fields >> size >> colours;
        EXPECT_EQ(size, "1600x960");
        EXPECT_GT(colours, 8);
        // No log at all: the folder of logs is never made.
        EXPECT_FALSE(fs::exists(logFile().parent_path())) << logFile();
        EXPECT_FALSE(fs::exists(dataFile("mcp.json")));
    }
}

TEST_F(ArdelProgram, ASnapshotThatCannotBeWrittenFails) {
    Program snapshot({"--snapshot", "missing/out.png"}, root.path(), false);
    EXPECT_EQ(snapshot.wait(), 1);
    EXPECT_EQ(snapshot.out(), "");
    EXPECT_NE(snapshot.err().find("missing/out.png"), std::string::npos) << snapshot.err();
}

TEST_F(ArdelProgramWithWindowManager, StartsIntoTheMainWindow) {
    std::unique_ptr<Program> editor;
    const std::string window = startEditor(editor, {"project.ardel"});
    ASSERT_FALSE(window.empty()) << editor->err();

    std::vector<std::string> lines;
    for (const std::string& m : logMessages(logFile()))
        if (m.starts_with("Start") || m.starts_with("Language"))
            lines.push_back(m.substr(0, m.find(':', 15)));
    EXPECT_EQ(lines, (std::vector<std::string>{"Start project.ardel", "Language: en", "Startup check 'Preferences'",
                                               "Startup check 'Disk'", "Startup check 'GPU'",
                                               "Startup check 'Video engine'", "Startup check 'Audio device'",
                                               "Startup check 'Media'", "Startup check 'Recovery'",
                                               "Startup check 'MCP server'", "Startup check 'Interface'"}));
    EXPECT_NE(property(window, "WM_NORMAL_HINTS").find("minimum size: 1000 by 640"), std::string::npos);
    // The usable area of 1920 x 1080 less 40 each way, centred.
    const std::string geometry = test::run({"xdotool", "getwindowgeometry", window}).output;
    EXPECT_NE(geometry.find("Position: 20,20"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 1880x1040"), std::string::npos) << geometry;
    EXPECT_EQ(property(window, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"Ardel - project\"\n");
    EXPECT_EQ(property(window, "WM_CLASS"), "WM_CLASS(STRING) = \"ardel\", \"Ardel\"\n");

    // Through the bridge, which finds the editor by its port file.
    const std::string requests =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_project","arguments":{}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"get_timeline","arguments":{}}})"
        "\n";
    const test::CommandResult bridge = test::run({ARDEL_PROGRAM, "--mcp"}, requests);
    EXPECT_EQ(bridge.exitCode, 0);
    const test::CommandResult judged = test::runPython(
        "import json, sys\n"
        "replies = {r['id']: r for r in map(json.loads, sys.stdin.read().splitlines())}\n"
        "project = json.loads(replies[2]['result']['content'][0]['text'])\n"
        "timeline = json.loads(replies[3]['result']['content'][0]['text'])\n"
        "clips = [c for t in timeline['tracks'] for c in t['clips']]\n"
        "print(project['project_file'].endswith('project.ardel'), len(clips))\n",
        {}, bridge.output);
    EXPECT_EQ(judged.output, "True 2\n") << bridge.output;

    // A snapshot beside it: the editor's port file stays as it is and the snapshot never listens.
    const std::string portFile = test::readFile(dataFile("mcp.json"));
    ASSERT_FALSE(portFile.empty());
    Program snapshot({"--snapshot", "beside.png"}, root.path(), false);
    bool listened = false;
    while (snapshot.running() && !listened)
        listened =
            test::run({"ss", "-ltnpH"}).output.find("pid=" + std::to_string(snapshot.pid()) + ",") != std::string::npos;
    EXPECT_FALSE(listened);
    EXPECT_EQ(snapshot.wait(), 0);
    EXPECT_EQ(test::readFile(dataFile("mcp.json")), portFile);
}

}  // namespace
}  // namespace ardel::test::program
