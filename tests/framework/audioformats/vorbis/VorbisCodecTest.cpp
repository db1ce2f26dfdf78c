// The Vorbis codec's parts on crafted bits: the bit reader, codebooks (codeword assignment,
// long codewords, vector values), floors, residues, the inverse MDCT and the packet decoder's
// windows and overlap.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "framework/audioformats/vorbis/VorbisBitReader.h"
#include "framework/audioformats/vorbis/VorbisCodebook.h"
#include "framework/audioformats/vorbis/VorbisDecoder.h"
#include "framework/audioformats/vorbis/VorbisFloor.h"
#include "framework/audioformats/vorbis/VorbisMdct.h"
#include "framework/audioformats/vorbis/VorbisResidue.h"
#include "tests/framework/audioformats/vorbis/VorbisTestUtil.h"

namespace {

using namespace ardel::test::vorbis;
using namespace morvel::formats::vorbis;

TEST(VorbisBitReader, ReadsLeastSignificantBitFirstAndMarksTheEnd) {
    const std::uint8_t a5 = 0xA5;
    BitReader whole(&a5, 1);
    EXPECT_EQ(whole.read(8), 0xA5u);
    EXPECT_EQ(whole.bitsLeft(), 0u);
    EXPECT_FALSE(whole.overrun);
    EXPECT_FALSE(whole.readFlag());
    EXPECT_TRUE(whole.overrun);

    BitReader past(&a5, 1);
    EXPECT_EQ(past.read(12), 0xA5u);  // the missing high bits are zeros
    EXPECT_TRUE(past.overrun);
    EXPECT_EQ(past.bitsLeft(), 0u);

    const std::uint8_t x3c = 0x3C;
    BitReader nibbles(&x3c, 1);
    EXPECT_EQ(nibbles.read(0), 0u);
    EXPECT_EQ(nibbles.bitsLeft(), 8u);
    EXPECT_EQ(nibbles.read(4), 0xCu);
    EXPECT_EQ(nibbles.read(4), 0x3u);
    EXPECT_FALSE(nibbles.overrun);
}

TEST(VorbisBitReader, AnyMixOfWidthsReadsTheBitsInOrder) {
    std::mt19937 random(5);
    Bytes bytes(203);
    for (auto& b : bytes)
        b = std::uint8_t(random());
    const auto bit = [&](size_t i) { return std::uint64_t(bytes[i / 8] >> (i % 8) & 1); };
    BitReader reader(bytes.data(), bytes.size());
    size_t at = 0;
    while (at + 57 <= bytes.size() * 8) {
        const int width = int(random() % 58);
        std::uint64_t expected = 0;
        for (int i = 0; i < width; ++i)
            expected |= bit(at + size_t(i)) << i;
        ASSERT_EQ(reader.read(width), expected) << "at bit " << at << ", width " << width;
        at += size_t(width);
        ASSERT_EQ(reader.bitsLeft(), bytes.size() * 8 - at);
    }
    EXPECT_FALSE(reader.overrun);
}

// Codeword bits (first bit first) of a prefix code, one string per entry.
Bits codewords(const std::vector<std::string>& words) {
    Bits b;
    for (const auto& w : words)
        for (const char c : w)
            b.flag(c == '1');
    return b;
}

TEST(VorbisCodebook, AssignsCodewordsInEntryOrder) {
    const auto book1233 = parsedBook(book({.lengths = {1, 2, 3, 3}}));
    const Bytes stream = codewords({"110", "0", "10", "111", "110"}).bytes();
    BitReader reader(stream.data(), stream.size());
    for (const int entry : {2, 0, 1, 3, 2})
        EXPECT_EQ(book1233.decodeScalar(reader), entry);
    EXPECT_FALSE(reader.overrun);

    // Lengths 2, 2, 2 leave "11" free: reading it ends the packet's decoding.
    const auto incomplete = parsedBook(book({.lengths = {2, 2, 2}}));
    const Bytes free = codewords({"10", "11", "00"}).bytes();
    BitReader freeReader(free.data(), free.size());
    EXPECT_EQ(incomplete.decodeScalar(freeReader), 2);
    EXPECT_EQ(incomplete.decodeScalar(freeReader), -1);
    EXPECT_TRUE(freeReader.overrun);
    EXPECT_EQ(incomplete.decodeScalar(freeReader), -1);

    // A single entry of length 1 decodes whatever the next bit is, taking one bit.
    const auto single = parsedBook(book({.lengths = {0, 0, 1}}));
    const std::uint8_t ones = 0xFF;
    BitReader singleReader(&ones, 1);
    EXPECT_EQ(single.decodeScalar(singleReader), 2);
    EXPECT_EQ(singleReader.bitsLeft(), 7u);

    // No codeword at all: -1 without reading.
    const auto empty = parsedBook(book({.lengths = {0, 0}}));
    BitReader emptyReader(&ones, 1);
    EXPECT_EQ(empty.decodeScalar(emptyReader), -1);
    EXPECT_EQ(emptyReader.bitsLeft(), 8u);
    EXPECT_FALSE(emptyReader.overrun);
}

TEST(VorbisCodebook, RefusesImpossibleBooks) {
    const auto refused = [](const Bits& bits) {
        const Bytes bytes = bits.bytes();
        BitReader reader(bytes.data(), bytes.size());
        Codebook codebook;
        std::size_t budget = size_t(1) << 24;
        return !codebook.parse(reader, budget);
    };
    EXPECT_TRUE(refused(book({.lengths = {1, 1, 1}})));  // over-full
    EXPECT_TRUE(refused(Bits().put(0x564343, 24).put(1, 16).put(1, 24)));
    // ilog(dimensions) + ilog(entries) at most 24.
    EXPECT_TRUE(refused(book({.dimensions = 65535, .entries = 256, .firstLength = 8, .orderedCounts = {256}})));
    EXPECT_FALSE(refused(book({.dimensions = 255, .entries = 65535, .firstLength = 16, .orderedCounts = {65535}})));
    EXPECT_TRUE(refused(book({.dimensions = 0, .lengths = {1}})));
    EXPECT_TRUE(refused(book({.lengths = {1, 1}, .lookupType = 3})));
    // An ordered run that passes the entry count, or a length past 32.
    EXPECT_TRUE(refused(Bits().put(0x564342, 24).put(1, 16).put(4, 24).flag(true).put(0, 5).put(5, 3)));
    EXPECT_TRUE(refused(book({.entries = 2, .firstLength = 32, .orderedCounts = {1, 1}})));
    // Lookup values that the packet does not hold.
    EXPECT_TRUE(refused(book({.lengths = {1, 1}, .lookupType = 2, .valueBits = 8, .multiplicands = {1}})));
}

// The Vorbis rule on an explicit binary tree: each used entry takes the leftmost free leaf at
// its depth, that is the lowest free codeword of its length.
std::vector<std::string> referenceCodewords(const std::vector<int>& lengths) {
    struct Node {
        bool taken = false, full = false;
        std::unique_ptr<Node> child[2];
    };
    Node root;
    const std::function<bool(Node&, int, std::string&)> place = [&](Node& node, int depth, std::string& word) {
        if (node.taken || node.full)
            return false;
        if (depth == 0) {
            if (node.child[0] || node.child[1])
                return false;
            node.taken = node.full = true;
            return true;
        }
        for (int side = 0; side < 2; ++side) {
            if (!node.child[side])
                node.child[side] = std::make_unique<Node>();
            word.push_back(char('0' + side));
            if (place(*node.child[side], depth - 1, word)) {
                node.full = node.child[0] && node.child[0]->full && node.child[1] && node.child[1]->full;
                return true;
            }
            word.pop_back();
        }
        return false;
    };
    std::vector<std::string> out;
    for (const int length : lengths) {
        std::string word;
        if (length != 0) {
            EXPECT_TRUE(place(root, length, word));
        }
        out.push_back(word);
    }
    return out;
}

TEST(VorbisCodebook, LongCodewordsDecodeAsTheTreeSays) {
    // A complete code of random depth up to 24: split leaves at random until there are 600.
    std::mt19937 random(11);
    std::vector<int> depths = {1, 1};
    while (depths.size() < 600) {
        const size_t i = random() % depths.size();
        if (depths[i] >= 24)
            continue;
        depths[i] += 1;
        depths.insert(depths.begin() + std::ptrdiff_t(i) + 1, depths[i]);
    }
    std::shuffle(depths.begin(), depths.end(), random);
    depths.insert(depths.begin() + 7, 0);  // an unused entry
    const auto codebook = parsedBook(book({.lengths = depths}));
    EXPECT_EQ(codebook.maxLength, *std::max_element(depths.begin(), depths.end()));
    EXPECT_FALSE(codebook.longCodes.empty());
    const auto words = referenceCodewords(depths);

    std::vector<int> entries;
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        const int e = int(random() % depths.size());
        if (depths[size_t(e)] == 0)
            continue;
        entries.push_back(e);
        text += words[size_t(e)];
    }
    const Bytes stream = codewords({text}).bytes();
    BitReader reader(stream.data(), stream.size());
    for (size_t i = 0; i < entries.size(); ++i)
        ASSERT_EQ(codebook.decodeScalar(reader), entries[i]) << "codeword " << i;
    EXPECT_FALSE(reader.overrun);
}

TEST(VorbisCodebook, VectorValues) {
    EXPECT_EQ(lookup1Values(81, 4), 3);
    EXPECT_EQ(lookup1Values(80, 4), 2);
    EXPECT_EQ(lookup1Values(1, 1), 1);
    EXPECT_EQ(lookup1Values(16777215, 1), 16777215);
    EXPECT_EQ(lookup1Values(65535, 255), 1);
    EXPECT_EQ(lookup1Values(1 << 20, 2), 1 << 10);
    EXPECT_EQ(unpackFloat(0x60000001), std::ldexp(1.0f, -20));
    EXPECT_EQ(unpackFloat(0xE0000001), -std::ldexp(1.0f, -20));
    EXPECT_EQ(unpackFloat(packedFloat(3, -1)), 1.5f);
    EXPECT_EQ(unpackFloat(packedFloat(1, 200)), INFINITY);

    // Type 2, sequence: the values of an entry accumulate.
    const auto sequence = parsedBook(book({.dimensions = 2,
                                           .lengths = {1},
                                           .lookupType = 2,
                                           .delta = packedFloat(1, 0),
                                           .valueBits = 2,
                                           .sequence = true,
                                           .multiplicands = {1, 2}}));
    EXPECT_EQ(sequence.values, (std::vector<float>{1, 3}));
    // Type 1: entry e's value k takes multiplicand (e / 3^k) mod 3: -1 + 0.5 m.
    const auto lattice = parsedBook(book({.dimensions = 2,
                                          .lengths = std::vector<int>(9, 4),
                                          .lookupType = 1,
                                          .minimum = packedFloat(1, 0, true),
                                          .delta = packedFloat(1, -1),
                                          .valueBits = 2,
                                          .multiplicands = {0, 1, 2}}));
    ASSERT_EQ(lattice.values.size(), 18u);
    for (int e = 0; e < 9; ++e) {
        EXPECT_EQ(lattice.vector(e)[0], -1 + 0.5f * float(e % 3));
        EXPECT_EQ(lattice.vector(e)[1], -1 + 0.5f * float(e / 3));
    }
}

TEST(VorbisFloor, InverseDbTableRunsFromMinus140DbToOne) {
    EXPECT_EQ(kInverseDbTable[0], 1.0649863e-07f);
    EXPECT_EQ(kInverseDbTable[1], 1.1341951e-07f);
    EXPECT_EQ(kInverseDbTable[127], 0.00031622787f);  // -70 dB
    EXPECT_EQ(kInverseDbTable[254], 0.9389798f);
    EXPECT_EQ(kInverseDbTable[255], 1.0f);
    for (int i = 1; i < 256; ++i)
        EXPECT_NEAR(kInverseDbTable[i] / kInverseDbTable[i - 1], 1.0649863, 1e-6) << i;
}

}  // namespace

namespace {

Floor parsedFloor(const Bits& bits, int codebookCount = 2) {
    const Bytes bytes = bits.bytes();
    BitReader reader(bytes.data(), bytes.size());
    Floor floor;
    EXPECT_TRUE(floor.parse(reader, codebookCount));
    return floor;
}

TEST(VorbisFloor, Floor1DrawsItsLinesAndHoldsTheLastValue) {
    const Floor floor = parsedFloor(floor1(1, 4));  // posts at 0 and 16
    FloorPacketData data;
    data.nonzero = true;
    data.y = {100, 200};
    std::vector<float> spectrum(32, 2.0f);
    floor.apply(data, spectrum.data(), 32);
    EXPECT_EQ(spectrum[0], 2 * kInverseDbTable[100]);
    for (int x = 1; x < 16; ++x) {
        EXPECT_GT(spectrum[size_t(x)], spectrum[size_t(x) - 1]);
        EXPECT_LT(spectrum[size_t(x)], 2 * kInverseDbTable[200]);
    }
    for (int x = 16; x < 32; ++x)
        EXPECT_EQ(spectrum[size_t(x)], 2 * kInverseDbTable[200]) << x;

    // Posts past n shape only what lies below n; values past the table's ends take its ends.
    const Floor wide = parsedFloor(floor1(4, 8, {0}, {[](Bits& b) { b.put(0, 3).put(0, 2).put(1, 8); }}, {128}));
    data.y = {0, 0, 200};  // post 2 at 128: 200 x 4 = 800
    std::vector<float> ones(100, 1.0f);
    wide.apply(data, ones.data(), 100);
    EXPECT_EQ(ones[0], kInverseDbTable[0]);
    EXPECT_EQ(ones[99], kInverseDbTable[255]);
}

TEST(VorbisFloor, Floor1PredictionTakesSixtyFourBits) {
    // Posts at 0, 32768, 16384 and 8192: post 3 lies between posts 0 and 2. With y values of
    // codebook entry numbers near 2^24, the slope times the distance passes 32 bits.
    const Floor floor =
        parsedFloor(floor1(1, 15, {0, 0}, {[](Bits& b) { b.put(0, 3).put(0, 2).put(1, 8); }}, {16384, 8192}));
    FloorPacketData data;
    data.nonzero = true;
    data.y = {0, 0, 16000000, 16000000};
    // Post 2 is predicted at 0 and lands on 16000000; post 3, predicted half way at 8000000,
    // lands on 256 - 16000000 - 1: the curve falls from 0 at once and is drawn at the table's
    // first entry.
    std::vector<float> spectrum(128, 1.0f);
    floor.apply(data, spectrum.data(), 128);
    EXPECT_EQ(spectrum, std::vector<float>(128, kInverseDbTable[0]));
}

TEST(VorbisFloor, PacketDecoding) {
    const std::vector<Codebook> books = {
        parsedBook(book({.lengths = {1}})),
        parsedBook(
            book({.lengths = {1}, .lookupType = 1, .delta = packedFloat(1, 0), .valueBits = 1, .multiplicands = {1}}))};
    // A subclass book stored as 0 is none: its posts are 0 and take no bits.
    const Floor floor = parsedFloor(floor1(1, 8, {0}, {[](Bits& b) { b.put(1, 3).put(0, 2).put(0, 8); }}, {10, 20}));
    EXPECT_EQ(floor.subclassBooks[0][0], -1);
    const Bytes packet = Bits().flag(true).put(7, 8).put(9, 8).put(0x55, 8).bytes();
    BitReader reader(packet.data(), packet.size());
    FloorPacketData data;
    floor.decode(reader, books, data);
    EXPECT_TRUE(data.nonzero);
    EXPECT_EQ(data.y, (std::vector<int>{7, 9, 0, 0}));
    EXPECT_EQ(reader.bitsLeft(), 32u - 17);
    // A packet that ends after the nonzero bit leaves the floor unused.
    const std::uint8_t one = 1;
    BitReader shortReader(&one, 1);
    floor.decode(shortReader, books, data);
    EXPECT_FALSE(data.nonzero);

    // Floor 0: a book number equal to the number of books leaves it unused, and decoding goes
    // on; an amplitude of 0 too. With a book, the coefficients accumulate.
    Bits floor0Bits;
    floor0Bits.put(0, 16).put(4, 8).put(8000, 16).put(32, 16).put(32, 6).put(50, 8).put(0, 4).put(1, 8);
    const Floor lsp = parsedFloor(floor0Bits);
    const Bytes outOfRange = Bits().put(0xFFFFFFFF, 32).flag(true).flag(true).bytes();
    BitReader rangeReader(outOfRange.data(), outOfRange.size());
    lsp.decode(rangeReader, books, data);
    EXPECT_FALSE(data.nonzero);
    EXPECT_EQ(data.amplitude, 0xFFFFFFFFu);
    EXPECT_FALSE(rangeReader.overrun);
    EXPECT_TRUE(rangeReader.readFlag());
    const Bytes silent = Bits().put(0, 32).put(0, 8).bytes();
    BitReader silentReader(silent.data(), silent.size());
    lsp.decode(silentReader, books, data);
    EXPECT_FALSE(data.nonzero);
    const Bytes coded = Bits().put(1000, 32).flag(false).put(0, 4).bytes();
    BitReader codedReader(coded.data(), coded.size());
    lsp.decode(codedReader, books, data);
    ASSERT_TRUE(data.nonzero);
    EXPECT_EQ(data.coefficients, (std::vector<float>{1, 2, 3, 4}));
    std::vector<float> spectrum(64, 1.0f);
    lsp.apply(data, spectrum.data(), 64);
    for (const float v : spectrum)
        EXPECT_TRUE(std::isfinite(v) && v > 0);
}

// A residue over codebooks: 0, a one-entry class book of `perCodeword` dimensions; 1, a book
// of two entries of the values (1) and (2); 2, a 4-dimensional book of one entry (1, 2, 3, 4).
struct ResidueFixture {
    std::vector<Codebook> books;
    Residue residue;

    ResidueFixture(int type, std::uint32_t begin, std::uint32_t end, std::uint32_t partitionSize, int passBook,
                   int perCodeword = 1, int passes = 1) {
        books.push_back(parsedBook(book({.dimensions = perCodeword, .lengths = {1}})));
        books.push_back(parsedBook(book({.lengths = {1, 1},
                                         .lookupType = 1,
                                         .delta = packedFloat(1, 0),
                                         .valueBits = 2,
                                         .multiplicands = {1, 2}})));
        books.push_back(parsedBook(book({.dimensions = 4,
                                         .lengths = {1},
                                         .lookupType = 2,
                                         .delta = packedFloat(1, 0),
                                         .valueBits = 3,
                                         .multiplicands = {1, 2, 3, 4}})));
        std::vector<int> row(size_t(passes), passBook);
        const Bytes bytes = ardel::test::vorbis::residue(type, begin, end, partitionSize, 0, {row}).bytes();
        BitReader reader(bytes.data(), bytes.size());
        EXPECT_TRUE(residue.parse(reader, books));
    }
    // Decodes from `bits` into `channels` vectors of n; the bits left unread.
    size_t decode(const Bits& bits, std::vector<std::vector<float>>& vectors, std::vector<bool> skip = {}) {
        skip.resize(vectors.size(), false);
        std::unique_ptr<bool[]> flags(new bool[vectors.size()]);
        std::vector<float*> pointers;
        for (size_t c = 0; c < vectors.size(); ++c) {
            flags[c] = skip[c];
            pointers.push_back(vectors[c].data());
        }
        const Bytes bytes = bits.bytes();
        BitReader reader(bytes.data(), bytes.size());
        residue.prepare(int(vectors.size()), int(vectors[0].size()));
        residue.decode(reader, books, pointers.data(), flags.get(), int(vectors.size()), int(vectors[0].size()));
        return reader.bitsLeft();
    }
};

// Book 1's codeword bits for a run of values 1 and 2.
Bits ones(int count, bool twos = false) {
    return Bits().put(twos ? ~0ull : 0, count);
}

TEST(VorbisResidue, RangesAndPartitions) {
    std::vector<std::vector<float>> v(1, std::vector<float>(8, 0.0f));
    // The end is cut to n: 4 partitions of 2, each a classword bit and two values.
    ResidueFixture cut(1, 0, 100, 2, 1);
    EXPECT_EQ(cut.decode(Bits()
                             .put(0, 1)
                             .append(ones(2, true))
                             .put(0, 1)
                             .append(ones(2))
                             .put(0, 1)
                             .append(ones(2))
                             .put(0, 1)
                             .append(ones(2))
                             .put(0, 8),
                         v),
              24u - 12);
    EXPECT_EQ(v[0], (std::vector<float>{2, 2, 1, 1, 1, 1, 1, 1}));
    // Beginning at or past the cut end, or a range shorter than a partition: nothing read.
    v[0].assign(8, 0.0f);
    EXPECT_EQ(ResidueFixture(1, 8, 100, 2, 1).decode(ones(16), v), 16u);
    EXPECT_EQ(ResidueFixture(1, 0, 3, 4, 1).decode(ones(16), v), 16u);
    EXPECT_EQ(v[0], std::vector<float>(8, 0.0f));
    // 2.5 partitions decode 2.
    EXPECT_EQ(ResidueFixture(1, 0, 5, 2, 1).decode(ones(16), v), 16u - 6);
    EXPECT_EQ(v[0], (std::vector<float>{1, 1, 1, 1, 0, 0, 0, 0}));
}

TEST(VorbisResidue, PartitionLayouts) {
    std::vector<std::vector<float>> v(1, std::vector<float>(10, 0.0f));
    // Type 1, a partition of 10 with a 4-dimensional book: 3 entries, the third cut to 2 values.
    ResidueFixture type1(1, 0, 10, 10, 2);
    EXPECT_EQ(type1.decode(ones(8), v), 8u - 4);
    EXPECT_EQ(v[0], (std::vector<float>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    // Type 0 interleaves: step = 8 / 4 = 2, entry l's value j at l + 2j.
    v[0].assign(10, 0.0f);
    ResidueFixture type0(0, 0, 8, 8, 2);
    EXPECT_EQ(type0.decode(ones(8), v), 8u - 3);
    EXPECT_EQ(v[0], (std::vector<float>{1, 1, 2, 2, 3, 3, 4, 4, 0, 0}));
    // Type 0 with a book wider than the partition reads nothing for it.
    v[0].assign(10, 0.0f);
    EXPECT_EQ(ResidueFixture(0, 0, 6, 2, 2).decode(ones(8), v), 8u - 3);  // three classwords only
    EXPECT_EQ(v[0], std::vector<float>(10, 0.0f));
    // A classword of three digits for two partitions: the third digit changes nothing.
    v[0].assign(10, 0.0f);
    EXPECT_EQ(ResidueFixture(1, 0, 2, 1, 1, 3).decode(ones(8), v), 8u - 3);
    EXPECT_EQ(v[0], (std::vector<float>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(VorbisResidue, Type2InterleavesTheChannels) {
    // Only the first channel is flagged: the interleaved vector is decoded into both.
    std::vector<std::vector<float>> v(2, std::vector<float>(4, 0.0f));
    ResidueFixture interleaved(2, 0, 8, 4, 2);
    EXPECT_EQ(interleaved.decode(ones(8), v, {true, false}), 8u - 4);
    EXPECT_EQ(v[0], (std::vector<float>{1, 3, 1, 3}));
    EXPECT_EQ(v[1], (std::vector<float>{2, 4, 2, 4}));
    // Both flagged: nothing read.
    EXPECT_EQ(interleaved.decode(ones(8), v, {true, true}), 8u);
}

TEST(VorbisResidue, AnUnreadableCodewordEndsTheDecode) {
    // Passes 0 to 3 all with book 1 over one partition of 2; the packet's byte ends within pass
    // 3, after its first value: what came before stays.
    std::vector<std::vector<float>> v(1, std::vector<float>(2, 0.0f));
    ResidueFixture passes(1, 0, 2, 2, 1, 1, 4);
    passes.decode(Bits().put(0, 1).append(ones(6, true)).put(0, 1), v);
    EXPECT_EQ(v[0], (std::vector<float>{2 + 2 + 2 + 1, 2 + 2 + 2}));
}

TEST(VorbisMdct, InverseTransformMatchesItsDefinition) {
    for (const int n : {8, 64, 256, 2048, 8192}) {
        SCOPED_TRACE(n);
        std::mt19937 random{unsigned(n)};
        std::uniform_real_distribution<float> value(-1, 1);
        auto x = std::vector<float>(size_t(n / 2));
        for (auto& v : x)
            v = value(random);
        if (n == 8)
            x = {1, 0, 0, 0};
        Mdct mdct(n);
        auto y = std::vector<float>(size_t(n));
        mdct.inverse(x.data(), y.data());
        double worst = 0;
        for (int j = 0; j < n; ++j) {
            double sum = 0;
            for (int k = 0; k < n / 2; ++k)
                sum += double(x[size_t(k)]) * std::cos(2 * M_PI / n * (j + 0.5 + n / 4.0) * (k + 0.5));
            worst = std::max(worst, std::fabs(sum - double(y[size_t(j)])));
        }
        EXPECT_LT(worst, 2e-6 * std::sqrt(double(n)));
    }
}

// A decoder over the default synthetic setup with the block sizes given.
struct DecoderFixture {
    morvel::formats::vorbis::Setup setup;
    std::unique_ptr<Decoder> decoder;

    explicit DecoderFixture(int channels = 1, bool coupled = false) {
        std::string error;
        const Bytes id = identification(channels, 44100);
        SetupSpec spec(channels);
        if (coupled)
            spec.mappings[0] = mapping(channels, {{0, 1}});
        const Bytes body = spec.packet();
        EXPECT_TRUE(setup.parseIdentification(id.data(), id.size(), error));
        EXPECT_TRUE(setup.parseSetup(body.data(), body.size(), error)) << error;
        decoder = std::make_unique<Decoder>(setup);
    }
    int decode(const Bytes& packet) { return decoder->decodePacket(packet.data(), packet.size()); }
    std::vector<float> output(int count, int channel = 0) const {
        return {decoder->output(channel), decoder->output(channel) + count};
    }
};

TEST(VorbisDecoder, EachPacketReturnsFromCentreToCentre) {
    DecoderFixture f;
    EXPECT_EQ(f.decoder->packetBlockSize(audioPacket({200}).data(), 3), 2048);
    EXPECT_EQ(f.decoder->packetBlockSize(audioPacket({200}, false).data(), 3), 256);
    EXPECT_EQ(f.decode(audioPacket({200})), 0);  // only primes the overlap
    EXPECT_EQ(f.decode(audioPacket({200})), 1024);
    EXPECT_EQ(f.decode(audioPacket({200}, true, true, false)), 1024);
    EXPECT_EQ(f.decode(audioPacket({200}, false)), 512 + 64);
    EXPECT_EQ(f.decode(audioPacket({200}, true, false, true)), 64 + 512);
    EXPECT_EQ(f.decode({}), 0);
    const Bytes header = identification(1, 44100);
    EXPECT_EQ(f.decode(header), 0);
    f.decoder->reset();
    EXPECT_FALSE(f.decoder->hasPrevious());
    EXPECT_EQ(f.decode(audioPacket({200})), 0);

    // A header packet between two packets changes nothing.
    DecoderFixture plain, interrupted;
    for (auto* d : {&plain, &interrupted}) {
        d->decode(audioPacket({150}));
        d->decode(audioPacket({220}));
    }
    interrupted.decode(header);
    EXPECT_EQ(plain.decode(audioPacket({180})), 1024);
    EXPECT_EQ(interrupted.decode(audioPacket({180})), 1024);
    EXPECT_EQ(plain.output(1024), interrupted.output(1024));
}

TEST(VorbisDecoder, WindowsOfLongBlocksBesideShortOnes) {
    DecoderFixture f;
    std::vector<float> block(2048, 1.0f);
    f.decoder->window(2048, false, true, true, block.data());
    const int h0 = 256 / 4;
    for (int i = 0; i < 2048 / 4 - h0; ++i)
        ASSERT_EQ(block[size_t(i)], 0.0f) << i;
    EXPECT_GT(block[size_t(2048 / 4 - h0)], 0.0f);
    EXPECT_LT(block[size_t(2048 / 4 - h0)], 0.01f);
    EXPECT_GT(block[size_t(2048 / 4 + h0 - 1)], 0.99f);
    EXPECT_EQ(block[1024], 1.0f);
    // Power complementary: a slope and its mirror add up to 1 in power.
    std::vector<float> rising(256, 1.0f);
    f.decoder->window(256, true, true, false, rising.data());
    for (int i = 0; i < 128; ++i)
        EXPECT_NEAR(rising[size_t(i)] * rising[size_t(i)] + rising[size_t(127 - i)] * rising[size_t(127 - i)], 1.0,
                    1e-6);
    std::vector<float> right(2048, 1.0f);
    f.decoder->window(2048, true, false, true, right.data());
    for (int i = 3 * 2048 / 4 + h0; i < 2048; ++i)
        ASSERT_EQ(right[size_t(i)], 0.0f) << i;
}

TEST(VorbisDecoder, ASilentChannelStillAddsItsPreviousHalf) {
    DecoderFixture f(2);
    f.decode(audioPacket({200, 200}));
    f.decode(audioPacket({200, 200}));
    ASSERT_EQ(f.decode(audioPacket({200, 0})), 1024);
    const auto fading = f.output(1024, 1);
    EXPECT_NE(fading, std::vector<float>(1024, 0.0f));  // the previous block's right half
    ASSERT_EQ(f.decode(audioPacket({200, 0})), 1024);
    EXPECT_EQ(f.output(1024, 1), std::vector<float>(1024, 0.0f));
    EXPECT_NE(f.output(1024, 0), std::vector<float>(1024, 0.0f));
}

TEST(VorbisDecoder, ACoupledPairIsDecodedWholeWhenEitherFloorIsInUse) {
    // Both residues hold 1: decoded, the pair (1, 1) uncouples to magnitude 1 and angle 0.
    const auto silent = [](const std::vector<float>& v) { return v == std::vector<float>(v.size(), 0.0f); };
    DecoderFixture both(2, true);
    both.decode(audioPacket({150, 150}));
    ASSERT_EQ(both.decode(audioPacket({150, 150})), 1024);
    EXPECT_FALSE(silent(both.output(1024, 0)));
    EXPECT_TRUE(silent(both.output(1024, 1)));
    // The magnitude's floor unused: its residue is still decoded (else the angle would sound),
    // and it outputs silence.
    DecoderFixture angleOnly(2, true);
    angleOnly.decode(audioPacket({0, 150}));
    ASSERT_EQ(angleOnly.decode(audioPacket({0, 150})), 1024);
    EXPECT_TRUE(silent(angleOnly.output(1024, 0)));
    EXPECT_TRUE(silent(angleOnly.output(1024, 1)));
    DecoderFixture uncoupled(2);
    uncoupled.decode(audioPacket({0, 150}));
    ASSERT_EQ(uncoupled.decode(audioPacket({0, 150})), 1024);
    EXPECT_FALSE(silent(uncoupled.output(1024, 1)));
}

}  // namespace
