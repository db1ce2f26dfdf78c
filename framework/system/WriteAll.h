#pragma once
// Writing a whole range to a descriptor: signals repeat the call and partial writes continue.
#include <cstddef>
#include <string_view>

namespace morvel {

// Every byte, or false with errno telling why (a write that makes no progress is ENOSPC).
bool writeAll(int fd, const void* bytes, std::size_t size);
bool writeAll(int fd, std::string_view bytes);
// SIGPIPE ignored for the whole process, once: a write to a pipe or socket whose reader has
// gone then fails with EPIPE instead of ending the process.
void ignoreBrokenPipes();
// SIGXFSZ ignored for the whole process, once: a write past the file-size limit (ulimit -f)
// then fails with EFBIG instead of ending the process. A ChildProcess starts with the default.
void ignoreFileSizeLimit();

}  // namespace morvel
