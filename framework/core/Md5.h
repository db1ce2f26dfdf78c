#pragma once
// MD5 message digest of RFC 1321, fed incrementally (the FLAC writer's audio signature).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/core/String.h"

namespace morvel {

class Md5 {
public:
    using Digest = std::array<uint8_t, 16>;

    Md5() noexcept { reset(); }

    // The initial chaining values, no bytes fed.
    void reset() noexcept;

    // Feeds bytes; every complete 64-byte block is compressed at once.
    void update(const void* data, size_t count) noexcept;

    // Pads the message, returns its 16-byte digest and resets the object.
    Digest finish() noexcept;

    // The digest of the text's bytes as 32 lower-case hex digits.
    static String hexDigest(std::string_view text);

private:
    void compress(const uint8_t* blocks, size_t blockCount) noexcept;

    uint32_t a_, b_, c_, d_;
    uint64_t totalBytes_;
    uint8_t buffer_[64];
    size_t buffered_;
};

}  // namespace morvel
