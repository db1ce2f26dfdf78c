/*
 * Helpers for tests that work with other programs, files and process-wide settings. The Python
 * helpers, the module check and the Turkish locale all go through run, which starts a child, feeds
 * its input and collects its output until it ends. The folder and locale classes make their change
 * in the constructor and undo it in the destructor, so they belong in a scope around the code that
 * needs them.
 */
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ardel::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The condition is tried before the clock is looked at, so it is tested at least once even
    // with no patience at all.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::filesystem::path dataDir() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("ARDEL_TEST_DATA"); env && *env)
        return env;
    return std::filesystem::path(ARDEL_SOURCE_DIR) / "tests" / "data";
}

// When the child cannot be started, the result comes back with no output and the exit code it was
// created with.
CommandResult run(const std::vector<std::string>& args, const std::string& input, bool mergeStderr) {
    CommandResult result;
    if (args.empty())
        return result;
    int in[2], out[2];
    // Close-on-exec keeps these descriptors out of children started meanwhile, where a stray copy
    // of a write end would hold back the end of the stream. The copies made by dup2 below do not
    // inherit the flag, so the child keeps its 0 and 1.
    if (pipe2(in, O_CLOEXEC) != 0)
        return result;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (mergeStderr)
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies. If the parent kept the write end of the output pipe, the read
    // below would never see the end.
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return result;
    }
    // Feed stdin and drain stdout together so that neither side can block the other.
    size_t written = 0;
    // A blocking write of input larger than the pipe's free space could wait for a child that is
    // itself waiting for its output to be read.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        // Once the input is closed only the output is watched, without a time limit.
        int n = poll(fds, in[1] >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (in[1] >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = write(in[1], input.data() + written, input.size() - written);
            if (w > 0)
                written += size_t(w);
            // On a lasting error the rest of the input counts as written, so that the pipe is
            // closed and the output is still read to its end.
            if (w < 0 && errno != EAGAIN && errno != EINTR)
                written = input.size();
            if (written >= input.size()) {
                close(in[1]);
                in[1] = -1;
            }
        }
        // A hang-up is read as well: data may remain in the pipe, and only a read of 0 marks its
        // end.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t r = read(out[0], buffer, sizeof buffer);
            if (r > 0)
                result.output.append(buffer, size_t(r));
            else if (r == 0 || (errno != EINTR && errno != EAGAIN))
                break;
        }
    }
    if (in[1] >= 0)
        close(in[1]);
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal is reported as shells do it: signal 9 gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::filesystem::path testScript(const std::string& pathBelowTests) {
    return std::filesystem::path(ARDEL_SOURCE_DIR) / "tests" / pathBelowTests;
}

CommandResult runPythonScript(const std::string& pathBelowTests, const std::vector<std::string>& args,
                              const std::string& input) {
    std::vector<std::string> argv{kPython, testScript(pathBelowTests).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, input);
}

CommandResult runPython(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv{kPython, "-c", program};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, input);
}

bool haveProgram(const std::string& program) {
    // A name with a slash is a path and is not searched for in PATH.
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

bool havePythonModules(const std::vector<std::string>& modules) {
    std::string script;
    for (const auto& m : modules)
        script += "import " + m + "\n";
    // All imports run in one interpreter, and the first that fails makes the exit code nonzero.
    return run({kPython, "-c", script}).exitCode == 0;
}

std::string readFile(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // A folder that cannot be opened gives an empty list. Sorting makes the order repeatable,
    // since directory order is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("ardel-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        // False when the name already exists, so a folder is never shared and another random name
        // is tried.
        if (std::filesystem::create_directory(path_, ec))
            break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

TemporaryWorkingFolder::TemporaryWorkingFolder() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
}

TemporaryWorkingFolder::~TemporaryWorkingFolder() {
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time it is removed.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

// Builds the locale in a temporary folder, so that the system need not have it installed. A
// failure is kept in error_ instead of thrown.
TurkishLocale::TurkishLocale() {
    const auto built = run({"localedef", "-i", "tr_TR", "-f", "UTF-8", (dir_ / "tr_TR.UTF-8").string()}, {}, true);
    if (built.exitCode != 0) {
        error_ = "localedef failed: " + built.output;
        return;
    }
    ::setenv("LOCPATH", dir_.path().c_str(), 1);
    // LOCPATH must be set by now, as setlocale searches it for the name.
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr)
        error_ = "setlocale refused tr_TR.UTF-8";
}

TurkishLocale::~TurkishLocale() {
    // The whole process shares the locale, so "C", the one every program starts in, is put back.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
}

}  // namespace ardel::test
