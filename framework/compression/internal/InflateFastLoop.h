#pragma once
// The inflate decoder's table entry layout, output sinks and fast decoding loop, shared by the
// portable build (InflateDecoder.cpp) and the BMI2 one (InflateFastLoopBmi2.cpp). Everything
// here has internal linkage, so that each file keeps its own code for its instruction set.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/compression/InflateDecoder.h"

namespace morvel::detail::inflate {

// Where the fast loop starts and, afterwards, where it stopped.
struct FastState {
    uint64_t bits;
    int count;
    size_t pos;
    const uint8_t* in;
    size_t last;  // the last input position with kFastLoopInput bytes after it
    uint8_t* ring;
    uint64_t decoded;
    uint8_t* directStart;  // the sink's destination during a direct read, null otherwise
    uint64_t directBase;
    uint64_t memberStart;
};

// The input bytes the fast loop needs buffered ahead: two refills of eight bytes in one step.
constexpr size_t kFastLoopInput = 16;

enum class FastStop { more, endOfBlock, badLiteral, badLength, badDistance, tooFar };

using FastLoop = FastStop (*)(FastState&, const InflateDecoder::Huff&, const InflateDecoder::Huff&, uint64_t);

// One loop for each output of the decoder.
struct FastLoops {
    FastLoop ring;
    FastLoop direct;
};

extern const FastLoops kPortableLoops;
// Compiled with -mbmi2: use only where the CPU has BMI2.
extern const FastLoops kBmi2Loops;

// The loops that decoders constructed on this thread take: BMI2 ones where the CPU has them.
// Tests set it to hold one against the other.
const FastLoops*& fastLoopsForNewDecoders() noexcept;

namespace {

constexpr size_t kRingMask = InflateDecoder::kRingSize - 1;
// Room past the ring's end for match copies that move eight bytes at a time.
constexpr size_t kRingPadding = 64;
constexpr uint32_t kFastMask = (1u << InflateDecoder::kFastBits) - 1;
constexpr uint32_t kDistanceRootMask = (1u << InflateDecoder::kDistanceRootBits) - 1;

// A table entry: the bits a code takes with its extra bits in bits 0-7 (so that one shift by the
// entry consumes both), the code's own length in bits 8-11 (for a link: the subtable's index
// bits), what it is in bits 12-15, and its value (a literal or code-length symbol, a length or
// distance base, or a subtable's offset) from bit 16. A literal and a length or distance each
// have a kind bit of their own, so that the loop tells them apart with one test. An unassigned
// code reads as 0.
enum EntryKind : uint32_t {
    kUnassigned = 0,
    kValue = 1u << 15,      // a literal, or a code-length symbol
    kBaseExtra = 1u << 14,  // a match length or distance: base plus the extra bits
    kEndBlock = 1u << 12,   // the end-of-block symbol
    kBadSymbol = 2u << 12,  // literal/length 286, 287 or distance 30, 31: coded but meaningless
    kLink = 3u << 12,       // a longer code: look again in the subtable
};
constexpr uint32_t kKindMask = 15u << 12;

constexpr uint32_t makeEntry(uint32_t kind, uint32_t value, int codeLength, int extra = 0) {
    const int taken = kind == kLink ? 0 : codeLength + extra;
    return kind | value << 16 | uint32_t(codeLength) << 8 | uint32_t(taken);
}

inline uint32_t kindOf(uint32_t entry) {
    return entry & kKindMask;
}
inline int codeLengthOf(uint32_t entry) {
    return int(entry >> 8 & 15);
}
// The code's length plus its extra bits, at most 28.
inline int takenOf(uint32_t entry) {
    return int(entry & 0xFF);
}
inline int extraOf(uint32_t entry) {
    return takenOf(entry) - codeLengthOf(entry);
}
// The same as a shift count: a shift takes only the low six bits of its count, so no mask
// stands between a table load and the next one.
inline uint32_t shiftOf(uint32_t entry) {
    return entry & 63;
}

// The entry a link leads to, for the bits after the root's.
inline uint32_t followLink(const InflateDecoder::Huff& table, uint32_t link, uint64_t bits) {
    const uint32_t index = uint32_t(bits >> table.rootBits) & ((1u << codeLengthOf(link)) - 1);
    return table.entries[(link >> 16) + index];
}

// The entry for the code that starts the bits (at least 15 of them).
inline uint32_t lookup(const InflateDecoder::Huff& table, uint64_t bits) {
    const uint32_t entry = table.entries[bits & ((1u << table.rootBits) - 1)];
    return kindOf(entry) == kLink ? followLink(table, entry, bits) : entry;
}

// The length or distance an entry and the bits after its code give; consumes code and extra bits.
inline uint32_t takeBaseExtra(uint32_t entry, uint64_t& bits, uint32_t& count) {
    const uint64_t taken = bits & ((uint64_t(1) << shiftOf(entry)) - 1);
    const uint32_t value = (entry >> 16) + uint32_t(taken >> codeLengthOf(entry));
    bits >>= shiftOf(entry);
    count -= entry;
    return value;
}

// Copies length bytes from d - distance to d in order, so that an overlapping copy repeats the
// pattern. Up to kCopyOvershoot bytes past d + length may be written (and are overwritten later).
constexpr size_t kCopyOvershoot = 31;

inline void copyForward(uint8_t* d, uint32_t distance, uint32_t length) {
    const uint8_t* s = d - distance;
    uint8_t* const end = d + length;
    if (distance >= 16) {
        // Most matches are short: two chunks cover up to 32 bytes with one branch.
        std::memcpy(d, s, 16);
        std::memcpy(d + 16, s + 16, 16);
        while (d + 32 < end) {
            d += 32;
            s += 32;
            std::memcpy(d, s, 16);
            std::memcpy(d + 16, s + 16, 16);
        }
        return;
    }
    if (distance < 8) {
        // The pattern in a register: its first `distance` bytes repeated to eight (a product
        // whose terms do not overlap), then each next eight bytes are the last ones shifted on
        // by 8 mod distance, so that no load waits for the stores just made.
        static constexpr uint64_t kRepeat[8] = {0,
                                                0x0101010101010101,
                                                0x0001000100010001,
                                                0x0001000001000001,
                                                0x0000000100000001,
                                                0x0000010000000001,
                                                0x0001000000000001,
                                                0x0100000000000001};
        static constexpr uint8_t kEightModDistance[8] = {0, 0, 0, 2, 0, 3, 2, 1};
        uint64_t word;
        std::memcpy(&word, s, 8);
        word = (word & ((uint64_t(1) << 8 * distance) - 1)) * kRepeat[distance];
        const uint32_t down = 8 * kEightModDistance[distance];
        const uint32_t up = 8 * distance - down;
        for (;;) {
            std::memcpy(d, &word, 8);
            d += 8;
            if (d >= end)
                return;
            word = word >> down | word << up;
        }
    }
    while (d < end) {
        std::memcpy(d, s, 8);
        d += 8;
        s += 8;
    }
}

// Copies length bytes from distance back to the ring position of byte `at`. The overshoot of
// copyForward lands on bytes older than the window or in the padding.
inline void copyMatch(uint8_t* ring, uint64_t at, uint32_t distance, uint32_t length) {
    const size_t to = size_t(at & kRingMask);
    const size_t from = size_t((at - distance) & kRingMask);
    if (to + length > InflateDecoder::kRingSize || from > to) {
        for (uint32_t i = 0; i < length; ++i)
            ring[(to + i) & kRingMask] = ring[(from + i) & kRingMask];
        return;
    }
    copyForward(ring + to, distance, length);
}

static_assert(kRingPadding >= kCopyOvershoot);
// The fast loop checks the output limit before up to two literals and a match.
static_assert(InflateDecoder::kDirectMargin >= 2 + 258 + kCopyOvershoot);

// Where decoded bytes go; both count the bytes decoded so far.
// The ring: byte k in slot k mod kRingSize.
class RingSink {
public:
    RingSink(uint8_t* ring, uint64_t decoded, uint8_t* /*start*/, uint64_t /*base*/) : ring_(ring), out_(decoded) {}
    uint64_t count() const { return out_; }
    void literal(uint8_t byte) { ring_[out_++ & kRingMask] = byte; }
    void match(uint32_t distance, uint32_t length) {
        copyMatch(ring_, out_, distance, length);
        out_ += length;
    }
    // Where the next bytes go in one piece; n is lowered to what fits there.
    uint8_t* piece(size_t& n) {
        const size_t slot = size_t(out_ & kRingMask);
        n = std::min(n, InflateDecoder::kRingSize - slot);
        return ring_ + slot;
    }
    void advance(size_t n) { out_ += n; }

    // For the fast loop: whether the count is below the target, and a match that must not
    // reach back before the member's first byte (false, and nothing copied, if it does).
    void setTarget(uint64_t target, uint64_t memberStart) {
        target_ = target;
        memberStart_ = memberStart;
    }
    bool wantsMore() const { return out_ < target_; }
    bool matchWithin(uint32_t distance, uint32_t length) {
        if (distance > out_ - memberStart_)
            return false;
        match(distance, length);
        return true;
    }

private:
    uint8_t* ring_;
    uint64_t out_;
    uint64_t target_ = 0;
    uint64_t memberStart_ = 0;
};

// A reader's destination, which receives byte `base` at `start`; older bytes are in the ring.
// At least kDirectMargin bytes of room are left after every stop, for overshooting matches.
class DirectSink {
public:
    DirectSink(uint8_t* ring, uint64_t decoded, uint8_t* start, uint64_t base)
        : ring_(ring), start_(start), base_(base), p_(start + (decoded - base)) {}
    uint64_t count() const { return base_ + uint64_t(p_ - start_); }
    void literal(uint8_t byte) { *p_++ = byte; }
    void match(uint32_t distance, uint32_t length) {
        if (distance <= uint64_t(p_ - start_))
            copyForward(p_, distance, length);
        else
            copyFromRing(distance, length);
        p_ += length;
    }
    uint8_t* piece(size_t& /*n*/) { return p_; }
    void advance(size_t n) { p_ += n; }

    // As RingSink's. The limits are pointers into the destination, so that each check is one
    // comparison: `floor_` is the first byte a match may reach back to without the ring.
    void setTarget(uint64_t target, uint64_t memberStart) {
        limit_ = start_ + (target - base_);
        floor_ = memberStart > base_ ? start_ + (memberStart - base_) : start_;
        memberStart_ = memberStart;
    }
    bool wantsMore() const { return p_ < limit_; }
    bool matchWithin(uint32_t distance, uint32_t length) {
        if (distance <= size_t(p_ - floor_)) {
            copyForward(p_, distance, length);
        } else {
            if (floor_ != start_ || distance > count() - memberStart_)
                return false;
            copyFromRing(distance, length);
        }
        p_ += length;
        return true;
    }

private:
    // A match reaching back before this read's first byte, at most once per 32 KiB read.
    void copyFromRing(uint32_t distance, uint32_t length) {
        const uint64_t first = count() - distance;
        for (uint32_t i = 0; i < length; ++i) {
            const uint64_t k = first + i;
            p_[i] = k < base_ ? ring_[k & kRingMask] : start_[k - base_];
        }
    }

    const uint8_t* ring_;
    uint8_t* start_;
    uint64_t base_;
    uint8_t* p_;
    uint8_t* limit_ = nullptr;
    uint8_t* floor_ = nullptr;
    uint64_t memberStart_ = 0;
};

// Decodes while at least kFastLoopInput bytes are buffered, with no per-bit checks; stops at
// the target, at the end of the block or at the first error.
template <class Sink>
FastStop fastLoop(FastState& state, const InflateDecoder::Huff& lit, const InflateDecoder::Huff& dist,
                  uint64_t target) {
    // Locals, so that the byte stores into the output do not force every field to be reloaded.
    uint64_t bits = state.bits;
    // The bits held are its low byte: a code is consumed by subtracting its whole entry, whose
    // low byte is what it takes, so that no mask stands in the way.
    uint32_t count = uint32_t(state.count);
    const uint8_t* p = state.in + state.pos;
    const uint8_t* const last = state.in + state.last;
    Sink sink(state.ring, state.decoded, state.directStart, state.directBase);
    sink.setTarget(target, state.memberStart);
    FastStop stop = FastStop::more;
    // Whole bytes up to 56..63 bits, all of them real input. The next entry is looked up before
    // a refill, which only adds bits above the counted ones.
    auto refill = [&] {
        uint64_t word;
        std::memcpy(&word, p, 8);
        bits |= word << (count & 63);
        p += (~count & 63) >> 3;
        count |= 56;
    };
    // The root entry of the next code, looked up before the refill and before the previous
    // match is copied, so that the load overlaps them. Unassigned means "look it up after the
    // refill".
    uint32_t entry = kUnassigned;
    // Writes the literal of `entry`, consumes its code and looks up the next; true when that
    // is a literal too.
    auto takeLiteral = [&] {
        bits >>= shiftOf(entry);
        count -= entry;
        sink.literal(uint8_t(entry >> 16));
        entry = lit.entries[bits & kFastMask];
        return (entry & kValue) != 0;
    };
    while (sink.wantsMore() && p <= last) {
        refill();
        if (entry & kValue) {
            // Up to two more literals fit in what the refill brought (3 × 15 bits), and at
            // least a root lookup's bits are left after them.
            if (takeLiteral() && takeLiteral()) {
                takeLiteral();
                continue;
            }
            // A match after one or two literals goes on from here, after a refill as at the top.
            if (!(entry & kBaseExtra))
                continue;
            refill();
        } else if (!(entry & kBaseExtra)) {
            // A link, an entry looked up with too few bits, or a stop.
            entry = lookup(lit, bits);
            if (entry & kValue) {
                takeLiteral();
                continue;
            }
            if (!(entry & kBaseExtra)) {
                if (entry == kUnassigned) {
                    stop = FastStop::badLiteral;
                    break;
                }
                bits >>= codeLengthOf(entry);
                count -= codeLengthOf(entry);
                stop = kindOf(entry) == kEndBlock ? FastStop::endOfBlock : FastStop::badLength;
                break;
            }
        }
        // At most 48 bits for the whole match, so that 8 are left after it: the next entry is
        // looked up again after the refill unless they are at least a root lookup's.
        const uint32_t matchLength = takeBaseExtra(entry, bits, count);
        uint32_t distEntry = dist.entries[bits & kDistanceRootMask];
        if (!(distEntry & kBaseExtra)) {
            if (kindOf(distEntry) == kLink)
                distEntry = followLink(dist, distEntry, bits);
            if (!(distEntry & kBaseExtra)) {
                stop = FastStop::badDistance;
                break;
            }
        }
        const uint32_t distance = takeBaseExtra(distEntry, bits, count);
        entry = lit.entries[bits & kFastMask];
        if (uint8_t(count) < InflateDecoder::kFastBits)
            entry = kUnassigned;
        if (!sink.matchWithin(distance, matchLength)) {
            stop = FastStop::tooFar;
            break;
        }
    }
    count &= 0xFF;
    state.bits = bits & ((uint64_t(1) << count) - 1);  // drop what was loaded but not counted
    state.count = int(count);
    state.pos = size_t(p - state.in);
    state.decoded = sink.count();
    return stop;
}

}  // namespace

}  // namespace morvel::detail::inflate
