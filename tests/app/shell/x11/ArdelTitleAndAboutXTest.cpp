// The real `ardel` telling the truth about itself: the title band's project title follows an
// edit and a save made through `ardel --mcp` (the band's pixels back to those of the saved
// project), and About names the port the MCP endpoint listens on (ARDEL_MCP_PORT=0, so the
// server picks one), read from its report on the clipboard.
#include <functional>
#include <regex>

#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

// Tool calls through the bridge, which finds the running editor by its port file.
std::string mcpCalls(const std::vector<std::pair<std::string, std::string>>& calls) {
    std::string requests =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n";
    int id = 1;
    for (const auto& [tool, arguments] : calls)
        requests += R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) +
                    R"(,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" + arguments + "}}\n";
    const test::CommandResult bridge = test::run({ARDEL_PROGRAM, "--mcp"}, requests);
    EXPECT_EQ(bridge.exitCode, 0);
    return bridge.output;
}

struct ArdelTitleAndAbout : ArdelProgramWithWindowManager {
    // The project title's part of the band (W - 544, 0, 350, 34) of the server's picture; empty
    // when the server gave none (the window not yet viewable).
    std::string titlePicture(const std::string& window, const std::string& name) {
        const fs::path whole = root / "window.png", part = root / (name + ".png");
        fs::remove(whole);
        fs::remove(part);
        if (test::run({"import", "-window", window, "-depth", "8", whole.string()}).exitCode != 0)
            return {};
        const std::string width = firstLine(test::run({"identify", "-format", "%w", whole.string()}).output);
        if (width.empty() ||
            test::run({"convert", whole.string(), "-crop", "350x34+" + std::to_string(std::stoi(width) - 544) + "+0",
                       "+repage", part.string()})
                    .exitCode != 0)
            return {};
        return part.string();
    }
    // Waits for a picture of the band that `wanted` accepts; false when none came in time.
    bool bandBecomes(const std::string& window, const std::string& name,
                     const std::function<bool(const std::string&)>& wanted) {
        return test::waitUntil(
            [&] {
                const std::string picture = titlePicture(window, name);
                return !picture.empty() && wanted(picture);
            },
            kDeadline);
    }
    static bool samePicture(const std::string& a, const std::string& b) {
        return test::run({"compare", "-metric", "AE", a, b, "null:"}, {}, true).output == "0";
    }
    bool named(const std::string& window, const std::string& name) {
        return test::waitUntil(
            [&] { return property(window, "_NET_WM_NAME") == "_NET_WM_NAME(UTF8_STRING) = \"" + name + "\"\n"; },
            kDeadline);
    }
};

TEST_F(ArdelTitleAndAbout, TheBandFollowsAnEditAndASaveMadeThroughMcp) {
    std::unique_ptr<Program> editor;
    const std::string window = startEditor(editor, {"project.ardel"});
    ASSERT_FALSE(window.empty()) << editor->err();
    ASSERT_TRUE(named(window, "Ardel - project"));
    const std::string saved = (root / "saved.png").string();
    ASSERT_TRUE(bandBecomes(window, "saved", [](const std::string&) { return true; }));

    mcpCalls({{"add_marker", R"({"at": 5, "name": "from outside"})"}});
    ASSERT_TRUE(named(window, "Ardel - project *"));
    EXPECT_TRUE(bandBecomes(window, "edited", [&](const std::string& now) { return !samePicture(now, saved); }))
        << "the band still shows the saved title";

    mcpCalls({{"save_project", "{}"}});
    ASSERT_TRUE(named(window, "Ardel - project"));
    EXPECT_TRUE(bandBecomes(window, "saved-again", [&](const std::string& now) { return samePicture(now, saved); }))
        << "the band still shows the modified mark";
}

TEST_F(ArdelTitleAndAbout, AboutNamesThePortTheEndpointListensOn) {
    std::unique_ptr<Program> editor;
    const std::string window = startEditor(editor, {"project.ardel"});
    ASSERT_FALSE(window.empty()) << editor->err();
    const test::CommandResult port = test::runPython("import json, sys; print(json.load(open(sys.argv[1]))['port'])",
                                                     {dataFile("mcp.json").string()});
    ASSERT_EQ(port.exitCode, 0) << port.output;
    ASSERT_NE(firstLine(port.output), "47800");

    // The application menu, the band's first name, then its first item.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--window", window, "118", "17", "click", "1"}).exitCode, 0);
    ASSERT_FALSE(windowNamed("^PopupMenu$").empty());
    ASSERT_EQ(test::run({"xdotool", "key", "Down", "Return"}).exitCode, 0);
    const std::string about = windowNamed("^About Ardel$");
    ASSERT_FALSE(about.empty());
    ASSERT_EQ(test::run({"xdotool", "key", "--window", about, "ctrl+c"}).exitCode, 0);
    std::string report;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            report = test::run({"timeout", "10", "xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}).output;
            return report.find("MCP server") != std::string::npos;
        },
        kDeadline))
        << report;
    std::smatch shown;
    ASSERT_TRUE(std::regex_search(report, shown, std::regex("MCP server: on \xc2\xb7 port ([0-9]+)"))) << report;
    EXPECT_EQ(shown[1].str(), firstLine(port.output));
}

}  // namespace
}  // namespace ardel::test::program
