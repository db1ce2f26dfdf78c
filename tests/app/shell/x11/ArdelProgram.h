#pragma once
// The real `ardel` run from a test: on an Xvfb of the test's own (openbox where a window
// manager decides), with HOME and the XDG folders in a temporary folder and ARDEL_MCP_PORT=0,
// a clip made by ffmpeg and a saved project holding it.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "app/base/AppFolders.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/shell/ShellLog.h"
#include "tests/framework/gui/x11/XServer.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/TestMovie.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace ardel::test::program {

namespace fs = std::filesystem;
using shell::logMessages;

// Only ever a failure guard.
inline constexpr auto kDeadline = std::chrono::seconds(120);

// The window's picture, into a file; false when none is taken.
inline bool shoot(const std::string& window, const fs::path& shot) {
    return test::run({"import", "-window", window, shot.string()}).exitCode == 0;
}

// How far two pictures are apart (0 the same, 1 as far as can be); -1 when they do not compare.
inline double distance(const fs::path& a, const fs::path& b) {
    // compare prints "absolute (normalised)" on standard error and exits with 1 when they differ.
    const test::CommandResult compared =
        test::run({"compare", "-metric", "RMSE", a.string(), b.string(), "null:"}, {}, true);
    const auto open = compared.output.find('(');
    return compared.exitCode <= 1 && open != std::string::npos ? std::stod(compared.output.substr(open + 1)) : -1;
}

// One run of the program: standard output and error in files, the exit status once it ends.
class Program {
public:
    Program(const std::vector<std::string>& args, const fs::path& folder, bool withDisplay)
        : out_(folder / ("out-" + std::to_string(++runs_) + ".txt")),
          err_(folder / ("err-" + std::to_string(runs_) + ".txt")) {
        std::vector<std::string> argv = {ARDEL_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (std::string& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (withDisplay || std::string_view(*e).substr(0, 8) != "DISPLAY=")
                env.push_back(*e);
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), env.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0)
            x11test::endChild(pid_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    bool running() {
        int status = 0;
        if (pid_ <= 0)
            return false;
        if (waitpid(pid_, &status, WNOHANG) != pid_)
            return true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return false;
    }
    // The exit status (a signal as 128 + its number); -1 when it did not end in time.
    int wait() {
        if (!test::waitUntil([this] { return !running(); }, kDeadline))
            return -1;
        return status_;
    }
    bool signal(int number) const { return pid_ > 0 && ::kill(pid_, number) == 0; }
    std::string out() const { return test::readFile(out_); }
    std::string err() const { return test::readFile(err_); }

private:
    inline static int runs_ = 0;
    fs::path out_, err_;
    pid_t pid_ = -1;
    int status_ = -1;
};

inline std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

struct ArdelProgram : ::testing::Test {
    static void SetUpTestSuite() { test::editor::goHeadless(); }
    ArdelProgram() {
        const fs::path home = root / "home";
        env.set("HOME", home.string());
        env.set("XDG_CONFIG_HOME", (home / ".config").string());
        env.set("XDG_DATA_HOME", (home / ".local/share").string());
        env.set("XDG_CACHE_HOME", (home / ".cache").string());
        env.set("XDG_STATE_HOME", (home / ".local/state").string());
        env.set("ARDEL_MCP_PORT", "0");
        env.set("ARDEL_LANG", "en");
        for (const char* name : {"ARDEL_LOG_FILE", "ARDEL_PREFS_FILE", "ARDEL_LAYOUT_FILE", "ARDEL_WORKSPACES_FILE",
                                 "ARDEL_SHORTCUTS_FILE"})
            env.set(name, std::nullopt);
    }
    // The clip and a saved project that holds it on V1/A1, made once per test.
    bool makeProject() {
        if (test::run(test::testMovieCommand("320x180", 25, 2.0, clip.string())).exitCode != 0)
            return false;
        // The headless Editor takes the display away from the process; the programs need it.
        const char* display = std::getenv("DISPLAY");
        const std::string kept = display != nullptr ? display : "";
        auto editor = test::editor::headlessEditor();
        if (!kept.empty())
            setenv("DISPLAY", kept.c_str(), 1);
        if (!editor->importFiles({morvel::String(clip.string())}).empty())
            return false;
        editor->placeMedia(editor->sourceMedia, -1.0, -1.0, 0, 0, 0, false, false, false);
        return editor->saveProject(morvel::String(project.string())).isEmpty();
    }
    fs::path logFile() const { return fs::path(logDir().getFullPathName().toStdString()) / "Ardel.log"; }
    fs::path dataFile(const char* name) const { return fs::path(appDataDir().getFullPathName().toStdString()) / name; }
    int logCount(const std::string& message) const {
        int count = 0;
        for (const std::string& m : logMessages(logFile()))
            count += m.starts_with(message) ? 1 : 0;
        return count;
    }
    bool logHas(const std::string& message) const { return logCount(message) > 0; }
    // The first visible window whose name matches, as xdotool gives it; empty when none shows.
    // Asked again until it shows: xdotool gives up (BadWindow) when a window it is walking, such
    // as the closing splash, is destroyed under it.
    static std::string windowNamed(const std::string& pattern) {
        std::string found;
        test::waitUntil(
            [&] {
                found = firstLine(test::run({"xdotool", "search", "--onlyvisible", "--name", pattern}).output);
                return !found.empty();
            },
            kDeadline);
        return found;
    }
    static std::string property(const std::string& window, const std::string& name) {
        return test::run({"xprop", "-id", window, name}).output;
    }
    static bool validJson(const fs::path& file) {
        return test::runPython("import json, sys; json.load(open(sys.argv[1]))", {file.string()}).exitCode == 0;
    }
    // The markers of the running editor's active sequence, read through `ardel --mcp`, which
    // relays to it; -1 when no answer reads.
    static int markersOnTheTimeline() {
        const std::string requests =
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})"
            "\n"
            R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
            "\n"
            R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_timeline","arguments":{}}})"
            "\n";
        const test::CommandResult counted = test::runPython(
            "import json, sys\n"
            "replies = {r.get('id'): r for r in map(json.loads, sys.stdin.read().splitlines())}\n"
            "print(len(json.loads(replies[2]['result']['content'][0]['text'])['markers']))\n",
            {}, test::run({ARDEL_PROGRAM, "--mcp"}, requests).output);
        return counted.exitCode == 0 ? std::stoi(counted.output) : -1;
    }
    // An interactive editor on the project, up to its main window; its window id.
    // Whether the start's splash still shows; it stays a moment over the shown window and fades,
    // so a picture of the window taken before it goes has the splash in it.
    static bool splashShown() {
        const std::string found = test::run({"xdotool", "search", "--onlyvisible", "--class", "ardel"}).output;
        std::istringstream lines(found);
        for (std::string id; std::getline(lines, id);)
            if (property(id, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_SPLASH") != std::string::npos)
                return true;
        return false;
    }
    // The editor started, its checks run and its splash gone: what the window shows is its own.
    std::string startEditor(std::unique_ptr<Program>& editor, const std::vector<std::string>& args) {
        editor = std::make_unique<Program>(args, root.path(), true);
        const std::string window = windowNamed("^Ardel - project");
        EXPECT_TRUE(test::waitUntil([&] { return logHas("Startup check 'Interface'"); }, kDeadline));
        EXPECT_TRUE(test::waitUntil([] { return !splashShown(); }, kDeadline)) << "the splash stayed";
        return window;
    }

    test::TempDir root;
    test::ScopedEnvironment env;
    fs::path clip = root / "clip.mov", project = root / "project.ardel";
};

struct ArdelProgramWithWindowManager : ArdelProgram {
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(openbox.started());
        ASSERT_TRUE(makeProject());
    }
    x11test::XServer server;
    x11test::Spawned openbox{{"openbox", "--sm-disable"}};
};

}  // namespace ardel::test::program
