#include "framework/core/linux/LargePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace morvel::platform {

void adviseLargePages(void* data, size_t size) noexcept {
    if (size < kLargeBufferBytes)
        return;
    static const uintptr_t pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + size) & ~(pageSize - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace morvel::platform
