#pragma once
// Helpers shared by every test executable: test data, scratch folders, and running the
// independent tools (Python, xmllint, ffmpeg, ...) that judge our output.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ardel::test {

// How long a test waits for something to happen (a thread, a child process, the X server)
// before it fails: a guard against a hang, never a measure of speed. Generous, for a loaded
// machine under the sanitizers.
inline constexpr std::chrono::seconds kPatience{60};

// Waits (pumping nothing) until the condition holds; false when the patience ran out first.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience);

// tests/data in the source tree.
std::filesystem::path dataDir();

// The Debian interpreter, whose python3-* packages the tests use.
inline constexpr const char* kPython = "/usr/bin/python3";

struct CommandResult {
    int exitCode = -1;   // the program's exit status, or -1 when it could not be run
    std::string output;  // standard output (standard error too when asked)
};

// Runs an argument list without a shell, feeding `input` to its standard input.
CommandResult run(const std::vector<std::string>& args, const std::string& input = {}, bool mergeStderr = false);

// A reference script kept beside its test, by its path below tests/ ("framework/core/x.py").
std::filesystem::path testScript(const std::string& pathBelowTests);

// Runs such a script with `args` after it, feeding `input` to its stdin. The scripts run on
// their own just as well: python3 tests/framework/core/x.py ARGS < INPUT.
CommandResult runPythonScript(const std::string& pathBelowTests, const std::vector<std::string>& args = {},
                              const std::string& input = {});

// Runs a one-line Python program given as text (longer ones live in script files).
CommandResult runPython(const std::string& program, const std::vector<std::string>& args = {},
                        const std::string& input = {});

// True when `program` is found on PATH (or is an executable path).
bool haveProgram(const std::string& program);

// True when /usr/bin/python3 can import every module named.
bool havePythonModules(const std::vector<std::string>& modules);

std::string readFile(const std::filesystem::path& path);
// The regular files of a folder (not its subfolders), sorted by name; empty when it is missing.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A fresh temporary folder as the process's working folder while the object lives, the one
// before it afterwards: for a test that hands code relative paths (hostile arguments), which
// must land there and not in the folder the test was started from.
class TemporaryWorkingFolder {
public:
    TemporaryWorkingFolder();
    ~TemporaryWorkingFolder();
    TemporaryWorkingFolder(const TemporaryWorkingFolder&) = delete;
    TemporaryWorkingFolder& operator=(const TemporaryWorkingFolder&) = delete;
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::filesystem::path previous_;
};

// The C library in a Turkish locale, whose decimal point is a comma, for the object's life
// (built with localedef into a scratch folder); the "C" locale again afterwards. For tests that
// hold number texts and readings to being locale-free.
class TurkishLocale {
public:
    TurkishLocale();
    ~TurkishLocale();
    TurkishLocale(const TurkishLocale&) = delete;
    TurkishLocale& operator=(const TurkishLocale&) = delete;
    // Empty once the locale is in force, else why it is not.
    const std::string& error() const { return error_; }

private:
    TempDir dir_;
    std::string error_;
};

}  // namespace ardel::test
