// The real `ardel` ended from outside: the window's close request and SIGTERM both go through
// the main window's quit, which saves the preferences and the layout and asks about unsaved
// work; Escape on that question keeps the editor running, and a request while it is up brings
// it forward instead of asking again; a damaged Preferences.json is kept beside as .bak before
// that save.
#include "app/mainwindow/window/MainComponent.h"
#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

TEST_F(ArdelProgramWithWindowManager, TheCloseRequestEndsItCleanly) {
    std::unique_ptr<Program> editor;
    ASSERT_FALSE(startEditor(editor, {"project.ardel"}).empty()) << editor->err();
    EXPECT_EQ(test::run({"wmctrl", "-c", "Ardel - project"}).exitCode, 0);
    EXPECT_EQ(editor->wait(), 0) << editor->err();
    EXPECT_TRUE(validJson(dataFile("Preferences.json")));
    EXPECT_TRUE(validJson(dataFile("Layout.json")));
    // The window's place on the screen, where it was centred, not its origin inside itself.
    const test::CommandResult saved = test::runPython(
        "import json, sys\n"
        "w = json.load(open(sys.argv[1]))['window']\n"
        "print(w['x'], w['y'], w['w'], w['h'])\n",
        {dataFile("Layout.json").string()});
    EXPECT_EQ(saved.output, "20 20 1880 1040\n");
    const std::vector<std::string> messages = logMessages(logFile());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Shutdown complete");
    EXPECT_TRUE(logHas("Exit (0): shutting down"));
    EXPECT_FALSE(fs::exists(dataFile("mcp.json")));
}

TEST_F(ArdelProgramWithWindowManager, SignalsQuitLikeTheCloseButton) {
    // ARDEL_LANG wins over the preference the file holds.
    test::writeFile(dataFile("Preferences.json"), R"({"language": "en"})");
    env.set("ARDEL_LANG", "tr");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        std::unique_ptr<Program> editor;
        ASSERT_FALSE(startEditor(editor, {"project.ardel"}).empty()) << editor->err();
        EXPECT_TRUE(logHas("Language: tr"));
        ASSERT_TRUE(editor->signal(signal));
        EXPECT_EQ(editor->wait(), 0) << editor->err();
        EXPECT_TRUE(validJson(dataFile("Preferences.json")));
        EXPECT_TRUE(validJson(dataFile("Layout.json")));
        EXPECT_EQ(logMessages(logFile()).back(), "Shutdown complete");
    }
}

// A Preferences.json that does not read starts the editor on the defaults; the quit's save of
// the preferences keeps the user's bytes beside it as Preferences.json.bak first, and says so.
TEST_F(ArdelProgramWithWindowManager, ADamagedPreferencesFileIsKeptBesideAtQuit) {
    const std::string damaged = "{\"undoLevels\": 300, \"language\": \"en\"";
    test::writeFile(dataFile("Preferences.json"), damaged);
    std::unique_ptr<Program> editor;
    ASSERT_FALSE(startEditor(editor, {"project.ardel"}).empty()) << editor->err();
    ASSERT_TRUE(editor->signal(SIGTERM));
    EXPECT_EQ(editor->wait(), 0) << editor->err();
    EXPECT_EQ(test::readFile(dataFile("Preferences.json.bak")), damaged);
    EXPECT_TRUE(validJson(dataFile("Preferences.json")));
    EXPECT_TRUE(logHas("Preferences: " + dataFile("Preferences.json").string() + " does not read; it is kept as " +
                       dataFile("Preferences.json.bak").string()));
}

TEST_F(ArdelProgramWithWindowManager, UnsavedWorkIsAskedAboutAndEscapeKeepsTheWindow) {
    std::unique_ptr<Program> editor;
    // The clip imported on the command line modifies the project.
    const std::string window = startEditor(editor, {"project.ardel", "clip.mov"});
    ASSERT_FALSE(window.empty()) << editor->err();
    for (const int round : {1, 2}) {
        const bool bySignal = round == 2;
        SCOPED_TRACE(bySignal ? "SIGTERM" : "close request");
        if (bySignal)
            ASSERT_TRUE(editor->signal(SIGTERM));
        else
            ASSERT_EQ(test::run({"wmctrl", "-c", "Ardel - project *"}).exitCode, 0);
        ASSERT_TRUE(
            test::waitUntil([&] { return logCount("Quit requested (unsaved changes: asking)") == round; }, kDeadline));
        // The question is shown inside the main window.
        ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "Escape"}).exitCode, 0);
        ASSERT_TRUE(test::waitUntil([&] { return logCount("Quit dialog: cancel") == round; }, kDeadline));
        EXPECT_TRUE(editor->running());
        EXPECT_EQ(windowNamed("^Ardel - project"), window);
    }
}

// Each pair of requests leaves one question: the second, made while the window is minimised,
// brings the window back, one Escape answers, and then the window takes keys again (a step
// forward and M add a marker on a frame of its own, read back through `ardel --mcp`). A second
// question under the first would take those keys and keep the marker out.
TEST_F(ArdelProgramWithWindowManager, RepeatedQuitRequestsShowOneQuestion) {
    std::unique_ptr<Program> editor;
    // The clip imported on the command line modifies the project.
    const std::string window = startEditor(editor, {"project.ardel", "clip.mov"});
    ASSERT_FALSE(window.empty()) << editor->err();
    const std::string geometry = test::run({"xdotool", "getwindowgeometry", "--shell", window}).output;
    const std::size_t at = geometry.find("WIDTH=");
    ASSERT_NE(at, std::string::npos) << geometry;
    const int width = std::stoi(geometry.substr(at + 6));
    struct Request {
        const char* name;
        std::function<bool()> send;
    };
    const Request sigterm{"SIGTERM", [&] { return editor->signal(SIGTERM); }};
    const Request closeButton{"the close button", [&] {
                                  return test::run({"xdotool", "mousemove", "--window", window,
                                                    std::to_string(width - MainComponent::kWindowButtonWidth / 2),
                                                    std::to_string(MainComponent::kTitleBarHeight / 2), "click", "1"})
                                             .exitCode == 0;
                              }};
    const Request ctrlQ{"Ctrl+Q", [&] {
                            return test::run({"xdotool", "key", "--window", window, "ctrl+q"}).exitCode == 0;
                        }};
    // The modal question keeps the window's own requests (its keys, its buttons) from it.
    const std::pair<Request, Request> pairs[] = {{sigterm, sigterm}, {closeButton, sigterm}, {ctrlQ, sigterm}};
    int round = 0;
    for (const auto& [first, second] : pairs) {
        ++round;
        SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
        ASSERT_TRUE(first.send());
        ASSERT_TRUE(test::waitUntil([&] { return logCount("Quit requested") == 2 * round - 1; }, kDeadline));
        ASSERT_EQ(test::run({"xdotool", "windowminimize", "--sync", window}).exitCode, 0);
        ASSERT_TRUE(second.send());
        ASSERT_TRUE(test::waitUntil([&] { return logCount("Quit requested") == 2 * round; }, kDeadline));
        EXPECT_EQ(windowNamed("^Ardel - project"), window) << "the question is brought forward";
        ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "Escape"}).exitCode, 0);
        ASSERT_TRUE(test::waitUntil([&] { return logCount("Quit dialog: cancel") == round; }, kDeadline));
        ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "Right", "m"}).exitCode, 0);
        ASSERT_TRUE(test::waitUntil([&] { return markersOnTheTimeline() == round; }, kDeadline));
        EXPECT_TRUE(editor->running());
    }
}

}  // namespace
}  // namespace ardel::test::program
