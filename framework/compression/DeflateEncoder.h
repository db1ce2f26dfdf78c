#pragma once
// Streaming deflate compressor (RFC 1951), bare or wrapped as zlib (RFC 1950) or gzip (RFC 1952),
// writing to an OutputStream. Feed pieces of any size with write(), end with finish().
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/compression/CompressionFormat.h"

namespace morvel {

class OutputStream;
namespace detail::deflate {
struct SymbolTables;
}

class DeflateEncoder {
public:
    // Levels below 0 become 6, above 9 become 9; `detect` becomes `zlib`. Writes nothing yet.
    // The stream is not owned and must outlive the encoder.
    DeflateEncoder(OutputStream& output, int level, CompressionFormat format,
                   DeflateStrategy strategy = DeflateStrategy::standard);
    // Calls finish().
    ~DeflateEncoder();
    DeflateEncoder(const DeflateEncoder&) = delete;
    DeflateEncoder& operator=(const DeflateEncoder&) = delete;

    // Appends input. False at once after finish() or a failed stream write; otherwise false
    // only when a stream write during this call failed.
    bool write(const void* data, size_t size);
    // Ends the stream and flushes it; true when no stream write ever failed. Repeatable.
    bool finish();

    // One parsed item: a literal byte (distance 0) or a match of length 3..258.
    struct Token {
        uint16_t value;     // the literal byte or the match length
        uint16_t distance;  // 1..32768, or 0 for a literal
    };

    // Limits that fix where blocks and writes are cut.
    static constexpr size_t kWindowSize = 65536;  // twice the deflate window
    static constexpr size_t kHashSize = 32768;    // head entries (prev has one per window byte)
    static constexpr size_t kHash3Size = 65536;   // entries of the lazy levels' three-byte table
    static constexpr size_t kLookahead = 262;     // kept unparsed between writes
    static constexpr size_t kMaxTokens = 16382;   // a block is cut once it holds more
    static constexpr size_t kMaxBlockBytes = 1 << 20;
    static constexpr size_t kMaxStoredPiece = 65535;
    static constexpr size_t kOutputChunk = 65536;  // output is written in pieces of this or more

private:
    bool append(const uint8_t* bytes, size_t size);
    void end();
    void writeHeader();
    void process(bool flush);
    void processStored();
    void processGreedy(size_t bound);
    void processFastest(size_t bound);
    void processLazy(size_t bound);
    void slide();
    // The positions in [from, to) that have two bytes after them.
    void insertRange(size_t from, size_t to);
    // With the hash of the three bytes at the position, which must have two bytes after it.
    void insertHashed(size_t position, uint32_t hash);
    // The longest match at the position that is longer than `best` (2 for any), or 0. Sets the
    // distance only when it finds one.
    int longestMatch(size_t position, uint32_t hash, int best, int& distance) const;
    // The hash of the position, and a prefetch of the next position's chain head.
    uint32_t prepare(size_t position) const;
    // The match at `candidate`, head3_'s newest position of the three bytes at the position (0
    // when head3_ is not kept), when it shares them: the matches of three that four-byte
    // chains do not hold.
    int threeByteMatch(uint32_t candidate, size_t position, int limit, uint32_t low, int& distance) const;
    // longestMatch at level 1 for `best` 2, over the position's bucket as it was before the
    // position's own insertion.
    int bucketMatch(size_t position, uint64_t entries, int& distance) const;
    uint32_t hashOf(const uint8_t* p) const;
    void emitLiteral(uint8_t byte);
    void emitMatch(int length, int distance);
    void cutBlockIfFull();
    void emitBlock(bool last);
    void writeStoredBlocks(bool last);
    void copyPendingBlockBytes();
    size_t blockByteCount() const { return blockBytes_.size() + (emitted_ - copied_); }
    const Token* tokensEnd() const { return tokens_.get() + tokenCount_; }
    void putBits(uint32_t value, int count);
    void alignToByte();
    bool flushOutput(bool force);
    void resetBlock();

    OutputStream& output_;
    int level_;
    CompressionFormat format_;
    bool headerWritten_ = false;
    bool finished_ = false;
    bool failed_ = false;

    std::unique_ptr<uint8_t[]> window_;  // kWindowSize bytes plus padding for word compares
    size_t fill_ = 0;
    size_t scan_ = 0;
    // Window position + 1 per hash, 0 = empty. Sixteen bits suffice: the last two window
    // positions are never inserted, as three bytes must start there.
    std::unique_ptr<uint16_t[]> head_;
    // The previous position of the same hash, same encoding, indexed by position + 1 itself so
    // that a chain step is one load. kWindowSize entries; entry 0 stays 0.
    std::unique_ptr<uint16_t[]> prev_;
    // Level 1 walks at most four candidates, which are the four newest positions of the hash:
    // it keeps them in one word per hash (newest in the low sixteen bits, same encoding) in place
    // of head_ and prev_, so a search is one load and its candidates load side by side.
    std::unique_ptr<uint64_t[]> buckets_;
    // The lazy levels chain positions by four bytes, which keeps their chains free of candidates
    // that share only three; their newest position per three-byte hash is kept here, same
    // encoding (the filtered strategy, which takes no match below six, keeps none).
    std::unique_ptr<uint16_t[]> head3_;

    int maxChain_ = 0;
    int niceLength_ = 0;
    int lazyLimit_ = 0;
    bool lazy_ = false;
    int shortestLazyMatch_ = 0;  // the lazy parse takes no shorter match
    // Bytes after a position that its hash reads: 2 for three-byte hashes, 3 for four.
    size_t hashTail_ = 2;
    bool matchAvailable_ = false;
    int prevLength_ = 0;
    int prevDistance_ = 0;

    const detail::deflate::SymbolTables& symbols_;
    std::unique_ptr<Token[]> tokens_;  // room for kMaxTokens + 2
    size_t tokenCount_ = 0;
    // The block's uncompressed bytes: those saved in blockBytes_, then window[copied_, emitted_).
    std::vector<uint8_t> blockBytes_;
    size_t emitted_ = 0;
    size_t copied_ = 0;
    std::array<uint32_t, 286> litCounts_{};
    std::array<uint32_t, 30> distCounts_{};

    uint64_t bitBuffer_ = 0;
    int bitCount_ = 0;
    std::vector<uint8_t> out_;

    uint32_t adler_ = 1;
    uint32_t crc_ = 0;
    uint64_t totalIn_ = 0;
};

}  // namespace morvel
