// Child processes: exit codes, signals, time-outs, pipes, environment, working folder and the
// program lookup in PATH.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/system/ChildProcess.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/TestSupport.h"

namespace morvel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kPatienceMs = int(std::chrono::milliseconds(ardel::test::kPatience).count());

bool processExists(int pid) {
    return ::kill(pid, 0) == 0;
}

// Running, not a zombie left for a parent that may never reap it.
bool processRuns(int pid) {
    const std::string stat = ardel::test::readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

void writeScript(const fs::path& path, const std::string& body) {
    ardel::test::putFile(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms(0755));
}

TEST(ChildProcesses, ExitCodesAndSignals) {
    struct Case {
        const char* script;
        int exitCode;
    };
    const Case cases[] = {
        {"exit 0", 0}, {"exit 3", 3}, {"kill -KILL $$", 137}, {"kill -TERM $$", 143}, {"kill -SEGV $$", 139},
    };
    for (const auto& c : cases) {
        int exitCode = -2;
        ChildProcess::run({"/bin/sh", "-c", c.script}, &exitCode);
        EXPECT_EQ(exitCode, c.exitCode) << c.script;
    }
}

TEST(ChildProcesses, StartFailures) {
    ChildProcess process;
    EXPECT_FALSE(process.start({}));
    EXPECT_FALSE(process.isRunning());
    EXPECT_FALSE(process.start({"no-such-program-anywhere"}));
    EXPECT_EQ(process.getExitCode(), -1);
    EXPECT_FALSE(process.start({"/no/such/program"}));
    EXPECT_FALSE(process.kill());
    EXPECT_TRUE(process.waitForProcessToFinish(0));
    EXPECT_EQ(process.readAvailableOutput(), "");

    int exitCode = 5;
    EXPECT_EQ(ChildProcess::run({"no-such-program-anywhere"}, &exitCode), "");
    EXPECT_EQ(exitCode, -1);
}

TEST(ChildProcesses, StreamsIntoThePipe) {
    const StringArray both{"/bin/sh", "-c", "echo out; echo err >&2"};
    for (auto [streams, expected] :
         {std::pair{int(ChildProcess::stdOut), "out\n"}, std::pair{int(ChildProcess::stdErr), "err\n"},
          std::pair{int(ChildProcess::stdOutAndErr), "out\nerr\n"}}) {
        ChildProcess process;
        ASSERT_TRUE(process.start(both, streams));
        EXPECT_EQ(process.readAllProcessOutput(), expected) << streams;
        EXPECT_EQ(process.getExitCode(), 0);
    }

    // Output in pieces, until the end.
    ChildProcess process;
    ASSERT_TRUE(process.start({"/bin/sh", "-c", "head -c 10000 /dev/zero | tr '\\0' x"}));
    size_t total = 0;
    for (String piece; (piece = process.readAvailableOutput()).isNotEmpty();) {
        EXPECT_LE(piece.sizeInBytes(), size_t(ChildProcess::kReadChunk));
        total += piece.sizeInBytes();
    }
    EXPECT_EQ(total, 10000u);
    EXPECT_TRUE(process.waitForProcessToFinish(-1));
}

TEST(ChildProcesses, EnvironmentWorkingFolderAndInput) {
    ardel::test::TempDir dir;
    ardel::test::ScopedEnvironment env;
    env.set("MORVEL_TEST_INHERITED", "parent");
    env.set("MORVEL_TEST_REPLACED", "parent");

    ChildProcess process;
    process.environment = {{"MORVEL_TEST_REPLACED", "child"}, {"MORVEL_TEST_ADDED", "new"}};
    process.workingDirectory = String(dir.path().string());
    process.stdinFromDevNull = true;
    ASSERT_TRUE(process.start({"/bin/sh", "-c", "env | grep '^MORVEL_TEST_' | sort; pwd; cat; echo end"}));
    EXPECT_EQ(process.readAllProcessOutput(),
              "MORVEL_TEST_ADDED=new\nMORVEL_TEST_INHERITED=parent\nMORVEL_TEST_REPLACED=child\n" +
                  fs::canonical(dir.path()).string() + "\nend\n");

    // Without overrides the environment is passed unchanged.
    EXPECT_EQ(ChildProcess::run({"/bin/sh", "-c", "echo $MORVEL_TEST_INHERITED"}), "parent\n");
    // run never lets the child read this program's input.
    EXPECT_EQ(ChildProcess::run({"/bin/sh", "-c", "cat; echo done"}, nullptr, 5000), "done\n");
}

TEST(ChildProcesses, ProgramLookupUsesTheChildsPath) {
    ardel::test::TempDir dir;
    writeScript(dir / "bin" / "morvel-probe", "echo found in bin\n");
    writeScript(dir / "cwd" / "morvel-probe", "echo found in the current folder\n");
    writeScript(dir / "cwd" / "morvel-local", "echo local\n");

    ChildProcess process;
    process.environment = {{"PATH", ":.:relative:" + (dir / "bin").string() + ":/bin:/usr/bin"}};
    process.workingDirectory = String((dir / "cwd").string());
    ASSERT_TRUE(process.start({"morvel-probe"}));
    EXPECT_EQ(process.readAllProcessOutput(), "found in bin\n");

    // Empty and relative entries are skipped, so a program in the current folder is not found.
    ardel::test::ScopedEnvironment env;
    env.set("PATH", ".:" + (dir / "cwd").string().substr(1));
    const fs::path old = fs::current_path();
    fs::current_path(dir / "cwd");
    ChildProcess local;
    EXPECT_FALSE(local.start({"morvel-local"}));
    fs::current_path(old);

    // A folder named like the program, or a file without execute permission, is passed over.
    fs::create_directories(dir / "first" / "morvel-probe");
    ardel::test::putFile(dir / "second" / "morvel-probe", "#!/bin/sh\necho not executable\n");
    ChildProcess skipping;
    skipping.environment = {
        {"PATH", (dir / "first").string() + ":" + (dir / "second").string() + ":" + (dir / "bin").string()}};
    ASSERT_TRUE(skipping.start({"morvel-probe"}));
    EXPECT_EQ(skipping.readAllProcessOutput(), "found in bin\n");
}

TEST(ChildProcesses, WaitingAndKilling) {
    ChildProcess process;
    ASSERT_TRUE(process.start({"sleep", "600"}));
    EXPECT_TRUE(process.isRunning());
    EXPECT_FALSE(process.waitForProcessToFinish(0));
    EXPECT_FALSE(process.waitForProcessToFinish(30));
    EXPECT_EQ(process.getExitCode(), -1);
    EXPECT_TRUE(process.kill());
    EXPECT_TRUE(process.waitForProcessToFinish(-1));
    EXPECT_EQ(process.getExitCode(), 137);
    EXPECT_FALSE(process.isRunning());
    EXPECT_FALSE(process.kill());

    // A kill from another thread ends a blocked read.
    ChildProcess reader;
    ASSERT_TRUE(reader.start({"/bin/sh", "-c", "echo ready; exec sleep 600"}));
    EXPECT_EQ(reader.readAvailableOutput(), "ready\n");
    std::thread killer([&reader] {
        while (!reader.isRunning())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reader.kill();
    });
    EXPECT_EQ(reader.readAvailableOutput(), "");
    killer.join();
    EXPECT_TRUE(reader.waitForProcessToFinish(kPatienceMs));
    EXPECT_EQ(reader.getExitCode(), 137);
}

TEST(ChildProcesses, RunWithATimeOutKills) {
    const auto started = Clock::now();
    int exitCode = 0;
    String output = ChildProcess::run({"/bin/sh", "-c", "echo before; exec sleep 600"}, &exitCode, 100);
    const auto elapsed = Clock::now() - started;
    EXPECT_EQ(output, "before\n");
    EXPECT_EQ(exitCode, 137);
    EXPECT_LT(elapsed, ardel::test::kPatience);  // not the child's ten minutes

    String all = ChildProcess::run({"/bin/sh", "-c", "seq 1 20000; exit 4"}, &exitCode, -1);
    EXPECT_EQ(exitCode, 4);
    EXPECT_EQ(all.sizeInBytes(), ardel::test::run({"seq", "1", "20000"}).output.size());
    EXPECT_EQ(ChildProcess::run({"/bin/sh", "-c", "seq 1 20000"}, &exitCode, kPatienceMs), all);
    EXPECT_EQ(exitCode, 0);
}

TEST(ChildProcesses, RunStopsReadingWhenTheChildEnds) {
    // The background sleep holds the output pipe open; run returns when the shell ends and
    // leaves it running.
    for (const int timeoutMs : {kPatienceMs, -1}) {
        int exitCode = -1;
        const String started = ChildProcess::run({"/bin/sh", "-c", "sleep 600 & echo $!"}, &exitCode, timeoutMs);
        EXPECT_EQ(exitCode, 0);
        const int background = started.getIntValue();
        ASSERT_GT(background, 0) << started.toStdString();
        EXPECT_TRUE(processRuns(background)) << timeoutMs;
        ::kill(background, SIGKILL);
    }
}

TEST(ChildProcesses, RunTimeOutEndsTheWholeGroup) {
    int exitCode = 0;
    const String output = ChildProcess::run({"/bin/sh", "-c", "sleep 600 & echo $!; exec sleep 600"}, &exitCode, 200);
    EXPECT_EQ(exitCode, 137);
    const int background = output.getIntValue();
    ASSERT_GT(background, 0) << output.toStdString();
    EXPECT_TRUE(ardel::test::waitUntil([&] { return !processRuns(background); }));

    // A kill reaches the group too, so a read blocked on the output returns.
    ChildProcess process;
    ASSERT_TRUE(process.start({"/bin/sh", "-c", "sleep 600 & echo ready; wait"}));
    EXPECT_EQ(process.readAvailableOutput(), "ready\n");
    EXPECT_TRUE(process.kill());
    EXPECT_EQ(process.readAvailableOutput(), "");
    EXPECT_TRUE(process.waitForProcessToFinish(kPatienceMs));
}

TEST(ChildProcesses, RunKeepsTheFirstAndLastOfLongOutput) {
    constexpr size_t kWritten = 40'000'000;
    int exitCode = -1;
    const std::string output =
        ChildProcess::run({"/bin/sh", "-c", "yes | head -c " + std::to_string(kWritten) + "; echo END"}, &exitCode)
            .toStdString();
    EXPECT_EQ(exitCode, 0);
    const size_t half = ChildProcess::kMaxRunOutputBytes / 2;
    const std::string marker = "\n[... " + std::to_string(kWritten + 4 - ChildProcess::kMaxRunOutputBytes) +
                               " bytes of output left out ...]\n";
    ASSERT_EQ(output.size(), ChildProcess::kMaxRunOutputBytes + marker.size());
    EXPECT_EQ(output.substr(0, 6), "y\ny\ny\n");
    EXPECT_EQ(output.substr(half, marker.size()), marker);
    EXPECT_EQ(output.substr(output.size() - 8), "y\ny\nEND\n");
}

TEST(ChildProcesses, DestroyingKillsAndReaps) {
    int pid = 0;
    {
        ChildProcess process;
        ASSERT_TRUE(process.start({"/bin/sh", "-c", "echo $$; exec sleep 600"}));
        pid = process.readAvailableOutput().getIntValue();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(processExists(pid));
    }
    EXPECT_FALSE(processExists(pid));  // neither running nor left as a zombie

    // closeAll leaves a running child running.
    ChildProcess keeper;
    ASSERT_TRUE(keeper.start({"sleep", "600"}));
    keeper.closeAll();
    EXPECT_TRUE(keeper.isRunning());
    EXPECT_TRUE(keeper.kill());
    EXPECT_TRUE(keeper.waitForProcessToFinish(kPatienceMs));
}

TEST(ChildProcesses, ReadingWhileRunningEndsWithTheChild) {
    // The helper holds the pipe open after the shell has ended; what the shell wrote before
    // it ended still comes, in reads of any size, and then the output counts as ended.
    ChildProcess process;
    process.stdinFromDevNull = true;
    ASSERT_TRUE(process.start({"/bin/sh", "-c", "sleep 600 & echo $!; head -c 10000 /dev/zero | tr '\\0' x"}));
    std::string output;
    for (String bytes; !(bytes = process.readOutputWhileRunning()).isEmpty();)
        output += bytes.toStdString();
    EXPECT_FALSE(process.isRunning());
    const size_t line = output.find('\n');
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(output.substr(line + 1), std::string(10000, 'x'));
    const int helper = String(output.substr(0, line)).getIntValue();
    EXPECT_TRUE(processRuns(helper));
    EXPECT_EQ(process.readOutputWhileRunning(), "");
    EXPECT_TRUE(process.kill());
}

TEST(ChildProcesses, KillingTheGroupEndsHelpersThatHoldThePipe) {
    // The shell leaves a helper behind that keeps the pipe open after the shell has ended.
    ChildProcess process;
    process.stdinFromDevNull = true;
    ASSERT_TRUE(process.start({"/bin/sh", "-c", "sleep 600 & echo $!"}));
    const int helper = process.readAvailableOutput().getIntValue();
    ASSERT_GT(helper, 0);
    ASSERT_TRUE(process.waitForProcessToFinish(kPatienceMs));
    EXPECT_EQ(process.getExitCode(), 0);
    EXPECT_TRUE(processRuns(helper));

    const auto started = Clock::now();
    EXPECT_TRUE(process.kill());
    EXPECT_EQ(process.readAllProcessOutput(), "");              // the pipe ends once the helper is gone
    EXPECT_LT(Clock::now() - started, ardel::test::kPatience);  // not the helper's ten minutes
    EXPECT_TRUE(ardel::test::waitUntil([&] { return !processRuns(helper); }));
}

TEST(ChildProcesses, SignalsBlockedHereAreNotInherited) {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old), 0);
    int exitCode = 0;
    ChildProcess::run({"/bin/sh", "-c", "kill -TERM $$; sleep 600"}, &exitCode, kPatienceMs);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_EQ(exitCode, 143);
}

}  // namespace
}  // namespace morvel
