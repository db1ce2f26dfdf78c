// The deflate encoder's exact output in the cases where it is fixed, its block cuts as zlib's
// inflate sees them, and its life cycle and stream failures.
#include <gtest/gtest.h>

#include "framework/compression/DeflateEncoder.h"
#include "tests/framework/compression/CompressionTestUtil.h"

namespace {

using namespace ardel::test::compression;
using morvel::CompressionFormat;
using morvel::DeflateEncoder;

// Every three-byte substring differs, so no match can be found: one literal per byte.
Bytes distinctTrigrams(size_t size) {
    Bytes bytes;
    for (int i = 0; bytes.size() < size; ++i)
        for (int j = 0; j < 128 && bytes.size() < size; ++j) {
            bytes.push_back(uint8_t(i));
            bytes.push_back(uint8_t(128 + j));
        }
    bytes.resize(size);
    return bytes;
}

TEST(DeflateEncoderOutput, FixedCasesAreExact) {
    Bytes counting(256);
    for (int i = 0; i < 256; ++i)
        counting[size_t(i)] = uint8_t(i);
    struct Case {
        const char* name;
        Bytes input;
        int level;
        CompressionFormat format;
        std::string expectedHex;
    };
    const Case cases[] = {
        {"empty zlib", {}, 6, CompressionFormat::zlib, "78 9c 03 00 00 00 00 01"},
        {"empty gzip", {}, 6, CompressionFormat::gzip, "1f 8b 08 00 00 00 00 00 00 ff 03 00 00 00 00 00 00 00 00 00"},
        {"empty raw stored", {}, 0, CompressionFormat::raw, "01 00 00 ff ff"},
        {"empty raw", {}, 6, CompressionFormat::raw, "03 00"},
        {"detect writes zlib", {}, 6, CompressionFormat::detect, "78 9c 03 00 00 00 00 01"},
        {"level -1 is 6", {}, -1, CompressionFormat::zlib, "78 9c 03 00 00 00 00 01"},
        {"level 12 is 9", {}, 12, CompressionFormat::zlib, "78 da 03 00 00 00 00 01"},
        {"gzip level 9", {}, 9, CompressionFormat::gzip, "1f 8b 08 00 00 00 00 00 02 ff 03 00 00 00 00 00 00 00 00 00"},
        {"gzip level 1", {}, 1, CompressionFormat::gzip, "1f 8b 08 00 00 00 00 00 04 ff 03 00 00 00 00 00 00 00 00 00"},
        {"gzip level 0",
         {},
         0,
         CompressionFormat::gzip,
         "1f 8b 08 00 00 00 00 00 04 ff 01 00 00 ff ff 00 00 00 00 00 00 00 00"},
        {"counting bytes stored", counting, 6, CompressionFormat::raw, "01 00 01 ff fe " + toHex(counting)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toHex(encode(c.input, c.level, c.format)), c.expectedHex) << c.name;
}

TEST(DeflateEncoderOutput, ZlibHeaderByLevel) {
    const uint8_t flags[10] = {0x01, 0x01, 0x5E, 0x5E, 0x5E, 0x5E, 0x9C, 0xDA, 0xDA, 0xDA};
    for (int level = 0; level <= 9; ++level) {
        Bytes out = encode(toBytes("abc"), level, CompressionFormat::zlib);
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out[0], 0x78);
        EXPECT_EQ(out[1], flags[level]) << level;
        EXPECT_EQ((out[0] * 256 + out[1]) % 31, 0);
    }
}

TEST(DeflateEncoderOutput, OutOfRangeLevelsAreClamped) {
    Bytes input = text(20000);
    EXPECT_EQ(encode(input, -1, CompressionFormat::raw), encode(input, 6, CompressionFormat::raw));
    EXPECT_EQ(encode(input, -100, CompressionFormat::raw), encode(input, 6, CompressionFormat::raw));
    EXPECT_EQ(encode(input, 12, CompressionFormat::raw), encode(input, 9, CompressionFormat::raw));
}

TEST(DeflateEncoderOutput, LevelZeroCutsStoredBlocksAt65535) {
    Bytes input = randomBytes(70000, 5);
    Bytes out = encode(input, 0, CompressionFormat::raw);
    ASSERT_EQ(out.size(), 70000u + 10);
    EXPECT_EQ(toHex(Bytes(out.begin(), out.begin() + 5)), "00 ff ff 00 00");
    EXPECT_TRUE(std::equal(input.begin(), input.begin() + 65535, out.begin() + 5));
    EXPECT_EQ(toHex(Bytes(out.begin() + 65540, out.begin() + 65545)), "01 71 11 8e ee");
    EXPECT_TRUE(std::equal(input.begin() + 65535, input.end(), out.begin() + 65545));

    // A block that fills exactly is followed by an empty final one.
    Bytes exact = encode(Bytes(65535, 7), 0, CompressionFormat::raw);
    ASSERT_EQ(exact.size(), 65535u + 10);
    EXPECT_EQ(toHex(Bytes(exact.end() - 5, exact.end())), "01 00 00 ff ff");
}

TEST(DeflateEncoderOutput, RunOfEqualBytesIsOneLiteralAndLongMatches) {
    // One fixed block: 'x', then distance-1 matches of 258, 258, 258 and 225, built by hand.
    BitBuilder expected;
    expected.put(1, 1);  // final
    expected.put(1, 2);  // fixed codes
    expected.putFixedSymbol('x');
    for (int i = 0; i < 3; ++i) {
        expected.putFixedSymbol(285);  // length 258, no extra bits
        expected.putCode(0, 5);        // distance code 0: distance 1
    }
    expected.putFixedSymbol(283);  // lengths 195..226
    expected.put(225 - 195, 5);
    expected.putCode(0, 5);
    expected.putFixedSymbol(256);
    Bytes bytes = expected.finish();
    Bytes run(1000, 'x');
    EXPECT_EQ(toHex(encode(run, 6, CompressionFormat::raw)), toHex(bytes));
    EXPECT_EQ(toHex(encode(run, 1, CompressionFormat::raw)), toHex(bytes));
}

TEST(DeflateEncoderOutput, WriteSizesDoNotChangeTheOutput) {
    // Input is parsed only when the window is full or at the end, so how it was cut is invisible.
    const Bytes inputs[] = {text(80000, 3), imageRows(70000)};
    for (const Bytes& input : inputs)
        for (int level : {1, 6}) {
            Bytes whole = encode(input, level, CompressionFormat::gzip);
            EXPECT_EQ(encode(input, level, CompressionFormat::gzip, 1), whole) << level;
            EXPECT_EQ(encode(input, level, CompressionFormat::gzip, 4093), whole) << level;
            EXPECT_EQ(encode(input, level, CompressionFormat::gzip, 65536), whole) << level;
        }
    const auto filtered = morvel::DeflateStrategy::filtered;
    for (const Bytes& input : inputs) {
        Bytes whole = encode(input, 6, CompressionFormat::raw, 0, filtered);
        EXPECT_EQ(encode(input, 6, CompressionFormat::raw, 1, filtered), whole);
        EXPECT_EQ(encode(input, 6, CompressionFormat::raw, 4093, filtered), whole);
        // The greedy levels have no filtered parse.
        EXPECT_EQ(encode(input, 1, CompressionFormat::raw, 0, filtered), encode(input, 1, CompressionFormat::raw));
    }
}

// The filtered strategy leaves a repeat of five bytes as literals and still matches six: 251
// random blocks of that length, each used again 251 blocks on, with four random bytes between.
TEST(DeflateEncoderMatches, FilteredStrategyTakesNoMatchBelowSixBytes) {
    const Bytes noise = randomBytes(4000, 11);
    for (const size_t length : {size_t(5), size_t(6)}) {
        const Bytes blocks = randomBytes(251 * length, 12);
        Bytes input;
        for (size_t i = 0; i + 4 <= noise.size(); i += 4) {
            input.insert(input.end(), noise.begin() + long(i), noise.begin() + long(i) + 4);
            const auto block = blocks.begin() + long((i / 4) % 251 * length);
            input.insert(input.end(), block, block + long(length));
        }
        const size_t standard = encode(input, 6, CompressionFormat::raw).size();
        const size_t filtered = encode(input, 6, CompressionFormat::raw, 0, morvel::DeflateStrategy::filtered).size();
        if (length == 5)
            EXPECT_GT(filtered, standard + 500) << "five-byte repeats were matched";
        else
            EXPECT_LT(filtered, standard + 16) << "six-byte repeats were left as literals";
    }
}

// Random bytes with a copy of three bytes from 10 to 73 back after every second one: the
// copies share no fourth byte with their source, so only matches of three can take them, and
// each is worth about a byte against its literals.
TEST(DeflateEncoderMatches, LazyLevelsTakeMatchesOfThree) {
    const Bytes noise = randomBytes(120000, 31);
    Bytes input;
    for (size_t i = 0; input.size() < 100000; ++i) {
        if (i % 2 == 1 && input.size() > 80) {
            const size_t from = input.size() - 10 - noise[i] % 64;
            for (size_t k = 0; k < 3; ++k)
                input.push_back(input[from + k]);
        }
        input.push_back(noise[i]);
    }
    for (int level = 4; level <= 9; ++level) {
        const Bytes standard = encode(input, level, CompressionFormat::raw);
        const size_t filtered =
            encode(input, level, CompressionFormat::raw, 0, morvel::DeflateStrategy::filtered).size();
        EXPECT_LT(standard.size() + 10000, filtered) << "level " << level;
        EXPECT_EQ(decode(standard, CompressionFormat::raw).bytes, input) << "level " << level;
    }
}

// Whether the encoder matched the 200 random bytes that `input` repeats: their literals would
// cost far more than one match.
bool repeatMatched(const Bytes& input, const Bytes& unmatched, int level) {
    return encode(input, level, CompressionFormat::raw).size() + 150 <
           encode(unmatched, level, CompressionFormat::raw).size();
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

TEST(DeflateEncoderMatches, FarthestDistanceIs32768EvenAfterASlide) {
    const Bytes repeat = randomBytes(200, 11);
    const Bytes other = randomBytes(200, 12);
    for (size_t prefix : {size_t(0), size_t(40000)})
        for (size_t distance : {size_t(32768), size_t(32769)})
            for (int level : {1, 6}) {
                const Bytes filler = text(distance - repeat.size(), 2);
                const Bytes input = joined({text(prefix), repeat, filler, repeat});
                const Bytes unmatched = joined({text(prefix), other, filler, repeat});
                EXPECT_EQ(repeatMatched(input, unmatched, level), distance == 32768)
                    << "prefix " << prefix << " distance " << distance << " level " << level;
            }
}

// The j-th (from 1) trigram that shares the hash chain of (b0, b1, b2) without matching it:
// the hash ((b0 AND 0x1F) << 10) XOR (b1 << 5) XOR b2 ignores b0's top bits, and flipping bit 0
// of b1 together with bit 5 of b2 cancels out.
Bytes collider(const uint8_t* trigram, int j) {
    const int flip = j >> 3;
    return {uint8_t(trigram[0] ^ (0x20 * (j & 7))), uint8_t(trigram[1] ^ flip), uint8_t(trigram[2] ^ (flip << 5))};
}

TEST(DeflateEncoderMatches, ChainIsWalkedUpToTheLevelsLimit) {
    // 40 random bytes seen again after `head` colliders of their first trigram, and 8 colliders
    // of each later trigram so that no match can start inside them either. Level 1 looks at 4
    // candidates, level 2 at 8. The unmatched twin differs in the first byte only.
    const Bytes repeat = randomBytes(40, 21);
    Bytes twin = repeat;
    twin[0] ^= 1;
    auto build = [&](const Bytes& first, int head) {
        Bytes bytes = first;
        for (size_t k = 0; k + 2 < repeat.size(); ++k)
            for (int j = 1; j <= (k == 0 ? head : 8); ++j)
                bytes = joined({bytes, collider(&repeat[k], j)});
        return joined({bytes, repeat});
    };
    auto matched = [&](int head, int level) {
        const size_t with = encode(build(repeat, head), level, CompressionFormat::raw).size();
        const size_t without = encode(build(twin, head), level, CompressionFormat::raw).size();
        return with + 8 < without;  // one match against 40 literals
    };
    struct Case {
        int head;
        int level;
        bool matched;
    };
    for (const Case& c : {Case{0, 1, true}, Case{3, 1, true}, Case{4, 1, false}, Case{7, 2, true}, Case{8, 2, false}})
        EXPECT_EQ(matched(c.head, c.level), c.matched) << c.head << " colliders, level " << c.level;
}

TEST(DeflateEncoderBlocks, CutAfter16383Tokens) {
    std::vector<Block> blocks = zlibBlocks(encode(distinctTrigrams(40000), 1, CompressionFormat::raw));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].bytes, 16383u);
    EXPECT_EQ(blocks[1].bytes, 16383u);
    EXPECT_EQ(blocks[2].bytes, 40000u - 2 * 16383);
    EXPECT_FALSE(blocks[0].final);
    EXPECT_TRUE(blocks[2].final);
}

TEST(DeflateEncoderBlocks, FinishAfterACutAddsAnEmptyFixedBlock) {
    std::vector<Block> blocks = zlibBlocks(encode(distinctTrigrams(16383), 1, CompressionFormat::raw));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].bytes, 16383u);
    EXPECT_FALSE(blocks[0].final);
    EXPECT_EQ(blocks[1].type, 1);
    EXPECT_TRUE(blocks[1].final);
    EXPECT_EQ(blocks[1].bits, 10u);
    EXPECT_EQ(blocks[1].bytes, 0u);
}

TEST(DeflateEncoderBlocks, CutOnceTheBlockHoldsOneMebibyte) {
    // A literal and then 258-byte matches: the first step past 1,048,576 bytes ends the block.
    std::vector<Block> blocks = zlibBlocks(encode(zeros(1200000), 6, CompressionFormat::raw));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].bytes, 1u + 258 * 4065);
    EXPECT_EQ(blocks[1].bytes, 1200000u - blocks[0].bytes);
}

TEST(DeflateEncoderBlocks, BlockTypeFollowsTheCost) {
    EXPECT_EQ(zlibBlocks(encode(randomBytes(5000, 1), 6, CompressionFormat::raw)).at(0).type, 0);
    EXPECT_EQ(zlibBlocks(encode(Bytes(1000, 'x'), 6, CompressionFormat::raw)).at(0).type, 1);
    EXPECT_EQ(zlibBlocks(encode(text(20000), 6, CompressionFormat::raw)).at(0).type, 2);
    // Very short random input still pays as a fixed block.
    EXPECT_EQ(zlibBlocks(encode(randomBytes(10, 1), 6, CompressionFormat::raw)).at(0).type, 1);
}

TEST(DeflateEncoderLifecycle, FinishIsFinal) {
    CollectingOutputStream out;
    DeflateEncoder encoder(out, 6, CompressionFormat::zlib);
    EXPECT_TRUE(encoder.write("hello hello hello", 17));
    EXPECT_TRUE(out.bytes.empty());  // gathered until the end
    EXPECT_TRUE(encoder.finish());
    Bytes once = out.bytes;
    EXPECT_EQ(out.flushes, 1u);
    EXPECT_TRUE(encoder.finish());
    EXPECT_FALSE(encoder.write("more", 4));
    EXPECT_EQ(out.bytes, once);
    EXPECT_EQ(decode(once, CompressionFormat::zlib).bytes, toBytes("hello hello hello"));
}

TEST(DeflateEncoderLifecycle, DestructorFinishes) {
    CollectingOutputStream out;
    { DeflateEncoder(out, 9, CompressionFormat::gzip).write("abcabcabc", 9); }
    EXPECT_EQ(decode(out.bytes, CompressionFormat::gzip).bytes, toBytes("abcabcabc"));
}

TEST(DeflateEncoderLifecycle, RefusedWriteFailsEverythingAfter) {
    CollectingOutputStream out(0);
    DeflateEncoder encoder(out, 0, CompressionFormat::raw);
    Bytes big = randomBytes(200000, 2);
    EXPECT_FALSE(encoder.write(big.data(), big.size()));  // more than 64 KiB reached the stream
    size_t writes = out.writes;
    EXPECT_GE(writes, 1u);
    EXPECT_FALSE(encoder.write(big.data(), 10));
    EXPECT_EQ(out.writes, writes);  // refused at once, the stream untouched
    EXPECT_FALSE(encoder.finish());
    EXPECT_EQ(out.writes, writes);
    EXPECT_EQ(out.flushes, 1u);  // flushed in every case
    EXPECT_FALSE(encoder.finish());
}

TEST(DeflateEncoderLifecycle, RefusedFinalWriteFailsFinish) {
    CollectingOutputStream out(0);
    DeflateEncoder encoder(out, 6, CompressionFormat::zlib);
    EXPECT_TRUE(encoder.write("small", 5));  // nothing reaches the stream yet
    EXPECT_FALSE(encoder.finish());
    EXPECT_EQ(out.writes, 1u);
}

}  // namespace
