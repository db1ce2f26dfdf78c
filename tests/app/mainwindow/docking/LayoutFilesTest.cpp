// Layouts and their files on a workspace of test panels: the untouched workspace's file judged
// by Python, round trips through capture and apply, and hostile Layout.json and
// Workspaces.json texts, after each of which every panel is in exactly one frame or window.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "framework/core/JSON.h"
#include "tests/app/mainwindow/docking/DockingFixture.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using test::dock::Fixture;
using Layout = DockingWorkspace::Layout;

// The docks text of a workspace nobody has touched: each of the five areas is a tree of one leaf.
// The strip at the bottom right goes by the leaf name "timeline". The text is handed to the Python
// judge as what it should find in the file.
constexpr const char* kDefaultDocks = R"({"tl":{"leaf":"topLeft"},"tr":{"leaf":"topRight"},)"
                                      R"("bl":{"leaf":"bottomLeft"},"br":{"leaf":"timeline"},"r":{"leaf":"right"}})";

// Two layouts are compared by their JSON text, so a member that layoutToVar does not write cannot
// make them differ here.
std::string textOf(const Layout& layout) {
    return morvel::JSON::toString(DockingWorkspace::layoutToVar(layout)).toStdString();
}

morvel::File fileAt(const std::filesystem::path& p) {
    return morvel::File(p.string());
}

TEST(LayoutFiles, TheUntouchedWorkspaceAsPythonReadsIt) {
    Fixture f;
    test::TempDir dir;
    // The test never makes "sub", so saving has to create the missing folder as well as the file.
    ASSERT_TRUE(f.workspace->saveSessionLayout({10, 20, 1600, 960}, fileAt(dir / "sub" / "Layout.json")));
    const auto judged = test::runPythonScript("app/mainwindow/docking/layout_judge.py",
                                              {(dir / "sub" / "Layout.json").string(), kDefaultDocks});
    EXPECT_EQ(judged.output, "ok\n");
    // No window member for empty bounds.
    ASSERT_TRUE(f.workspace->saveSessionLayout({}, fileAt(dir / "Layout.json")));
    EXPECT_FALSE(morvel::JSON::fromString(test::readFile(dir / "Layout.json")).hasProperty("window"));
}

TEST(LayoutFiles, CaptureApplyCaptureChangesNothing) {
    Fixture f;
    DockingWorkspace& w = *f.workspace;
    // Each step changes another part of the layout: effects goes to dock1 under the program,
    // scopes (topLeft's tab 2) to dock2 beside the timeline strip, two panels get windows, and a
    // current tab and a ratio move off their starting values.
    w.dockTab(w.topRight(), w.bottomLeft(), 1, DockEdge::bottom);
    w.dockTab(w.timelineFrame(), w.topLeft(), 2, DockEdge::left);
    w.undockPanel(&f.panel("history"));
    w.undockPanel(&f.panel("ai"));
    // back() is the window opened last, so these bounds belong to "ai" and not to "history".
    w.floatingPanels().back()->setBounds(300, 200, 640, 480);
    w.bottomLeft().setCurrentTab(2);
    w.mainSplit().setRatio(0.7f);
    const Layout first = w.captureLayout();
    // A floating panel is listed in its home frame and among the windows.
    EXPECT_NE(std::find(first.frames.at("bottomLeft").begin(), first.frames.at("bottomLeft").end(), "history"),
              first.frames.at("bottomLeft").end());
    ASSERT_EQ(first.floating.size(), 2u);
    // Applied to the workspace it was taken from, so dock1, dock2 and both windows already exist
    // when the layout is read. They must come back under the same names and in the same order, or
    // the texts differ.
    w.applyLayout(first);
    EXPECT_EQ(textOf(w.captureLayout()), textOf(first));
    // The windows keep their order too: the last one is still the one that was given these bounds.
    EXPECT_EQ(w.floatingPanels().back()->getBounds(), (morvel::Rectangle<int>{300, 200, 640, 480}));
    f.places();
    // Through the layout object too.
    w.applyLayout(DockingWorkspace::layoutFromVar(DockingWorkspace::layoutToVar(first)));
    EXPECT_EQ(textOf(w.captureLayout()), textOf(first));
}

// A docks tree of `count` leaves "dock1" ... in a balanced tree, with the anchor first.
std::string manyLeaves(int count) {
    std::vector<std::string> nodes{R"({"leaf":"topLeft"})"};
    for (int i = 1; i <= count; ++i)
        nodes.push_back(fmt::format(R"({{"leaf":"dock{}"}})", i));
    // Each round joins neighbours in pairs, and an odd last node moves up unchanged. With count 2,
    // the nodes topLeft, dock1, dock2 become (topLeft, dock1), dock2 and then ((topLeft, dock1),
    // dock2). The node count halves each time, so 100,001 leaves make a tree only 17 splits deep:
    // the text is huge without being deeply nested.
    while (nodes.size() > 1) {
        std::vector<std::string> next;
        for (std::size_t i = 0; i + 1 < nodes.size(); i += 2)
            next.push_back(fmt::format(R"({{"r":0.5,"a":{},"b":{}}})", nodes[i], nodes[i + 1]));
        if (nodes.size() % 2 == 1)
            next.push_back(nodes.back());
        nodes = std::move(next);
    }
    return nodes.front();
}

// A Layout.json whose layout has the docks text (escaped as a string) and more members.
std::string layoutWithDocks(const std::string& docks, const std::string& more = {}) {
    // The docks member is JSON text inside a JSON string, so turning a string Var into JSON adds
    // the quotes and escapes. The text in more is pasted in as it is and must begin with a comma.
    // Doubled braces are fmt's way to write one brace.
    return fmt::format(R"({{"layout":{{"docks":{}{}}}}})", morvel::JSON::toString(morvel::Var(docks)).toStdString(),
                       more);
}

TEST(LayoutFiles, HostileSessionFiles) {
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    // Both lists repeat a single name 200,000 times: dock1 among the frame names, history among
    // dock1's tabs. The result must be one dock1 frame, with history in one place. In these raw
    // strings the backslashes are part of the file's text.
    std::string repeated = R"({"layout":{"frameNames":[)";
    for (int i = 0; i < 200000; ++i)
        repeated += i == 0 ? R"("dock1")" : R"(,"dock1")";
    repeated += R"(],"frames":{"dock1":[)";
    for (int i = 0; i < 200000; ++i)
        repeated += i == 0 ? R"("history")" : R"(,"history")";
    repeated += R"(]},"docks":"{\"bl\":{\"a\":{\"leaf\":\"bottomLeft\"},\"b\":{\"leaf\":\"dock1\"}}}"}})";
    // What loading the text must give: bounds is the return value of loadSessionLayout, without a
    // value when the file offers no usable window, and workspace is the index afterwards.
    struct Case {
        std::string name, text;
        std::optional<morvel::Rectangle<int>> bounds;
        int workspace;
        std::vector<std::string> docks;  // the dock frames made
    };
    // Numbers out of range are either pulled in or refused. Workspace 7 becomes 3 and -2 becomes
    // 0. A window a billion pixels wide is cut to 1920, but one at x 1770, with 150 of those 1920
    // pixels left to show, gives no bounds. A dock frame named in two trees is made once. Among
    // the 100,000 leaves dock1, dock16 and dock17 have panels, yet dock17 is not made, and its
    // panel must still end up somewhere.
    const std::vector<Case> cases{
        {"empty", "", {}, 0, {}},
        {"malformed", R"({"layout":)", {}, 0, {}},
        {"not an object", "[1,2,3]", {}, 0, {}},
        {"deeply nested", deep, {}, 0, {}},
        {"wrong types", R"({"layout":5,"workspace":"x","window":[1]})", {}, 0, {}},
        {"wrong types inside",
         R"({"layout":{"frames":[1],"current":"x","frameNames":{"a":1},"docks":7,"floating":{"panel":"ai"}}})",
         {},
         0,
         {}},
        {"unknown panels and frames",
         R"({"layout":{"frames":{"topLeft":["nobody","source","source"],"nowhere":["ai"]},)"
         R"("current":{"topLeft":"nobody"},"floating":[{"panel":"nobody","w":500,"h":400}]}})",
         {},
         0,
         {}},
        {"workspace 7", R"({"workspace":7})", {}, 3, {}},
        {"workspace -2", R"({"workspace":-2})", {}, 0, {}},
        {"one dock frame in two trees",
         layoutWithDocks(R"({"tl":{"a":{"leaf":"topLeft"},"b":{"leaf":"dock1"}},)"
                         R"("tr":{"a":{"leaf":"topRight"},"b":{"leaf":"dock1"}}})",
                         R"(,"frameNames":["dock1"],"frames":{"dock1":["history"]})"),
         {},
         0,
         {"dock1"}},
        {"a standard frame in another tree",
         layoutWithDocks(R"({"tl":{"a":{"leaf":"topLeft"},"b":{"leaf":"dock1"}},)"
                         R"("tr":{"a":{"leaf":"topRight"},"b":{"leaf":"topLeft"}},)"
                         R"("bl":{"a":{"leaf":"bottomLeft"},"b":{"leaf":"timeline"}}})",
                         R"(,"frameNames":["dock1"],"frames":{"dock1":["history"]})"),
         {},
         0,
         {"dock1"}},
        {"100,000 dock leaves",
         layoutWithDocks(R"({"tl":)" + manyLeaves(100000) + "}",
                         R"(,"frameNames":["dock1","dock16","dock17"],)"
                         R"("frames":{"dock1":["ai"],"dock16":["markers"],"dock17":["effects"]})"),
         {},
         0,
         {"dock1", "dock16"}},
        {"one name listed 200,000 times", repeated, {}, 0, {"dock1"}},
        {"int limits",
         R"({"window":{"x":2147483647,"y":2147483647,"w":2147483647,"h":2147483647},)"
         R"("layout":{"floating":[{"panel":"history","x":-2147483648,"y":-2147483648,"w":4294967296000,"h":1e300},)"
         R"({"panel":"ai","x":0,"y":0,"w":2147483647,"h":2147483647}]}})",
         {},
         0,
         {}},
        {"far off every display", R"({"window":{"x":100000,"y":100000,"w":1600,"h":960}})", {}, 0, {}},
        {"150 pixels inside the right edge", R"({"window":{"x":1770,"y":100,"w":800,"h":500}})", {}, 0, {}},
        {"a usable window",
         R"({"window":{"x":100,"y":50,"w":1600,"h":960}})",
         morvel::Rectangle<int>{100, 50, 1600, 960},
         0,
         {}},
        {"a window a billion pixels wide",
         R"({"window":{"x":0,"y":0,"w":1000000000,"h":960}})",
         morvel::Rectangle<int>{0, 0, 1920, 960},
         0,
         {}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new workspace for each case, so that no frame, window or index from the case before
        // can hide a wrong result. Only the folder is shared, and its file is overwritten.
        Fixture f;
        test::writeFile(dir / "Layout.json", c.text);
        EXPECT_EQ(f.workspace->loadSessionLayout(fileAt(dir / "Layout.json")), c.bounds);
        EXPECT_EQ(f.workspace->workspace(), c.workspace);
        std::vector<std::string> made;
        for (const auto& entry : f.workspace->dockFrames())
            made.push_back(entry.first);
        EXPECT_EQ(made, c.docks);
        // The returned map is not used: the call is here for its check that each panel has exactly
        // one place.
        f.places();
        // The "int limits" case asks for a window of 2147483647 x 2147483647, which has to be held
        // to 1920 x 1050.
        for (const auto& window : f.workspace->floatingPanels()) {
            EXPECT_LE(window->getWidth(), 1920);
            EXPECT_LE(window->getHeight(), 1050);
        }
    }
}

TEST(LayoutFiles, LayoutObjectsReadLeniently) {
    // The layouts below are applied in turn to this one workspace, so each starts from what the
    // one before it left behind.
    Fixture f;
    DockingWorkspace& w = *f.workspace;
    // "main": null reads as 0, which the split view clamps to 0.02; a missing ratio keeps its default.
    w.applyLayout(DockingWorkspace::layoutFromVar(morvel::JSON::fromString(R"({"main":null})")));
    EXPECT_FLOAT_EQ(w.mainSplit().getRatio(), 0.02f);
    EXPECT_FLOAT_EQ(w.bottomSplit().getRatio(), 0.3f);
    // Floating "program" is ignored; the only tab of a standard frame does not float.
    w.applyLayout(DockingWorkspace::layoutFromVar(morvel::JSON::fromString(
        R"({"frames":{"topLeft":["program"],"topRight":["history"]},)"
        R"("floating":[{"panel":"program","x":0,"y":0,"w":500,"h":400},{"panel":"history","x":0,"y":0,"w":500,"h":400},)"
        R"({"panel":"ai","x":10,"y":10,"w":500,"h":400},{"panel":"ai"}]})")));
    EXPECT_FALSE(w.isFloating(&f.panel("program")));
    // This layout puts program, the only tab topRight starts with, into topLeft, which leaves
    // history alone in topRight and so unable to float.
    EXPECT_FALSE(w.isFloating(&f.panel("history")));
    EXPECT_TRUE(w.isFloating(&f.panel("ai")));
    // The second "ai" entry has no bounds; the window keeps those of the first.
    EXPECT_EQ(w.floatingPanels().back()->getBounds(), (morvel::Rectangle<int>{10, 10, 500, 400}));
    // A frames member for a dock frame that frameNames does not list is ignored; its dock frame stays empty and goes.
    w.applyLayout(DockingWorkspace::layoutFromVar(morvel::JSON::fromString(
        R"({"frames":{"dock4":["markers"]},"docks":"{\"bl\":{\"a\":{\"leaf\":\"bottomLeft\"},\"b\":{\"leaf\":\"dock4\"}}}"})")));
    EXPECT_TRUE(w.dockFrames().empty());
    EXPECT_EQ(w.frameOf(&f.panel("markers")), &w.bottomLeft());
    // An unknown leaf is dropped and its sibling takes the parent's place.
    w.applyLayout(DockingWorkspace::layoutFromVar(morvel::JSON::fromString(
        R"({"docks":"{\"tl\":{\"a\":{\"leaf\":\"nobody\"},\"b\":{\"leaf\":\"topLeft\"}}}"})")));
    // areas()[0] is the tree stored under "tl".
    EXPECT_EQ(w.areas()[0]->leaves(), (std::vector<morvel::Component*>{&w.topLeft()}));
    // The panels a layout forgets go to their default frames (Zezedazad Odido to bottomLeft).
    EXPECT_EQ(w.frameOf(&f.panel("essentialSound")), &w.bottomLeft());
    // Both panels start in the right frame, so the default for a forgotten panel is not always the
    // place it has at the start.
    EXPECT_EQ(w.frameOf(&f.panel("vovarav")), &w.right());
    f.places();
}

TEST(LayoutFiles, WorkspacesAreKeptAndNeverLost) {
    test::TempDir dir;
    test::ScopedEnvironment env;
    // saveWorkspace and loadWorkspaces take no path, so the variable must be set before they run,
    // or they would work on a file outside the test's folder.
    env.set("ARDEL_WORKSPACES_FILE", (dir / "ws" / "Workspaces.json").string());
    {
        Fixture f;
        // Gives the saved layouts a mark to know them by: effects in dock1, which a new workspace
        // does not have.
        f.workspace->dockTab(f.workspace->topRight(), f.workspace->bottomLeft(), 1, DockEdge::bottom);
        f.workspace->saveWorkspace("Zeta");
        f.workspace->saveWorkspace("");
        f.workspace->saveWorkspace("Alpha");
        const auto names = test::runPython("import json,sys; print([w['name'] for w in json.load(open(sys.argv[1]))])",
                                           {(dir / "ws" / "Workspaces.json").string()});
        // The file is ordered by name and not by time of saving: Zeta was saved first and comes
        // last.
        EXPECT_EQ(names.output, "['', 'Alpha', 'Zeta']\n");
    }
    {
        // A second workspace, which can know the names only from the file.
        Fixture f;
        f.workspace->loadWorkspaces();
        ASSERT_EQ(f.workspace->workspaces().size(), 2u);  // the empty name is skipped
        f.workspace->applyLayout(f.workspace->workspaces().at("Zeta"));
        EXPECT_EQ(f.workspace->frameName(f.workspace->frameOf(&f.panel("effects"))), "dock1");
    }
    // An unreadable file: the next save keeps its bytes as Workspaces.json.bak first.
    for (const std::string& bad : {std::string("[{\"name\":\"Mine\",\"frames\":"), std::string("{\"name\":\"Mine\"}"),
                                   std::string(600, '['), std::string(17 << 20, ' ') + "[]"}) {  // past the 16 MiB read
        // The four texts are an array cut short, an object in place of the array, 600 brackets
        // left open, and a valid empty array behind 17 MiB of spaces (17,825,792 bytes against a
        // limit of 16,777,216). From the second pass on, a .bak from the pass before is already
        // there and has to be replaced.
        test::writeFile(dir / "ws" / "Workspaces.json", bad);
        Fixture f;
        f.workspace->loadWorkspaces();
        EXPECT_TRUE(f.workspace->workspaces().empty());
        f.workspace->saveWorkspace("New");
        EXPECT_EQ(test::readFile(dir / "ws" / "Workspaces.json.bak"), bad);
        // The file now holds the good text written for "New". Backing up again here would replace
        // the user's unreadable bytes with it, and they would be gone.
        f.workspace->saveWorkspace("Newer");  // only the first save after the failed read
        EXPECT_EQ(test::readFile(dir / "ws" / "Workspaces.json.bak"), bad);
        // Both new names are in the file, so the second save kept the first.
        EXPECT_EQ(morvel::JSON::fromString(test::readFile(dir / "ws" / "Workspaces.json")).size(), 2u);
    }
    // Elements of the wrong kind are skipped, the rest read.
    test::writeFile(dir / "ws" / "Workspaces.json",
                    R"([1,"x",{"name":"Ok","main":0.25},{"name":{"a":1}},{"name":"Ok2","docks":"{{{"}])");
    Fixture f;
    f.workspace->loadWorkspaces();
    ASSERT_TRUE(f.workspace->workspaces().contains("Ok"));
    EXPECT_FLOAT_EQ(f.workspace->workspaces().at("Ok").main, 0.25f);
    // The docks text of "Ok2" cannot be parsed, but the entry is still kept, and applying it must
    // leave every panel with a place.
    f.workspace->applyLayout(f.workspace->workspaces().at("Ok2"));
    f.places();
}

TEST(LayoutFiles, PathsComeFromTheEnvironment) {
    test::ScopedEnvironment env;
    env.set("ARDEL_LAYOUT_FILE", "/tmp/x/L.json");
    env.set("ARDEL_WORKSPACES_FILE", "");
    // The workspaces path is built from this folder, with Ardel/Workspaces.json added, while the
    // layout path above is taken whole from its own variable.
    env.set("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(DockingWorkspace::sessionLayoutFile().getFullPathName(), morvel::String("/tmp/x/L.json"));
    EXPECT_EQ(DockingWorkspace::workspacesFile().getFullPathName(), morvel::String("/tmp/cfg/Ardel/Workspaces.json"));
}

}  // namespace
}  // namespace ardel
