#include "framework/core/linux/SecureRandom.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace morvel::platform {
namespace {

// For kernels or sandboxes that refuse the getrandom call.
bool readUrandom(uint8_t* p, size_t count) noexcept {
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (count > 0) {
        ssize_t n = ::read(fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        p += n;
        count -= size_t(n);
    }
    ::close(fd);
    return true;
}

}  // namespace

bool fillSecureRandom(void* buffer, size_t count) noexcept {
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        ssize_t n = ::getrandom(p, count, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return readUrandom(p, count);
        }
        p += n;
        count -= size_t(n);
    }
    return true;
}

}  // namespace morvel::platform
