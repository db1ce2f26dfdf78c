#pragma once
// The entropy-coded-data bit writer of the JPEG encoder. Bits gather most significant first in
// a 64-bit word and leave it 32 at a time; every FF byte is followed by 00. Bytes go straight
// into the output vector, which the caller grows ahead of the bits with `makeRoom`. The writer
// is a small value: a hot loop works on a local copy, whose state the compiler can keep in
// registers (its byte stores could otherwise alias it), and copies it back.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace morvel::jpeg {

class BitWriter {
public:
    // Writes after the bytes `out` already holds.
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(&out), data_(out.data()), at_(out.size()) {}

    // Room for `bytes` more output bytes (stuffing included) before the next makeRoom.
    void makeRoom(std::size_t bytes) {
        const std::size_t needed = at_ + bytes + kSlack;
        if (out_->size() < needed) {
            out_->resize(std::max({needed, out_->size() * 2, out_->capacity()}));
            data_ = out_->data();
        }
    }

    // Appends the low n bits of value, n up to 32; the bits above them must be 0.
    void bits(std::uint32_t value, int n) {
        acc_ = (acc_ << n) | value;
        count_ += n;
        if (count_ >= 32)
            writeWord();
    }

    // Fills the last byte with one bits, writes what is held and cuts the vector after it.
    void finish() {
        if (count_ % 8 != 0) {
            const int fill = 8 - count_ % 8;
            bits((1u << fill) - 1, fill);
        }
        while (count_ >= 8) {
            count_ -= 8;
            put(std::uint8_t(acc_ >> count_));
        }
        out_->resize(at_);
    }

private:
    static constexpr std::size_t kSlack = 8;  // a whole word may be stored past the last byte

    void put(std::uint8_t byte) {
        std::uint8_t* p = data_ + at_;
        p[0] = byte;
        p[1] = 0;
        at_ += byte == 0xFF ? 2 : 1;
    }

    void writeWord() {
        count_ -= 32;
        const std::uint32_t word = std::uint32_t(acc_ >> count_);
        // Some byte is FF exactly when some byte of ~word is 0.
        if (((~word - 0x01010101u) & word & 0x80808080u) == 0) {
            const std::uint32_t bigEndian = __builtin_bswap32(word);
            std::memcpy(data_ + at_, &bigEndian, 4);
            at_ += 4;
            return;
        }
        for (int shift = 24; shift >= 0; shift -= 8)
            put(std::uint8_t(word >> shift));
    }

    std::vector<std::uint8_t>* out_;
    std::uint8_t* data_;  // out_'s bytes
    std::size_t at_;
    std::uint64_t acc_ = 0;
    int count_ = 0;  // bits in the low end of acc_ not yet written
};

}  // namespace morvel::jpeg
