#include "framework/system/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

extern char** environ;

namespace morvel {
namespace {

int exitCodeFromStatus(int status) {
    if (WIFSTOPPED(status))
        return -1;
    if (WIFSIGNALED(status))
        return WTERMSIG(status) + 128;
    return WEXITSTATUS(status);
}

std::string_view nameOf(std::string_view entry) {
    size_t equals = entry.find('=');
    return equals == std::string_view::npos ? entry : entry.substr(0, equals);
}

// The child's environment: the inherited entries whose names are not overridden, in their
// order, then NAME=VALUE for each override.
std::vector<std::string> childEnvironment(const std::vector<std::pair<String, String>>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view name = nameOf(*entry);
        bool overridden = false;
        for (const auto& [key, value] : overrides)
            overridden = overridden || key.toStringView() == name;
        if (!overridden)
            result.emplace_back(*entry);
    }
    for (const auto& [key, value] : overrides)
        result.push_back(key.toStdString() + "=" + value.toStdString());
    return result;
}

std::string searchPathFor(const std::vector<std::pair<String, String>>& overrides) {
    for (const auto& [key, value] : overrides)
        if (key == "PATH")
            return value.toStdString();
    if (const char* path = std::getenv("PATH"))
        return path;
    size_t length = confstr(_CS_PATH, nullptr, 0);
    std::string fallback(length, '\0');
    if (length > 0)
        confstr(_CS_PATH, fallback.data(), length);
    if (!fallback.empty() && fallback.back() == '\0')
        fallback.pop_back();
    return fallback;
}

bool isExecutableFile(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// The absolute path of a program named without a slash, from the absolute entries of the
// search path; a name with a slash is used as it is.
std::optional<std::string> resolveProgram(const std::string& program, const std::string& searchPath) {
    if (program.empty())
        return std::nullopt;
    if (program.find('/') != std::string::npos)
        return program;
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        std::string folder = searchPath.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder.front() != '/')
            continue;
        if (folder.back() != '/')
            folder += '/';
        std::string candidate = folder + program;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

int64_t readRetrying(int fd, char* buffer, size_t size) {
    for (;;) {
        ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// Reads the pipe to its end into the text.
void drainPipe(int fd, std::string& output) {
    char buffer[ChildProcess::kReadChunk];
    for (int64_t got; (got = readRetrying(fd, buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(got));
}

// Output kept within a budget: the first half of it as it came, then the latest bytes.
class CappedOutput {
public:
    explicit CappedOutput(size_t limit) : headLimit_(limit / 2), tailLimit_(limit - limit / 2) {}

    void append(const char* bytes, size_t count) {
        const size_t toHead = std::min(count, headLimit_ - head_.size());
        head_.append(bytes, toHead);
        tail_.append(bytes + toHead, count - toHead);
        // Trimmed in steps, so that each byte is moved about once.
        if (tail_.size() > 2 * tailLimit_) {
            leftOut_ += tail_.size() - tailLimit_;
            tail_.erase(0, tail_.size() - tailLimit_);
        }
    }

    std::string take() {
        if (tail_.size() > tailLimit_) {
            leftOut_ += tail_.size() - tailLimit_;
            tail_.erase(0, tail_.size() - tailLimit_);
        }
        if (leftOut_ > 0)
            head_ += "\n[... " + std::to_string(leftOut_) + " bytes of output left out ...]\n";
        return std::move(head_) + tail_;
    }

private:
    const size_t headLimit_, tailLimit_;
    std::string head_, tail_;
    uint64_t leftOut_ = 0;
};

// File actions and attributes for posix_spawn, released when done.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

ChildProcess::~ChildProcess() {
    if (pid_.load() > 0 && !finished_.load()) {
        pollOnce();
        if (!finished_.load()) {
            std::lock_guard<std::mutex> lock(reapLock_);
            const int pid = pid_.load();
            int status = 0;
            // SIGKILL cannot be caught, so the blocking wait is short; it leaves no zombie.
            if (::kill(-pid, SIGKILL) == 0 && ::waitpid(pid, &status, 0) == pid) {
                exitCode_.store(exitCodeFromStatus(status));
                finished_.store(true);
            }
        }
    }
    closePipe();
    pollOnce();
    if (finished_.load())
        pid_.store(0);
}

void ChildProcess::pollOnce() {
    std::lock_guard<std::mutex> lock(reapLock_);
    const int pid = pid_.load();
    if (pid <= 0 || finished_.load())
        return;
    int status = 0;
    pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid) {
        exitCode_.store(exitCodeFromStatus(status));
        finished_.store(true);
    } else if (reaped < 0 && errno == ECHILD) {
        // Reaped elsewhere (SIGCHLD ignored, or a wait for any child): it has ended, with an
        // unknown status. Waiting on would never end.
        finished_.store(true);
    }
}

void ChildProcess::closePipe() {
    if (readEnd_ >= 0)
        ::close(readEnd_);
    readEnd_ = -1;
}

bool ChildProcess::start(const StringArray& arguments, int streams) {
    closePipe();
    leftAtEnd_.reset();
    pollOnce();
    if (finished_.load())
        pid_.store(0);
    if (arguments.isEmpty())
        return false;

    auto program = resolveProgram(arguments[0].toStdString(), searchPathFor(environment));
    if (!program)
        return false;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const int readEnd = fds[0], writeEnd = fds[1];

    SpawnSetup setup;
    if ((streams & stdOut) != 0)
        posix_spawn_file_actions_adddup2(&setup.actions, writeEnd, STDOUT_FILENO);
    if ((streams & stdErr) != 0)
        posix_spawn_file_actions_adddup2(&setup.actions, writeEnd, STDERR_FILENO);
    // Both ends are close-on-exec already; closing them by hand could hit a descriptor that
    // the pipe was given in place of a closed standard one.
    if (stdinFromDevNull)
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (workingDirectory.isNotEmpty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, workingDirectory.data());

    // The child starts with no blocked signals and every handler at its default, whatever the
    // message loop or a server has blocked or ignored in this process.
    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
    posix_spawnattr_setsigdefault(&setup.attributes, &allSignals);
    // A group of its own (its id the child's), which a kill ends as a whole.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(size_t(arguments.size()));
    for (const String& argument : arguments)
        argumentTexts.push_back(argument.toStdString());
    std::vector<std::string> environmentTexts;
    if (!environment.empty())
        environmentTexts = childEnvironment(environment);
    auto argv = pointersTo(argumentTexts);
    auto envp = pointersTo(environmentTexts);

    pid_t pid = 0;
    const int error = posix_spawn(&pid, program->c_str(), &setup.actions, &setup.attributes, argv.data(),
                                  environment.empty() ? environ : envp.data());
    ::close(writeEnd);
    if (error != 0) {
        ::close(readEnd);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(reapLock_);
        pid_.store(pid);
        finished_.store(false);
        exitCode_.store(-1);
    }
    readEnd_ = readEnd;
    return true;
}

String ChildProcess::readAvailableOutput() {
    if (readEnd_ < 0)
        return {};
    char buffer[kReadChunk];
    int64_t got = readRetrying(readEnd_, buffer, sizeof buffer);
    return got > 0 ? String(buffer, size_t(got)) : String();
}

String ChildProcess::readOutputWhileRunning() {
    for (;;) {
        if (readEnd_ < 0)
            return {};
        const bool ended = !isRunning();
        if (ended && !leftAtEnd_) {
            int buffered = 0;
            leftAtEnd_ = ::ioctl(readEnd_, FIONREAD, &buffered) == 0 ? size_t(std::max(buffered, 0)) : 0;
        }
        if (leftAtEnd_ && *leftAtEnd_ == 0)
            return {};
        pollfd readable{readEnd_, POLLIN, 0};
        const int ready = ::poll(&readable, 1, ended ? 0 : kEndCheckIntervalMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (ready == 0 && ended))
            return {};
        if (ready == 0)
            continue;
        char buffer[kReadChunk];
        const size_t wanted = leftAtEnd_ ? std::min(*leftAtEnd_, sizeof buffer) : sizeof buffer;
        const int64_t got = readRetrying(readEnd_, buffer, wanted);
        if (got <= 0)
            return {};
        if (leftAtEnd_)
            *leftAtEnd_ -= size_t(got);
        return String(buffer, size_t(got));
    }
}

String ChildProcess::readAllProcessOutput() {
    std::string output;
    if (readEnd_ >= 0)
        drainPipe(readEnd_, output);
    waitForProcessToFinish(-1);
    return String(std::move(output));
}

bool ChildProcess::waitForProcessToFinish(int timeoutMs) {
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        if (pid_.load() <= 0 || finished_.load())
            return true;
        pollOnce();
        if (finished_.load())
            return true;
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(timeoutMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
    }
}

bool ChildProcess::isRunning() {
    if (pid_.load() <= 0 || finished_.load())
        return false;
    pollOnce();
    return !finished_.load();
}

bool ChildProcess::kill() {
    std::lock_guard<std::mutex> lock(reapLock_);
    const int pid = pid_.load();
    // The group's id stays reserved while any member lives, even after the leader was reaped.
    return pid > 0 && ::kill(-pid, SIGKILL) == 0;
}

int ChildProcess::getExitCode() {
    pollOnce();
    return exitCode_.load();
}

void ChildProcess::closeAll() {
    closePipe();
    pollOnce();
    if (finished_.load())
        pid_.store(0);
}

String ChildProcess::run(const StringArray& arguments, int* exitCode, int timeoutMs) {
    ChildProcess process;
    // The child must not take the input meant for this program (MCP over standard input).
    process.stdinFromDevNull = true;
    if (!process.start(arguments, stdOutAndErr)) {
        if (exitCode != nullptr)
            *exitCode = -1;
        return {};
    }
    const int group = process.pid_.load();
    const auto started = std::chrono::steady_clock::now();
    CappedOutput output(kMaxRunOutputBytes);
    char buffer[kReadChunk];
    bool open = true;
    // Once the child has ended, only what was in the pipe then is read: a program it started
    // may hold the pipe open (and go on writing) for as long as it likes.
    std::optional<size_t> leftInPipe;
    for (;;) {
        const bool ended = !process.isRunning();
        if (!ended && timeoutMs >= 0 &&
            std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(timeoutMs)) {
            // The whole group, which the unreaped child keeps in existence.
            ::kill(-group, SIGKILL);
            process.waitForProcessToFinish(-1);
            continue;
        }
        if (ended && open && !leftInPipe) {
            int buffered = 0;
            leftInPipe = ::ioctl(process.readEnd_, FIONREAD, &buffered) == 0 ? size_t(std::max(buffered, 0)) : 0;
        }
        if (!open || (leftInPipe && *leftInPipe == 0)) {
            if (ended)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
            continue;
        }
        pollfd readable{process.readEnd_, POLLIN, 0};
        const int ready = ::poll(&readable, 1, ended ? 0 : kPollIntervalMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready == 0 && ended)
            break;
        if (ready <= 0)
            continue;
        const size_t wanted = leftInPipe ? std::min(*leftInPipe, sizeof buffer) : sizeof buffer;
        const int64_t got = readRetrying(process.readEnd_, buffer, wanted);
        if (got <= 0) {
            open = false;  // the end of the output, or a read error
            continue;
        }
        output.append(buffer, size_t(got));
        if (leftInPipe)
            *leftInPipe -= size_t(got);
    }
    if (exitCode != nullptr)
        *exitCode = process.getExitCode();
    return String(output.take());
}

}  // namespace morvel
