#include "framework/audio/linux/internal/IoWake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace morvel::coreaudio {

namespace {

void signal(int fd) noexcept {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
}

void drain(int fd) noexcept {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(fd, &count, sizeof count);
}

}  // namespace

IoWake::IoWake() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), resumeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

IoWake::~IoWake() {
    for (const int fd : {fd_, resumeFd_})
        if (fd >= 0)
            ::close(fd);
}

void IoWake::requestStop() noexcept {
    stop_.store(true, std::memory_order_release);
    signal(fd_);
}

void IoWake::reset() noexcept {
    drain(fd_);
    stop_.store(false, std::memory_order_release);
}

void IoWake::requestResume() noexcept {
    signal(resumeFd_);
}

void IoWake::clearResume() noexcept {
    drain(resumeFd_);
}

bool IoWake::waitForResume() const noexcept {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {resumeFd_, POLLIN, 0}};
    while (!stopRequested()) {
        // Without descriptors to wait on (eventfd failed) the thread cannot sleep: it goes on.
        if (fd_ < 0 || resumeFd_ < 0)
            return true;
        if (::poll(fds, 2, -1) > 0 && (fds[1].revents & POLLIN) != 0)
            return !stopRequested();
    }
    return false;
}

}  // namespace morvel::coreaudio
