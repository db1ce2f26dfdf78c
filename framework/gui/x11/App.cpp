// runApp on X11: the loop of the system library, the X connection watched on it, and
// SIGTERM and SIGINT read from a signalfd (the X11 counterpart of a system quit request). A
// write the system refuses (a closed pipe, the file-size limit) fails instead of ending the
// process. Process activity and the default main menu have no counterpart here.
#include <cerrno>
#include <csignal>
#include <utility>

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "framework/gui/Application.h"
#include "framework/gui/NativePlatform.h"
#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/Platform.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/WriteAll.h"
#include "framework/system/linux/LinuxNativeLoop.h"

namespace morvel {

namespace {

struct AppState {
    std::function<void()> start;
    std::function<void(std::vector<std::filesystem::path>)> openFiles;
    std::function<void()> quitRequest;
    std::function<void()> displayLost;
    std::vector<std::filesystem::path> pendingFiles;
};

AppState& app() {
    static AppState state;
    return state;
}

void onQuitRequest() {
    if (app().quitRequest)
        // Runs the handler installed when the post is handled, after this callback returns.
        MessageLoop::getInstance().callAsync([] {
            if (const auto handler = app().quitRequest)
                handler();
        });
    else
        MessageLoop::getInstance().stop();
}

// SIGTERM and SIGINT blocked and read from a descriptor on the loop while runApp runs.
class QuitSignals {
public:
    QuitSignals() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        if (pthread_sigmask(SIG_BLOCK, &set, &previous_) != 0)
            return;
        fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
        if (fd_ < 0)
            return;
        watch_ = platform::LinuxNativeLoop::getInstance().addWatch(fd_, POLLIN, [this](short) { drain(); });
    }
    ~QuitSignals() {
        if (watch_ != 0)
            platform::LinuxNativeLoop::getInstance().removeWatch(watch_);
        if (fd_ >= 0)
            ::close(fd_);
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void drain() {
        signalfd_siginfo info;
        while (::read(fd_, &info, sizeof info) == ssize_t(sizeof info))
            onQuitRequest();
    }

    sigset_t previous_{};
    int fd_ = -1;
    int watch_ = 0;
};

}  // namespace

int runApp(std::function<void()> start) {
    ignoreBrokenPipes();
    ignoreFileSizeLimit();
    MessageLoop& loop = MessageLoop::getInstance();
    loop.setCurrentThreadAsMessageThread();
    app().start = std::move(start);
    const bool windowing = canShowWindows();
    if (windowing) {
        NativePlatform::set(&x11::Platform::get());
        // The handler installed when the post is handled.
        x11::Display::get().setLostHandler([] {
            if (const auto handler = app().displayLost)
                handler();
        });
    }
    {
        const QuitSignals signals;
        loop.callAsync([] {
            if (const auto start = app().start)
                start();
        });
        loop.run();
    }
    app().start = nullptr;
    if (windowing) {
        x11::Display::get().setLostHandler({});
        NativePlatform::set(nullptr);
    }
    return 0;
}

bool canShowWindows() {
    return !x11::Display::isBackground() && x11::Display::get().handle() != nullptr;
}

void setAppIsBackgroundHelper(bool background) {
    x11::Display::setBackground(background);
}

void quitApp() {
    MessageLoop::getInstance().stop();
}

void setQuitRequestHandler(std::function<void()> handler) {
    app().quitRequest = std::move(handler);
}

void setDisplayLostHandler(std::function<void()> handler) {
    app().displayLost = std::move(handler);
}

void setOpenFilesHandler(std::function<void(std::vector<std::filesystem::path>)> handler) {
    app().openFiles = std::move(handler);
    if (app().openFiles && !app().pendingFiles.empty())
        app().openFiles(std::exchange(app().pendingFiles, {}));
}

void requestOpenFiles(std::vector<std::filesystem::path> files) {
    if (files.empty())
        return;
    if (app().openFiles)
        app().openFiles(std::move(files));
    else
        app().pendingFiles.insert(app().pendingFiles.end(), files.begin(), files.end());
}

}  // namespace morvel
