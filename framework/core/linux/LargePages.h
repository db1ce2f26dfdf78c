#pragma once
// A hint that a large buffer is about to be filled: on Linux its pages become huge pages
// (transparent huge pages, where the system allows them on request), so filling tens of
// megabytes takes a few dozen page faults instead of thousands.
#include <cstddef>

namespace morvel::platform {

// Buffers at least this large are worth the hint.
inline constexpr size_t kLargeBufferBytes = size_t(2) << 20;

// Advises the whole pages inside [data, data + size); does nothing for small buffers or where
// the system refuses.
void adviseLargePages(void* data, size_t size) noexcept;

}  // namespace morvel::platform
