#include "framework/system/linux/SocketSupport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace morvel::platform {

bool setFlag(int handle, int level, int option, bool on) {
    const int value = on ? 1 : 0;
    return ::setsockopt(handle, level, option, &value, sizeof(value)) == 0;
}

int pollHandle(int handle, bool forReading, int timeoutMs) {
    if (handle < 0)
        return -1;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    pollfd entry{handle, static_cast<short>(forReading ? POLLIN : POLLOUT), 0};
    for (;;) {
        int wait = timeoutMs;
        if (timeoutMs > 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        const int result = ::poll(&entry, 1, wait);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return -1;
        if (result == 0)
            return 0;
        return (entry.revents & (POLLERR | POLLNVAL)) != 0 ? -1 : 1;
    }
}

namespace {

int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return -1;
}

}  // namespace

int localPort(int handle) {
    if (handle < 0)
        return -1;
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return portOf(address);
}

int peerPort(int handle) {
    if (handle < 0)
        return -1;
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getpeername(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return portOf(address);
}

String numericAddress(const sockaddr* address, socklen_t length) {
    char text[NI_MAXHOST];
    if (::getnameinfo(address, length, text, sizeof(text), nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return String(text);
}

bool setNonBlocking(int handle, bool on) {
    const int flags = ::fcntl(handle, F_GETFL, 0);
    if (flags < 0)
        return false;
    const int wanted = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    return wanted == flags || ::fcntl(handle, F_SETFL, wanted) == 0;
}

int closeHandle(int handle) {
    if (::close(handle) == 0)
        return 0;
    return errno == EINTR ? 0 : -1;
}

int releaseHandle(int& handle) {
    if (handle < 0)
        return -1;
    const int result = closeHandle(handle);
    handle = -1;
    return result;
}

}  // namespace morvel::platform
