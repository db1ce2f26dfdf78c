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
// Largest blocks emptied on a thread are kept for its next large tree, up to this many bytes: a
// tree of tens of megabytes made and dropped again and again (a reply per request) would
// otherwise hand its memory back to the system on every teardown, when the C library trims the
// top of its heap, and take page faults for all of it on every build.
constexpr std::size_t kKeptBlockBytes = std::size_t(32) << 20;

}  // namespace

namespace detail {

constinit thread_local NodeBlocks* tCurrentNodeBlocks = nullptr;

// The count of live nodes (plus kCarving while carved), then the nodes, each behind the word
// that points back to its block.
struct alignas(8) NodeBlock {
    std::atomic<std::size_t> live{kCarving};
    std::size_t bytes;

    void release(std::size_t count) noexcept;
};

}  // namespace detail

namespace {

// This thread's emptied largest blocks, linked through their first word. Plain data that lives
// as long as the thread, so that a node released by a later thread-exit destructor (a Var in
// another thread_local) still finds it; a separate owner frees the blocks when the thread ends.
class KeptBlocks {
public:
    // Keeps the emptied block, or frees it when there is no room.
    void giveBack(detail::NodeBlock* block) noexcept;

    // A kept block's memory (kLargestBlockBytes, poisoned but for its first word), or null.
    void* take() noexcept {
        void* block = first_;
        if (block != nullptr) {
            first_ = *reinterpret_cast<void**>(block);
            kept_ -= kLargestBlockBytes;
        }
        return block;
    }

    // At the thread's end: frees the kept blocks and keeps none from then on.
    void end() noexcept {
        ended_ = true;
        while (void* block = take())
            ::operator delete(block);
    }

private:
    void* first_ = nullptr;
    std::size_t kept_ = 0;
    bool ended_ = false;
};

constinit thread_local KeptBlocks tKeptBlocks;

struct KeptBlocksOwner {
    bool armed = false;
    ~KeptBlocksOwner() {
        if (armed)
            tKeptBlocks.end();
    }
};

thread_local KeptBlocksOwner tKeptBlocksOwner;

void KeptBlocks::giveBack(detail::NodeBlock* block) noexcept {
    const std::size_t bytes = block->bytes;
    if (ended_ || bytes != kLargestBlockBytes || kept_ + bytes > kKeptBlockBytes) {
        MORVEL_UNPOISON(block, bytes);
        ::operator delete(block);
        return;
    }
    tKeptBlocksOwner.armed = true;  // made on first use, so that the thread's end frees them
    block->~NodeBlock();
    MORVEL_UNPOISON(block, sizeof(void*));
    *reinterpret_cast<void**>(block) = first_;
    first_ = block;
    kept_ += bytes;
}

}  // namespace

namespace detail {

void NodeBlock::release(std::size_t count) noexcept {
    if (live.fetch_sub(count, std::memory_order_acq_rel) == count)
        tKeptBlocks.giveBack(this);
}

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
        void* memory = bytes == kLargestBlockBytes ? tKeptBlocks.take() : nullptr;
        if (memory != nullptr)
            MORVEL_UNPOISON(memory, bytes);
        else
            memory = ::operator new(bytes);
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
