#include "framework/compression/InflateDecoder.h"

#include <algorithm>
#include <cstring>

#include "framework/compression/DeflateTables.h"
#include "framework/core/Adler32.h"
#include "framework/core/Crc32.h"
#include "framework/system/InputStream.h"

namespace morvel {

namespace {

using namespace detail::deflate;

constexpr size_t kRingMask = InflateDecoder::kRingSize - 1;
// Room past the ring's end for match copies that move eight bytes at a time.
constexpr size_t kRingPadding = 64;
constexpr uint32_t kFastMask = (1u << InflateDecoder::kFastBits) - 1;

uint32_t reverseBits(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i, code >>= 1)
        reversed = (reversed << 1) | (code & 1);
    return reversed;
}

}  // namespace

bool InflateDecoder::Huff::build(const uint8_t* lengths, int count) {
    std::memset(counts, 0, sizeof counts);
    for (int s = 0; s < count; ++s)
        ++counts[lengths[s]];
    counts[0] = 0;
    int left = 1;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
        left = 2 * left - counts[length];
        if (left < 0)
            return false;
    }
    uint16_t offsets[kMaxCodeLength + 2] = {};
    for (int length = 1; length <= kMaxCodeLength; ++length)
        offsets[length + 1] = uint16_t(offsets[length] + counts[length]);
    for (int s = 0; s < count; ++s)
        if (lengths[s] != 0)
            symbols[offsets[lengths[s]]++] = uint16_t(s);

    std::memset(fast, 0, sizeof fast);
    uint32_t code = 0;
    int index = 0;
    for (int length = 1; length <= kFastBits; ++length, code <<= 1) {
        for (int k = 0; k < counts[length]; ++k, ++code) {
            uint16_t entry = uint16_t(length | symbols[index++] << 4);
            for (uint32_t slot = reverseBits(code, length); slot < (1u << kFastBits); slot += 1u << length)
                fast[slot] = entry;
        }
    }
    return true;
}

const InflateDecoder::Huff& InflateDecoder::fixedLit() {
    static const Huff table = [] {
        uint8_t lengths[288];
        for (int s = 0; s < 288; ++s)
            lengths[s] = uint8_t(fixedLitLenLength(s));
        Huff h;
        h.build(lengths, 288);
        return h;
    }();
    return table;
}

const InflateDecoder::Huff& InflateDecoder::fixedDist() {
    static const Huff table = [] {
        uint8_t lengths[kNumDistCodes];
        std::fill(std::begin(lengths), std::end(lengths), uint8_t(kFixedDistLength));
        Huff h;
        h.build(lengths, kNumDistCodes);
        return h;
    }();
    return table;
}

InflateDecoder::InflateDecoder(InputStream& input, CompressionFormat format)
    : input_(input),
      format_(format),
      inBuffer_(new uint8_t[kInputChunk]),
      ring_(new uint8_t[kRingSize + kRingPadding]()),
      lit_(new Huff),
      dist_(new Huff) {}

InflateDecoder::~InflateDecoder() = default;

bool InflateDecoder::fail(const char* message) {
    if (state_ != State::failed) {
        error_ = message;
        state_ = State::failed;
    }
    return false;
}

// ---- input and bits

bool InflateDecoder::refillInput() {
    int64_t got = input_.read(inBuffer_.get(), int64_t(kInputChunk));
    inPos_ = 0;
    inCount_ = got > 0 ? size_t(got) : 0;
    inputEnded_ = inCount_ == 0;
    return !inputEnded_;
}

int InflateDecoder::nextByteRaw() {
    if (inPos_ == inCount_ && (inputEnded_ || !refillInput()))
        return -1;
    return inBuffer_[inPos_++];
}

inline void InflateDecoder::ensure(int count) {
    while (bitCount_ < count) {
        int byte = nextByteRaw();
        if (byte < 0) {
            ++overrun_;
            byte = 0;
        }
        bitBuffer_ |= uint64_t(byte) << bitCount_;
        bitCount_ += 8;
    }
}

inline uint32_t InflateDecoder::peekBits(int count) {
    ensure(count);
    return uint32_t(bitBuffer_ & ((uint64_t(1) << count) - 1));
}

inline uint32_t InflateDecoder::getBits(int count) {
    if (count == 0)
        return 0;
    uint32_t value = peekBits(count);
    bitBuffer_ >>= count;
    bitCount_ -= count;
    return value;
}

void InflateDecoder::dropToByteBoundary() {
    int drop = bitCount_ & 7;
    bitBuffer_ >>= drop;
    bitCount_ -= drop;
}

inline int InflateDecoder::decodeSymbol(const Huff& table) {
    ensure(kMaxCodeLength);
    uint32_t entry = table.fast[bitBuffer_ & kFastMask];
    if (entry != 0) {
        int length = int(entry & 15);
        bitBuffer_ >>= length;
        bitCount_ -= length;
        return int(entry >> 4);
    }
    // Longer codes: canonical decoding one bit at a time (RFC 1951 3.2.2).
    uint64_t bits = bitBuffer_;
    int code = 0;
    int first = 0;
    int index = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length, bits >>= 1) {
        code |= int(bits & 1);
        int count = table.counts[length];
        if (code - first < count) {
            bitBuffer_ >>= length;
            bitCount_ -= length;
            return table.symbols[index + code - first];
        }
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

// ---- states

bool InflateDecoder::readHeader() {
    if (format_ == CompressionFormat::detect) {
        uint32_t first = peekBits(16);
        if (overrun_ >= 2)
            return fail("empty input");
        uint32_t b0 = first & 0xFF;
        uint32_t b1 = first >> 8;
        if (b0 == 0x1F && b1 == 0x8B)
            format_ = CompressionFormat::gzip;
        else if ((b0 & 0x0F) == 8 && b0 <= 0x7F && (b0 << 8 | b1) % 31 == 0)
            format_ = CompressionFormat::zlib;
        else
            format_ = CompressionFormat::raw;
    }
    if (format_ == CompressionFormat::zlib) {
        uint32_t cmf = getBits(8);
        uint32_t flg = getBits(8);
        if ((cmf & 0x0F) != 8 || (cmf << 8 | flg) % 31 != 0)
            return fail("bad zlib header");
        if (flg & 0x20)
            return fail("zlib preset dictionaries are not supported");
        adler_ = 1;
    } else if (format_ == CompressionFormat::gzip) {
        if (getBits(8) != 0x1F || getBits(8) != 0x8B)
            return fail("bad gzip header");
        if (getBits(8) != 8)
            return fail("unsupported gzip compression method");
        uint32_t flags = getBits(8);
        for (int i = 0; i < 6; ++i)  // modification time, XFL, OS
            getBits(8);
        if (flags & 0x04) {
            uint32_t extraLength = getBits(16);
            for (uint32_t i = 0; i < extraLength && !truncated(); ++i)
                getBits(8);
        }
        for (uint32_t zeroEnded : {0x08u, 0x10u})  // file name, comment
            if (flags & zeroEnded)
                while (getBits(8) != 0 && !truncated()) {
                }
        if (flags & 0x02)
            getBits(16);
        crc_ = 0;
        memberStart_ = decoded_;
    }
    if (truncated())
        return fail("truncated header");
    state_ = State::blockHeader;
    return true;
}

bool InflateDecoder::readBlockHeader() {
    if (finalBlock_) {
        state_ = State::trailer;
        return true;
    }
    finalBlock_ = getBits(1) != 0;
    switch (getBits(2)) {
        case 0: {
            dropToByteBoundary();
            uint32_t length = getBits(16);
            uint32_t complement = getBits(16);
            if (length != (~complement & 0xFFFF))
                return fail("stored block length mismatch");
            storedLeft_ = length;
            state_ = State::storedBlock;
            break;
        }
        case 1:
            fixedTables_ = true;
            state_ = State::huffmanBlock;
            break;
        case 2:
            if (!readDynamicTables())
                return false;
            fixedTables_ = false;
            state_ = State::huffmanBlock;
            return true;
        default:
            return fail("invalid block type");
    }
    if (truncated())
        return fail("unexpected end of data");
    return true;
}

bool InflateDecoder::readDynamicTables() {
    const uint32_t hlit = getBits(5);
    const uint32_t hdist = getBits(5);
    const uint32_t hclen = getBits(4);
    if (hlit > 29 || hdist > 29)
        return fail("bad dynamic block counts");
    uint8_t clLengths[kNumClCodes] = {};
    for (uint32_t i = 0; i < hclen + 4; ++i)
        clLengths[kClOrder[i]] = uint8_t(getBits(3));
    Huff clTable;
    if (!clTable.build(clLengths, kNumClCodes))
        return fail("bad code length code");

    const uint32_t litCount = hlit + 257;
    const uint32_t total = litCount + hdist + 1;
    uint8_t lengths[kNumLitLenSymbols + kNumDistCodes];
    uint32_t i = 0;
    while (i < total) {
        int symbol = decodeSymbol(clTable);
        if (symbol < 0)
            return fail("bad code length symbol");
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            continue;
        }
        uint8_t value = 0;
        uint32_t repeat;
        if (symbol == 16) {
            if (i == 0)
                return fail("repeat with no previous length");
            value = lengths[i - 1];
            repeat = 3 + getBits(2);
        } else if (symbol == 17) {
            repeat = 3 + getBits(3);
        } else {
            repeat = 11 + getBits(7);
        }
        if (i + repeat > total)
            return fail("too many code lengths");
        std::memset(lengths + i, value, repeat);
        i += repeat;
    }
    if (lengths[kEndOfBlock] == 0)
        return fail("no end-of-block code");
    if (!lit_->build(lengths, int(litCount)))
        return fail("bad literal/length code");
    if (!dist_->build(lengths + litCount, int(hdist + 1)))
        return fail("bad distance code");
    if (truncated())
        return fail("truncated block header");
    return true;
}

bool InflateDecoder::copyStored(uint64_t target) {
    uint8_t* ring = ring_.get();
    while (storedLeft_ > 0 && decoded_ < target) {
        if (bitCount_ >= 8) {
            // Whole bytes still held in the accumulator come first; padding is not data.
            if (uint64_t(bitCount_ - 8) < 8 * uint64_t(overrun_))
                return fail("unexpected end of stored block");
            ring[decoded_++ & kRingMask] = uint8_t(bitBuffer_);
            bitBuffer_ >>= 8;
            bitCount_ -= 8;
            --storedLeft_;
            continue;
        }
        if (inPos_ == inCount_ && (inputEnded_ || !refillInput()))
            return fail("unexpected end of stored block");
        size_t slot = size_t(decoded_ & kRingMask);
        size_t n = std::min<uint64_t>({storedLeft_, target - decoded_, inCount_ - inPos_, kRingSize - slot});
        std::memcpy(ring + slot, inBuffer_.get() + inPos_, n);
        inPos_ += n;
        decoded_ += n;
        storedLeft_ -= uint32_t(n);
    }
    if (storedLeft_ == 0)
        state_ = State::blockHeader;
    return true;
}

inline void InflateDecoder::copyMatch(uint32_t distance, uint32_t length) {
    uint8_t* ring = ring_.get();
    const size_t to = size_t(decoded_ & kRingMask);
    const size_t from = size_t((decoded_ - distance) & kRingMask);
    decoded_ += length;
    if (to + length <= kRingSize && from < to) {
        uint8_t* d = ring + to;
        const uint8_t* s = ring + from;
        if (distance >= 8) {
            // Eight bytes at a time; the overshoot lands on bytes older than the window or in
            // the padding, and is overwritten before it is ever read.
            uint8_t* end = d + length;
            do {
                std::memcpy(d, s, 8);
                d += 8;
                s += 8;
            } while (d < end);
        } else if (distance == 1) {
            std::memset(d, *s, length);
        } else {
            for (uint32_t i = 0; i < length; ++i)
                d[i] = s[i];
        }
        return;
    }
    for (uint32_t i = 0; i < length; ++i)
        ring[(to + i) & kRingMask] = ring[(from + i) & kRingMask];
}

bool InflateDecoder::decodeHuffman(uint64_t target) {
    const Huff& lit = fixedTables_ ? fixedLit() : *lit_;
    const Huff& dist = fixedTables_ ? fixedDist() : *dist_;
    uint8_t* ring = ring_.get();
    while (decoded_ < target) {
        if (inCount_ - inPos_ >= 8) {
            // Plenty of input: take whole bytes up to 56..63 bits at once, enough for a literal or
            // a whole match (15 + 5 + 15 + 13 bits) without further refills.
            uint64_t word;
            std::memcpy(&word, inBuffer_.get() + inPos_, 8);
            bitBuffer_ |= word << bitCount_;
            inPos_ += size_t(63 - bitCount_) >> 3;
            bitCount_ |= 56;
            bitBuffer_ &= ~uint64_t(0) >> (64 - bitCount_);
        }
        int symbol = decodeSymbol(lit);
        if (symbol < 0)
            return fail(truncated() || uint64_t(bitCount_) < kMaxCodeLength + 8 * uint64_t(overrun_)
                            ? "unexpected end of data"
                            : "bad literal/length symbol");
        // Bits taken from the padding after the input's end are no data: nothing decoded from
        // them is delivered.
        if (truncated())
            return fail("unexpected end of data");
        if (symbol < 256) {
            ring[decoded_++ & kRingMask] = uint8_t(symbol);
            continue;
        }
        if (symbol == kEndOfBlock) {
            state_ = State::blockHeader;
            return true;
        }
        if (symbol > 285)
            return fail("bad length symbol");
        const int lengthIndex = symbol - 257;
        const uint32_t length = kLenBase[lengthIndex] + getBits(kLenExtra[lengthIndex]);
        const int distSymbol = decodeSymbol(dist);
        if (distSymbol < 0 || distSymbol > 29)
            return fail("bad distance symbol");
        const uint32_t distance = kDistBase[distSymbol] + getBits(kDistExtra[distSymbol]);
        if (truncated())
            return fail("unexpected end of data");
        if (distance > uint32_t(kMaxDistance) || distance > decoded_ - memberStart_)
            return fail("distance too far back");
        copyMatch(distance, length);
    }
    return true;
}

bool InflateDecoder::readTrailer() {
    updateChecksum();
    dropToByteBoundary();
    if (format_ == CompressionFormat::gzip) {
        uint32_t crc = getBits(32);
        uint32_t size = getBits(32);
        if (truncated())
            return fail("truncated gzip trailer");
        if (crc != crc_)
            return fail("gzip CRC mismatch");
        if (size != uint32_t(decoded_ - memberStart_))
            return fail("gzip length mismatch");
        if (peekBits(16) == 0x8B1F) {
            finalBlock_ = false;
            state_ = State::header;
            return true;
        }
    } else if (format_ == CompressionFormat::zlib) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | getBits(8);
        if (truncated())
            return fail("truncated zlib trailer");
        if (value != adler_)
            return fail("zlib checksum mismatch");
    }
    state_ = State::done;
    return true;
}

void InflateDecoder::updateChecksum() {
    while (checksummed_ < decoded_) {
        size_t slot = size_t(checksummed_ & kRingMask);
        size_t n = size_t(std::min<uint64_t>(decoded_ - checksummed_, kRingSize - slot));
        if (format_ == CompressionFormat::gzip)
            crc_ = ~Crc32::updateRaw(~crc_, ring_.get() + slot, n);
        else if (format_ == CompressionFormat::zlib)
            adler_ = adler32(adler_, ring_.get() + slot, n);
        checksummed_ += n;
    }
}

bool InflateDecoder::decodeSome() {
    const uint64_t target = delivered_ + kDecodeAhead;
    bool running = true;
    while (running && decoded_ < target) {
        switch (state_) {
            case State::header: running = readHeader(); break;
            case State::blockHeader: running = readBlockHeader(); break;
            case State::storedBlock: running = copyStored(target); break;
            case State::huffmanBlock: running = decodeHuffman(target); break;
            case State::trailer: running = readTrailer(); break;
            case State::done:
            case State::failed: running = false; break;
        }
    }
    updateChecksum();
    return state_ != State::failed;
}

unsigned long InflateDecoder::read(unsigned char* destination, unsigned long size) {
    unsigned long copied = 0;
    while (copied < size) {
        if (decoded_ == delivered_) {
            if (state_ == State::done || state_ == State::failed)
                break;
            decodeSome();
            continue;
        }
        size_t slot = size_t(delivered_ & kRingMask);
        size_t n = size_t(std::min<uint64_t>({decoded_ - delivered_, uint64_t(size - copied), kRingSize - slot}));
        std::memcpy(destination + copied, ring_.get() + slot, n);
        delivered_ += n;
        copied += n;
    }
    return copied;
}

}  // namespace morvel
