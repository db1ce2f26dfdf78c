#pragma once
// An Xvfb of the test's own on a free display (Xvfb picks it and writes it to a pipe once it
// accepts clients), so tests run in parallel and without a desktop; DISPLAY points at it while
// it lives. It runs with -noreset: otherwise it resets whenever its last client leaves, and a
// client connecting meanwhile (an xlogo started just as a listing closed) is turned away. Also a
// spawner for the X clients the tests drive (xclip, openbox) that keeps them until the end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace x11test {

// Asks a child to end and reaps it. Xvfb now and then lets a SIGTERM pass (seen just as the test
// had closed its connection) and idles on, so a child still there after a while is killed.
inline void endChild(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 3000; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) != 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// A child process with its standard input fed from a string (then closed), standard output and
// error to /dev/null; killed and reaped at destruction.
class Spawned {
public:
    explicit Spawned(const std::vector<std::string>& args, const std::string& input = {}) {
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        for (std::size_t done = 0; pid_ > 0 && done < input.size();) {
            const ssize_t n = write(in[1], input.data() + done, input.size() - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        close(in[1]);
    }
    ~Spawned() {
        if (pid_ > 0)
            endChild(pid_);
    }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;
    bool started() const { return pid_ > 0; }
    // Waits for the child to end; its exit status, or -1.
    int wait() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_)
            return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

class XServer {
public:
    // extraArgs go after the usual ones (another screen size, "-extension MIT-SHM", ...).
    explicit XServer(const std::vector<std::string>& extraArgs = {}, const std::string& screen = "1920x1080x24") {
        int fds[2];
        if (pipe2(fds, 0) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb",       "-displayfd", fd,          "-screen", "0",       screen,
                                         "+extension", "RANDR",      "-nolisten", "tcp",     "-noreset"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            char c = 0;
            if (pid_ <= 0 || poll(&p, 1, 60000) <= 0 || read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty())
            return;
        display_ = ":" + number;
        const char* old = std::getenv("DISPLAY");
        if (old != nullptr)
            previous_ = old;
        hadPrevious_ = old != nullptr;
        setenv("DISPLAY", display_.c_str(), 1);
    }
    ~XServer() {
        if (hadPrevious_)
            setenv("DISPLAY", previous_.c_str(), 1);
        else
            unsetenv("DISPLAY");
        if (pid_ > 0)
            endChild(pid_);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    // Ends the server at once, as a crash would (it is reaped at destruction).
    bool kill() const { return pid_ > 0 && ::kill(pid_, SIGKILL) == 0; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// One server for the rest of the process, started by the first call, with DISPLAY pointing at
// it after every call; null when Xvfb did not start. The GPU device takes the X server that is
// reachable when it is made, for the life of the process: tests that draw through it in one
// process share that server, since one of their own would leave the device on a server gone.
inline const XServer* processServer() {
    static const XServer server;
    if (!server.ok())
        return nullptr;
    setenv("DISPLAY", server.display().c_str(), 1);
    return &server;
}

}  // namespace x11test
