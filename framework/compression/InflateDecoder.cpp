#include "framework/compression/InflateDecoder.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "framework/compression/DeflateTables.h"
#include "framework/compression/internal/InflateFastLoop.h"
#include "framework/core/Adler32.h"
#include "framework/core/CpuFeatures.h"
#include "framework/core/Crc32.h"
#include "framework/system/InputStream.h"

namespace morvel {

namespace {

using namespace detail::deflate;
using namespace detail::inflate;

uint32_t reverseBits(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i, code >>= 1)
        reversed = (reversed << 1) | (code & 1);
    return reversed;
}

}  // namespace

namespace {

uint32_t entryFor(InflateDecoder::Alphabet alphabet, int symbol, int codeLength) {
    using Alphabet = InflateDecoder::Alphabet;
    if (alphabet == Alphabet::codeLength || (alphabet == Alphabet::literalLength && symbol < kEndOfBlock))
        return makeEntry(kValue, uint32_t(symbol), codeLength);
    if (alphabet == Alphabet::literalLength) {
        if (symbol == kEndOfBlock)
            return makeEntry(kEndBlock, 0, codeLength);
        const int index = symbol - (kEndOfBlock + 1);
        if (index >= kNumLengthCodes)
            return makeEntry(kBadSymbol, 0, codeLength);
        return makeEntry(kBaseExtra, kLenBase[size_t(index)], codeLength, kLenExtra[size_t(index)]);
    }
    if (symbol >= kNumDistCodes)
        return makeEntry(kBadSymbol, 0, codeLength);
    return makeEntry(kBaseExtra, kDistBase[size_t(symbol)], codeLength, kDistExtra[size_t(symbol)]);
}

}  // namespace

bool InflateDecoder::Huff::build(const uint8_t* lengths, int count, Alphabet alphabet) {
    rootBits = alphabet == Alphabet::distance ? kDistanceRootBits : kFastBits;
    uint16_t counts[kMaxCodeLength + 1] = {};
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
    uint16_t symbols[288];
    for (int s = 0; s < count; ++s)
        if (lengths[s] != 0)
            symbols[offsets[lengths[s]]++] = uint16_t(s);

    // Canonical codes, bit-reversed as they arrive; the longest under each root prefix sizes
    // that prefix's subtable.
    const uint32_t rootMask = (1u << rootBits) - 1;
    struct Code {
        uint32_t reversed;
        int length;
    };
    Code codes[288];
    uint8_t longest[1 << kFastBits] = {};
    uint32_t code = 0;
    int index = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length, code <<= 1)
        for (int k = 0; k < counts[length]; ++k, ++code, ++index) {
            codes[index] = {reverseBits(code, length), length};
            if (length > rootBits) {
                uint8_t& l = longest[codes[index].reversed & rootMask];
                l = uint8_t(std::max<int>(l, length));
            }
        }

    // The root, shortest codes first: before each longer length the table doubles, so that a
    // code's entry ends up in every slot whose low bits are the code.
    int i = 0;
    entries[0] = kUnassigned;
    for (uint32_t size = 1, length = 1; length <= uint32_t(rootBits); ++length, size *= 2) {
        std::memcpy(entries + size, entries, sizeof(uint32_t) * size);
        for (; i < index && codes[i].length == int(length); ++i)
            entries[codes[i].reversed] = entryFor(alphabet, symbols[i], int(length));
    }
    uint32_t next = rootMask + 1;
    for (; i < index; ++i) {
        const auto [reversed, length] = codes[i];
        const uint32_t entry = entryFor(alphabet, symbols[i], length);
        uint32_t& link = entries[reversed & rootMask];
        if (link == 0) {
            const int bits = longest[reversed & rootMask] - rootBits;
            link = makeEntry(kLink, next, bits);
            std::memset(entries + next, 0, sizeof(uint32_t) << bits);
            next += 1u << bits;
        }
        const uint32_t size = 1u << codeLengthOf(link);
        for (uint32_t slot = reversed >> rootBits; slot < size; slot += 1u << (length - rootBits))
            entries[(link >> 16) + slot] = entry;
    }
    return true;
}

const InflateDecoder::Huff& InflateDecoder::fixedLit() {
    static const auto table = [] {
        uint8_t lengths[288];
        for (int s = 0; s < 288; ++s)
            lengths[s] = uint8_t(fixedLitLenLength(s));
        Huff h;
        h.build(lengths, 288, Alphabet::literalLength);
        return h;
    }();
    return table;
}

const InflateDecoder::Huff& InflateDecoder::fixedDist() {
    static const auto table = [] {
        uint8_t lengths[kNumDistCodes];
        std::fill(std::begin(lengths), std::end(lengths), uint8_t(kFixedDistLength));
        Huff h;
        h.build(lengths, kNumDistCodes, Alphabet::distance);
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
      dist_(new Huff),
      codeLengths_(new Huff),
      fastLoops_(fastLoopsForNewDecoders()) {}

InflateDecoder::~InflateDecoder() = default;

namespace detail::inflate {

const FastLoops kPortableLoops{fastLoop<RingSink>, fastLoop<DirectSink>};

const FastLoops*& fastLoopsForNewDecoders() noexcept {
    thread_local const FastLoops* loops = cpuFeatures().bmi2 ? &kBmi2Loops : &kPortableLoops;
    return loops;
}

}  // namespace detail::inflate

bool InflateDecoder::fail(const char* message) {
    return fail(message, getInputOffset());
}

bool InflateDecoder::fail(const char* message, std::int64_t offset) {
    if (state_ != State::failed) {
        error_ = message;
        errorOffset_ = offset;
        state_ = State::failed;
    }
    return false;
}

Error InflateDecoder::getError() const {
    return state_ == State::failed ? Error::at(String(error_), errorOffset_) : Error{};
}

std::int64_t InflateDecoder::getInputOffset() const noexcept {
    const auto taken = std::int64_t(inputBefore_ + inPos_);
    // Bits held but not consumed; the zero bytes supplied past the end are no input.
    const std::int64_t held = std::int64_t(bitCount_) - 8 * std::int64_t(overrun_);
    return held > 0 ? taken - (held + 7) / 8 : taken;
}

// ---- input and bits

bool InflateDecoder::refillInput() {
    // After a stored block the next block is likely stored too: reading only its header's bytes
    // lets its data go from the stream straight to the output rather than through the buffer.
    const size_t wanted = storedEnded_ ? kStoredHeaderRead : kInputChunk;
    storedEnded_ = false;
    int64_t got = input_.read(inBuffer_.get(), int64_t(wanted));
    inputBefore_ += inCount_;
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

// The entry of the next code, consumed unless unassigned; its extra bits stay.
inline uint32_t InflateDecoder::decodeEntry(const Huff& table) {
    ensure(kMaxCodeLength);
    const uint32_t entry = lookup(table, bitBuffer_);
    if (entry != kUnassigned) {
        bitBuffer_ >>= codeLengthOf(entry);
        bitCount_ -= codeLengthOf(entry);
    }
    return entry;
}

// ---- states

bool InflateDecoder::readHeader() {
    // A bad header field is reported where the header starts (the field's own byte for the
    // flags and the method).
    const std::int64_t headerAt = getInputOffset();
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
            return fail("bad zlib header", headerAt);
        if (flg & 0x20)
            return fail("zlib preset dictionaries are not supported", headerAt + 1);
        adler_ = 1;
    } else if (format_ == CompressionFormat::gzip) {
        if (getBits(8) != 0x1F || getBits(8) != 0x8B)
            return fail("bad gzip header", headerAt);
        if (getBits(8) != 8)
            return fail("unsupported gzip compression method", headerAt + 2);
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
    const uint32_t type = getBits(2);
    storedEnded_ = storedEnded_ && type == 0;  // a Huffman block refills in whole chunks
    switch (type) {
        case 0: {
            dropToByteBoundary();
            const std::int64_t lengthsAt = getInputOffset();
            uint32_t length = getBits(16);
            uint32_t complement = getBits(16);
            if (length != (~complement & 0xFFFF))
                return fail("stored block length mismatch", lengthsAt);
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
    const Huff& clTable = *codeLengths_;
    if (!codeLengths_->build(clLengths, kNumClCodes, Alphabet::codeLength))
        return fail("bad code length code");

    const uint32_t litCount = hlit + 257;
    const uint32_t total = litCount + hdist + 1;
    uint8_t lengths[kNumLitLenSymbols + kNumDistCodes];
    uint32_t i = 0;
    while (i < total) {
        const uint32_t entry = decodeEntry(clTable);
        if (entry == kUnassigned)
            return fail("bad code length symbol");
        const uint32_t symbol = entry >> 16;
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
    if (!lit_->build(lengths, int(litCount), Alphabet::literalLength))
        return fail("bad literal/length code");
    if (!dist_->build(lengths + litCount, int(hdist + 1), Alphabet::distance))
        return fail("bad distance code");
    if (truncated())
        return fail("truncated block header");
    return true;
}

bool InflateDecoder::copyStored(uint64_t target) {
    return direct_.start != nullptr ? copyStoredTo<DirectSink>(target) : copyStoredTo<RingSink>(target);
}

template <class Sink>
bool InflateDecoder::copyStoredTo(uint64_t target) {
    Sink sink(ring_.get(), decoded_, direct_.start, direct_.base);
    bool ok = true;
    while (storedLeft_ > 0 && sink.count() < target) {
        if (bitCount_ >= 8) {
            // Whole bytes still held in the accumulator come first; padding is not data.
            if (uint64_t(bitCount_ - 8) < 8 * uint64_t(overrun_)) {
                ok = fail("unexpected end of stored block");
                break;
            }
            sink.literal(uint8_t(bitBuffer_));
            bitBuffer_ >>= 8;
            bitCount_ -= 8;
            --storedLeft_;
            continue;
        }
        size_t n = size_t(std::min<uint64_t>(storedLeft_, target - sink.count()));
        uint8_t* to = sink.piece(n);
        if (inPos_ < inCount_) {
            n = std::min(n, inCount_ - inPos_);
            std::memcpy(to, inBuffer_.get() + inPos_, n);
            inPos_ += n;
        } else {
            // Nothing buffered: the stored bytes go from the stream straight to the output.
            int64_t got = inputEnded_ ? 0 : input_.read(to, int64_t(n));
            if (got <= 0) {
                inputEnded_ = true;
                ok = fail("unexpected end of stored block");
                break;
            }
            n = size_t(got);
            inputBefore_ += n;
        }
        sink.advance(n);
        storedLeft_ -= uint32_t(n);
    }
    decoded_ = sink.count();
    if (ok && storedLeft_ == 0) {
        state_ = State::blockHeader;
        storedEnded_ = true;
    }
    return ok;
}

bool InflateDecoder::decodeHuffman(uint64_t target) {
    return direct_.start != nullptr ? decodeHuffmanTo<DirectSink>(target) : decodeHuffmanTo<RingSink>(target);
}

template <class Sink>
bool InflateDecoder::decodeHuffmanTo(uint64_t target) {
    const Huff& lit = fixedTables_ ? fixedLit() : *lit_;
    const Huff& dist = fixedTables_ ? fixedDist() : *dist_;
    while (decoded_ < target) {
        if (inCount_ - inPos_ >= kFastLoopInput) {
            if (!decodeFast(lit, dist, target, std::is_same_v<Sink, DirectSink>))
                return false;
            if (state_ != State::huffmanBlock)
                return true;
            continue;
        }
        // Near the end of the buffered input: one symbol at a time, refilling byte by byte.
        const uint32_t entry = decodeEntry(lit);
        if (entry == kUnassigned)
            return fail(truncated() || uint64_t(bitCount_) < kMaxCodeLength + 8 * uint64_t(overrun_)
                            ? "unexpected end of data"
                            : "bad literal/length symbol");
        // Bits taken from the padding after the input's end are no data: nothing decoded from
        // them is delivered.
        if (truncated())
            return fail("unexpected end of data");
        Sink sink(ring_.get(), decoded_, direct_.start, direct_.base);
        if (kindOf(entry) == kValue) {
            sink.literal(uint8_t(entry >> 16));
            decoded_ = sink.count();
            continue;
        }
        if (kindOf(entry) == kEndBlock) {
            state_ = State::blockHeader;
            return true;
        }
        if (kindOf(entry) == kBadSymbol)
            return fail("bad length symbol");
        const uint32_t length = (entry >> 16) + getBits(extraOf(entry));
        const uint32_t distEntry = decodeEntry(dist);
        if (kindOf(distEntry) != kBaseExtra)
            return fail("bad distance symbol");
        const uint32_t distance = (distEntry >> 16) + getBits(extraOf(distEntry));
        if (truncated())
            return fail("unexpected end of data");
        if (distance > uint32_t(kMaxDistance) || distance > decoded_ - memberStart_)
            return fail("distance too far back");
        sink.match(distance, length);
        decoded_ = sink.count();
    }
    return true;
}

bool InflateDecoder::decodeFast(const Huff& lit, const Huff& dist, uint64_t target, bool direct) {
    FastState state{bitBuffer_,  bitCount_, inPos_,        inBuffer_.get(), inCount_ - kFastLoopInput,
                    ring_.get(), decoded_,  direct_.start, direct_.base,    memberStart_};
    const FastStop stop = (direct ? fastLoops_->direct : fastLoops_->ring)(state, lit, dist, target);
    bitBuffer_ = state.bits;
    bitCount_ = state.count;
    inPos_ = state.pos;
    decoded_ = state.decoded;
    switch (stop) {
        case FastStop::more:
            return true;
        case FastStop::endOfBlock:
            state_ = State::blockHeader;
            return true;
        case FastStop::badLiteral:
            return fail("bad literal/length symbol");
        case FastStop::badLength:
            return fail("bad length symbol");
        case FastStop::badDistance:
            return fail("bad distance symbol");
        case FastStop::tooFar:
            return fail("distance too far back");
    }
    return true;
}

bool InflateDecoder::readTrailer() {
    updateChecksum();
    dropToByteBoundary();
    // A mismatch is reported at the start of the trailer.
    const std::int64_t trailerAt = getInputOffset();
    if (format_ == CompressionFormat::gzip) {
        uint32_t crc = getBits(32);
        uint32_t size = getBits(32);
        if (truncated())
            return fail("truncated gzip trailer");
        if (crc != crc_)
            return fail("gzip CRC mismatch", trailerAt);
        if (size != uint32_t(decoded_ - memberStart_))
            return fail("gzip length mismatch", trailerAt + 4);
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
            return fail("zlib checksum mismatch", trailerAt);
    }
    state_ = State::done;
    return true;
}

void InflateDecoder::updateChecksum() {
    auto add = [this](const uint8_t* bytes, size_t n) {
        if (format_ == CompressionFormat::gzip)
            crc_ = ~Crc32::updateRaw(~crc_, bytes, n);
        else if (format_ == CompressionFormat::zlib)
            adler_ = ::morvel::adler32(adler_, bytes, n);
    };
    if (direct_.start != nullptr) {
        // A direct read starts with everything before it checksummed.
        add(direct_.start + (checksummed_ - direct_.base), size_t(decoded_ - checksummed_));
        checksummed_ = decoded_;
        return;
    }
    while (checksummed_ < decoded_) {
        size_t slot = size_t(checksummed_ & kRingMask);
        size_t n = size_t(std::min<uint64_t>(decoded_ - checksummed_, kRingSize - slot));
        add(ring_.get() + slot, n);
        checksummed_ += n;
    }
}

bool InflateDecoder::decodeSome(uint64_t target) {
    bool running = true;
    while (running && decoded_ < target) {
        switch (state_) {
            case State::header:
                running = readHeader();
                break;
            case State::blockHeader:
                running = readBlockHeader();
                break;
            case State::storedBlock:
                running = copyStored(target);
                break;
            case State::huffmanBlock:
                running = decodeHuffman(target);
                break;
            case State::trailer:
                running = readTrailer();
                break;
            case State::done:
            case State::failed:
                running = false;
                break;
        }
    }
    updateChecksum();
    return state_ != State::failed;
}

unsigned long InflateDecoder::decodeDirect(unsigned char* destination, uint64_t size) {
    direct_ = {destination, decoded_};
    const uint64_t limit = decoded_ + (size - kDirectMargin);
    // In pieces of the usual look-ahead, so that each is checksummed while still in the cache.
    while (decoded_ < limit && state_ != State::done && state_ != State::failed)
        decodeSome(std::min(decoded_ + kDecodeAhead, limit));
    keepHistory();
    const auto produced = static_cast<unsigned long>(decoded_ - direct_.base);
    direct_ = {};
    delivered_ = decoded_;
    return produced;
}

void InflateDecoder::keepHistory() {
    uint64_t k = std::max(direct_.base, decoded_ - std::min<uint64_t>(decoded_, kMaxDistance));
    while (k < decoded_) {
        const size_t slot = size_t(k & kRingMask);
        const size_t n = size_t(std::min<uint64_t>(decoded_ - k, kRingSize - slot));
        std::memcpy(ring_.get() + slot, direct_.start + (k - direct_.base), n);
        k += n;
    }
}

unsigned long InflateDecoder::read(unsigned char* destination, unsigned long size) {
    unsigned long copied = 0;
    bool wentDirect = false;
    while (copied < size) {
        if (decoded_ == delivered_) {
            if (state_ == State::done || state_ == State::failed)
                break;
            const uint64_t wanted = size - copied;
            if (wanted >= kDirectMinimum) {
                copied += decodeDirect(destination + copied, wanted);
                wentDirect = true;
            } else {
                // After a direct read only the last few bytes are missing: decode just those.
                decodeSome(delivered_ + (wentDirect ? wanted : kDecodeAhead));
            }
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
