// runApp in a child process of its own: SIGTERM and SIGINT reach the quit-request handler on
// the message thread, or stop the loop without one; with the background flag nothing opens
// the display, whether DISPLAY is set or not; a server that goes away leaves the loop idle, or
// reaches the display-lost handler; a write the system refuses fails instead of ending the
// process.
#include "tests/framework/gui/x11/XTestSupport.h"

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "framework/gui/Application.h"
#include "framework/gui/Component.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/NativePlatform.h"
#include "framework/system/File.h"
#include "framework/system/Logger.h"
#include "framework/system/WriteAll.h"

using namespace morvel;

namespace {

void say(int fd, const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = write(fd, text.data(), text.size());
}

using LineHandler = std::function<void(const std::string& line, pid_t child)>;

// Runs body in a forked child writing lines to a pipe; each whole line read goes to onLine.
// Returns everything the child wrote, and its exit status (minus the signal that ended it). A
// child silent for a minute is killed.
std::pair<std::string, int> inChild(const std::function<void(int)>& body, const LineHandler& onLine) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        body(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string out, line;
    char c = 0;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        if (read(fds[0], &c, 1) != 1)
            break;
        out += c;
        if (c != '\n') {
            line += c;
        } else if (onLine) {
            onLine(std::exchange(line, {}), pid);
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status)};
}

LineHandler signalOnStart(int signal) {
    return [signal](const std::string& line, pid_t child) {
        if (line == "started")
            kill(child, signal);
    };
}

// The CPU seconds a process has used so far.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The fields after the command name, which is in parentheses and may hold anything; the
    // first of them is field 3, the user and system times are 14 and 15.
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

std::string runAppLine(int rc) {
    return "returned " + std::to_string(rc);
}

class AppTest : public ::testing::Test {
protected:
    // The parent never opens the display: the children must not share its connection.
    void SetUp() override { ASSERT_TRUE(server.ok()); }
    x11test::XServer server;
};

}  // namespace

TEST_F(AppTest, SigtermRunsTheQuitHandlerOnceOnTheMessageThread) {
    const auto [out, status] = inChild(
        [](int fd) {
            setQuitRequestHandler([fd] {
                say(fd, std::string("handler ") +
                            (MessageLoop::getInstance().isThisTheMessageThread() ? "on message thread" : "elsewhere"));
                quitApp();
            });
            const int rc = runApp([fd] {
                say(fd, std::string("display ") + (x11::Display::get().isOpen() ? "open" : "closed"));
                say(fd, "started");
            });
            say(fd, runAppLine(rc));
        },
        signalOnStart(SIGTERM));
    EXPECT_EQ(out, "display open\nstarted\nhandler on message thread\nreturned 0\n");
    EXPECT_EQ(status, 0);
}

TEST_F(AppTest, WithoutAHandlerASignalStopsTheLoop) {
    for (const int signal : {SIGTERM, SIGINT}) {
        const auto [out, status] = inChild(
            [](int fd) {
                const int rc = runApp([fd] { say(fd, "started"); });
                say(fd, runAppLine(rc));
            },
            signalOnStart(signal));
        EXPECT_EQ(out, "started\nreturned 0\n") << signal;
        EXPECT_EQ(status, 0);
    }
}

TEST_F(AppTest, BackgroundNeverOpensTheDisplay) {
    for (const bool withDisplay : {true, false}) {
        const auto [out, status] = inChild(
            [withDisplay](int fd) {
                if (!withDisplay)
                    unsetenv("DISPLAY");
                setAppIsBackgroundHelper(true);
                const int rc = runApp([fd] {
                    setClipboardText("x");
                    say(fd, "clipboard [" + getClipboardText() + "] screens " +
                                std::to_string(getNativeDisplays().size()) + " display " +
                                (x11::Display::get().isOpen() ? "open" : "closed"));
                    quitApp();
                });
                say(fd, runAppLine(rc));
            },
            {});
        EXPECT_EQ(out, "clipboard [] screens 0 display closed\nreturned 0\n") << withDisplay;
        EXPECT_EQ(status, 0);
    }
}

TEST(AppLostServer, TheLoopIdlesAndSignalsStillQuit) {
    for (const int signal : {SIGTERM, SIGINT}) {
        auto server = std::make_unique<x11test::XServer>();
        ASSERT_TRUE(server->ok());
        double used = -1;
        const auto [out, status] = inChild(
            [](int fd) {
                // As the program's entry does: a write to the dead socket must not end us.
                std::signal(SIGPIPE, SIG_IGN);
                struct Lost : Logger {
                    void logMessage(const String& message) override {
                        if (message.contains("connection to the display was lost"))
                            say(fd, "lost");
                    }
                    int fd = -1;
                } log;
                log.fd = fd;
                Logger::setCurrentLogger(&log);
                Component window;
                const int rc = runApp([fd, &window] {
                    window.setSize(360, 260);
                    window.addToDesktop(ComponentPeer::windowHasTitleBar);
                    window.setVisible(true);
                    say(fd, "started");
                });
                window.removeFromDesktop();
                Logger::setCurrentLogger(nullptr);
                say(fd, runAppLine(rc));
            },
            [&](const std::string& line, pid_t child) {
                if (line == "started")
                    server.reset();
                if (line != "lost")
                    return;
                // A loop still watching the dead socket would spin through the whole second.
                const double before = cpuSeconds(child);
                std::this_thread::sleep_for(std::chrono::seconds(1));
                used = cpuSeconds(child) - before;
                kill(child, signal);
            });
        EXPECT_EQ(out, "started\nlost\nreturned 0\n") << signal;
        EXPECT_EQ(status, 0);
        EXPECT_GE(used, 0.0);
        EXPECT_LT(used, 0.25) << "CPU seconds of the wall second after the loss";
    }
}

TEST(AppLostServer, TheDisplayLostHandlerRunsOnTheMessageThread) {
    auto server = std::make_unique<x11test::XServer>();
    ASSERT_TRUE(server->ok());
    const auto [out, status] = inChild(
        [](int fd) {
            Component window;
            setDisplayLostHandler([fd] {
                say(fd, std::string("lost ") +
                            (MessageLoop::getInstance().isThisTheMessageThread() ? "on message thread" : "elsewhere"));
                quitApp();
            });
            const int rc = runApp([fd, &window] {
                window.setSize(360, 260);
                window.addToDesktop(ComponentPeer::windowHasTitleBar);
                window.setVisible(true);
                say(fd, "started");
            });
            window.removeFromDesktop();
            say(fd, runAppLine(rc));
        },
        [&](const std::string& line, pid_t) {
            if (line == "started")
                server.reset();
        });
    EXPECT_EQ(out, "started\nlost on message thread\nreturned 0\n");
    EXPECT_EQ(status, 0);
}

// A write past the file-size limit (SIGXFSZ) or into a pipe nobody reads (SIGPIPE) fails with
// the system's reason; the file it would have replaced stays, and no temporary sibling is left.
TEST_F(AppTest, RefusedWritesFailInsteadOfEndingTheProcess) {
    const ardel::test::TempDir folder;
    const File target(String((folder / "kept.txt").string()));
    ASSERT_TRUE(target.replaceWithText("old"));
    struct Case {
        const char* name;
        std::function<std::string()> write;
        const char* expected;
    };
    const Case cases[] = {
        {"past the file-size limit",
         [&] {
             rlimit limit{};
             getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = 4096;
             setrlimit(RLIMIT_FSIZE, &limit);
             const File::Outcome outcome = target.replaceWithText(std::string(1 << 16, 'x'));
             std::size_t files = 0;
             for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
                 ++files;
             return (outcome ? std::string("written") : outcome.getErrorMessage().toStdString()) + ", " +
                    std::to_string(files) + " file, " + target.loadFileAsString().value_or("?").toStdString();
         },
         "File too large, 1 file, old"},
        {"into a closed pipe",
         [] {
             int ends[2];
             if (pipe(ends) != 0)
                 return std::string("no pipe");
             close(ends[0]);
             const bool written = writeAll(ends[1], "x", 1);
             const std::string reason = written ? "written" : std::strerror(errno);
             close(ends[1]);
             return reason;
         },
         "Broken pipe"},
    };
    for (const Case& c : cases) {
        const auto [out, status] = inChild(
            [&c](int fd) {
                const int rc = runApp([fd, &c] {
                    say(fd, c.write());
                    quitApp();
                });
                say(fd, runAppLine(rc));
            },
            {});
        EXPECT_EQ(out, std::string(c.expected) + "\nreturned 0\n") << c.name;
        EXPECT_EQ(status, 0) << c.name;
    }
}

TEST(AppFiles, PendingFilesWaitForAHandler) {
    std::vector<std::filesystem::path> got;
    requestOpenFiles({"/a.ardel"});
    requestOpenFiles({});
    requestOpenFiles({"/b.mov", "/c d.wav"});
    setOpenFilesHandler({});  // an empty handler keeps them pending
    EXPECT_TRUE(got.empty());
    setOpenFilesHandler(
        [&](std::vector<std::filesystem::path> files) { got.insert(got.end(), files.begin(), files.end()); });
    EXPECT_EQ(got, (std::vector<std::filesystem::path>{"/a.ardel", "/b.mov", "/c d.wav"}));
    requestOpenFiles({"/e.png"});
    EXPECT_EQ(got.size(), 4u);
    setOpenFilesHandler({});
}
