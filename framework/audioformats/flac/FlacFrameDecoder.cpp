/*
 * Decodes one FLAC frame from memory into 32-bit samples per channel. FrameDecoder::decode()
 * parses the header, then decodes a subframe for each channel from one shared BitReader: warm-up
 * samples, Rice-coded residuals behind them in the same buffer, and a predictor that turns the
 * residuals into samples in place. Stereo decorrelation comes last, when both channels are
 * complete. The bit reader is used strictly in stream order, and running past its end is recorded
 * as an overrun, which decode() reports as a need for more bytes.
 */
#include <algorithm>
#include <array>

#include "framework/audioformats/Crc.h"
#include "framework/audioformats/flac/internal/FlacFrameDecoder.h"

namespace morvel::formats::flac {

namespace {

// Codes below 8 mean that many channels plus one, coded independently; these three are stereo
// pairs with a side channel.
constexpr std::uint32_t kLeftSide = 8, kRightSide = 9, kMidSide = 10;

// Sample-size codes to bits; 0 takes the stream's width, 3 is reserved.
constexpr std::array<std::uint32_t, 8> kSampleSizes = {0, 8, 12, 0, 16, 20, 24, 32};

// Restores from `from` to `to` with exactly `Taps` coefficients (zeros past the real order),
// in one straight line the compiler unrolls. The history stays in registers, so a sample just
// made is not read back from memory, and its product is added last: the chain from one sample
// to the next is one multiply and three additions or shifts long.
template <int Taps>
void restoreStraight(std::uint64_t* s, std::uint32_t from, std::uint32_t to, const std::uint64_t* c, int shift) {
    // The caller must start at `Taps` or later, since the history is loaded from that many samples
    // before `from`.
    if (from >= to)
        return;
    std::uint64_t history[Taps];  // history[j] = s[i - 1 - j]
#pragma GCC unroll 32
    for (int j = 0; j < Taps; ++j)
        history[j] = s[from - 1 - std::uint32_t(j)];
    for (std::uint32_t i = from; i < to; ++i) {
        std::uint64_t sum = 0;
#pragma GCC unroll 32
        for (int j = Taps - 1; j >= 0; --j)
            sum += c[j] * history[j];
        // The shift is done on the signed value so that a negative prediction keeps its sign; the
        // addition wraps as unsigned.
        const std::uint64_t sample = s[i] + std::uint64_t(std::int64_t(sum) >> shift);
        s[i] = sample;
#pragma GCC unroll 32
        // Moves from the oldest entry to the newest, so no value is overwritten before it is
        // copied.
        for (int j = Taps - 1; j > 0; --j)
            history[j] = history[j - 1];
        history[0] = sample;
    }
}

// Reads exactly `order` samples back, so `from` must be at least `order`. Also covers the samples
// that restoreStraight cannot start on.
void restoreGeneralRange(std::uint64_t* s, std::uint32_t from, std::uint32_t to, std::uint32_t order,
                         const std::int32_t* coefficients, int shift) {
    for (std::uint32_t i = from; i < to; ++i) {
        std::uint64_t sum = 0;
        for (std::uint32_t j = 0; j < order; ++j)
            sum += std::uint64_t(std::int64_t(coefficients[j])) * s[i - 1 - j];
        s[i] += std::uint64_t(std::int64_t(sum) >> shift);
    }
}

// Residuals and samples are held as int64 and computed on as their uint64 counterparts, which
// may alias them: wrapping arithmetic, defined for any input.
std::uint64_t* asUnsigned(std::int64_t* p) {
    return reinterpret_cast<std::uint64_t*>(p);
}

}  // namespace

// Checks every field before it writes `header`, so a refused header leaves the old values in
// place.
bool parseFrameHeader(const std::uint8_t* data, std::size_t size, const StreamInfo& info, FrameHeader& header) {
    // Fourteen sync bits and a zero bit; the mask drops the lowest bit, which flags variable block
    // sizes.
    if (size < 6 || data[0] != 0xFF || (data[1] & 0xFE) != 0xF8)
        return false;
    const std::uint32_t blockCode = data[2] >> 4, rateCode = data[2] & 15;
    const std::uint32_t channelCode = data[3] >> 4, sizeCode = data[3] >> 1 & 7;
    if ((data[3] & 1) != 0 || blockCode == 0 || rateCode == 15 || channelCode >= 11 || sizeCode == 3)
        return false;

    // The coded number: one byte below 0x80, else a lead byte announcing 1 to 6 continuations.
    const std::uint8_t lead = data[4];
    std::uint32_t continuations = 0;
    std::uint64_t number = lead;
    if (lead >= 0x80) {
        if (lead == 0xFF || (lead & 0xC0) == 0x80)
            return false;
        // The mask keeps the lead byte's payload: for 110xxxxx it is 0x7F >> 2 = 0x1F.
        continuations = unsigned(std::countl_one(lead)) - 1;  // 110xxxxx: 1 ... 11111110: 6
        number = lead & (0x7Fu >> (continuations + 1));
    }
    // Ensures that all continuation bytes can be read in the loop below.
    if (size < 8 + continuations)
        return false;
    std::size_t at = 5;
    for (std::uint32_t i = 0; i < continuations; ++i, ++at) {
        if ((data[at] & 0xC0) != 0x80)
            return false;
        // Each continuation adds six bits: 0xC2 0x80 starts as 2 and becomes 2 << 6 = 128.
        number = number << 6 | (data[at] & 0x3F);
    }

    std::uint32_t blockSize;
    if (blockCode == 1) {
        blockSize = 192;
    } else if (blockCode <= 5) {
        // Codes 2 to 5 give 576, 1152, 2304 and 4608.
        blockSize = 144u << blockCode;
    } else if (blockCode == 6) {
        if (at >= size)
            return false;
        // Stored less one, as in the 16-bit form below, which therefore reaches 65536.
        blockSize = std::uint32_t(data[at++]) + 1;
    } else if (blockCode == 7) {
        if (at + 2 > size)
            return false;
        blockSize = readBigEndian16(data + at) + 1;
        at += 2;
    } else {
        // Codes 8 to 15 give 256 to 32768.
        blockSize = 1u << blockCode;
    }
    // The header's own rate is not used: the stream's stands for every frame.
    at += rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
    // The CRC-8 covers all header bytes before it, and so exposes most chance matches of the sync
    // pattern.
    if (at >= size || data[at] != crc::crc8(data, at, 0))
        return false;

    const std::uint32_t bits = sizeCode == 0 ? info.bitsPerSample : kSampleSizes[sizeCode];
    const std::uint32_t channels = channelCode < 8 ? channelCode + 1 : 2;
    // A frame whose channel count differs from the stream's is refused, so the count stays
    // constant for the caller.
    if (bits == 0 || channels != info.channels)
        return false;
    header.blockSize = blockSize;
    header.channelAssignment = channelCode;
    header.channels = channels;
    header.bitsPerSample = bits;
    header.variableBlockSize = (data[1] & 1) != 0;
    header.number = number;
    header.headerSize = at + 1;
    return true;
}

// With a parameter up to this, a quotient that fits the cache cannot make a residual beyond
// 32 bits: (63 - parameter) << parameter stays below 2^32.
constexpr unsigned kMaxUncheckedParameter = 26;

// Each code is a run of zeros (the quotient), a one bit and `parameter` remainder bits. False
// means that a value passed 32 bits or the input ended in a long code; `out` may then be partly
// filled.
template <bool CheckRange>
bool BitReader::readRiceRun(std::int64_t* out, std::size_t count, unsigned parameter) {
    // The cache lives in locals across the loop: stores to `out` may alias the members.
    std::uint64_t cache = cache_;
    unsigned bits = bits_;
    for (std::size_t i = 0; i < count; ++i) {
        if (bits < 32) {
            // refill() works on the members, so the local copies are stored before it and loaded
            // again after it.
            cache_ = cache, bits_ = bits;
            refill();
            cache = cache_, bits = bits_;
        }
        // OR-ing in a low bit spares the zero test; an all-zero cache then fails the test below.
        const unsigned zeros = unsigned(std::countl_zero(cache | 1));
        // With parameter 2 the bits 00111 have zeros = 2: (1 << 2) + 0b111 = 11, that is quotient
        // 2 and remainder 3. For zeros = 0 the first term wraps and the addition brings it back.
        std::uint64_t folded;
        const unsigned length = zeros + 1 + parameter;
        if (length <= bits) {
            // Behind the zeros, the top parameter + 1 bits are 2^parameter + remainder. The next
            // code's position takes one shift of the cache, the value another beside it.
            folded = ((std::uint64_t(zeros) - 1) << parameter) + ((cache << zeros) >> (63 - parameter));
            cache <<= length;
            bits -= length;
            if (CheckRange && folded >> 32 != 0) {
                cache_ = cache, bits_ = bits;
                return false;
            }
        } else {
            // The code does not lie whole in the cache, so it is read piecewise through the
            // members.
            cache_ = cache, bits_ = bits;
            const std::uint64_t quotient = readUnary();
            // Tested before the shift below, which could lose high bits: with parameter 30 the
            // quotient may be at most 3.
            if (overrun() || quotient >> (32 - parameter) != 0)
                return false;
            folded = quotient << parameter | read(parameter);
            cache = cache_, bits = bits_;
        }
        // Undoes the sign folding: 0, 1, 2, 3, 4 become 0, -1, 1, -2, 2, and 11 becomes -6.
        out[i] = std::int64_t(folded >> 1) ^ -std::int64_t(folded & 1);
    }
    cache_ = cache, bits_ = bits;
    return true;
}

// Above the limit the test is needed: with parameter 27 a quotient of 36 could fit the cache, and
// 36 << 27 exceeds 2^32.
bool BitReader::readRiceBlock(std::int64_t* out, std::size_t count, unsigned parameter) {
    return parameter <= kMaxUncheckedParameter ? readRiceRun<false>(out, count, parameter)
                                               : readRiceRun<true>(out, count, parameter);
}

// Fills out[order] to out[blockSize - 1] and leaves the warm-up samples in front alone.
bool decodeResidual(BitReader& reader, std::uint32_t blockSize, std::uint32_t order, std::int64_t* out) {
    const std::uint32_t method = reader.read(2);
    if (method > 1)
        return false;
    const unsigned parameterBits = method == 0 ? 4 : 5;
    // The highest parameter value is no parameter: it marks a partition of plain fixed-width
    // numbers.
    const std::uint32_t escape = method == 0 ? 15 : 31;
    const std::uint32_t partitionOrder = reader.read(4);
    const std::uint32_t partitionSize = blockSize >> partitionOrder;
    // Partitions must divide the block evenly, and the first must have room for the warm-up
    // samples, or `count` below would wrap.
    if ((blockSize & ((1u << partitionOrder) - 1)) != 0 || partitionSize < order)
        return false;
    std::int64_t* dst = out + order;
    for (std::uint32_t p = 0; p < (1u << partitionOrder); ++p) {
        // A block of 4096 with partition order 3 has partitions of 512; with predictor order 4 the
        // first holds 508 residuals.
        const std::uint32_t count = partitionSize - (p == 0 ? order : 0);
        const std::uint32_t parameter = reader.read(parameterBits);
        if (parameter == escape) {
            const unsigned width = reader.read(5);
            // Width 0 stores no bits at all: every residual in the partition is zero.
            if (width == 0)
                std::fill(dst, dst + count, 0);
            else
                for (std::uint32_t i = 0; i < count; ++i)
                    dst[i] = reader.readSigned(width);
        } else if (!reader.readRiceBlock(dst, count, parameter)) {
            return false;
        }
        // Stops at the first partition that ran out of input instead of working through the
        // remaining ones.
        if (reader.overrun())
            return false;
        dst += count;
    }
    return !reader.overrun();
}

// Adds the polynomial prediction to each residual. With order 2, samples 10 and 13 and residual 1
// give 2 * 13 - 10 + 1 = 17. The loops run forward because each sample needs the finished ones
// before it.
void restoreFixed(std::int64_t* samples, std::uint32_t blockSize, std::uint32_t order) {
    std::uint64_t* s = asUnsigned(samples);
    switch (order) {
        case 1:
            for (std::uint32_t i = 1; i < blockSize; ++i)
                s[i] += s[i - 1];
            break;
        case 2:
            for (std::uint32_t i = 2; i < blockSize; ++i)
                s[i] += 2 * s[i - 1] - s[i - 2];
            break;
        case 3:
            for (std::uint32_t i = 3; i < blockSize; ++i)
                s[i] += 3 * s[i - 1] - 3 * s[i - 2] + s[i - 3];
            break;
        case 4:
            for (std::uint32_t i = 4; i < blockSize; ++i)
                s[i] += 4 * s[i - 1] - 6 * s[i - 2] + 4 * s[i - 3] - s[i - 4];
            break;
        // Order 0 predicts nothing, so the residuals already are the samples.
        default:
            break;
    }
}

// The plain form of restoreLpc, without padding to a fixed number of taps; wrapping arithmetic
// makes the results equal.
void restoreLpcGeneral(std::int64_t* samples, std::uint32_t blockSize, std::uint32_t order,
                       const std::int32_t* coefficients, int shift) {
    if (order < blockSize)
        restoreGeneralRange(asUnsigned(samples), order, blockSize, order, coefficients, shift);
}

void restoreLpc(std::int64_t* samples, std::uint32_t blockSize, std::uint32_t order, const std::int32_t* coefficients,
                int shift) {
    if (order >= blockSize || order == 0 || order > kMaxLpcOrder)
        return;
    // Rounds the order up to a size with its own unrolled loop: order 10 runs with 12 taps, two of
    // them zero.
    const std::uint32_t taps = order <= 8 ? 8 : order <= 12 ? 12 : order <= 16 ? 16 : 32;
    std::uint64_t padded[kMaxLpcOrder] = {};
    for (std::uint32_t j = 0; j < order; ++j)
        padded[j] = std::uint64_t(std::int64_t(coefficients[j]));
    std::uint64_t* s = asUnsigned(samples);
    // Until `taps` samples lie behind, only the real order's products exist.
    const std::uint32_t straightFrom = std::min(std::max(order, taps), blockSize);
    // With order 10 this restores samples 10 and 11, and the 12-tap loop starts at 12. A block
    // that ends sooner is finished here.
    restoreGeneralRange(s, order, straightFrom, order, coefficients, shift);
    switch (taps) {
        case 8:
            restoreStraight<8>(s, straightFrom, blockSize, padded, shift);
            break;
        case 12:
            restoreStraight<12>(s, straightFrom, blockSize, padded, shift);
            break;
        case 16:
            restoreStraight<16>(s, straightFrom, blockSize, padded, shift);
            break;
        default:
            restoreStraight<32>(s, straightFrom, blockSize, padded, shift);
            break;
    }
}

// Decodes one channel's part of the frame into `out`, which must hold blockSize values. False
// stands for invalid data as well as for input that ran out; the caller tells them apart by
// overrun().
bool decodeSubframe(BitReader& reader, std::uint32_t blockSize, std::uint32_t bitsPerSample, std::int64_t* out) {
    if (reader.read(1) != 0)
        return false;
    const std::uint32_t type = reader.read(6);
    std::uint32_t wasted = 0;
    if (reader.read(1) != 0) {
        const std::uint64_t k = reader.readUnary() + 1;
        // At least one bit must remain. Of 16 bits, a unary value of 3 wastes 4, so samples are
        // read with 12 bits and shifted back by 4 at the end.
        if (k >= bitsPerSample)
            return false;
        wasted = std::uint32_t(k);
    }
    const unsigned width = bitsPerSample - wasted;

    if (type == 0) {
        // One stored value stands for the whole block.
        std::fill(out, out + blockSize, reader.readSigned64(width));
    } else if (type == 1) {
        for (std::uint32_t i = 0; i < blockSize; ++i)
            out[i] = reader.readSigned64(width);
    } else if (type >= 8 && type <= 8 + kMaxFixedOrder) {
        // Type 10 is the fixed predictor of order 2.
        const std::uint32_t order = type - 8;
        if (blockSize < order)
            return false;
        for (std::uint32_t i = 0; i < order; ++i)
            out[i] = reader.readSigned64(width);
        if (!decodeResidual(reader, blockSize, order, out))
            return false;
        restoreFixed(out, blockSize, order);
    } else if (type >= 32) {
        // The type has six bits, so it ends at 63 and the order runs from 1 to 32.
        const std::uint32_t order = type - 31;
        if (order > blockSize)
            return false;
        for (std::uint32_t i = 0; i < order; ++i)
            out[i] = reader.readSigned64(width);
        const std::uint32_t precision = reader.read(4);
        // The field holds the precision less one; 15 is reserved, leaving coefficients of 1 to 15
        // bits.
        if (precision == 15)
            return false;
        const int shift = reader.readSigned(5);
        // A negative amount is refused because the predictors shift right by it, which C++ leaves
        // undefined for negative counts.
        if (shift < 0)
            return false;
        std::int32_t coefficients[kMaxLpcOrder];
        for (std::uint32_t j = 0; j < order; ++j)
            coefficients[j] = reader.readSigned(precision + 1);
        if (!decodeResidual(reader, blockSize, order, out))
            return false;
        restoreLpc(out, blockSize, order, coefficients, shift);
    } else {
        return false;
    }

    // Comes after the prediction, because residuals and coefficients apply to the shortened
    // samples.
    if (wasted != 0) {
        std::uint64_t* s = asUnsigned(out);
        for (std::uint32_t i = 0; i < blockSize; ++i)
            s[i] <<= wasted;
    }
    return !reader.overrun();
}

// Keeps no bit position between calls: after needMoreBytes the same frame is decoded again from
// its first byte. Samples and frameBytes_ belong to this frame only when the result is `decoded`.
FrameDecoder::Status FrameDecoder::decode(const std::uint8_t* data, std::size_t size) {
    if (size < 6)
        return needMoreBytes;
    if (!parseFrameHeader(data, size, info_, header_))
        return invalid;
    const std::uint32_t n = header_.blockSize, assignment = header_.channelAssignment;
    // The side channel comes first in right-side frames and second in left-side and mid-side ones;
    // kMaxChannels stands for none.
    const std::uint32_t sideChannel = assignment == kRightSide ? 0 : assignment >= kLeftSide ? 1 : kMaxChannels;
    BitReader reader(data + header_.headerSize, size - header_.headerSize);
    for (std::uint32_t c = 0; c < header_.channels; ++c) {
        // The buffers only grow, so they may be longer than the block; header_.blockSize tells how
        // many samples count.
        if (work_[c].size() < n)
            work_[c].resize(n);
        if (output_[c].size() < n)
            output_[c].resize(n);
        // A difference of two samples needs one more bit: for 16-bit input it spans -65535 to
        // 65535.
        const std::uint32_t bits = header_.bitsPerSample + (c == sideChannel ? 1 : 0);
        if (!decodeSubframe(reader, n, bits, work_[c].data()))
            return reader.overrun() ? needMoreBytes : invalid;
    }
    reader.alignToByte();
    reader.skip(16);  // the CRC-16, not checked
    if (reader.overrun())
        return needMoreBytes;
    // The frame's whole length, header and CRC-16 included, which is the distance to the byte
    // after it.
    frameBytes_ = std::size_t(header_.headerSize) + reader.bytesConsumed();

    // Decorrelation wraps like the prediction; each result is then cut to 32 bits.
    if (assignment < kLeftSide) {
        for (std::uint32_t c = 0; c < header_.channels; ++c) {
            const std::int64_t* in = work_[c].data();
            std::int32_t* out = output_[c].data();
            for (std::uint32_t i = 0; i < n; ++i)
                out[i] = std::int32_t(in[i]);
        }
        return decoded;
    }
    const std::uint64_t* a = asUnsigned(work_[0].data());
    const std::uint64_t* b = asUnsigned(work_[1].data());
    std::int32_t* left = output_[0].data();
    std::int32_t* right = output_[1].data();
    // Side is left minus right, so right = left - side here and left = side + right in the next
    // case.
    if (assignment == kLeftSide) {
        for (std::uint32_t i = 0; i < n; ++i) {
            left[i] = std::int32_t(a[i]);
            right[i] = std::int32_t(a[i] - b[i]);
        }
    } else if (assignment == kRightSide) {
        for (std::uint32_t i = 0; i < n; ++i) {
            left[i] = std::int32_t(a[i] + b[i]);
            right[i] = std::int32_t(b[i]);
        }
    } else {
        for (std::uint32_t i = 0; i < n; ++i) {
            // Mid lost its lowest bit when it was halved, but sum and difference share parity, so
            // side supplies it. Left 7 and right 4 are stored as mid 5 and side 3: mid becomes 11,
            // then (11 + 3) / 2 = 7 and (11 - 3) / 2 = 4.
            const std::uint64_t side = b[i], mid = a[i] << 1 | (side & 1);
            left[i] = std::int32_t(std::int64_t(mid + side) >> 1);
            right[i] = std::int32_t(std::int64_t(mid - side) >> 1);
        }
    }
    return decoded;
}

}  // namespace morvel::formats::flac
