// Decoding single FLAC frames: which headers are accepted, what a frame cut short or damaged
// gives, the escapes, wasted bits and 32-bit stereo, residuals beyond 32 bits refused and
// hostile predictors kept defined, the bit reader against the bit writer, and the straight-line
// predictor restores against the general sum.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "framework/audioformats/Crc.h"
#include "framework/audioformats/flac/internal/FlacFrameDecoder.h"
#include "tests/framework/audioformats/flac/FlacTestUtil.h"

namespace {

using namespace ardel::test::flac;
using ardel::test::audio::Bytes;
using morvel::formats::BitWriter;
namespace codec = morvel::formats::flac;
using Decoder = codec::FrameDecoder;

Bytes withCrc8(Bytes header) {
    header.push_back(morvel::formats::crc::crc8(header.data(), header.size(), 0));
    return header;
}

// Room after a header, as a frame would have.
Bytes padded(Bytes b) {
    b.resize(b.size() + 8, 0);
    return b;
}

TEST(FlacFrameHeader, AcceptsAndRefuses) {
    const auto mono16 = info(1, 16);
    const struct {
        const char* name;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        {"plain", frameHeader({}), true},
        {"reserved bit", withCrc8({0xFF, 0xF8, 0x69, 0x09, 0x00}), false},
        {"block-size code 0", withCrc8({0xFF, 0xF8, 0x09, 0x08, 0x00}), false},
        {"rate code 15", withCrc8({0xFF, 0xF8, 0xCF, 0x08, 0x00}), false},
        {"assignment 11", withCrc8({0xFF, 0xF8, 0xC9, 0xB8, 0x00}), false},
        {"sample-size code 3", withCrc8({0xFF, 0xF8, 0xC9, 0x06, 0x00}), false},
        {"wrong CRC-8", {0xFF, 0xF8, 0xC9, 0x08, 0x00, 0x00}, false},
        {"reserved sync bit", withCrc8({0xFF, 0xFA, 0xC9, 0x08, 0x00}), false},
        {"number lead 0xFF", withCrc8({0xFF, 0xF8, 0xC9, 0x08, 0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}), false},
        {"number lead 10xxxxxx", withCrc8({0xFF, 0xF8, 0xC9, 0x08, 0x80}), false},
        {"continuation outside 0x80-0xBF", withCrc8({0xFF, 0xF8, 0xC9, 0x08, 0xC3, 0x48}), false},
        {"continuation 0xC0", withCrc8({0xFF, 0xF8, 0xC9, 0x08, 0xC3, 0xC8}), false},
        {"two channels in a mono stream", frameHeader({.assignment = 1}), false},
        {"left/side in a mono stream", frameHeader({.assignment = 8}), false},
    };
    for (const auto& c : cases) {
        codec::FrameHeader header;
        EXPECT_EQ(codec::parseFrameHeader(padded(c.bytes).data(), c.bytes.size() + 8, mono16, header), c.accepted)
            << c.name;
    }
}

TEST(FlacFrameHeader, Fields) {
    const auto stereo24 = info(2, 24);
    const struct {
        FrameSpec spec;
        std::uint32_t blockSize, bits;
        std::uint64_t headerSize;
    } cases[] = {
        {{.blockCode = 1, .assignment = 10}, 192, 16, 6},
        {{.blockCode = 3, .assignment = 1, .sizeCode = 0}, 1152, 24, 6},
        {{.blockCode = 5, .assignment = 9, .sizeCode = 7}, 4608, 32, 6},
        {{.blockCode = 6, .blockSize = 1, .assignment = 1, .sizeCode = 1}, 1, 8, 7},
        {{.blockCode = 7, .blockSize = 65536, .assignment = 1, .sizeCode = 2}, 65536, 12, 8},
        {{.blockCode = 12, .assignment = 8, .sizeCode = 5}, 4096, 20, 6},
        {{.blockCode = 15, .assignment = 1, .sizeCode = 6, .number = 1000}, 32768, 24, 7},
        {{.blockCode = 12, .assignment = 1, .number = (std::uint64_t(1) << 36) - 1, .variable = true}, 4096, 16, 12},
    };
    for (const auto& c : cases) {
        const Bytes bytes = padded(frameHeader(c.spec));
        codec::FrameHeader header;
        ASSERT_TRUE(codec::parseFrameHeader(bytes.data(), bytes.size(), stereo24, header)) << c.blockSize;
        EXPECT_EQ(header.blockSize, c.blockSize);
        EXPECT_EQ(header.bitsPerSample, c.bits);
        EXPECT_EQ(header.channels, 2u);
        EXPECT_EQ(header.channelAssignment, c.spec.assignment);
        EXPECT_EQ(header.number, c.spec.number) << "the 7-byte form carries 36 bits";
        EXPECT_EQ(header.variableBlockSize, c.spec.variable);
        EXPECT_EQ(header.headerSize, c.headerSize);
    }
    // Rate codes 12 to 14 append one or two bytes, skipped; the stream's rate stands.
    for (const auto& [rateCode, extra] : {std::pair{12u, 1u}, std::pair{13u, 2u}, std::pair{14u, 2u}}) {
        Bytes bytes = {0xFF, 0xF8, std::uint8_t(0xC0 | rateCode), 0x18, 0x00};
        bytes.resize(5 + extra, 0x42);
        bytes = padded(withCrc8(bytes));
        codec::FrameHeader header;
        ASSERT_TRUE(codec::parseFrameHeader(bytes.data(), bytes.size(), stereo24, header));
        EXPECT_EQ(header.headerSize, 6 + extra);
    }
}

// A stereo frame of two verbatim subframes at the given widths.
Bytes verbatimStereo(const FrameSpec& spec, const std::vector<std::int64_t>& a, unsigned aBits,
                     const std::vector<std::int64_t>& b, unsigned bBits) {
    return frame(spec, [&](BitWriter& w) {
        w.write(1 << 1, 8);  // verbatim, no wasted bits
        for (auto v : a)
            w.write64(std::uint64_t(v), aBits);
        w.write(1 << 1, 8);
        for (auto v : b)
            w.write64(std::uint64_t(v), bBits);
    });
}

TEST(FlacFrameDecode, ThirtyTwoBitStereoFromItsSideChannel) {
    const std::vector<std::int32_t> left = {INT32_MAX, INT32_MIN, -1, 0, 12345678, INT32_MIN, INT32_MAX, -7};
    const std::vector<std::int32_t> right = {INT32_MIN, INT32_MAX, 0, -1, -87654321, INT32_MIN, INT32_MAX, 3};
    std::vector<std::int64_t> l(left.begin(), left.end()), r(right.begin(), right.end()), mid, side;
    for (size_t i = 0; i < l.size(); ++i) {
        mid.push_back((l[i] + r[i]) >> 1);
        side.push_back(l[i] - r[i]);
    }
    const auto stereo32 = info(2, 32, 8);
    const struct {
        std::uint32_t assignment;
        const std::vector<std::int64_t>&a, &b;
        unsigned aBits, bBits;
    } cases[] = {
        {1, l, r, 32, 32},
        {8, l, side, 32, 33},
        {9, side, r, 33, 32},
        {10, mid, side, 32, 33},
    };
    for (const auto& c : cases) {
        const Bytes bytes =
            verbatimStereo({.blockSize = 8, .assignment = c.assignment, .sizeCode = 7}, c.a, c.aBits, c.b, c.bBits);
        Decoder decoder(stereo32);
        ASSERT_EQ(decoder.decode(bytes.data(), bytes.size()), Decoder::decoded) << c.assignment;
        EXPECT_EQ(decoder.frameBytes(), bytes.size());
        EXPECT_EQ(std::vector<std::int32_t>(decoder.output(0), decoder.output(0) + 8), left) << c.assignment;
        EXPECT_EQ(std::vector<std::int32_t>(decoder.output(1), decoder.output(1) + 8), right) << c.assignment;
    }
}

// A mono frame of 16 samples: one fixed subframe of order 1 whose residual section is `residual`.
Bytes fixedFrame(const std::function<void(BitWriter&)>& residual, std::uint32_t blockSize = 16) {
    return frame({.blockSize = blockSize}, [&](BitWriter& w) {
        w.write(9 << 1, 8);  // fixed, order 1
        w.write(100, 16);    // warm-up
        residual(w);
    });
}

TEST(FlacFrameDecode, CutShortNeedsMoreBytesDamagedIsInvalid) {
    const auto mono16 = info(1, 16);
    const Bytes good = fixedFrame([](BitWriter& w) {
        w.write(0, 2);  // Rice, 4-bit parameters
        w.write(0, 4);  // one partition
        w.write(3, 4);
        for (int i = 0; i < 15; ++i)
            w.write(0x9 | (i & 1) << 1, 4);  // quotient 0, remainder 1 or 3: residual -1 or -2
    });
    Decoder decoder(mono16);
    ASSERT_EQ(decoder.decode(good.data(), good.size()), Decoder::decoded);
    EXPECT_EQ(decoder.output(0)[0], 100);
    EXPECT_EQ(decoder.output(0)[1], 99);
    EXPECT_EQ(decoder.output(0)[2], 97);

    EXPECT_EQ(decoder.decode(good.data(), 5), Decoder::needMoreBytes);
    EXPECT_EQ(decoder.decode(good.data(), good.size() - 6), Decoder::needMoreBytes) << "inside the subframe";
    EXPECT_EQ(decoder.decode(good.data(), good.size() - 1), Decoder::needMoreBytes) << "inside the CRC-16";
    Bytes flipped = good;
    flipped[7] = 2 << 1;  // after the 7 header bytes: subframe type 2, which is reserved
    EXPECT_EQ(decoder.decode(flipped.data(), flipped.size()), Decoder::invalid);
    EXPECT_EQ(decoder.decode(flipped.data(), flipped.size() - 6), Decoder::invalid);

    // Damaged audio bytes behind a valid header still parse: the CRC-16 is not checked.
    Bytes damaged = good;
    damaged[damaged.size() - 3] ^= 0x10;
    damaged.back() ^= 0xFF;
    EXPECT_EQ(decoder.decode(damaged.data(), damaged.size()), Decoder::decoded);
}

TEST(FlacFrameDecode, EscapedPartitionsAndWastedBits) {
    const auto mono16 = info(1, 16);
    Decoder decoder(mono16);
    // Escape with width 0: every residual 0, so order 1 repeats the warm-up.
    const Bytes zeros = fixedFrame([](BitWriter& w) {
        w.write(0, 2);
        w.write(0, 4);
        w.write(15, 4);
        w.write(0, 5);
    });
    ASSERT_EQ(decoder.decode(zeros.data(), zeros.size()), Decoder::decoded);
    EXPECT_EQ(std::vector<std::int32_t>(decoder.output(0), decoder.output(0) + 16), std::vector<std::int32_t>(16, 100));
    // Method 1: parameter 31 is the escape; raw 3-bit residuals of -1.
    const Bytes raw = fixedFrame([](BitWriter& w) {
        w.write(1, 2);
        w.write(0, 4);
        w.write(31, 5);
        w.write(3, 5);
        for (int i = 0; i < 15; ++i)
            w.write(7, 3);
    });
    ASSERT_EQ(decoder.decode(raw.data(), raw.size()), Decoder::decoded);
    EXPECT_EQ(decoder.output(0)[15], 85);

    // Wasted bits: a constant of 16 - 3 bits, shifted back; as many wasted bits as the width is refused.
    auto wasted = [](std::uint32_t k) {
        return frame({}, [k](BitWriter& w) {
            w.write(1, 8);  // constant, wasted-bits flag
            w.writeUnary(k - 1);
            w.write(std::uint32_t(-5) & ((1u << (16 - std::min(k, 15u))) - 1), 16 - std::min(k, 15u));
        });
    };
    const Bytes three = wasted(3);
    ASSERT_EQ(decoder.decode(three.data(), three.size()), Decoder::decoded);
    EXPECT_EQ(decoder.output(0)[7], -40);
    const Bytes sixteen = wasted(16);
    EXPECT_EQ(decoder.decode(sixteen.data(), sixteen.size()), Decoder::invalid);
}

TEST(FlacFrameDecode, ResidualsBeyond32BitsAreRefused) {
    const auto mono16 = info(1, 16);
    Decoder decoder(mono16);
    // Method 1, parameter 30: quotient 3 and the largest remainder fold to 2^32 - 1, the last
    // value that fits; quotient 4 is 2^32.
    auto residual = [](std::uint32_t quotient) {
        return fixedFrame(
            [quotient](BitWriter& w) {
                w.write(1, 2);
                w.write(0, 4);
                w.write(30, 5);
                w.writeUnary(quotient);
                w.write((1u << 30) - 1, 30);
            },
            2);
    };
    const Bytes fits = residual(3), beyond = residual(4);
    ASSERT_EQ(decoder.decode(fits.data(), fits.size()), Decoder::decoded);
    EXPECT_EQ(decoder.output(0)[1], std::int32_t(100 - 2147483648LL));
    EXPECT_EQ(decoder.decode(beyond.data(), beyond.size()), Decoder::invalid);

    // The slow path too: a quotient far beyond a cache of bits.
    const Bytes longRun = fixedFrame(
        [](BitWriter& w) {
            w.write(0, 2);
            w.write(0, 4);
            w.write(14, 4);
            w.writeUnary(1u << 18);  // 2^18 * 2^14 = 2^32
            w.write(0, 14);
        },
        2);
    EXPECT_EQ(decoder.decode(longRun.data(), longRun.size()), Decoder::invalid);
}

TEST(FlacFrameDecode, HostilePredictorsStayDefined) {
    // The largest warm-up, coefficients and residuals of a 33-bit side channel: the sums pass
    // 64 bits and wrap (the sanitizers of the test build would catch undefined arithmetic).
    const auto stereo32 = info(2, 32, 64);
    const Bytes lpc = frame({.blockSize = 64, .assignment = 10, .sizeCode = 7}, [](BitWriter& w) {
        for (unsigned bits : {32u, 33u}) {
            w.write((31 + 32) << 1, 8);  // LPC of order 32
            for (int i = 0; i < 32; ++i)
                w.write64(i % 2 == 0 ? std::uint64_t(1) << (bits - 1) : (std::uint64_t(1) << (bits - 1)) - 1, bits);
            w.write(14, 4);  // precision 15
            w.write(0, 5);   // shift 0
            for (int j = 0; j < 32; ++j)
                w.write(j % 3 == 0 ? 0x4000 : 0x3FFF, 15);
            w.write(0, 2);
            w.write(0, 4);
            w.write(15, 4);  // escape: raw 31-bit residuals
            w.write(31, 5);
            for (int i = 0; i < 32; ++i)
                w.write(i % 2 == 0 ? 0x40000000 : 0x3FFFFFFF, 31);
        }
    });
    Decoder decoder(stereo32);
    EXPECT_EQ(decoder.decode(lpc.data(), lpc.size()), Decoder::decoded);

    const Bytes fixed = frame({.blockSize = 64, .assignment = 9, .sizeCode = 7}, [](BitWriter& w) {
        for (unsigned bits : {33u, 32u}) {
            w.write((8 + 4) << 1, 8);  // fixed, order 4
            for (int i = 0; i < 4; ++i)
                w.write64(i % 2 == 0 ? std::uint64_t(1) << (bits - 1) : (std::uint64_t(1) << (bits - 1)) - 1, bits);
            w.write(0, 2);
            w.write(0, 4);
            w.write(15, 4);
            w.write(31, 5);
            for (int i = 0; i < 60; ++i)
                w.write(i % 2 == 0 ? 0x40000000 : 0x3FFFFFFF, 31);
        }
    });
    EXPECT_EQ(decoder.decode(fixed.data(), fixed.size()), Decoder::decoded);
}

TEST(FlacBitReader, ReadsWhatTheBitWriterWrote) {
    std::mt19937_64 random(9);
    for (int round = 0; round < 50; ++round) {
        struct Op {
            int kind;  // 0 bits, 1 unary, 2 rice block
            std::uint64_t value;
            unsigned bits;
            std::vector<std::int64_t> rice;
        };
        std::vector<Op> ops;
        BitWriter w;
        for (int i = 0; i < 200; ++i) {
            Op op{int(random() % 3), 0, unsigned(random() % 65), {}};
            if (op.kind == 0) {
                op.value = op.bits == 0 ? 0 : random() >> (64 - op.bits);
                w.write64(op.value, op.bits);
            } else if (op.kind == 1) {
                op.value = random() % (i % 20 == 0 ? 300 : 40);
                w.writeUnary(op.value);
            } else {
                op.bits = unsigned(random() % 31);
                for (int n = int(random() % 40); n > 0; --n) {
                    // Folded values below 2^m: short quotients, and now and then long ones.
                    const unsigned m = std::min(op.bits + (n % 7 == 0 ? 10 : 2), 32u);
                    const std::int64_t r = std::int64_t(random() >> (64 - m)) - (std::int64_t(1) << (m - 1));
                    op.rice.push_back(r);
                    const std::uint64_t u = r >= 0 ? std::uint64_t(r) << 1 : (std::uint64_t(-(r + 1)) << 1) + 1;
                    w.writeUnary(u >> op.bits);
                    w.write64(u & ((std::uint64_t(1) << op.bits) - 1), op.bits);
                }
            }
            ops.push_back(op);
        }
        w.alignToByte();
        const std::uint8_t* data = w.bytes();
        codec::BitReader reader(data, w.byteCount());
        for (const Op& op : ops) {
            if (op.kind == 0) {
                const std::uint64_t got =
                    op.bits <= 32 ? reader.read(op.bits) : std::uint64_t(reader.readSigned64(op.bits));
                ASSERT_EQ(got & (op.bits == 64 ? ~0ull : (1ull << op.bits) - 1), op.value);
            } else if (op.kind == 1) {
                ASSERT_EQ(reader.readUnary(), op.value);
            } else {
                std::vector<std::int64_t> got(op.rice.size());
                ASSERT_TRUE(reader.readRiceBlock(got.data(), got.size(), op.bits));
                ASSERT_EQ(got, op.rice);
            }
        }
        EXPECT_FALSE(reader.overrun());
        reader.read(8);
        EXPECT_TRUE(reader.overrun()) << "a byte beyond the range";
    }
}

TEST(FlacBitReader, AUnaryRunPastTheEndStops) {
    const Bytes zeros(20, 0);
    codec::BitReader reader(zeros.data(), zeros.size());
    EXPECT_GE(reader.readUnary(), 160u);
    EXPECT_TRUE(reader.overrun());
}

TEST(FlacRestore, StraightLinePredictorsEqualTheGeneralSum) {
    std::mt19937_64 random(4);
    for (std::uint32_t order = 1; order <= 32; ++order)
        for (std::uint32_t blockSize : {order, order + 1, 8u, 13u, 33u, 40u, 4096u}) {
            if (blockSize < order)
                continue;
            std::vector<std::int32_t> coefficients(order);
            for (auto& c : coefficients)
                c = std::int32_t(random() % 32768) - 16384;
            std::vector<std::int64_t> samples(blockSize);
            for (auto& s : samples)  // 33-bit warm-up and residuals, so sums wrap too
                s = std::int64_t(random() >> 31) - (std::int64_t(1) << 32);
            const int shift = int(random() % 16);
            std::vector<std::int64_t> straight = samples, general = samples;
            codec::restoreLpc(straight.data(), blockSize, order, coefficients.data(), shift);
            codec::restoreLpcGeneral(general.data(), blockSize, order, coefficients.data(), shift);
            ASSERT_EQ(straight, general) << order << " " << blockSize;
        }
}

}  // namespace
