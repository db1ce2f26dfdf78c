// Input, checksums, window and LZ77 parsing of the deflate encoder. Block writing is in
// DeflateBlockWriter.cpp.
#include "framework/compression/DeflateEncoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "framework/compression/DeflateTables.h"
#include "framework/core/Adler32.h"
#include "framework/core/Crc32.h"
#include "framework/system/OutputStream.h"

namespace morvel {

namespace {

using namespace detail::deflate;

// Search limits by level: chain length, nice length, lazy limit.
constexpr int chains[10] = {0, 4, 8, 16, 16, 32, 40, 128, 256, 4096};
constexpr int nice[10] = {0, 8, 16, 32, 16, 32, 128, 128, 258, 258};
constexpr int lazies[10] = {0, 0, 0, 0, 4, 16, 16, 32, 128, 258};
// The filtered strategy's chains, hashed on four bytes, hold few candidates that cannot be
// used: they are walked as far as zlib walks its own.
constexpr int filteredChains[10] = {0, 4, 8, 16, 16, 32, 128, 256, 1024, 4096};
// The match search looks at two candidates at once before it counts the budget.
static_assert(*std::min_element(chains + 1, chains + 10) > 2);

constexpr size_t kHalfWindow = DeflateEncoder::kWindowSize / 2;
// Word compares may read this far past the fill.
constexpr size_t kWindowPadding = 16;
// A slide is due once the scan passes this point: 33,029, the half plus the lookahead less one.
constexpr size_t kSlidePoint = kHalfWindow + DeflateEncoder::kLookahead - 1;

inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The hash of the three bytes at p: ((b0 AND 0x1F) << 10) XOR (b1 << 5) XOR b2, from one load
// (the window's padding makes the fourth byte readable).
inline uint32_t hashAt(const uint8_t* p) {
    const uint32_t w = load32(p);
    return ((w & 0x1F) << 10) ^ ((w >> 3) & 0x1FE0) ^ ((w >> 16) & 0xFF);
}

// The hash of the four bytes at p, for parses that take no match shorter than four: their
// chains then hold far fewer candidates that cannot be used.
inline uint32_t hash4At(const uint8_t* p) {
    return (load32(p) * 0x9E3779B1u) >> (32 - 15);
}
static_assert(DeflateEncoder::kHashSize == 1u << 15, "both hashes fill the head table");

// The hash of the three bytes at p for the table of the newest position per three bytes, which
// holds one position a hash: spread so that its collisions are few.
inline uint32_t hash3At(const uint8_t* p) {
    return ((load32(p) & 0xFFFFFF) * 0x9E3779B1u) >> (32 - 16);
}
static_assert(DeflateEncoder::kHash3Size == 1u << 16, "the three-byte hash fills its table");

// Bytes equal at a and b, at most max; may read up to 7 bytes past max.
inline int commonLength(const uint8_t* a, const uint8_t* b, int max) {
    int n = 0;
    while (n < max) {
        uint64_t diff = load64(a + n) ^ load64(b + n);
        if (diff != 0) {
            n += __builtin_ctzll(diff) >> 3;
            return std::min(n, max);
        }
        n += 8;
    }
    return max;
}

// What a candidate must share with the current position to be longer than `best`: bytes 0..best,
// of which the eight ending at best (or all of them, when fewer) are compared in one word.
struct MatchFilter {
    int offset;
    uint64_t mask;
    uint64_t word;

    MatchFilter(const uint8_t* current, int best) {
        offset = std::max(best - 7, 0);
        const int bytes = best + 1 - offset;
        mask = bytes == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * bytes)) - 1;
        word = load64(current + offset) & mask;
    }
    bool passes(const uint8_t* match) const { return ((load64(match + offset) ^ word) & mask) == 0; }
};

}  // namespace

DeflateEncoder::DeflateEncoder(OutputStream& output, int level, CompressionFormat format, DeflateStrategy strategy)
    : output_(output),
      level_(level < 0 ? 6 : std::min(level, 9)),
      format_(format == CompressionFormat::detect ? CompressionFormat::zlib : format),
      window_(new uint8_t[kWindowSize + kWindowPadding]()),
      head_(level_ == 1 ? nullptr : new uint16_t[kHashSize]()),
      prev_(level_ == 1 ? nullptr : new uint16_t[kWindowSize]()),
      buckets_(level_ == 1 ? new uint64_t[kHashSize]() : nullptr),
      head3_(level_ >= 4 && strategy == DeflateStrategy::standard ? new uint16_t[kHash3Size]() : nullptr),
      maxChain_(level_ >= 4 && strategy == DeflateStrategy::filtered ? filteredChains[level_] : chains[level_]),
      niceLength_(nice[level_]),
      lazyLimit_(lazies[level_]),
      lazy_(level_ >= 4),
      shortestLazyMatch_(lazy_ && strategy == DeflateStrategy::filtered ? 6 : kMinMatch),
      hashTail_(lazy_ ? 3 : 2),
      symbols_(tables()),
      tokens_(new Token[kMaxTokens + 2]) {}

DeflateEncoder::~DeflateEncoder() {
    finish();
}

void DeflateEncoder::writeHeader() {
    headerWritten_ = true;
    if (format_ == CompressionFormat::zlib) {
        uint8_t flags = level_ <= 1 ? 0x01 : level_ <= 5 ? 0x5E : level_ == 6 ? 0x9C : 0xDA;
        out_.insert(out_.end(), {0x78, flags});
    } else if (format_ == CompressionFormat::gzip) {
        uint8_t xfl = level_ == 9 ? 2 : level_ <= 1 ? 4 : 0;
        out_.insert(out_.end(), {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, xfl, 0xFF});
    }
}

// Running out of memory counts as a failed stream write: the output is lost, nothing throws.
bool DeflateEncoder::write(const void* data, size_t size) {
    if (finished_ || failed_)
        return false;
    try {
        return append(static_cast<const uint8_t*>(data), size);
    } catch (const std::bad_alloc&) {
        failed_ = true;
        out_.clear();
        return false;
    }
}

bool DeflateEncoder::finish() {
    if (finished_)
        return !failed_;
    finished_ = true;
    try {
        end();
    } catch (const std::bad_alloc&) {
        failed_ = true;
        out_.clear();
    }
    output_.flush();
    return !failed_;
}

bool DeflateEncoder::append(const uint8_t* bytes, size_t size) {
    if (!headerWritten_)
        writeHeader();
    if (format_ == CompressionFormat::gzip)
        crc_ = ~Crc32::updateRaw(~crc_, bytes, size);
    else if (format_ == CompressionFormat::zlib)
        adler_ = ::morvel::adler32(adler_, bytes, size);
    totalIn_ += size;

    while (size > 0) {
        size_t take = std::min(size, kWindowSize - fill_);
        std::memcpy(window_.get() + fill_, bytes, take);
        fill_ += take;
        bytes += take;
        size -= take;
        if (fill_ == kWindowSize) {
            process(false);
            slide();
            if (failed_)
                return false;
        }
    }
    return flushOutput(false);
}

void DeflateEncoder::end() {
    if (!headerWritten_)
        writeHeader();
    process(true);
    emitBlock(true);
    alignToByte();
    auto put32 = [this](uint32_t v, bool bigEndian) {
        for (int i = 0; i < 4; ++i)
            out_.push_back(uint8_t(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
    };
    if (format_ == CompressionFormat::zlib) {
        put32(adler_, true);
    } else if (format_ == CompressionFormat::gzip) {
        put32(crc_, false);
        put32(uint32_t(totalIn_), false);
    }
    flushOutput(true);
}

void DeflateEncoder::slide() {
    if (!(scan_ > kSlidePoint || (fill_ == kWindowSize && scan_ >= kHalfWindow)))
        return;
    copyPendingBlockBytes();
    std::memcpy(window_.get(), window_.get() + kHalfWindow, kHalfWindow);
    fill_ -= kHalfWindow;
    scan_ -= kHalfWindow;
    emitted_ -= kHalfWindow;
    copied_ -= kHalfWindow;
    // Positions are stored plus one: entries for positions below the half become empty.
    auto rebase = [](uint16_t entry) { return uint16_t(entry > kHalfWindow ? entry - kHalfWindow : 0); };
    if (buckets_) {
        uint16_t* entries = reinterpret_cast<uint16_t*>(buckets_.get());
        for (size_t i = 0; i < 4 * kHashSize; ++i)
            entries[i] = rebase(entries[i]);
        return;
    }
    uint16_t* head = head_.get();
    for (size_t i = 0; i < kHashSize; ++i)
        head[i] = rebase(head[i]);
    if (uint16_t* head3 = head3_.get())
        for (size_t i = 0; i < kHash3Size; ++i)
            head3[i] = rebase(head3[i]);
    // The chain links of the upper half move down with their bytes. Links above the half are
    // left stale: each is rewritten when its position is inserted, before any chain reaches it.
    uint16_t* prev = prev_.get();
    for (size_t i = 1; i < kHalfWindow; ++i)
        prev[i] = rebase(prev[i + kHalfWindow]);
}

void DeflateEncoder::process(bool flush) {
    if (level_ == 0) {
        processStored();
        return;
    }
    size_t bound = flush ? fill_ : (fill_ >= kLookahead ? fill_ - kLookahead : 0);
    if (lazy_)
        processLazy(bound);
    else if (buckets_)
        processFastest(bound);
    else
        processGreedy(bound);
    if (flush && matchAvailable_) {
        emitLiteral(window_[scan_ - 1]);
        matchAvailable_ = false;
        prevLength_ = 0;
        cutBlockIfFull();
    }
}

void DeflateEncoder::processStored() {
    while (scan_ < fill_) {
        size_t take = std::min(fill_ - scan_, kMaxStoredPiece - blockByteCount());
        scan_ += take;
        emitted_ += take;
        if (blockByteCount() >= kMaxStoredPiece)
            emitBlock(false);
    }
}

inline void DeflateEncoder::insertHashed(size_t position, uint32_t hash) {
    prev_[position + 1] = head_[hash];
    head_[hash] = uint16_t(position + 1);
    if (head3_)
        head3_[hash3At(window_.get() + position)] = uint16_t(position + 1);
}

inline void DeflateEncoder::insertRange(size_t from, size_t to) {
    const uint8_t* window = window_.get();
    uint16_t* head = head_.get();
    uint16_t* prev = prev_.get();
    const size_t end = std::min(to, fill_ >= hashTail_ ? fill_ - hashTail_ : 0);
    for (size_t p = from; p < end; ++p) {
        const uint32_t hash = hashOf(window + p);
        prev[p + 1] = head[hash];
        head[hash] = uint16_t(p + 1);
    }
    if (uint16_t* head3 = head3_.get())
        for (size_t p = from; p < end; ++p)
            head3[hash3At(window + p)] = uint16_t(p + 1);
}

inline uint32_t DeflateEncoder::prepare(size_t position) const {
    // The padding after the window makes the read safe; a stale hash only wastes the prefetch.
    __builtin_prefetch(&head_[hashOf(window_.get() + position + 1)]);
    return hashOf(window_.get() + position);
}

inline uint32_t DeflateEncoder::hashOf(const uint8_t* p) const {
    return hashTail_ == 3 ? hash4At(p) : hashAt(p);
}

inline int DeflateEncoder::longestMatch(size_t position, uint32_t hash, int best, int& distance) const {
    const size_t avail = fill_ - position;
    const int limit = int(std::min<size_t>(avail, kMaxMatch));
    if (avail < kMinMatch || best >= limit)
        return 0;
    const uint8_t* window = window_.get();
    const uint16_t* prev = prev_.get();
    const uint8_t* current = window + position;
    // Candidates are positions + 1 and chains only go back, so the first one below `low` (more
    // than 32,768 bytes back, or the empty 0) ends the walk.
    const uint32_t low = position >= size_t(kMaxDistance) ? uint32_t(position + 1 - kMaxDistance) : 1;
    uint32_t candidate = head_[hash];
    uint32_t candidate3 = 0;  // head3_'s, loaded once for the test below and the match of three
    if (best == 2) {
        // Most searches in data that does not compress find nothing among a few candidates.
        // Deciding that for the first ones without branches lets the next positions' searches
        // overlap with this one.
        const uint32_t want = load32(current) & 0xFFFFFF;
        // The mask keeps reads for an empty 0 inside the window's padding.
        auto hit = [&](uint32_t c) {
            return uint32_t(c >= low) & uint32_t((load32(window + ((c - 1) & 0xFFFF)) & 0xFFFFFF) == want);
        };
        uint32_t any = hit(candidate);
        if (head3_) {
            // A four-byte chain whose first candidate shares no three bytes seldom holds a match
            // further on: that candidate and the newest of the three bytes decide (measured:
            // sizes within 0.15 %, half the dependent loads).
            candidate3 = head3_[hash3At(current)];
            any |= hit(candidate3);
        } else {
            // Three-byte chains: the first two, and a third candidate takes the walk below.
            const uint32_t c2 = prev[candidate];
            any |= hit(c2) | uint32_t(prev[c2] >= low);
        }
        if (any == 0)
            return 0;
    }
    MatchFilter filter(current, best);
    const int nice = niceLength_;
    int found = 0;
    int budget = maxChain_;
    while (candidate >= low) {
        const uint8_t* match = window + candidate - 1;
        if (filter.passes(match)) {
            int length = commonLength(match, current, limit);
            if (length > best) {
                best = found = length;
                distance = int(position + 1 - candidate);
                if (length >= limit || length >= nice)
                    break;
                filter = MatchFilter(current, best);
            }
        }
        if (--budget == 0)
            break;
        candidate = prev[candidate];
    }
    return found == 0 && best == 2 ? threeByteMatch(candidate3, position, limit, low, distance) : found;
}

inline int DeflateEncoder::threeByteMatch(uint32_t candidate, size_t position, int limit, uint32_t low,
                                          int& distance) const {
    const uint8_t* window = window_.get();
    const uint8_t* current = window + position;
    if (candidate < low || (load32(window + candidate - 1) ^ load32(current)) & 0xFFFFFF)
        return 0;
    distance = int(position + 1 - candidate);
    return commonLength(window + candidate - 1, current, limit);
}

inline void DeflateEncoder::emitLiteral(uint8_t byte) {
    tokens_[tokenCount_++] = {byte, 0};
    ++emitted_;
    ++litCounts_[byte];
}

inline void DeflateEncoder::emitMatch(int length, int distance) {
    tokens_[tokenCount_++] = {uint16_t(length), uint16_t(distance)};
    emitted_ += size_t(length);
    ++litCounts_[kEndOfBlock + 1 + symbols_.lengthCode[length]];
    ++distCounts_[symbols_.distanceCode(distance)];
}

inline void DeflateEncoder::cutBlockIfFull() {
    if (tokenCount_ > kMaxTokens || blockByteCount() >= kMaxBlockBytes)
        emitBlock(false);
}

void DeflateEncoder::processGreedy(size_t bound) {
    const uint8_t* window = window_.get();
    size_t pos = scan_;
    while (pos < bound) {
        int distance = 0;
        const uint32_t hash = prepare(pos);
        const int length = longestMatch(pos, hash, 2, distance);
        if (pos + hashTail_ < fill_)
            insertHashed(pos, hash);
        if (length == 0) {
            emitLiteral(window[pos]);
            ++pos;
        } else {
            emitMatch(length, distance);
            insertRange(pos + 1, pos + size_t(length));
            pos += size_t(length);
        }
        cutBlockIfFull();
    }
    scan_ = pos;
}

// The walk of longestMatch at level 1, without its branches: the walk takes the first candidate
// that reaches the nice length 8, else the first of the longest; capping each candidate's length
// at 8 and ranking by (length, newer) picks the same one from the first eight bytes of each.
inline int DeflateEncoder::bucketMatch(size_t position, uint64_t entries, int& distance) const {
    static_assert(nice[1] == 8, "the first eight bytes decide the level 1 search");
    const size_t avail = fill_ - position;
    if (avail < kMinMatch)
        return 0;
    const int limit = int(std::min<size_t>(avail, kMaxMatch));
    const int capped = std::min(limit, 8);
    const uint8_t* window = window_.get();
    const uint8_t* current = window + position;
    const uint32_t low = position >= size_t(kMaxDistance) ? uint32_t(position + 1 - kMaxDistance) : 1;
    const uint64_t head = load64(current);
    // An empty 0 reads inside the window's padding and counts as no candidate.
    uint64_t differ[4];
    uint32_t hits = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t c = uint32_t(entries >> (16 * i)) & 0xFFFF;
        differ[i] = load64(window + ((c - 1) & 0xFFFF)) ^ head;
        hits |= uint32_t(c >= low) & uint32_t((differ[i] & 0xFFFFFF) == 0);
    }
    // Most positions of data that does not compress end here.
    if (hits == 0)
        return 0;
    int bestKey = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t c = uint32_t(entries >> (16 * i)) & 0xFFFF;
        const int length = c >= low ? std::min(std::countr_zero(differ[i]) >> 3, capped) : 0;
        bestKey = std::max(bestKey, length * 4 + 3 - i);
    }
    const int best = bestKey >> 2;
    if (best < kMinMatch)
        return 0;
    const uint32_t c = uint32_t(entries >> (16 * (3 - (bestKey & 3)))) & 0xFFFF;
    distance = int(position + 1 - c);
    return best < 8 ? best : 8 + commonLength(window + c + 7, current + 8, limit - 8);
}

// The greedy parse of processGreedy on the four-entry buckets: the same matches. The block's
// tokens, counts and cut points live in locals between cuts.
void DeflateEncoder::processFastest(size_t bound) {
    const uint8_t* window = window_.get();
    uint64_t* buckets = buckets_.get();
    uint32_t* litCounts = litCounts_.data();
    uint32_t* distCounts = distCounts_.data();
    const SymbolTables& symbols = symbols_;
    // Positions with two bytes after them are inserted.
    const size_t insertEnd = fill_ >= 2 ? fill_ - 2 : 0;
    size_t pos = scan_;
    while (pos < bound) {
        // A greedy parse emits every byte it passes, so the block's byte limit is a position.
        Token* tokens = tokens_.get() + tokenCount_;
        Token* const tokensFull = tokens_.get() + kMaxTokens + 1;
        const size_t start = pos;
        const size_t bytesFull = pos + (kMaxBlockBytes - blockByteCount());
        uint32_t hash = hashAt(window + pos);
        while (pos < bound && tokens < tokensFull && pos < bytesFull) {
            const uint32_t nextHash = hashAt(window + pos + 1);
            __builtin_prefetch(&buckets[nextHash]);
            const uint64_t entries = buckets[hash];
            if (pos < insertEnd)
                buckets[hash] = entries << 16 | (pos + 1);
            int distance = 0;
            const int length = bucketMatch(pos, entries, distance);
            if (length == 0) {
                *tokens++ = {window[pos], 0};
                ++litCounts[window[pos]];
                ++pos;
                hash = nextHash;
            } else {
                *tokens++ = {uint16_t(length), uint16_t(distance)};
                ++litCounts[kEndOfBlock + 1 + symbols.lengthCode[length]];
                ++distCounts[symbols.distanceCode(distance)];
                const size_t end = std::min(pos + size_t(length), insertEnd);
                for (size_t p = pos + 1; p < end; ++p) {
                    uint64_t& bucket = buckets[hashAt(window + p)];
                    bucket = bucket << 16 | (p + 1);
                }
                pos += size_t(length);
                hash = hashAt(window + pos);
            }
        }
        tokenCount_ = size_t(tokens - tokens_.get());
        emitted_ += pos - start;
        cutBlockIfFull();
    }
    scan_ = pos;
}

// The lazy state lives in locals here: the symbol counts are 32-bit stores that could otherwise
// alias it.
void DeflateEncoder::processLazy(size_t bound) {
    const uint8_t* window = window_.get();
    const int lazyLimit = lazyLimit_;
    const int shortest = shortestLazyMatch_;
    int prevLength = prevLength_;
    int prevDistance = prevDistance_;
    bool available = matchAvailable_;
    size_t pos = scan_;
    while (pos < bound) {
        int distance = 0;
        const uint32_t hash = prepare(pos);
        // Only a longer match can replace the previous one, and only one of the shortest length
        // that counts, so the search need find no other.
        const int length =
            prevLength < lazyLimit ? longestMatch(pos, hash, std::max(prevLength, shortest - 1), distance) : 0;
        if (pos + hashTail_ < fill_)
            insertHashed(pos, hash);
        if (prevLength >= kMinMatch && length <= prevLength) {
            // The match found at pos - 1 stands.
            emitMatch(prevLength, prevDistance);
            const size_t end = pos - 1 + size_t(prevLength);
            insertRange(pos + 1, end);
            pos = end;
            available = false;
            prevLength = 0;
        } else {
            if (available)
                emitLiteral(window[pos - 1]);
            prevLength = length;
            prevDistance = distance;
            available = true;
            ++pos;
        }
        cutBlockIfFull();
    }
    scan_ = pos;
    prevLength_ = prevLength;
    prevDistance_ = prevDistance;
    matchAvailable_ = available;
}

}  // namespace morvel
