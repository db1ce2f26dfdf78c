/*
 * Retries a read that a signal interrupted, and has the process ignore SIGPIPE so that writing to
 * a closed pipe fails instead of ending it.
 */
#include "app/mcp/transports/internal/Descriptors.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

namespace ardel::mcp::detail {

ssize_t readSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got < 0 ? -1 : got;
    }
}

void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace ardel::mcp::detail
