#pragma once
// A spawned program whose standard output and/or standard error come back through one pipe:
// read its output, wait with a time-out, kill it, learn its exit code.
//
// A program named without a slash is looked up here, in the PATH the child will get (the
// override when one is given), skipping empty and relative entries, and spawned by its
// absolute path: the current folder is never searched by accident. Nothing runs through a
// shell. The child leads a process group of its own, so that a kill reaches what it started
// too (which may hold its output open). A ChildProcess belongs to one thread, except that
// isRunning and kill may be called from another thread while the owner blocks in
// readAvailableOutput.
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "framework/core/String.h"

namespace morvel {

class ChildProcess {
public:
    // Which of the child's streams go into the pipe; the others stay the program's own.
    enum Stream { stdOut = 1, stdErr = 2, stdOutAndErr = 3 };

    // Bytes read from the pipe at a time, and the polling interval while waiting.
    static constexpr int kReadChunk = 4096;
    static constexpr int kPollIntervalMs = 2;
    // How often readOutputWhileRunning looks whether the child has ended while no output comes.
    static constexpr int kEndCheckIntervalMs = 20;
    // Output that run keeps: the first and the last half of this, with a line between them that
    // says how many bytes were left out.
    static constexpr size_t kMaxRunOutputBytes = 16 * 1024 * 1024;

    ChildProcess() = default;
    // Kills a child that still runs and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Set before start. Empty: the current folder.
    String workingDirectory;
    // Set before start. Each pair replaces or adds a variable of the inherited environment.
    std::vector<std::pair<String, String>> environment;
    // Set before start. The child reads /dev/null instead of the inherited standard input.
    bool stdinFromDevNull = false;

    // Starts the program (the first argument) with the arguments; false when the list is
    // empty, the program is not found, or the pipe or spawn fails.
    bool start(const StringArray& arguments, int streams = stdOutAndErr);
    // One blocking read of up to 4096 bytes; empty at the end of the output or without a pipe.
    String readAvailableOutput();
    // One read of up to 4096 bytes that also ends with the child: empty at the end of the
    // output, and once the child has ended and what the pipe held then has been read (a
    // program it started may hold the pipe open for as long as it likes).
    String readOutputWhileRunning();
    // Everything up to the end of the output, then waits for the child to end.
    String readAllProcessOutput();
    // True when there is no child or it has ended; false when the time-out (ms) passed first.
    // A negative time-out waits without limit.
    bool waitForProcessToFinish(int timeoutMs);
    bool isRunning();
    // SIGKILL to the child's process group: the child and any helper it started, also once the
    // child itself has ended (a helper may still hold the pipe); false when none of them runs.
    bool kill();
    // The exit status, 128 + the signal number for a child ended by a signal, -1 until known.
    int getExitCode();
    // Closes the pipe and forgets a finished child; a running child keeps running.
    void closeAll();

    // Starts the program with both streams joined, collects its output (up to
    // kMaxRunOutputBytes) until it ends and returns it; with a time-out (ms, negative: none)
    // the child's process group is killed once it has passed. Reading stops when the child has
    // ended, even while a program it started still holds the output open. The exit code goes to
    // the destination when given (-1 when the program did not start).
    static String run(const StringArray& arguments, int* exitCode = nullptr, int timeoutMs = -1);

private:
    void pollOnce();
    void closePipe();

    std::atomic<int> pid_{0};
    std::atomic<bool> finished_{false};
    std::atomic<int> exitCode_{-1};
    int readEnd_ = -1;
    // What the pipe held when the child was first seen ended (readOutputWhileRunning).
    std::optional<size_t> leftAtEnd_;
    // Serialises reaping with kill, so a signal never reaches a reaped (and reused) process id.
    std::mutex reapLock_;
};

}  // namespace morvel
