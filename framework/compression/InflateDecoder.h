#pragma once
// Streaming inflate (RFC 1951), bare or as zlib (RFC 1950) or one or more gzip members
// (RFC 1952), read from an InputStream. Decodes at most 32 KiB ahead of the reader into a
// 64 KiB ring (a large read is decoded straight into the reader's destination instead),
// verifies checksums and lengths, and stops at the first error with a short lower-case
// message and the byte offset where it was found. Never throws.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "framework/compression/CompressionFormat.h"
#include "framework/core/Error.h"

namespace morvel {

class InputStream;

namespace detail::inflate {
struct FastLoops;
}

class InflateDecoder {
public:
    enum class State { header = 0, blockHeader, storedBlock, huffmanBlock, trailer, done, failed };

    // Reads nothing yet. The stream is not owned and must outlive the decoder.
    InflateDecoder(InputStream& input, CompressionFormat format);
    ~InflateDecoder();
    InflateDecoder(const InflateDecoder&) = delete;
    InflateDecoder& operator=(const InflateDecoder&) = delete;

    // Copies up to size decoded bytes; fewer, or 0, only at the end of the data or after a failure.
    // Bytes decoded before a failure are still delivered.
    unsigned long read(unsigned char* destination, unsigned long size);

    State getState() const noexcept { return state_; }
    bool hasFailed() const noexcept { return state_ == State::failed; }
    // The first failure's message; empty while none happened.
    std::string_view getErrorMessage() const noexcept { return error_; }
    // The first failure with the byte offset, counted from the decoder's first read, of the input
    // byte holding the first bit not yet consumed when it was found (a mismatched stored length
    // or trailer: where that field starts; input cut short: its end, or the code it cuts).
    // Empty while none happened.
    Error getError() const;
    // The byte offset, counted from the decoder's first read, of the input byte holding the
    // next bit not yet consumed (the end of the input once it is used up).
    std::int64_t getInputOffset() const noexcept;
    // The format in use: after the header, `detect` has become what was found.
    CompressionFormat getFormat() const noexcept { return format_; }

    static constexpr size_t kInputChunk = 16384;
    // What is read into the buffer after a stored block: enough for the next block's header.
    static constexpr size_t kStoredHeaderRead = 64;
    static constexpr size_t kRingSize = 65536;
    static constexpr uint64_t kDecodeAhead = 32768;
    // The bits of a table's first look-up. Distance codes are fewer: a smaller root keeps more
    // of the first-level cache for the window that matches read.
    static constexpr int kFastBits = 11;
    static constexpr int kDistanceRootBits = 9;
    // Reads of at least this many bytes are decoded straight into the destination, whose last
    // kDirectMargin bytes are left to the ring (a match may overshoot what was asked for).
    static constexpr uint64_t kDirectMinimum = 16384;
    static constexpr uint64_t kDirectMargin = 320;

    // What the symbols of a Huffman code stand for, which its table entries spell out.
    enum class Alphabet { literalLength, distance, codeLength };

    // One canonical Huffman decoding table: an entry for each value of the next rootBits bits
    // (kDistanceRootBits for distances, kFastBits otherwise), and behind them subtables for the
    // longer codes (entry layout in internal/InflateFastLoop.h).
    struct Huff {
        // Every symbol may have a code of up to 15 bits with a prefix of its own (an
        // incomplete set), each needing a whole subtable.
        static constexpr int kMaxEntries = (1 << kFastBits) + 288 * (1 << (15 - kFastBits));
        static_assert(kMaxEntries >= (1 << kDistanceRootBits) + 30 * (1 << (15 - kDistanceRootBits)));
        uint32_t entries[kMaxEntries];
        int rootBits = kFastBits;
        // False for an over-subscribed set; incomplete and empty sets are accepted.
        bool build(const uint8_t* lengths, int count, Alphabet alphabet);
    };

private:
    bool decodeSome(uint64_t target);
    unsigned long decodeDirect(unsigned char* destination, uint64_t size);
    void keepHistory();
    bool readHeader();
    bool readBlockHeader();
    bool readDynamicTables();
    bool copyStored(uint64_t target);
    bool decodeHuffman(uint64_t target);
    // The two above for one output: the ring, or a reader's destination.
    template <class Sink>
    bool copyStoredTo(uint64_t target);
    template <class Sink>
    bool decodeHuffmanTo(uint64_t target);
    // Decodes while at least eight input bytes are buffered, with no per-bit checks.
    bool decodeFast(const Huff& lit, const Huff& dist, uint64_t target, bool direct);
    bool readTrailer();
    uint32_t decodeEntry(const Huff& table);
    uint32_t getBits(int count);
    uint32_t peekBits(int count);
    void ensure(int count);
    void dropToByteBoundary();
    int nextByteRaw();
    bool refillInput();
    bool truncated() const noexcept { return uint64_t(bitCount_) < 8 * uint64_t(overrun_); }
    void updateChecksum();
    bool fail(const char* message);
    bool fail(const char* message, std::int64_t offset);
    static const Huff& fixedLit();
    static const Huff& fixedDist();

    InputStream& input_;
    CompressionFormat format_;
    State state_ = State::header;
    std::string_view error_;
    std::int64_t errorOffset_ = -1;

    std::unique_ptr<uint8_t[]> inBuffer_;
    size_t inPos_ = 0;
    size_t inCount_ = 0;
    std::uint64_t inputBefore_ = 0;  // input bytes taken before those in the buffer
    bool inputEnded_ = false;
    bool storedEnded_ = false;  // a stored block ended since the last refill

    uint64_t bitBuffer_ = 0;
    int bitCount_ = 0;
    uint32_t overrun_ = 0;  // zero bytes supplied after the input ran out

    std::unique_ptr<uint8_t[]> ring_;
    uint64_t decoded_ = 0;
    uint64_t delivered_ = 0;
    uint64_t checksummed_ = 0;
    // During a direct read: where byte number `base` goes (null otherwise). Older bytes are in
    // the ring.
    struct Direct {
        uint8_t* start = nullptr;
        uint64_t base = 0;
    };
    Direct direct_;

    bool finalBlock_ = false;
    uint32_t storedLeft_ = 0;
    std::unique_ptr<Huff> lit_;
    std::unique_ptr<Huff> dist_;
    std::unique_ptr<Huff> codeLengths_;
    bool fixedTables_ = false;

    uint32_t adler_ = 1;
    uint32_t crc_ = 0;
    uint64_t memberStart_ = 0;
    const detail::inflate::FastLoops* fastLoops_;
};

}  // namespace morvel
