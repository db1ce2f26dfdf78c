// From exec to the first presented frame of the splash: the real program against a bare Xlib
// program that maps a 640 x 420 ARGB window and puts one image in it, both on the same Xvfb
// (ratio printed; aim at least 0.33). Presented means the server holds the window's pixels: the
// watcher reads one back until it is no longer empty. The program's case also gives its main
// window's first frame (the tab row painted) less the start's designed delays: 120 ms to the
// first step and 30 + 30 ms for each of the eight steps before the last, whose check follows
// the window 30 ms after that step begins.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench/support/SharedFixtures.h"
#include "tests/framework/gui/x11/XServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDesignedDelayMs = 120 + 8 * (30 + 30) + 30;
constexpr auto kDeadline = std::chrono::seconds(60);

x11test::XServer& server() {
    static x11test::XServer xvfb;
    return xvfb;
}

// The program's files in a home of the benchmark's own; any free MCP port; no sound device.
std::vector<std::string> programEnvironment() {
    const std::filesystem::path home = benchpeer::fixtures::folder() / ("splash-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_") && !entry.starts_with("ARDEL_"))
            env.emplace_back(entry);
    }
    for (const std::string& e :
         {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
          "XDG_STATE_HOME=" + (home / ".local/state").string(), "XDG_CACHE_HOME=" + (home / ".cache").string(),
          "XDG_DATA_HOME=" + (home / ".local/share").string(), std::string("ARDEL_MCP_PORT=0"),
          std::string("MORVEL_AUDIO_TYPE=Null")})
        env.push_back(e);
    return env;
}

class Watcher {
public:
    Watcher() : display_(XOpenDisplay(server().display().c_str())) {
        if (display_ != nullptr) {
            XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
            XSync(display_, True);
        }
    }
    ~Watcher() {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }

    // The next top-level window mapped whose width passes the test.
    std::optional<Window> nextMapped(bool (*wanted)(unsigned width, unsigned height)) {
        const auto end = Clock::now() + kDeadline;
        while (Clock::now() < end) {
            if (XPending(display_) == 0) {
                pollfd p{ConnectionNumber(display_), POLLIN, 0};
                ::poll(&p, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != MapNotify)
                continue;
            Window root;
            int x, y;
            unsigned width, height, border, depth;
            if (XGetGeometry(display_, event.xmap.window, &root, &x, &y, &width, &height, &border, &depth) &&
                wanted(width, height))
                return event.xmap.window;
        }
        return std::nullopt;
    }
    // Waits until the row of pixels holds more than `colours` values; false after the deadline.
    bool waitForPainted(Window window, int y, unsigned width, std::size_t colours) {
        const auto end = Clock::now() + kDeadline;
        while (Clock::now() < end) {
            if (XImage* row = XGetImage(display_, window, 0, y, width, 1, AllPlanes, ZPixmap)) {
                std::set<unsigned long> seen;
                for (unsigned x = 0; x < width && seen.size() <= colours; ++x)
                    seen.insert(XGetPixel(row, int(x), 0) & 0xffffffu);
                XDestroyImage(row);
                if (seen.size() > colours)
                    return true;
            }
        }
        return false;
    }

private:
    Display* display_;
};

pid_t spawn(const std::string& program, const std::vector<std::string>& env) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void end(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

bool splashSized(unsigned width, unsigned height) {
    return width == 640 && height == 420;
}
bool mainSized(unsigned width, unsigned) {
    return width >= 1000;
}

void run(benchmark::State& state, const std::string& program, bool mainWindowToo) {
    if (!server().ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    std::vector<std::string> env = programEnvironment();
    env.push_back("DISPLAY=" + server().display());
    double mainLessDesigned = 0;
    for (auto _ : state) {
        Watcher watcher;
        const Clock::time_point began = Clock::now();
        const pid_t pid = spawn(program, env);
        const std::optional<Window> splash = watcher.nextMapped(splashSized);
        if (pid < 0 || !splash || !watcher.waitForPainted(*splash, 210, 640, 0)) {
            state.SkipWithError("no splash frame");
            end(pid);
            return;
        }
        state.SetIterationTime(msSince(began) / 1000.0);
        if (mainWindowToo) {
            const std::optional<Window> window = watcher.nextMapped(mainSized);
            // The panels' tab row: text on the strip once the first frame is in.
            if (!window || !watcher.waitForPainted(*window, 48, 1000, 3)) {
                state.SkipWithError("no main window frame");
                end(pid);
                return;
            }
            mainLessDesigned += msSince(began) - kDesignedDelayMs;
        }
        end(pid);
    }
    if (mainWindowToo)
        state.counters["main window ms less designed"] = mainLessDesigned / double(state.iterations());
}

void SplashFirstFrameOurs(benchmark::State& state) {
    run(state, ARDEL_PROGRAM, true);
}
void SplashFirstFrameXlib(benchmark::State& state) {
    run(state, ARDEL_BARE_WINDOW, false);
}

BENCHMARK(SplashFirstFrameOurs)
    ->Name("SplashFirstFrame:ardel")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SplashFirstFrameXlib)
    ->Name("SplashFirstFrame:xlib")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
