#pragma once
// An InputStream over bytes in memory: the caller's (kept alive and unchanged by the caller),
// or a private copy or vector the stream owns.
#include <cstdint>
#include <vector>

#include "framework/system/InputStream.h"

namespace morvel {

class MemoryInputStream : public InputStream {
public:
    // Reads the caller's bytes in place, or a private copy of them when keepCopy is set.
    MemoryInputStream(const void* bytes, size_t size, bool keepCopy);
    // Takes the vector over.
    explicit MemoryInputStream(std::vector<uint8_t> bytes);
    MemoryInputStream(const MemoryInputStream&) = delete;
    MemoryInputStream& operator=(const MemoryInputStream&) = delete;

    int64_t getTotalLength() override { return int64_t(size_); }
    bool isExhausted() override { return position_ >= size_; }
    // Copies the smaller of the request and what remains.
    int64_t read(void* destination, int64_t maxBytes) override;
    int64_t getPosition() override { return int64_t(position_); }
    // Clamps into 0 ... size; always true.
    bool setPosition(int64_t position) override;

private:
    std::vector<uint8_t> owned_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
};

}  // namespace morvel
