#pragma once
// A PulseAudio server of the test's own: one null sink ("tone", the default, whose monitor is
// the system's sound), its socket in a temporary folder, never exiting on idle. PULSE_SERVER
// points this process at it while it lives.
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "framework/system/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace ardel::test {

class SoundServer {
public:
    SoundServer() {
        if (!haveProgram("pulseaudio") || !haveProgram("pactl"))
            return;
        const std::string dir = dir_.path().string();
        server_ = fmt::format("unix:{}/native", dir);
        daemon_.stdinFromDevNull = true;
        daemon_.environment = {{"PULSE_RUNTIME_PATH", dir}, {"XDG_RUNTIME_DIR", dir}, {"HOME", dir}};
        // Its log goes to a file: nobody reads a pipe of it.
        daemon_.start({"sh", "-c",
                       morvel::String(fmt::format(
                           "exec pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit "
                           "--use-pid-file=no --disable-shm=yes -L 'module-null-sink sink_name=tone rate=48000' "
                           "-L 'module-native-protocol-unix auth-anonymous=1 socket={}/native' >{}/log 2>&1",
                           dir, dir))});
        setenv("PULSE_SERVER", server_.c_str(), 1);
        running_ = waitUntil([] { return run({"pactl", "info"}).exitCode == 0; });
    }
    ~SoundServer() {
        unsetenv("PULSE_SERVER");
        daemon_.kill();
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool running() const { return running_; }
    // The server's log, for a failure message.
    std::string log() const { return run({"cat", (dir_ / "log").string()}).output; }

private:
    TempDir dir_;
    std::string server_;
    morvel::ChildProcess daemon_;
    bool running_ = false;
};

}  // namespace ardel::test
