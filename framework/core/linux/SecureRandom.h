#pragma once
// The system's secure random source (getrandom on Linux), in place of arc4random_buf.
#include <cstddef>

namespace morvel::platform {

// Fills the buffer with cryptographically secure random bytes; false only when the kernel
// offers no source at all.
bool fillSecureRandom(void* buffer, size_t count) noexcept;

}  // namespace morvel::platform
