#include "framework/core/NodeBlocks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define MORVEL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define MORVEL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define MORVEL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define MORVEL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef MORVEL_POISON
#define MORVEL_POISON(p, n) ((void)(p), (void)(n))
#define MORVEL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace morvel {

namespace {

// Blocks grow from a few dozen nodes for a small document to this, which stays below the
// size at which the C library maps memory for each block afresh, and below the 64 KB at which
// freeing a chunk makes it sweep all its small free chunks together (which a large tree's
// teardown would then do once a block, undoing the quick reuse of its strings and lists).
constexpr std::size_t kFirstBlockBytes = std::size_t(4) << 10;
constexpr std::size_t kLargestBlockBytes = (std::size_t(64) << 10) - 256;
// A block being carved holds this on its count, so that it cannot reach 0 while nodes are
// still being handed out.
constexpr std::size_t kCarving = std::numeric_limits<std::size_t>::max() / 2;

}  // namespace

namespace detail {

constinit thread_local NodeBlocks* tCurrentNodeBlocks = nullptr;

// The count of live nodes (plus kCarving while carved), then the nodes, each behind the word
// that points back to its block.
struct alignas(8) NodeBlock {
    std::atomic<std::size_t> live{kCarving};
    std::size_t bytes;

    void release(std::size_t count) noexcept {
        if (live.fetch_sub(count, std::memory_order_acq_rel) == count) {
            MORVEL_UNPOISON(this, bytes);
            ::operator delete(this);
        }
    }
};

}  // namespace detail

namespace {

using Header = detail::NodeBlock*;  // null for a node from the heap
constexpr std::size_t kHeaderBytes = detail::kNodeHeaderBytes;
static_assert(sizeof(detail::NodeBlock) % kHeaderBytes == 0, "nodes follow the block's count aligned");

}  // namespace

NodeBlocks::NodeBlocks() noexcept : outer_(detail::tCurrentNodeBlocks), nextBlockBytes_(kFirstBlockBytes) {
    detail::tCurrentNodeBlocks = this;
}

NodeBlocks::~NodeBlocks() {
    retire();
    detail::tCurrentNodeBlocks = outer_;
}

NodeBlocks* NodeBlocks::current() noexcept {
    return detail::tCurrentNodeBlocks;
}

void NodeBlocks::retire() noexcept {
    if (block_ == nullptr)
        return;
    MORVEL_POISON(next_, std::size_t(end_ - next_));
    block_->release(kCarving - carved_);
    block_ = nullptr;
}

void* NodeBlocks::allocate(std::size_t size) {
    const std::size_t slot = kHeaderBytes + size;
    if (block_ == nullptr || std::size_t(end_ - next_) < slot) {
        const std::size_t bytes = std::max(nextBlockBytes_, sizeof(detail::NodeBlock) + slot);
        void* memory = ::operator new(bytes);
        retire();
        block_ = new (memory) detail::NodeBlock;
        block_->bytes = bytes;
        next_ = reinterpret_cast<char*>(block_ + 1);
        end_ = reinterpret_cast<char*>(block_) + bytes;
        carved_ = 0;
        nextBlockBytes_ = std::min(nextBlockBytes_ * 2, kLargestBlockBytes);
    }
    char* at = next_;
    next_ += slot;
    ++carved_;
    *reinterpret_cast<Header*>(at) = block_;
    return at + kHeaderBytes;
}

namespace detail {

void releaseCarvedNode(NodeBlock* block, char* at, std::size_t size) noexcept {
    MORVEL_POISON(at, kNodeHeaderBytes + size);
    block->release(1);
}

}  // namespace detail

}  // namespace morvel
