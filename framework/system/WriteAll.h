#pragma once
// Writing a whole range to a descriptor: signals repeat the call and partial writes continue.
#include <cstddef>
#include <string_view>

namespace morvel {

// Every byte, or false with errno telling why (a write that makes no progress is ENOSPC).
bool writeAll(int fd, const void* bytes, std::size_t size);
bool writeAll(int fd, std::string_view bytes);

}  // namespace morvel
