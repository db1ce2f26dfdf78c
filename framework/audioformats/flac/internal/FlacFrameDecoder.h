#pragma once
// One FLAC audio frame from bytes to samples: the frame header, one subframe per channel
// (constant, verbatim, fixed or linear predictor, with wasted bits), Rice-coded residuals and
// the stereo decorrelation. Knows nothing of streams; a damaged frame is refused, never trusted:
// every residual must fit 32 bits, and prediction runs in wrapping 64-bit arithmetic, which
// gives every valid stream's samples (a 32-bit stream's 33-bit side channel included) and
// keeps any other input defined.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/audioformats/flac/internal/FlacHeader.h"
#include "framework/core/ByteOrder.h"

namespace morvel::formats::flac {

inline constexpr std::uint32_t kMaxChannels = 8;
inline constexpr std::uint32_t kMaxLpcOrder = 32;
inline constexpr std::uint32_t kMaxFixedOrder = 4;
inline constexpr std::uint32_t kMaxPartitionOrder = 15;
inline constexpr std::uint32_t kMaxBlockSize = 65536;
// The longest frame header: sync and codes, a 7-byte number, 16-bit block size and rate, CRC-8.
inline constexpr std::size_t kMaxFrameHeaderBytes = 16;

struct FrameHeader {
    std::uint32_t blockSize = 0;          // 1 to 65536
    std::uint32_t channelAssignment = 0;  // 0-7 independent, 8 left/side, 9 right/side, 10 mid/side
    std::uint32_t channels = 0;
    std::uint32_t bitsPerSample = 0;
    bool variableBlockSize = false;  // number is then the first sample, else the frame's index
    std::uint64_t number = 0;
    std::uint64_t headerSize = 0;  // bytes up to and including the CRC-8
};

// True when the bytes begin with a frame header (CRC-8 checked) for this stream's channels.
bool parseFrameHeader(const std::uint8_t* data, std::size_t size, const StreamInfo& info, FrameHeader& header);

// Most significant bit first over one byte range, through a left-aligned 64-bit cache. Past the
// end it feeds zero bytes and counts them; a read is valid while none of them was consumed.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : start_(data), pos_(data), end_(data + size) { refill(); }

    // n up to 32 bits.
    std::uint32_t read(unsigned n) {
        if (n == 0)
            return 0;
        if (bits_ < n)
            refill();
        const std::uint32_t v = std::uint32_t(cache_ >> (64 - n));
        consume(n);
        return v;
    }
    // n up to 32 bits, two's complement.
    std::int32_t readSigned(unsigned n) {
        if (n == 0)
            return 0;
        return std::int32_t(read(n) << (32 - n)) >> (32 - n);
    }
    // n up to 64 bits, two's complement, read in two steps beyond 32.
    std::int64_t readSigned64(unsigned n) {
        if (n <= 32)
            return readSigned(n);
        const std::uint64_t high = read(n - 32);
        const std::uint64_t v = high << 32 | read(32);
        return std::int64_t(v << (64 - n)) >> (64 - n);
    }
    // The 0 bits before the next 1 bit, which is consumed. Past the end it stops at the first
    // cache of invented zeros.
    std::uint64_t readUnary() {
        std::uint64_t count = 0;
        for (;;) {
            const unsigned zeros = unsigned(std::countl_zero(cache_));
            if (zeros < bits_) {
                consume(zeros + 1);
                return count + zeros;
            }
            count += bits_;
            consume(bits_);
            if (overrun_ != 0)
                return count;
            refill();
        }
    }
    // `count` Rice-coded residuals with this parameter (at most 30) into `out`; false when one
    // does not fit 32 bits.
    bool readRiceBlock(std::int64_t* out, std::size_t count, unsigned parameter);

    void alignToByte() { consume(bits_ & 7); }
    void skip(unsigned n) {
        while (n > 32) {
            read(32);
            n -= 32;
        }
        read(n);
    }
    // True once an invented zero bit has been consumed: the range ended before the data did.
    bool overrun() const noexcept { return bits_ < overrun_; }
    // Whole bytes consumed from the range (bytes still cached are given back, invented ones
    // were never taken).
    std::size_t bytesConsumed() const noexcept {
        return std::size_t(pos_ - start_) - ((bits_ - std::min(bits_, overrun_)) >> 3);
    }

private:
    static constexpr std::uint32_t kOverrunCap = (1u << 24) - 1;

    template <bool CheckRange>
    bool readRiceRun(std::int64_t* out, std::size_t count, unsigned parameter);

    // n is at most bits_, which stays below 64.
    void consume(unsigned n) {
        cache_ <<= n;
        bits_ -= n;
    }
    // Afterwards at least 49 bits are cached.
    void refill() {
        if (end_ - pos_ >= 8) {
            // The low bits past bits_ already hold the stream's next bits, so OR-ing the same
            // bytes in again at the same place leaves them as they are.
            cache_ |= readBigEndian64(pos_) >> bits_;
            pos_ += (63 - bits_) >> 3;
            bits_ |= 56;
            return;
        }
        while (bits_ <= 48) {
            std::uint64_t byte = 0;
            if (pos_ < end_)
                byte = *pos_++;
            else if (overrun_ <= kOverrunCap)
                overrun_ += 8;
            cache_ |= byte << (56 - bits_);
            bits_ += 8;
        }
    }

    const std::uint8_t* start_;
    const std::uint8_t* pos_;
    const std::uint8_t* end_;
    std::uint64_t cache_ = 0;
    unsigned bits_ = 0;  // valid bits at the top of cache_, at most 63
    std::uint32_t overrun_ = 0;
};

// Decodes one subframe of `bitsPerSample` bits into `out` (blockSize samples); false on an
// invalid field, a residual beyond 32 bits or an overrun.
bool decodeSubframe(BitReader& reader, std::uint32_t blockSize, std::uint32_t bitsPerSample, std::int64_t* out);
// The residual after `order` warm-up samples into out[order...]; false as decodeSubframe.
bool decodeResidual(BitReader& reader, std::uint32_t blockSize, std::uint32_t order, std::int64_t* out);
// Residuals to samples in place, from index `order` on.
void restoreFixed(std::int64_t* samples, std::uint32_t blockSize, std::uint32_t order);
void restoreLpc(std::int64_t* samples, std::uint32_t blockSize, std::uint32_t order, const std::int32_t* coefficients,
                int shift);
// The general sum that every order's straight-line form must equal.
void restoreLpcGeneral(std::int64_t* samples, std::uint32_t blockSize, std::uint32_t order,
                       const std::int32_t* coefficients, int shift);

class FrameDecoder {
public:
    enum Status { decoded = 0, needMoreBytes = 1, invalid = 2 };

    explicit FrameDecoder(const StreamInfo& info) : info_(info) {}

    // After `decoded`, output(c) holds header().blockSize samples of channel c at the frame's
    // bits per sample, right-aligned, and frameBytes() the frame's length with its CRC-16.
    Status decode(const std::uint8_t* data, std::size_t size);

    const FrameHeader& header() const noexcept { return header_; }
    std::size_t frameBytes() const noexcept { return frameBytes_; }
    const std::int32_t* output(std::uint32_t channel) const noexcept { return output_[channel].data(); }
    // Trades a channel's output for another buffer, which the next frame then fills: the frame
    // is kept without a copy, and safe from later attempts that fail half-way.
    void swapOutput(std::uint32_t channel, std::vector<std::int32_t>& buffer) noexcept {
        output_[channel].swap(buffer);
    }

private:
    StreamInfo info_;
    FrameHeader header_;
    std::size_t frameBytes_ = 0;
    std::vector<std::int64_t> work_[kMaxChannels];
    std::vector<std::int32_t> output_[kMaxChannels];
};

}  // namespace morvel::formats::flac
