#include "app/mcp/transports/internal/Descriptors.h"

#include <unistd.h>

#include <cerrno>

namespace ardel::mcp::detail {

ssize_t readSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got < 0 ? -1 : got;
    }
}

}  // namespace ardel::mcp::detail
