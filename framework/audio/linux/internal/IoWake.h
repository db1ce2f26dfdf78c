#pragma once
// The stop request of a device's I/O threads: a flag, and an eventfd that their waits poll
// beside the sound system's descriptors, so that a stop ends a wait at once. Beside it, the
// wake of an output that idles: a second eventfd its thread sleeps on.
#include <atomic>

namespace morvel::coreaudio {

class IoWake {
public:
    IoWake();
    ~IoWake();
    IoWake(const IoWake&) = delete;
    IoWake& operator=(const IoWake&) = delete;

    // Sets the flag and wakes every wait. Any thread.
    void requestStop() noexcept;
    // Clears the flag and drains the eventfd, once no thread waits any more.
    void reset() noexcept;
    bool stopRequested() const noexcept { return stop_.load(std::memory_order_acquire); }
    // Readable while a stop is requested.
    int descriptor() const noexcept { return fd_; }

    // Ends an idle wait, or the next one if none is under way. Any thread.
    void requestResume() noexcept;
    // I/O thread: forgets earlier resume requests, before it asks whether it may idle, so that
    // a request made after the question still ends the wait.
    void clearResume() noexcept;
    // I/O thread: sleeps until a resume (true) or a stop (false) is requested.
    bool waitForResume() const noexcept;

private:
    int fd_ = -1;
    int resumeFd_ = -1;
    std::atomic<bool> stop_{false};
};

}  // namespace morvel::coreaudio
