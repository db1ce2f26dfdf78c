// The inflate decoder on streams from other encoders (Python's zlib at every level and strategy,
// gzip, pigz, libdeflate), on crafted streams reaching every error message, and on damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "framework/compression/InflateDecoder.h"
#include "framework/core/Crc32.h"
#include "tests/framework/compression/CompressionTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::compression;
using morvel::CompressionFormat;

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string asString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Starts a dynamic block: final bit, counts and the code-length code lengths in stream order.
BitBuilder dynamicHeader(int hlit, int hdist, std::initializer_list<int> clLengthsInOrder) {
    BitBuilder b;
    b.put(1, 1);
    b.put(2, 2);
    b.put(uint32_t(hlit), 5);
    b.put(uint32_t(hdist), 5);
    b.put(uint32_t(clLengthsInOrder.size() - 4), 4);
    for (int length : clLengthsInOrder)
        b.put(uint32_t(length), 3);
    return b;
}

// A code-length code where "0" is length 0, "10" length 1 and "11" a run of zeros (code 18).
BitBuilder commonDynamicHeader(int hlit, int hdist) {
    // Stream order: 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1 15
    return dynamicHeader(hlit, hdist, {0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0});
}
void lengthOne(BitBuilder& b) {
    b.putCode(0b10, 2);
}
void lengthZero(BitBuilder& b) {
    b.putCode(0b0, 1);
}
void zeroRun(BitBuilder& b, int count) {
    b.putCode(0b11, 2);
    b.put(uint32_t(count - 11), 7);
}

Bytes fixedBlock(std::initializer_list<int> symbols, bool distanceZeroAfterLengths = true) {
    BitBuilder b;
    b.put(1, 1);
    b.put(1, 2);
    for (int symbol : symbols) {
        if (symbol >= 1000) {
            b.putCode(uint32_t(symbol - 1000), 5);  // a distance code
            continue;
        }
        b.putFixedSymbol(symbol);
        if (symbol > 256 && distanceZeroAfterLengths)
            b.putCode(0, 5);
    }
    return b.finish();
}

// A match in the fixed code: its length and distance codes with their extra bits.
void putFixedMatch(BitBuilder& b, int length, int distance) {
    if (length == 258) {
        b.putFixedSymbol(285);
    } else {
        for (int code = 0, base = 3;; ++code) {
            const int extra = code < 8 ? 0 : (code - 4) / 4;
            if (length < base + (1 << extra)) {
                b.putFixedSymbol(257 + code);
                b.put(uint32_t(length - base), extra);
                break;
            }
            base += 1 << extra;
        }
    }
    for (int code = 0, base = 1;; ++code) {
        const int extra = code < 4 ? 0 : (code - 2) / 2;
        if (distance < base + (1 << extra)) {
            b.putCode(uint32_t(code), 5);
            b.put(uint32_t(distance - base), extra);
            return;
        }
        base += 1 << extra;
    }
}

Bytes gzipMember(const Bytes& payload) {
    return encode(payload, 6, CompressionFormat::gzip);
}

TEST(InflateDecoderFormats, EmptyZlibStreamEndsDone) {
    TrickleInputStream in(fromHex("78 9c 03 00 00 00 00 01"), SIZE_MAX);
    morvel::InflateDecoder decoder(in, CompressionFormat::zlib);
    unsigned char byte;
    EXPECT_EQ(decoder.read(&byte, 1), 0u);
    EXPECT_EQ(decoder.getState(), morvel::InflateDecoder::State::done);
    EXPECT_EQ(decoder.read(&byte, 1), 0u);
}

TEST(InflateDecoderFormats, DetectChoosesByTheFirstTwoBytes) {
    Bytes payload = text(5000);
    struct Case {
        CompressionFormat written;
        CompressionFormat detected;
    };
    for (Case c : {Case{CompressionFormat::gzip, CompressionFormat::gzip},
                   Case{CompressionFormat::zlib, CompressionFormat::zlib},
                   Case{CompressionFormat::raw, CompressionFormat::raw}}) {
        Bytes packed = encode(payload, 6, c.written);
        TrickleInputStream in(packed, SIZE_MAX);
        morvel::InflateDecoder decoder(in, CompressionFormat::detect);
        Bytes out(payload.size() + 1);
        EXPECT_EQ(decoder.read(out.data(), (unsigned long)out.size()), payload.size());
        EXPECT_EQ(decoder.getFormat(), c.detected);
        EXPECT_EQ(decoder.getState(), morvel::InflateDecoder::State::done);
        out.pop_back();
        EXPECT_EQ(out, payload);
    }
}

TEST(InflateDecoderFormats, GzipMembersJoinAndTrailingBytesAreIgnored) {
    Bytes two = concat(gzipMember(toBytes("first member, ")), gzipMember(toBytes("second member")));
    Decoded joined = decode(two, CompressionFormat::gzip);
    EXPECT_FALSE(joined.failed) << joined.error;
    EXPECT_EQ(asString(joined.bytes), "first member, second member");

    Bytes zlibThenJunk = concat(encode(toBytes("payload"), 6, CompressionFormat::zlib), toBytes("junk after the end"));
    Decoded z = decode(zlibThenJunk, CompressionFormat::zlib);
    EXPECT_FALSE(z.failed) << z.error;
    EXPECT_EQ(asString(z.bytes), "payload");

    Bytes gzipThenZeros = concat(gzipMember(toBytes("padded")), Bytes(512, 0));
    EXPECT_EQ(asString(decode(gzipThenZeros, CompressionFormat::gzip).bytes), "padded");
}

TEST(InflateDecoderFormats, GzipHeaderFieldsAreSkipped) {
    Bytes payload = toBytes("header fields are skipped");
    Bytes body = encode(payload, 6, CompressionFormat::raw);
    // FHCRC, FEXTRA, FNAME, FCOMMENT, and a reserved bit that is ignored.
    Bytes member = fromHex("1f 8b 08 1e 01 02 03 04 00 03  03 00 aa bb cc");
    member = concat(member, toBytes(std::string("name.txt") + '\0' + "a comment" + '\0'));
    member = concat(member, fromHex("12 34"));
    member = concat(member, body);
    uint32_t crc = morvel::Crc32::update(0, payload.data(), payload.size());
    uint32_t size = uint32_t(payload.size());
    for (int i = 0; i < 4; ++i)
        member.push_back(uint8_t(crc >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        member.push_back(uint8_t(size >> (8 * i)));
    Decoded d = decode(member, CompressionFormat::gzip);
    EXPECT_FALSE(d.failed) << d.error;
    EXPECT_EQ(d.bytes, payload);
}

TEST(InflateDecoderFormats, OverlappingMatchRepeatsTheLastByte) {
    Decoded d = decode(fixedBlock({'z', 285, 256}), CompressionFormat::raw);
    EXPECT_FALSE(d.failed) << d.error;
    EXPECT_EQ(d.bytes, Bytes(259, 'z'));
}

// Every distance up to 40 with lengths on either side of the copy widths, checked against a
// byte-by-byte copy: straight into the destination and through the ring, which wraps.
TEST(InflateDecoderFormats, EveryShortDistanceRepeatsItsPattern) {
    BitBuilder b;
    b.put(1, 1);
    b.put(1, 2);
    Bytes expected;
    uint32_t seed = 1;
    for (int round = 0; round < 2; ++round)
        for (int distance = 1; distance <= 40; ++distance)
            for (int length : {3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 64, 100, 257, 258}) {
                for (int i = 0; i < distance; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    const int byte = int(seed >> 16 & 0xFF);
                    b.putFixedSymbol(byte);
                    expected.push_back(uint8_t(byte));
                }
                putFixedMatch(b, length, distance);
                for (int i = 0; i < length; ++i)
                    expected.push_back(expected[expected.size() - size_t(distance)]);
            }
    b.putFixedSymbol(256);
    const Bytes stream = b.finish();
    ASSERT_GT(expected.size(), 65536u);
    for (size_t readSize : {size_t(1) << 20, size_t(1000), size_t(7)}) {
        Decoded d = decode(stream, CompressionFormat::raw, readSize);
        EXPECT_FALSE(d.failed) << d.error;
        EXPECT_TRUE(d.bytes == expected) << "reads of " << readSize;
    }
}

TEST(InflateDecoderErrors, EveryMessageFromACraftedStream) {
    Bytes zlibStream = encode(text(3000), 6, CompressionFormat::zlib);
    Bytes gzipStream = encode(text(3000), 6, CompressionFormat::gzip);
    auto changed = [](Bytes b, size_t fromEnd) {
        b[b.size() - fromEnd] ^= 0x40;
        return b;
    };

    auto build = [](auto&& write) {
        BitBuilder b = commonDynamicHeader(0, 0);
        write(b);
        return b.finish();
    };
    Bytes tooManyLengths = build([](BitBuilder& b) {
        zeroRun(b, 138);
        zeroRun(b, 138);
    });
    Bytes noEndOfBlock = build([](BitBuilder& b) {
        zeroRun(b, 138);
        zeroRun(b, 120);
    });
    Bytes badLitLen = build([](BitBuilder& b) {
        lengthOne(b);
        lengthOne(b);
        lengthOne(b);
        zeroRun(b, 138);
        zeroRun(b, 115);
        lengthOne(b);  // 256
        lengthZero(b);
    });
    Bytes badDistance = [] {
        BitBuilder b = commonDynamicHeader(0, 2);
        lengthOne(b);
        zeroRun(b, 138);
        zeroRun(b, 117);
        lengthOne(b);  // 256
        lengthOne(b);
        lengthOne(b);
        lengthOne(b);
        return b.finish();
    }();
    // Lengths for 0 and 256 arrive; the distance length would come from beyond the input's end.
    Bytes truncatedHeader = build([](BitBuilder& b) {
        lengthOne(b);
        zeroRun(b, 138);
        zeroRun(b, 117);
        lengthOne(b);
    });
    ASSERT_EQ(truncatedHeader.size(), 12u);  // the last real bit ends a byte
    Bytes badLitLenSymbol = build([](BitBuilder& b) {
        zeroRun(b, 138);
        zeroRun(b, 118);
        lengthOne(b);  // 256 alone: code "0"; "1" decodes to nothing
        lengthZero(b);
        b.put(0xFFFF, 16);
    });
    Bytes overSubscribedCl = dynamicHeader(0, 0, {1, 1, 1, 1}).finish();
    Bytes undecodableCl = [] {
        BitBuilder b = dynamicHeader(0, 0, {0, 0, 0, 1});  // only code-length symbol 0
        b.put(0xFF, 8);
        return b.finish();
    }();
    Bytes repeatFirst = [] {
        BitBuilder b = dynamicHeader(0, 0, {1, 0, 0, 1});  // 0: "0", 16: "1"
        b.putCode(1, 1);
        b.put(0, 2);
        return b.finish();
    }();
    Bytes badCounts = [] {
        BitBuilder b;
        b.put(1, 1);
        b.put(2, 2);
        b.put(30, 5);
        b.put(0, 5);
        b.put(0, 4);
        return b.finish();
    }();

    // Where each fault is found: the byte holding the first bit not yet consumed, the start of
    // a bad header, stored length or trailer, or the end of input that was cut short.
    struct Case {
        const char* message;
        Bytes input;
        CompressionFormat format;
        std::int64_t offset;
    };
    const Case cases[] = {
        {"empty input", {}, CompressionFormat::detect, 0},
        {"bad zlib header", {}, CompressionFormat::zlib, 0},
        {"bad zlib header", fromHex("78 9d 03 00 00 00 00 01"), CompressionFormat::zlib, 0},
        {"bad zlib header", fromHex("79 9c 03 00 00 00 00 01"), CompressionFormat::zlib, 0},
        {"zlib preset dictionaries are not supported", fromHex("78 bb 00 00 00 01 03 00 00 00 00 01"),
         CompressionFormat::zlib, 1},
        {"bad gzip header", {}, CompressionFormat::gzip, 0},
        {"bad gzip header", fromHex("1f 8c 08 00"), CompressionFormat::gzip, 0},
        {"unsupported gzip compression method", fromHex("1f 8b 07 00 00 00 00 00 00 ff"), CompressionFormat::gzip, 2},
        {"truncated header", fromHex("1f 8b 08 00 00 00"), CompressionFormat::gzip, 6},
        {"truncated header", fromHex("1f 8b 08 08 00 00 00 00 00 ff 6e 61 6d 65"), CompressionFormat::gzip, 14},
        {"invalid block type", fromHex("07"), CompressionFormat::raw, 0},
        {"stored block length mismatch", {}, CompressionFormat::raw, 0},
        {"stored block length mismatch", fromHex("01 05 00 fa fe 61 62 63 64 65"), CompressionFormat::raw, 1},
        {"unexpected end of data", fromHex("02"), CompressionFormat::raw, 1},
        {"unexpected end of data", Bytes(zlibStream.begin(), zlibStream.begin() + 400), CompressionFormat::zlib, 400},
        {"unexpected end of stored block", fromHex("01 05 00 fa ff 61 62"), CompressionFormat::raw, 7},
        {"bad dynamic block counts", badCounts, CompressionFormat::raw, 2},
        {"bad code length code", overSubscribedCl, CompressionFormat::raw, 3},
        {"bad code length symbol", undecodableCl, CompressionFormat::raw, 3},
        {"repeat with no previous length", repeatFirst, CompressionFormat::raw, 3},
        {"too many code lengths", tooManyLengths, CompressionFormat::raw, 11},
        {"no end-of-block code", noEndOfBlock, CompressionFormat::raw, 11},
        {"bad literal/length code", badLitLen, CompressionFormat::raw, 12},
        {"bad distance code", badDistance, CompressionFormat::raw, 12},
        {"truncated block header", truncatedHeader, CompressionFormat::raw, 12},
        {"bad literal/length symbol", badLitLenSymbol, CompressionFormat::raw, 11},
        {"bad length symbol", fixedBlock({'a', 286}), CompressionFormat::raw, 2},
        {"bad distance symbol", fixedBlock({'a', 'b', 'c', 257, 1030}, false), CompressionFormat::raw, 4},
        {"distance too far back", fixedBlock({257, 256}), CompressionFormat::raw, 1},
        {"distance too far back", fixedBlock({'a', 'b', 258, 1002, 256}, false), CompressionFormat::raw, 3},
        {"truncated gzip trailer", Bytes(gzipStream.begin(), gzipStream.end() - 1), CompressionFormat::gzip,
         std::int64_t(gzipStream.size() - 1)},
        {"gzip CRC mismatch", changed(gzipStream, 8), CompressionFormat::gzip, std::int64_t(gzipStream.size() - 8)},
        {"gzip length mismatch", changed(gzipStream, 1), CompressionFormat::gzip, std::int64_t(gzipStream.size() - 4)},
        {"truncated zlib trailer", Bytes(zlibStream.begin(), zlibStream.end() - 1), CompressionFormat::zlib,
         std::int64_t(zlibStream.size() - 1)},
        {"zlib checksum mismatch", changed(zlibStream, 1), CompressionFormat::zlib,
         std::int64_t(zlibStream.size() - 4)},
    };
    for (const Case& c : cases) {
        Decoded d = decode(c.input, c.format);
        EXPECT_TRUE(d.failed) << c.message;
        EXPECT_EQ(d.error, c.message) << toHex(c.input);
        EXPECT_EQ(d.errorOffset, c.offset) << c.message;
        // Reading the input a byte at a time finds the fault at the same place.
        EXPECT_EQ(decode(c.input, c.format, 65536, 1).errorOffset, c.offset) << c.message;
    }
}

// Codes of every length from 1 to 15 bits, most of them longer than the decoder's first table
// look-up: 'a' is "0", 'b' "10", ... 'n' fourteen bits, then 'o' and the end of the block fifteen.
// Whole input (the fast loop) and a byte at a time (one symbol at a time) must agree, also
// on an unassigned fifteen-bit code once 'o' is left out.
TEST(InflateDecoderFormats, CodesUpToFifteenBits) {
    auto block = [](bool withO, int repeats, bool endWithUnassigned) {
        // Code-length codes: symbols 0..15 four bits each, 16..18 unused.
        BitBuilder b = dynamicHeader(0, 0, {0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
        for (int symbol = 0; symbol < 258; ++symbol) {
            int length = 0;
            if (symbol >= 'a' && symbol < 'a' + 14)
                length = symbol - 'a' + 1;
            else if ((symbol == 'o' && withO) || symbol == 256)
                length = 15;
            else if (symbol == 257)  // the one distance code
                length = 1;
            b.putCode(uint32_t(length), 4);
        }
        const int letters = withO ? 15 : 14;
        for (int r = 0; r < repeats; ++r)
            for (int i = 0; i < letters; ++i)
                b.putCode((1u << (i + 1)) - 2, i == 14 ? 15 : i + 1);
        if (endWithUnassigned)
            b.putCode(0x7FFF, 15);
        else
            b.putCode(withO ? 0x7FFF : 0x7FFE, 15);
        return b.finish();
    };
    std::string expected;
    for (int r = 0; r < 60; ++r)
        expected += "abcdefghijklmno";
    for (size_t piece : {size_t(0), size_t(1)}) {
        Decoded whole = decode(block(true, 60, false), CompressionFormat::raw, 65536, piece);
        EXPECT_FALSE(whole.failed) << whole.error;
        EXPECT_EQ(asString(whole.bytes), expected);
    }
    Bytes bad = block(false, 60, true);
    bad.resize(bad.size() + 16);  // so that the fast loop, too, meets the unassigned code
    Decoded fast = decode(bad, CompressionFormat::raw);
    Decoded slow = decode(bad, CompressionFormat::raw, 65536, 1);
    EXPECT_EQ(fast.error, "bad literal/length symbol");
    EXPECT_EQ(slow.error, fast.error);
    EXPECT_EQ(slow.errorOffset, fast.errorOffset);
    EXPECT_EQ(fast.bytes.size(), 60u * 14);
}

// Distance codes of every length from 1 to 15 bits, most of them past the first look-up, each
// with its smallest and largest extra bits, through the fast loop and a byte at a time.
TEST(InflateDecoderFormats, DistanceCodesUpToFifteenBits) {
    constexpr int kLiterals = 16;  // 'a'..'p', five bits each; the end and length 3 two bits
    uint8_t lengths[258 + 16] = {};
    for (int i = 0; i < kLiterals; ++i)
        lengths['a' + i] = 5;
    lengths[256] = lengths[257] = 2;
    for (int d = 0; d < 16; ++d)
        lengths[258 + d] = uint8_t(std::min(d + 1, 15));
    // Canonical codes of each alphabet.
    auto codesOf = [](const uint8_t* lens, int n) {
        std::vector<uint32_t> codes(static_cast<size_t>(n));
        uint32_t code = 0;
        for (int length = 1; length <= 15; ++length, code <<= 1)
            for (int s = 0; s < n; ++s)
                if (lens[s] == length)
                    codes[size_t(s)] = code++;
        return codes;
    };
    const std::vector<uint32_t> lit = codesOf(lengths, 258);
    const std::vector<uint32_t> dist = codesOf(lengths + 258, 16);
    // Code-length codes: symbols 0..15 four bits each.
    BitBuilder b = dynamicHeader(1, 15, {0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
    for (uint8_t length : lengths)
        b.putCode(length, 4);
    Bytes expected;
    uint32_t seed = 7;
    auto literals = [&](int n) {
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int symbol = 'a' + int(seed >> 16) % kLiterals;
            b.putCode(lit[size_t(symbol)], 5);
            expected.push_back(uint8_t(symbol));
        }
    };
    literals(400);
    for (int round = 0; round < 4; ++round)
        for (int d = 0; d < 16; ++d) {
            const int extra = d < 4 ? 0 : (d - 2) / 2;
            const int base = d < 4 ? d + 1 : (2 + (d & 1)) << extra | 1;
            for (uint32_t value : {0u, (1u << extra) - 1}) {
                b.putCode(lit[257], 2);
                b.putCode(dist[size_t(d)], lengths[258 + d]);
                b.put(value, extra);
                for (int i = 0; i < 3; ++i)
                    expected.push_back(expected[expected.size() - size_t(base) - value]);
                literals(3);
            }
        }
    b.putCode(lit[256], 2);
    const Bytes stream = b.finish();
    for (size_t piece : {size_t(0), size_t(1)}) {
        Decoded d = decode(stream, CompressionFormat::raw, 65536, piece);
        EXPECT_FALSE(d.failed) << d.error;
        EXPECT_TRUE(d.bytes == expected) << "input pieces of " << piece;
    }
}

TEST(InflateDecoderErrors, BytesBeforeAFailureAreStillDelivered) {
    // Two literals, then a match reaching before the start.
    Bytes stream = fixedBlock({'o', 'k', 258, 1004, 256}, false);
    TrickleInputStream in(stream, SIZE_MAX);
    morvel::InflateDecoder decoder(in, CompressionFormat::raw);
    unsigned char out[16];
    EXPECT_EQ(decoder.read(out, sizeof out), 2u);
    EXPECT_EQ(std::memcmp(out, "ok", 2), 0);
    EXPECT_TRUE(decoder.hasFailed());
    EXPECT_EQ(decoder.getErrorMessage(), "distance too far back");
    EXPECT_EQ(decoder.read(out, sizeof out), 0u);
}

TEST(InflateDecoderErrors, LargeAndSmallReadsDeliverTheSameBytesBeforeAFailure) {
    Bytes payload = concat(text(150000, 8), imageRows(60000));
    Bytes packed = encode(payload, 6, CompressionFormat::raw);
    for (size_t cut : {packed.size() / 3, packed.size() - 1}) {
        Bytes truncated(packed.begin(), packed.begin() + long(cut));
        Decoded direct = decode(truncated, CompressionFormat::raw, 1 << 20);
        Decoded ringed = decode(truncated, CompressionFormat::raw, 4096);
        EXPECT_TRUE(direct.failed);
        EXPECT_EQ(direct.error, ringed.error);
        EXPECT_EQ(direct.bytes, ringed.bytes) << cut;
        EXPECT_TRUE(std::equal(direct.bytes.begin(), direct.bytes.end(), payload.begin()));
    }
}

TEST(InflateDecoderErrors, NothingIsDecodedFromBitsPastTheEnd) {
    // A literal cut after five of its eight code bits must not turn into a byte.
    BitBuilder b;
    b.put(1, 1);
    b.put(1, 2);
    b.putFixedSymbol('A');
    b.putFixedSymbol('B');
    Bytes stream = b.finish();
    stream.resize(2);  // 'A' whole, 5 bits of 'B'
    Decoded d = decode(stream, CompressionFormat::raw);
    EXPECT_TRUE(d.failed);
    EXPECT_EQ(d.error, "unexpected end of data");
    EXPECT_EQ(asString(d.bytes), "A");
}

TEST(InflateDecoderRobustness, TruncationsAndMutationsNeverCrash) {
    const Bytes streams[] = {
        encode(text(1500), 6, CompressionFormat::zlib),
        encode(imageRows(1200), 1, CompressionFormat::gzip),
        encode(randomBytes(200, 3), 0, CompressionFormat::raw),
        encode(Bytes(700, 'q'), 9, CompressionFormat::gzip),
    };
    for (const Bytes& stream : streams) {
        for (size_t cut = 0; cut < stream.size(); ++cut) {
            Decoded d = decode(Bytes(stream.begin(), stream.begin() + cut), CompressionFormat::detect);
            EXPECT_TRUE(d.failed) << cut;
            EXPECT_FALSE(d.error.empty());
        }
        for (size_t at = 0; at < stream.size(); ++at)
            for (uint8_t flip : {uint8_t(1u << (at % 8)), uint8_t(0xFF)}) {
                Bytes damaged = stream;
                damaged[at] ^= flip;
                Decoded d = decode(damaged, CompressionFormat::detect);
                EXPECT_EQ(d.failed, !d.error.empty());
            }
    }
}

TEST(InflateDecoderReading, PieceSizesOnEitherSideDoNotMatter) {
    Bytes payload = concat(text(200000, 5), randomBytes(70000, 9));
    const Bytes streams[] = {encode(payload, 6, CompressionFormat::gzip), encode(payload, 0, CompressionFormat::zlib)};
    for (const Bytes& stream : streams) {
        // Reads from 16 KiB up are decoded straight into the destination, with matches reaching
        // back into earlier reads; smaller ones go through the ring.
        for (auto [readSize, inputPiece] : {std::pair<size_t, size_t>{65536, 0},
                                            {1, 0},
                                            {7, 3},
                                            {40000, 1},
                                            {100000, 16383},
                                            {16384, 0},
                                            {16383, 0},
                                            {1 << 20, 0}}) {
            Decoded d = decode(stream, CompressionFormat::detect, readSize, inputPiece);
            EXPECT_FALSE(d.failed) << d.error;
            EXPECT_TRUE(d.bytes == payload) << readSize << " " << inputPiece;
        }
    }
}

// Writes one stream per level, strategy, window size and memory level from Python's zlib,
// and a manifest of "file format input".
constexpr const char* kPythonStreams = "framework/compression/zlib_streams.py";

TEST(InflateDecoderInterop, PythonZlibAtEveryLevelStrategyAndWindow) {
    TempDir dir;
    CommandResult made = runPythonScript(kPythonStreams, {dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    ASSERT_EQ(made.output, "200\n");
    std::istringstream manifest(readFile(dir / "manifest"));
    std::string file, format, input;
    int checked = 0;
    while (manifest >> file >> format >> input) {
        std::string packed = readFile(dir / file);
        std::string expected = readFile(dir / input);
        CompressionFormat f = format == "raw"    ? CompressionFormat::raw
                              : format == "gzip" ? CompressionFormat::gzip
                                                 : CompressionFormat::zlib;
        for (CompressionFormat as : {f, CompressionFormat::detect}) {
            if (f == CompressionFormat::raw && as == CompressionFormat::detect)
                continue;  // raw data may begin like a header
            Decoded d = decode(Bytes(packed.begin(), packed.end()), as);
            EXPECT_FALSE(d.failed) << file << ": " << d.error;
            EXPECT_TRUE(asString(d.bytes) == expected) << file;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 200);
}

TEST(InflateDecoderInterop, GzipPigzAndLibdeflateOutput) {
    TempDir dir;
    Bytes payload = concat(text(300000, 2), imageRows(100000));
    writeFile(dir / "data", asString(payload));
    const std::vector<std::vector<std::string>> commands = {
        {"gzip", "-9", "-c"},
        {"gzip", "-1", "-c"},
        {"pigz", "-c", "-p", "4", "-b", "32"},
        {"pigz", "-11", "-c"},
        {"pigz", "-z", "-c"},
        {"libdeflate-gzip", "-12", "-c"},
        {"libdeflate-gzip", "-1", "-c"},
    };
    Bytes members;
    for (auto command : commands) {
        command.push_back((dir / "data").string());
        CommandResult r = run(command);
        ASSERT_EQ(r.exitCode, 0) << command[0];
        Bytes packed(r.output.begin(), r.output.end());
        bool zlibFormat = command[1] == "-z";
        Decoded d = decode(packed, zlibFormat ? CompressionFormat::zlib : CompressionFormat::gzip);
        EXPECT_FALSE(d.failed) << command[0] << " " << command[1] << ": " << d.error;
        EXPECT_TRUE(d.bytes == payload) << command[0] << " " << command[1];
        if (!zlibFormat)
            members = concat(members, packed);
    }
    // All the gzip outputs one after the other are one stream of several members.
    Decoded all = decode(members, CompressionFormat::detect);
    EXPECT_FALSE(all.failed) << all.error;
    EXPECT_EQ(all.bytes.size(), payload.size() * 6);
}

}  // namespace
