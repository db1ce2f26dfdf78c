#include "framework/system/WriteAll.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

namespace morvel {

bool writeAll(int fd, const void* bytes, std::size_t size) {
    const auto* data = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

bool writeAll(int fd, std::string_view bytes) {
    return writeAll(fd, bytes.data(), bytes.size());
}

void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

void ignoreFileSizeLimit() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

}  // namespace morvel
