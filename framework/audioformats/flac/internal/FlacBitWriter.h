#pragma once
// Bits most significant first into a growable byte buffer, through a 64-bit accumulator that
// leaves 32 bits at a time. The buffer keeps its capacity across clear(), so a writer that
// reuses one allocates nothing once it has held its largest frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvel::formats {

class BitWriter {
public:
    void clear() noexcept {
        size_ = 0;
        accumulator_ = 0;
        pending_ = 0;
    }

    // The low `bits` bits of the value (up to 32).
    void write(std::uint32_t value, unsigned bits) {
        if (bits == 0)
            return;
        accumulator_ = accumulator_ << bits | (value & (~std::uint32_t(0) >> (32 - bits)));
        pending_ += bits;
        if (pending_ >= 32)
            emit32();
    }
    // The low `bits` bits of the value (up to 64), so a negative one comes out in two's complement.
    void write64(std::uint64_t value, unsigned bits) {
        if (bits > 32) {
            write(std::uint32_t(value >> 32), bits - 32);
            bits = 32;
        }
        write(std::uint32_t(value), bits);
    }
    // n 0 bits, then a 1 bit.
    void writeUnary(std::uint64_t n) {
        for (; n >= 32; n -= 32)
            write(0, 32);
        write(1, unsigned(n) + 1);
    }
    // Zero bits up to the next byte boundary.
    void alignToByte() { write(0, (8 - pending_ % 8) % 8); }

    // A long run of writes of at most `maxBits` bits in all (the caller's promise: the run does
    // not grow the buffer), through a local object: the compiler keeps its accumulator in
    // registers, where the writer's own members are reloaded after every byte stored. The
    // writer takes the run back with endRun before it is used again.
    class Run {
    public:
        void write(std::uint32_t value, unsigned bits) noexcept {
            if (bits == 0)
                return;
            accumulator_ = accumulator_ << bits | (value & (~std::uint32_t(0) >> (32 - bits)));
            pending_ += bits;
            if (pending_ >= 32) {
                pending_ -= 32;
                const auto word = std::uint32_t(accumulator_ >> pending_);
                out_[0] = std::uint8_t(word >> 24);
                out_[1] = std::uint8_t(word >> 16);
                out_[2] = std::uint8_t(word >> 8);
                out_[3] = std::uint8_t(word);
                out_ += 4;
            }
        }

    private:
        friend class BitWriter;
        std::uint8_t* out_;
        std::uint64_t accumulator_;
        unsigned pending_;
    };
    Run beginRun(std::uint64_t maxBits) {
        const std::size_t room = size_ + std::size_t(maxBits / 8) + 8;
        if (buffer_.size() < room)
            buffer_.resize(std::max<std::size_t>(buffer_.size() * 2, std::max<std::size_t>(room, 4096)));
        Run run;
        run.out_ = buffer_.data() + size_;
        run.accumulator_ = accumulator_;
        run.pending_ = pending_;
        return run;
    }
    void endRun(const Run& run) noexcept {
        size_ = std::size_t(run.out_ - buffer_.data());
        accumulator_ = run.accumulator_;
        pending_ = run.pending_;
    }

    std::uint64_t bitCount() const noexcept { return std::uint64_t(size_) * 8 + pending_; }
    // Every whole byte written so far.
    const std::uint8_t* bytes() {
        while (pending_ >= 8) {
            pending_ -= 8;
            push(std::uint8_t(accumulator_ >> pending_));
        }
        return buffer_.data();
    }
    std::size_t byteCount() const noexcept { return size_ + pending_ / 8; }

private:
    void emit32() {
        pending_ -= 32;
        const auto word = std::uint32_t(accumulator_ >> pending_);
        if (buffer_.size() < size_ + 4)
            buffer_.resize(std::max<std::size_t>(buffer_.size() * 2, 4096));
        buffer_[size_] = std::uint8_t(word >> 24);
        buffer_[size_ + 1] = std::uint8_t(word >> 16);
        buffer_[size_ + 2] = std::uint8_t(word >> 8);
        buffer_[size_ + 3] = std::uint8_t(word);
        size_ += 4;
    }
    void push(std::uint8_t byte) {
        if (buffer_.size() < size_ + 1)
            buffer_.resize(std::max<std::size_t>(buffer_.size() * 2, 4096));
        buffer_[size_++] = byte;
    }

    std::vector<std::uint8_t> buffer_;
    std::size_t size_ = 0;
    std::uint64_t accumulator_ = 0;  // the low pending_ bits are still to leave
    unsigned pending_ = 0;           // below 32 between calls
};

}  // namespace morvel::formats
