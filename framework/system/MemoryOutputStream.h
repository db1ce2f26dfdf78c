#pragma once
// An OutputStream into a caller's MemoryBlock. The block may run ahead of what was written
// while writing; flush (and the destructor) cut it to the written size.
#include <cstdint>

#include "framework/system/OutputStream.h"

namespace morvel {

class MemoryBlock;

class MemoryOutputStream : public OutputStream {
public:
    // Writes after the block's bytes when appending, else over them from the start.
    MemoryOutputStream(MemoryBlock& block, bool appendToExistingContent);
    ~MemoryOutputStream() override;
    MemoryOutputStream(const MemoryOutputStream&) = delete;
    MemoryOutputStream& operator=(const MemoryOutputStream&) = delete;

    // Grows the block geometrically as needed; always true.
    bool write(const void* bytes, int64_t count) override;
    // Sets the block's size to exactly the written size.
    void flush() override;
    int64_t getPosition() override { return position_; }
    // False for a negative position; a position beyond the written size becomes the written
    // size, the block growing with zero bytes to reach it.
    bool setPosition(int64_t position) override;

    // The highest position reached.
    int64_t getWrittenSize() const { return written_; }

private:
    MemoryBlock& block_;
    int64_t position_ = 0;
    int64_t written_ = 0;
};

}  // namespace morvel
