#include "framework/system/linux/LinuxNativeLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace morvel {

std::unique_ptr<NativeLoop> NativeLoop::create(MessageLoop& owner) {
    return std::make_unique<platform::LinuxNativeLoop>(owner);
}

bool NativeLoop::isMainThread() {
    return gettid() == getpid();
}

namespace platform {

LinuxNativeLoop::LinuxNativeLoop(MessageLoop& owner) : NativeLoop(owner) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        // Without its wake-up the message thread would never see a post again.
        std::perror("morvel: message loop eventfd");
        std::abort();
    }
}

LinuxNativeLoop::~LinuxNativeLoop() {
    close(wakeFd_);
}

LinuxNativeLoop& LinuxNativeLoop::getInstance() {
    return static_cast<LinuxNativeLoop&>(MessageLoop::getInstance().getNativeLoop());
}

void LinuxNativeLoop::wake() {
    const std::uint64_t one = 1;
    // EAGAIN means the counter is already at its maximum: the loop is awake anyway.
    while (write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void LinuxNativeLoop::drainWakeCounter() {
    std::uint64_t count;
    while (read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void LinuxNativeLoop::run() {
    while (!owner_.isStopRequested())
        waitOnce(-1);
}

void LinuxNativeLoop::stop() {
    wake();
}

void LinuxNativeLoop::runFor(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    while (!owner_.isStopRequested()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        waitOnce(static_cast<int>(left.count()));
    }
}

LinuxNativeLoop::WatchId LinuxNativeLoop::addWatch(int fd, short events, WatchCallback callback) {
    WatchId id;
    {
        std::lock_guard lock(watchMutex_);
        id = ++lastId_;
        watches_.push_back({id, fd, events, std::make_shared<WatchCallback>(std::move(callback))});
    }
    wake();  // so that a wait in progress starts again with the new descriptor
    return id;
}

void LinuxNativeLoop::removeWatch(WatchId id) {
    {
        std::lock_guard lock(watchMutex_);
        std::erase_if(watches_, [id](const Watch& w) { return w.id == id; });
    }
    wake();
}

void LinuxNativeLoop::setBeforeWaitHook(std::function<void()> hook) {
    beforeWait_ = std::move(hook);
}

void LinuxNativeLoop::waitOnce(int timeoutMs) {
    if (beforeWait_)
        beforeWait_();

    // A callback may wait in a nested pass (a blocking panel): that one polls with sets of its
    // own, leaving the outer pass's results as they were.
    std::vector<pollfd> nestedFds;
    std::vector<WatchId> nestedIds;
    auto& fds = depth_ == 0 ? pollSet_ : nestedFds;
    auto& ids = depth_ == 0 ? pollIds_ : nestedIds;
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(++d) {}
        ~Depth() { --depth; }
    } depth(depth_);
    fds.clear();
    ids.clear();
    fds.push_back({wakeFd_, POLLIN, 0});
    {
        std::lock_guard lock(watchMutex_);
        for (const auto& w : watches_) {
            fds.push_back({w.fd, w.events, 0});
            ids.push_back(w.id);
        }
    }
    const int ready = poll(fds.data(), fds.size(), timeoutMs);
    if (ready <= 0)
        return;  // time-out, or a signal (EINTR): the caller loops

    if (fds[0].revents != 0) {
        drainWakeCounter();  // before draining, so that posts made meanwhile wake us again
        dispatch();
    }
    for (size_t i = 1; i < fds.size(); ++i) {
        const short revents = fds[i].revents;
        if (revents == 0)
            continue;
        std::shared_ptr<WatchCallback> callback;
        {
            // The watch may have been removed by an earlier callback of this pass.
            std::lock_guard lock(watchMutex_);
            for (const auto& w : watches_)
                if (w.id == ids[i - 1])
                    callback = w.callback;
        }
        if (!callback)
            continue;
        if (*callback)
            (*callback)(revents);
        if (revents & POLLNVAL)
            removeWatch(ids[i - 1]);
    }
}

}  // namespace platform
}  // namespace morvel
