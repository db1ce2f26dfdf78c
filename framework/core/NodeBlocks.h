#pragma once
// Memory for the nodes of one large tree. While a NodeBlocks lives, the nodes made on its
// thread (the boxes of Var's arrays and objects and their elements, XmlElement nodes) are carved
// in order from blocks of its own instead of being allocated one by one: a large document or
// view makes hundreds of thousands of nodes, and the general allocator spends more time on them
// than the work itself. Every node stays individually owned; a block is given back once the
// scope has ended and the last of its nodes is destroyed, on whatever thread that happens (which
// keeps up to 32 MB of such blocks for the next tree it makes, and frees the rest). Open one
// around the making of a tree whose parts die together (a parse, a reply), not around nodes
// that outlive it one by one: each such node keeps its block.
#include <cstddef>
#include <cstdint>
#include <new>

namespace morvel {

namespace detail {
struct NodeBlock;
}  // namespace detail

class NodeBlocks {
public:
    NodeBlocks() noexcept;  // the source of this thread's nodes until destroyed
    ~NodeBlocks();
    NodeBlocks(const NodeBlocks&) = delete;
    NodeBlocks& operator=(const NodeBlocks&) = delete;

    // The thread's current source, or null.
    static NodeBlocks* current() noexcept;

    // Room for one node of that size (a multiple of 8); throws std::bad_alloc.
    void* allocate(std::size_t size);

private:
    void retire() noexcept;

    NodeBlocks* outer_;
    detail::NodeBlock* block_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t carved_ = 0;  // nodes handed out from block_
    std::size_t nextBlockBytes_;
};

namespace detail {

// The allocation functions of the node types: a node from the current blocks when there are
// any, otherwise from the heap, each behind one word that tells which (the block, or null).
// The size given back is the one asked for. Inline: every container of a parse comes here.
extern constinit thread_local NodeBlocks* tCurrentNodeBlocks;
constexpr std::size_t kNodeHeaderBytes = sizeof(void*);
// Larger nodes come from the heap: one would leave most of a block unused.
constexpr std::size_t kLargestCarvedNodeBytes = std::size_t(4) << 10;
// Gives a carved node back to its block.
void releaseCarvedNode(NodeBlock* block, char* at, std::size_t size) noexcept;

inline void* allocateNode(std::size_t size) {
    size = (size + kNodeHeaderBytes - 1) & ~(kNodeHeaderBytes - 1);
    if (NodeBlocks* blocks = tCurrentNodeBlocks; blocks != nullptr && size <= kLargestCarvedNodeBytes)
        return blocks->allocate(size);
    char* at = static_cast<char*>(::operator new(kNodeHeaderBytes + size));
    *reinterpret_cast<NodeBlock**>(at) = nullptr;
    return at + kNodeHeaderBytes;
}

inline void freeNode(void* node, std::size_t size) noexcept {
    if (node == nullptr)
        return;
    char* at = static_cast<char*>(node) - kNodeHeaderBytes;
    if (NodeBlock* block = *reinterpret_cast<NodeBlock**>(at))
        releaseCarvedNode(block, at, size);
    else
        ::operator delete(at);
}

// Nodes carved in order lie in memory nearly in the order a walk over their tree meets them,
// and a large tree does not fit in the cache: a walk asks for the lines well past the node it
// is at, so that the next nodes are on their way. A prefetch never faults, so an address past
// the end of the block is harmless.
inline void prefetchFollowingNodes(const void* node) noexcept {
    constexpr std::uintptr_t kAheadBytes = 4096;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(node) + kAheadBytes;
    __builtin_prefetch(reinterpret_cast<const void*>(at));
    __builtin_prefetch(reinterpret_cast<const void*>(at + 64));
}

}  // namespace detail

}  // namespace morvel
