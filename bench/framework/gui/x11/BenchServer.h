#pragma once
// The one Xvfb of the X11 benchmarks (a 3840 x 2160 screen, room for a 4K window), with the
// framework's connection opened on it. Made on first use and kept for the process. Also the
// output of the peers' programs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/gui/x11/Display.h"
#include "framework/system/MessageLoop.h"
#include "tests/framework/gui/x11/XServer.h"

namespace x11bench {

inline constexpr int kScreenWidth = 3840, kScreenHeight = 2160;

// The standard output of a program run without a shell.
inline std::string outputOf(const std::vector<std::string>& args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t n; started && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    if (started)
        waitpid(pid, &status, 0);
    return text;
}

// Destroyed at exit, which ends the Xvfb.
inline x11test::XServer& server() {
    static x11test::XServer made({}, "3840x2160x24");
    static const bool opened = [] {
        morvel::MessageLoop::getInstance().setCurrentThreadAsMessageThread();
        morvel::x11::Display::get().close();
        return morvel::x11::Display::get().handle() != nullptr;
    }();
    (void)opened;
    return made;
}

}  // namespace x11bench
