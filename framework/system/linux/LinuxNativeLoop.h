#pragma once
// The message loop's native half on Linux: a poll loop woken by an eventfd. The windowing
// layer adds its own file descriptors (the X connection, a timerfd, a signalfd) with a callback
// each, and a hook that runs before every wait (to flush output, say).
#include "framework/system/MessageLoop.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <poll.h>

namespace morvel::platform {

class LinuxNativeLoop final : public NativeLoop {
public:
    using WatchId = int;
    // Called on the message thread with the poll events that are ready.
    using WatchCallback = std::function<void(short readyEvents)>;

    explicit LinuxNativeLoop(MessageLoop& owner);
    ~LinuxNativeLoop() override;

    // The native loop of the process's message loop.
    static LinuxNativeLoop& getInstance();

    void wake() override;
    void run() override;
    void stop() override;
    void runFor(int milliseconds) override;

    // Watches fd for the poll events given (POLLIN, POLLOUT, ...); the callback runs on the
    // message thread whenever any of them, or an error or hang-up, is ready. A watch whose fd
    // turns out to be invalid (POLLNVAL) is removed after its callback. Any thread; returns an
    // id above 0 for removeWatch.
    WatchId addWatch(int fd, short events, WatchCallback callback);
    // Stops watching; a callback that is running finishes, and it is not called again once
    // this returns on the message thread. Unknown ids are ignored.
    void removeWatch(WatchId id);
    // Runs on the message thread before every wait; an empty function removes it. Message
    // thread only.
    void setBeforeWaitHook(std::function<void()> hook);
    // One pass: the hook, one poll of at most timeoutMs (-1: no limit), then the callbacks.
    // Message thread only; a caller that waits for one event spins on it without a floor. A
    // callback may run a nested pass.
    void waitOnce(int timeoutMs);

private:
    struct Watch {
        WatchId id;
        int fd;
        short events;
        std::shared_ptr<WatchCallback> callback;
    };

    void drainWakeCounter();

    int wakeFd_ = -1;
    std::mutex watchMutex_;
    std::vector<Watch> watches_;
    WatchId lastId_ = 0;
    // Message thread only:
    std::function<void()> beforeWait_;
    std::vector<pollfd> pollSet_;
    std::vector<WatchId> pollIds_;
    int depth_ = 0;  // passes under way, nested ones included
};

}  // namespace morvel::platform
