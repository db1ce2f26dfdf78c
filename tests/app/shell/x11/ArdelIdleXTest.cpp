// The real `ardel` at rest on a project wakes for nothing: between two MCP calls through the
// bridge its message thread, its timers' thread and its sound device's thread are not woken (the
// kernel's count of each thread's voluntary context switches, from /proc), over a span in which a 16 ms
// tick would have woken them about a hundred times; on the null device and on none. Space then
// plays: the playhead read back through `ardel --mcp` follows.
#include <algorithm>
#include <map>
#include <sstream>

#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

// The threads a tick or a device wakes: the process's own (the message thread), the timers'
// scheduler, and the output's I/O thread.
const char* const kWatched[] = {"main", "morvel timers", "coreaudio.out"};
// What the start leaves to come (the tooltip's looks at the pointer the window appeared under,
// the freeing of the mixes that decoding replaced, the frames of late thumbnails) stays under
// sixty wake-ups, also on a busy machine; a 16 ms tick gives one per tick of the span, a 33 ms
// one half as many. (That no timer repeats at rest is the main window test's state check.)
constexpr long kAtRest = 60;
// The span: the test's own 16 ms sleeps, each at least as long as a tick.
constexpr int kSpanTicks = 250;

// Wake-ups of the process's threads by name ("main" for the process's own thread): the times each
// went to sleep (a thread preempted by a busy machine did not ask to).
std::map<std::string, long> contextSwitches(pid_t pid) {
    std::map<std::string, long> counts;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        const std::string tid = task.path().filename().string();
        const std::string name = tid == std::to_string(pid) ? "main" : firstLine(test::readFile(task.path() / "comm"));
        std::istringstream status(test::readFile(task.path() / "status"));
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:"))
                counts[name] += std::stol(line.substr(line.find(':') + 1));
    }
    return counts;
}

std::string describe(const std::map<std::string, long>& before, const std::map<std::string, long>& after) {
    std::string text;
    for (const auto& [name, count] : after)
        text += name + " +" + std::to_string(count - (before.contains(name) ? before.at(name) : 0)) + ", ";
    return text;
}

// The editor's windows on the screen.
int visibleWindows() {
    const std::string found = test::run({"xdotool", "search", "--onlyvisible", "--class", "ardel"}).output;
    return int(std::count(found.begin(), found.end(), '\n'));
}

struct ArdelIdle : ArdelProgramWithWindowManager {
    // One tool call through the bridge; the text of its result.
    static std::string call(const std::string& tool, const std::string& arguments) {
        const std::string requests =
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})"
            "\n"
            R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
            "\n"
            R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":")" +
            tool + R"(","arguments":)" + arguments + "}}\n";
        const test::CommandResult bridge = test::run({ARDEL_PROGRAM, "--mcp"}, requests);
        return test::runPython(
                   "import json, sys\n"
                   "for line in sys.stdin.read().splitlines():\n"
                   "    reply = json.loads(line)\n"
                   "    if reply.get('id') == 2:\n"
                   "        print(reply['result']['content'][0]['text'])\n",
                   {}, bridge.output)
            .output;
    }
    static std::string field(const std::string& json, const std::string& expression) {
        return test::runPython("import json, sys\nv = json.loads(sys.argv[1])\nprint(" + expression + ")", {json})
            .output;
    }
};

TEST_F(ArdelIdle, AtRestNothingWakesAndPlaybackStillFollows) {
    // ALSA with a configuration that defines no device.
    const test::TempDir alsa;
    test::writeFile(alsa / "none.conf", "# no devices\n");
    struct Case {
        const char* name;
        const char* audioType;  // MORVEL_AUDIO_TYPE
        fs::path alsaConfig;
        const char* checkLine;  // the start's "Audio device" check
    };
    const Case cases[] = {
        {"null device", "Null", {}, "Startup check 'Audio device': ok - Null Device"},
        {"no device", "CoreAudio", alsa / "none.conf", "Startup check 'Audio device': WARNING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.set("MORVEL_AUDIO_TYPE", std::string(c.audioType));
        env.set("ALSA_CONFIG_PATH", c.alsaConfig.empty() ? std::nullopt : std::optional(c.alsaConfig.string()));
        std::unique_ptr<Program> editor;
        const std::string window = startEditor(editor, {"project.ardel"});
        ASSERT_FALSE(window.empty()) << editor->err();
        EXPECT_TRUE(logHas(c.checkLine));
        // Settled: the splash gone, the clip's sound decoded.
        ASSERT_TRUE(test::waitUntil([] { return visibleWindows() == 1; }, kDeadline));
        ASSERT_TRUE(test::waitUntil([] { return call("list_media", "{}").find("audio_decoding") == std::string::npos; },
                                    kDeadline));

        const auto before = contextSwitches(editor->pid());
        for (int i = 0; i < kSpanTicks; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        const auto after = contextSwitches(editor->pid());
        EXPECT_EQ(field(call("get_project", "{}"), "v['playhead']"), "0\n");
        for (const char* name : kWatched) {
            if (after.contains(name) && before.contains(name)) {
                EXPECT_LE(after.at(name) - before.at(name), kAtRest) << name << ": " << describe(before, after);
            }
        }
        EXPECT_TRUE(after.contains("main") && after.contains("morvel timers")) << describe(before, after);

        // Space plays the 2 s clip to its end; the playhead follows.
        ASSERT_EQ(
            test::run({"xdotool", "windowactivate", "--sync", window, "key", "--window", window, "space"}).exitCode, 0);
        EXPECT_TRUE(test::waitUntil([] { return field(call("get_project", "{}"), "v['playhead'] >= 40") == "True\n"; },
                                    kDeadline));
        ASSERT_TRUE(editor->signal(SIGTERM));
        EXPECT_EQ(editor->wait(), 0) << editor->err();
    }
}

}  // namespace
}  // namespace ardel::test::program
