#pragma once
// A growable, contiguous block of bytes, with hex and Base64 forms. Copies copy the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/String.h"

namespace morvel {

class MemoryBlock {
public:
    MemoryBlock() = default;
    // `size` zero bytes.
    explicit MemoryBlock(size_t size) : bytes_(size) {}
    MemoryBlock(const void* data, size_t count);
    explicit MemoryBlock(std::vector<uint8_t> bytes) noexcept : bytes_(std::move(bytes)) {}

    uint8_t* getData() noexcept { return bytes_.data(); }
    const uint8_t* getData() const noexcept { return bytes_.data(); }
    size_t getSize() const noexcept { return bytes_.size(); }
    bool isEmpty() const noexcept { return bytes_.empty(); }
    uint8_t& operator[](size_t index) noexcept { return bytes_[index]; }
    uint8_t operator[](size_t index) const noexcept { return bytes_[index]; }

    // The bytes as a vector, read in place, or moved out (the block is left empty).
    const std::vector<uint8_t>& getBytes() const noexcept { return bytes_; }
    std::vector<uint8_t> takeBytes() noexcept { return std::exchange(bytes_, {}); }

    // Grows with zero bytes or cuts to the size.
    void setSize(size_t size) { bytes_.resize(size); }
    // Grows with zero bytes to at least the size; never shrinks.
    void ensureSize(size_t size);
    void reserve(size_t capacity) { bytes_.reserve(capacity); }
    void reset() noexcept { bytes_.clear(); }

    // Adds the bytes at the end.
    void append(const void* data, size_t count);
    // Inserts the bytes before min(position, size).
    void insert(const void* data, size_t count, size_t position);
    // Removes min(count, size - start) bytes from start; nothing when start >= size.
    void removeSection(size_t start, size_t count) noexcept;
    // Grows with zero bytes to at least offset + count, then copies the bytes to the offset.
    void copyFrom(const void* source, size_t offset, size_t count);
    // Copies count bytes from the offset; bytes past the end are written as 0.
    void copyTo(void* destination, size_t offset, size_t count) const noexcept;

    // Two lower-case hex digits per byte, a space between groups when groupSize > 0.
    String toHexString(int groupSize = 0) const;
    // Reads pairs of hex digits, skipping tab, line feed, carriage return, space, "-" and ":";
    // any other character or an odd digit count fails and leaves the block unchanged.
    bool loadFromHexString(std::string_view text);

    // Base64 with the standard alphabet and padding.
    String toBase64Encoding() const;
    // Replaces the content with the decoded bytes; false, with the block unchanged, on bad text.
    bool fromBase64Encoding(std::string_view text);

    bool operator==(const MemoryBlock& other) const noexcept { return bytes_ == other.bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace morvel
