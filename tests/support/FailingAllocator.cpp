/*
 * Lets a test make one chosen allocation fail and measure what the program requests. The replaced
 * operators new pass their requests to allocate, which updates the shared atomic counters before
 * it calls malloc; its null becomes std::bad_alloc in the throwing forms and is handed on by the
 * nothrow ones. The sweep arms the countdown anew for each run of the code under test.
 */
#include "tests/support/FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace ardel::test::alloc {

namespace {

// Negative means disarmed. After failAt(2) the requests see 2, 1 and 0: the third fails and leaves
// -1, so just one fails.
std::atomic<long> countdown{-1};
std::atomic<bool> failed{false};
std::atomic<size_t> largest{0};
std::atomic<size_t> requests{0};
// The thread whose requests count, by the address of its mark; null for every thread.
thread_local char threadMark;
std::atomic<const char*> countedThread{nullptr};

void* allocate(size_t size) {
    requests.fetch_add(1, std::memory_order_relaxed);
    size_t seen = largest.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends once this size or a larger one is
    // recorded.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    const char* const counted = countedThread.load(std::memory_order_relaxed);
    if (countdown.load(std::memory_order_relaxed) >= 0 && (counted == nullptr || counted == &threadMark) &&
        countdown.fetch_sub(1, std::memory_order_relaxed) == 0) {
        failed.store(true, std::memory_order_relaxed);
        return nullptr;
    }
    // malloc(0) may return null, which would look like a failure.
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void failAt(long n) {
    failed.store(false);
    // The countdown is stored last, so that it starts with the flag and thread already set.
    countedThread.store(nullptr);
    countdown.store(n);
}

void failOnThisThreadAt(long n) {
    failed.store(false);
    countedThread.store(&threadMark);
    countdown.store(n);
}

bool failureHappened() {
    return failed.load();
}

long sweepAllocationFailures(const std::function<void()>& call, const std::function<void(bool)>& check, long limit) {
    for (long n = 0; n < limit; ++n) {
        failAt(n);
        call();
        // Read before disarming, because failAt clears the flag. Disarming comes before `check`,
        // whose own allocations must succeed. A call with three allocations fails for n = 0, 1 and
        // 2 and returns 3.
        const bool allocationFailed = failureHappened();
        failAt(-1);
        check(allocationFailed);
        if (!allocationFailed)
            return n;
    }
    return limit;
}

size_t allocationCount() {
    return requests.load(std::memory_order_relaxed);
}

void resetLargestRequest() {
    largest.store(0);
}

size_t largestRequest() {
    return largest.load();
}

}  // namespace ardel::test::alloc

// Every form the program may use, so that allocation and release always pair up.
void* operator new(size_t size) {
    if (void* p = ardel::test::alloc::allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return ardel::test::alloc::allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return ardel::test::alloc::allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
