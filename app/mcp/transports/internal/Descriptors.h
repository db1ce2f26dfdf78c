#pragma once
// Blocking reads on the standard descriptors for both stdio transports (their writes are
// morvel::writeAll): signals repeat the call, and a reader that has gone is a failed write
// (EPIPE), never a SIGPIPE that ends the process.
#include <sys/types.h>
#include <cstddef>

namespace ardel::mcp::detail {

// Chunks read at a time.
inline constexpr std::size_t kReadChunkBytes = 65536;

// One read of at most `size` bytes: the count, 0 at the end of input, -1 on an error.
ssize_t readSome(int fd, char* buffer, std::size_t size);
// SIGPIPE ignored for the whole process (done once).
void ignoreBrokenPipes();

}  // namespace ardel::mcp::detail
