// The three Vorbis headers: what is accepted, every refusal text from bit-level fixtures, and
// the limits that keep a small hostile setup header from asking for gigabytes.
#include <gtest/gtest.h>

#include "framework/audioformats/vorbis/VorbisDecoder.h"
#include "framework/audioformats/vorbis/VorbisLimits.h"
#include "framework/audioformats/vorbis/VorbisSetup.h"
#include "tests/framework/audioformats/vorbis/VorbisTestUtil.h"
#include "tests/support/FailingAllocator.h"

namespace {

using namespace ardel::test::vorbis;
using HeaderSetup = morvel::formats::vorbis::Setup;
namespace alloc = ardel::test::alloc;

// The error of the identification header, then of the setup header; empty when both pass.
std::string headerError(const Bytes& id, const Bytes& setup) {
    // Both headers go into one object, as the setup is read against the channel count and block
    // sizes that the identification left there. A refused identification returns at once, so a
    // setup error is seen only behind a good identification.
    HeaderSetup s;
    std::string error;
    if (!s.parseIdentification(id.data(), id.size(), error))
        return error;
    if (!s.parseSetup(setup.data(), setup.size(), error))
        return error;
    return "";
}

// Starts from a setup that parses and lets the caller spoil one piece, so the error can be pinned
// on that piece. The channel count has to match the identification header used with it, since the
// width of the coupling fields and the number of mux entries follow from it.
Bytes withSetup(const std::function<void(SetupSpec&)>& change, int channels = 1) {
    SetupSpec spec(channels);
    change(spec);
    return spec.packet();
}

// Keeps the first `keep` bits of a setup body and wraps them as a setup packet again. The last
// byte is filled up with zero bits, so a cut inside a byte still leaves a few readable zeros
// before the data ends. `keep` may not exceed the size of `bits`.
Bytes cut(const Bits& bits, size_t keep) {
    Bits kept;
    const Bytes bytes = bits.bytes();
    for (size_t i = 0; i < keep; ++i)
        kept.flag((bytes[i / 8] >> (i % 8) & 1) != 0);
    return headerPacket(5, kept.bytes());
}

// A floor 1 with `partitions` partitions of one class of `dimensions` posts each (no subclass
// books), its X positions given.
Bits floorWithPosts(int partitions, int dimensions, const std::vector<int>& xs, int rangeBits = 8) {
    // Two end posts are implied by the format and come on top of the listed ones: 9 partitions of
    // 7 give 63 + 2 = 65 posts, 8 of 8 give 64 + 2 = 66. The dimension is stored less one in 3
    // bits, so it ranges from 1 to 8. Nothing checks that `xs` has partitions * dimensions
    // elements.
    return floor1(1, rangeBits, std::vector<int>(size_t(partitions), 0),
                  {[=](Bits& b) { b.put(std::uint64_t(dimensions - 1), 3).put(0, 2).put(0, 8); }}, xs);
}

// Yields 1, 4, 7 and so on. For 64 posts the last is 1 + 63 * 3 = 190, which fits the 8 range bits
// and meets neither implied post, 0 or 256. A refusal with these positions therefore comes from
// their number and not from a repeat.
std::vector<int> distinctXs(int count) {
    std::vector<int> xs;
    for (int i = 0; i < count; ++i)
        xs.push_back(1 + i * 3);
    return xs;
}

// A floor 0 of order 8 and bark map size 64 on one book.
Bits floor0(int amplitudeBits, int rate, int bookNumber = 1) {
    // The 4-bit zero is the number of books less one. The amplitude width has a 6-bit field, so
    // values up to 63 can be written and the refusal of 33 and 63 is the parser's decision, not a
    // limit of the fixture.
    return Bits()
        .put(0, 16)
        .put(8, 8)
        .put(std::uint64_t(rate), 16)
        .put(64, 16)
        .put(std::uint64_t(amplitudeBits), 6)
        .put(100, 8)
        .put(0, 4)
        .put(std::uint64_t(bookNumber), 8);
}

TEST(VorbisSetup, RefusalTexts) {
    const Bytes mono = identification(1, 44100);
    const Bytes stereo = identification(2, 44100);
    const Bytes good = SetupSpec(1).packet();
    Bytes id29 = mono;
    // A full identification packet has 30 bytes: 7 of type and name, then 23 of fields. Dropping
    // one removes the byte with the framing bit.
    id29.resize(29);
    Bytes notId = mono;
    notId[0] = 3;
    // Kept as bits without the packet prefix, so that the cut cases can count positions from the
    // codebook count on: 8 bits of count, the whole first book, then 40 bits of the second, which
    // are its sync pattern and dimensions.
    const Bits body = SetupSpec(1).body();
    // A row with an empty error is an accepted neighbour of a refused one and fixes the limit from
    // the other side. In the block size byte the low half is the exponent of the short block and
    // the high half that of the long one: 0xB8 is 2^8 = 256 and 2^11 = 2048, 0x8B the same two
    // swapped.
    const struct {
        const char* what;
        Bytes id, setup;
        std::string error;
    } cases[] = {
        {"the default", mono, good, ""},
        {"29 bytes", id29, good, "Vorbis: bad identification header"},
        {"not an identification packet", notId, good, "Vorbis: bad identification header"},
        {"version 1", identification(1, 44100, 0xB8, true, 1), good, "Vorbis: unsupported version"},
        {"blocks 256 and 2048", identification(1, 44100, 0xB8), good, ""},
        {"blocks 64 and 64", identification(1, 44100, 0x66), good, ""},
        {"blocks 8192 and 8192", identification(1, 44100, 0xDD), good, ""},
        {"short above long", identification(1, 44100, 0x8B), good, "Vorbis: invalid identification header"},
        {"long 16384", identification(1, 44100, 0xE8), good, "Vorbis: invalid identification header"},
        {"both 32", identification(1, 44100, 0x55), good, "Vorbis: invalid identification header"},
        {"no channels", identification(0, 44100), good, "Vorbis: invalid identification header"},
        {"no rate", identification(1, 0), good, "Vorbis: invalid identification header"},
        {"framing bit clear", identification(1, 44100, 0xB8, false), good, "Vorbis: invalid identification header"},
        {"255 channels", identification(255, 44100), withSetup([](SetupSpec&) {}, 255), ""},
        {"not a setup packet", mono, headerPacket(3, body.bytes()), "Vorbis: bad setup header"},
        {"6 bytes", mono, Bytes(good.begin(), good.begin() + 6), "Vorbis: bad setup header"},
        {"over-full book", mono, withSetup([](SetupSpec& s) {
             // Two codewords of one bit already use up the code space; the third has no place
             // left.
             s.books[0] = book({.lengths = {1, 1, 1}});
         }),
         "Vorbis setup: bad codebook"},
        {"time domain", mono, withSetup([](SetupSpec& s) {
             // Two time entries, the second with a type other than the zero the format demands.
             s.times = {0, 1};
         }),
         "Vorbis setup: bad time domain transform"},
        {"floor type 2", mono, withSetup([](SetupSpec& s) { s.floors[0] = Bits().put(2, 16); }),
         "Vorbis setup: bad floor"},
        {"65 posts", mono, withSetup([](SetupSpec& s) { s.floors[0] = floorWithPosts(9, 7, distinctXs(63)); }), ""},
        {"66 posts", mono, withSetup([](SetupSpec& s) { s.floors[0] = floorWithPosts(8, 8, distinctXs(64)); }),
         "Vorbis setup: bad floor"},
        {"X repeated", mono, withSetup([](SetupSpec& s) {
             // The positions have to differ because the floor curve is drawn between neighbouring
             // posts; two at the same X leave a segment of no width.
             s.floors[0] = floorWithPosts(1, 2, {5, 5});
         }),
         "Vorbis setup: bad floor"},
        {"X of post 0", mono, withSetup([](SetupSpec& s) { s.floors[0] = floorWithPosts(1, 1, {0}); }),
         "Vorbis setup: bad floor"},
        {"X repeated across partitions", mono, withSetup([](SetupSpec& s) {
             // The same repeat, but with the two posts in different partitions: a check within one
             // partition alone would let it pass.
             s.floors[0] = floorWithPosts(2, 1, {9, 9});
         }),
         "Vorbis setup: bad floor"},
        {"range bits 0", mono, withSetup([](SetupSpec& s) { s.floors[0] = floorWithPosts(1, 1, {}, 0); }),
         "Vorbis setup: bad floor"},
        {"floor 0, 32 amplitude bits", mono, withSetup([](SetupSpec& s) { s.floors[0] = floor0(32, 44100); }), ""},
        {"floor 0, 33 amplitude bits", mono, withSetup([](SetupSpec& s) { s.floors[0] = floor0(33, 44100); }),
         "Vorbis setup: bad floor"},
        {"floor 0, 63 amplitude bits", mono, withSetup([](SetupSpec& s) { s.floors[0] = floor0(63, 44100); }),
         "Vorbis setup: bad floor"},
        {"floor 0, rate 0", mono, withSetup([](SetupSpec& s) { s.floors[0] = floor0(8, 0); }),
         "Vorbis setup: bad floor"},
        {"floor 0, book 2 of 2", mono, withSetup([](SetupSpec& s) { s.floors[0] = floor0(8, 44100, 2); }),
         "Vorbis setup: bad floor"},
        {"residue type 3", mono, withSetup([](SetupSpec& s) { s.residues[0] = residue(3, 0, 2, 2, 0, {{1}}); }),
         "Vorbis setup: bad residue"},
        {"pass book without values", mono,
         withSetup([](SetupSpec& s) { s.residues[0] = residue(1, 0, 2, 2, 0, {{0}}); }), "Vorbis setup: bad residue"},
        {"classbook out of range", mono, withSetup([](SetupSpec& s) { s.residues[0] = residue(1, 0, 2, 2, 2, {{1}}); }),
         "Vorbis setup: bad residue"},
        {"mapping type 1", mono, withSetup([](SetupSpec& s) { s.mappings[0] = Bits().put(1, 16); }),
         "Vorbis setup: bad mapping type"},
        {"coupling in mono", mono,
         withSetup([](SetupSpec& s) { s.mappings[0] = Bits().put(0, 16).flag(false).flag(true); }),
         "Vorbis setup: bad coupling"},
        {"coupled with itself", stereo,
         withSetup(
             [](SetupSpec& s) {
                 // With two channels each coupling number is one bit wide, so channel 1 can be
                 // named as both magnitude and angle.
                 s.mappings[0] = mapping(2, {{1, 1}});
             },
             2),
         "Vorbis setup: bad coupling"},
        {"coupled past the channels", identification(3, 44100),
         withSetup(
             [](SetupSpec& s) {
                 // Three channels are needed to write this at all: the numbers are ilog(2) = 2
                 // bits wide and can hold 3, one past the last channel. With two channels the
                 // single bit could not name a missing channel.
                 s.mappings[0] = mapping(3, {{0, 3}});
             },
             3),
         "Vorbis setup: bad coupling"},
        {"coupled stereo", stereo,
         withSetup(
             [](SetupSpec& s) {
                 s.mappings[0] = mapping(2, {{0, 1}});
             },
             2),
         ""},
        {"reserved bits", mono,
         withSetup([](SetupSpec& s) { s.mappings[0] = Bits().put(0, 16).flag(false).flag(false).put(2, 2); }),
         "Vorbis setup: reserved mapping bits"},
        {"mux past the submaps", stereo,
         withSetup(
             [](SetupSpec& s) {
                 // The flag and the 1 in 4 bits announce two submaps, so mux numbers follow, 4
                 // bits per channel. Channel 0 gets submap 0, channel 1 gets 2, where 1 is the
                 // highest.
                 s.mappings[0] = Bits().put(0, 16).flag(true).put(1, 4).flag(false).put(0, 2).put(0, 4).put(2, 4);
             },
             2),
         "Vorbis setup: bad mux"},
        {"two submaps", stereo,
         withSetup(
             [](SetupSpec& s) {
                 s.mappings[0] = Bits().put(0, 16).flag(true).put(1, 4).flag(false).put(0, 2).put(1, 4).put(0, 4);
                 // One group of 24 bits per submap: an unused time number, the floor and the
                 // residue, 8 bits each. Both submaps share floor 0 and residue 0.
                 s.mappings[0].put(0, 24).put(0, 24);
             },
             2),
         ""},
        {"submap floor out of range", mono, withSetup([](SetupSpec& s) {
             // With one submap no mux numbers are written, and the last three bytes are time,
             // floor and residue. Floor 1 does not exist, as the default setup has a single floor.
             s.mappings[0] = Bits().put(0, 16).flag(false).flag(false).put(0, 2).put(0, 8).put(1, 8).put(0, 8);
         }),
         "Vorbis setup: bad submap"},
        {"submap residue out of range", mono, withSetup([](SetupSpec& s) {
             // Floor 0 is valid here, so the check gets as far as the residue number 1, one past
             // the single residue.
             s.mappings[0] = Bits().put(0, 16).flag(false).flag(false).put(0, 2).put(0, 8).put(0, 8).put(1, 8);
         }),
         "Vorbis setup: bad submap"},
        {"window type 1", mono,
         withSetup([](SetupSpec& s) { s.modes[0] = Bits().flag(true).put(1, 16).put(0, 16).put(0, 8); }),
         "Vorbis setup: bad mode window/transform type"},
        {"transform type 1", mono,
         withSetup([](SetupSpec& s) { s.modes[0] = Bits().flag(true).put(0, 16).put(1, 16).put(0, 8); }),
         "Vorbis setup: bad mode window/transform type"},
        {"mode mapping 1", mono, withSetup([](SetupSpec& s) { s.modes[0] = mode(true, 1); }),
         "Vorbis setup: bad mode mapping"},
        {"framing bit clear", mono, withSetup([](SetupSpec& s) { s.framing = false; }),
         "Vorbis setup: missing framing bit"},
        // Cut short, the missing bits read as zeros: at the framing bit that bit is the fault; in
        // a codebook, the zeros make the next sync pattern wrong. Every later read giving zeros,
        // the framing bit of a packet that ran out is never set.
        {"cut at the framing bit", mono, cut(body, body.size() - 1), "Vorbis setup: missing framing bit"},
        {"cut in the second codebook", mono, cut(body, 8 + SetupSpec(1).books[0].size() + 40),
         "Vorbis setup: bad codebook"},
        {"whole", mono, cut(body, body.size()), ""},
    };
    // The checks do not stop the loop, so one run reports every row that fails, each under its
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(headerError(c.id, c.setup), c.error) << c.what;
}

// One object takes the three headers in stream order, as a reader would feed it. The expected
// values come from the arguments here and from the constants in the helpers, such as the nominal
// bit rate of 128000.
TEST(VorbisSetup, HeaderFields) {
    HeaderSetup s;
    std::string error;
    const Bytes id = identification(2, 48000, 0xB8);
    ASSERT_TRUE(s.parseIdentification(id.data(), id.size(), error));
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.sampleRate, 48000u);
    EXPECT_EQ(s.nominalBitrate, 128000);
    EXPECT_EQ(s.blockSize0, 256);
    EXPECT_EQ(s.blockSize1, 2048);

    const Bytes tags = comment("vendor text", {"TITLE=a=b", "LOOPSTART=10", "LOOPLENGTH=20", "artist=x"});
    ASSERT_TRUE(s.parseComment(tags.data(), tags.size()));
    EXPECT_EQ(s.vendor, "vendor text");
    // Four tags go in and two come out: the loop pair turns into a loop entry and is left out of
    // the list.
    ASSERT_EQ(s.metadata.tags.size(), 2u);
    EXPECT_EQ(s.metadata.tags[0].first, "TITLE");
    // The split is at the first equals sign; later ones belong to the value.
    EXPECT_EQ(s.metadata.tags[0].second, "a=b");
    ASSERT_EQ(s.metadata.loops.size(), 1u);
    EXPECT_EQ(s.metadata.loops[0].start, 10u);
    // The end is start plus length, 10 + 20.
    EXPECT_EQ(s.metadata.loops[0].end, 30u);
    Bytes cutComment = tags;
    // 20 bytes end inside the vendor string: 7 of prefix, 4 of length, then 9 of the 11 characters
    // announced.
    cutComment.resize(20);
    EXPECT_FALSE(HeaderSetup().parseComment(cutComment.data(), cutComment.size()));
    EXPECT_FALSE(HeaderSetup().parseComment(id.data(), id.size()));

    // One submap: no mux numbers read, every channel on submap 0.
    const Bytes setup = SetupSpec(2).packet();
    ASSERT_TRUE(s.parseSetup(setup.data(), setup.size(), error)) << error;
    EXPECT_EQ(s.mappings[0].mux, (std::vector<int>{0, 0}));
    EXPECT_EQ(s.modes.size(), 2u);
    // The default setup lists the long mode first, and audioPacket relies on that order when it
    // writes the mode number.
    EXPECT_TRUE(s.modes[0].blockFlag);
}

// What a tiny setup asks for is held to the setup's budget: refused with "bad codebook", and no
// single request beyond the budget.
TEST(VorbisSetup, CodebooksAreHeldToTheSetupsMemoryBudget) {
    const auto refusedWithin = [](const std::function<void(SetupSpec&)>& change) {
        const Bytes setup = withSetup(change);
        // The reset comes after the packet is built, so the fixture's own allocations are not
        // counted against the parser.
        alloc::resetLargestRequest();
        const std::string error = headerError(identification(1, 44100), setup);
        EXPECT_LE(alloc::largestRequest(), morvel::formats::vorbis::kMaxSetupBytes);
        return std::pair{error, setup.size()};
    };
    // A complete code of 16777215 codewords of 24 bits in a few bytes: its long codewords alone
    // would take a quarter of a gigabyte.
    const auto [ordered, orderedSize] = refusedWithin([](SetupSpec& s) {
        // A single run covers all entries at length 24, and its count takes ilog(16777215) = 24
        // bits. That is why so large a book stays so short in the packet.
        s.books.insert(s.books.begin() + 1,
                       book({.entries = 16777215, .firstLength = 24, .orderedCounts = {16777215}}));
    });
    EXPECT_EQ(ordered, "Vorbis setup: bad codebook");
    // The small packet size is part of the claim: the demand for memory comes from the numbers in
    // the header, not from the data sent.
    EXPECT_LT(orderedSize, 100u);
    // One multiplicand spread over 255 dimensions of 65535 entries: 64 MiB of values.
    Bits latticeWithValues;
    // Written by hand as an ordered book: 65535 codewords of 15 + 1 = 16 bits, with the run length
    // in ilog(65535) = 16 bits.
    latticeWithValues.put(0x564342, 24).put(255, 16).put(65535, 24).flag(true).put(15, 5).put(65535, 16);
    // Lookup type 1 takes the largest count whose 255th power is at most 65535. 2^255 is far above
    // that, so one multiplicand of one bit is enough.
    latticeWithValues.put(1, 4).put(0, 32).put(packedFloat(1, 0), 32).put(0, 4).flag(false).put(1, 1);
    const auto [values, valuesSize] =
        refusedWithin([&](SetupSpec& s) { s.books.insert(s.books.begin() + 1, latticeWithValues); });
    EXPECT_EQ(values, "Vorbis setup: bad codebook");
    EXPECT_LT(valuesSize, 100u);

    // The budget is the setup's, not the book's: 8 MiB of values pass once, twice not.
    Bits eightMiB;
    // 65536 entries of 32 dimensions at 4 bytes a value make 8 MiB. The run length needs 17 bits
    // here, since ilog(65536) is 17.
    eightMiB.put(0x564342, 24).put(32, 16).put(65536, 24).flag(true).put(15, 5).put(65536, 17);
    eightMiB.put(1, 4).put(0, 32).put(packedFloat(1, 0), 32).put(0, 4).flag(false).put(1, 1);
    // Added at the end, the book leaves numbers 0 and 1 to the residue, so the setup stays valid
    // apart from its memory use.
    EXPECT_EQ(refusedWithin([&](SetupSpec& s) { s.books.push_back(eightMiB); }).first, "");
    EXPECT_EQ(refusedWithin([&](SetupSpec& s) { s.books.insert(s.books.end(), 2, eightMiB); }).first,
              "Vorbis setup: bad codebook");
}

// The scratch a decoder keeps for each floor and residue counts against the same budget: with
// 255 channels of blocks of 8192 a floor 0 on a book of 65535 dimensions would keep 64 MiB, and
// each type 2 residue of one-value partitions about 8 MiB.
TEST(VorbisSetup, FloorAndResidueScratchIsHeldToTheSameBudget) {
    // 0xDD makes both block sizes 2^13 = 8192, the largest the parser accepts, next to the largest
    // channel count a byte can hold.
    const Bytes id = identification(255, 44100, 0xDD);
    const auto errorOf = [&](const std::function<void(SetupSpec&)>& change) {
        alloc::resetLargestRequest();
        const std::string error = headerError(id, withSetup(change, 255));
        // A refused setup has no decoder to build, so the text is handed back before that part.
        if (!error.empty())
            return error;
        // An accepted setup builds its decoder within the budget too.
        HeaderSetup s;
        std::string ignored;
        const Bytes setup = withSetup(change, 255);
        EXPECT_TRUE(s.parseIdentification(id.data(), id.size(), ignored));
        EXPECT_TRUE(s.parseSetup(setup.data(), setup.size(), ignored));
        // Reset once more, so that the figure below covers the decoder's construction and not the
        // parsing before it.
        alloc::resetLargestRequest();
        morvel::formats::vorbis::Decoder decoder(s);
        EXPECT_LE(alloc::largestRequest(), morvel::formats::vorbis::kMaxSetupBytes);
        return std::string();
    };
    const auto typeTwoResidues = [](int count) {
        // Type 2 treats the channels as one interleaved vector of 255 * 4096 = 1044480 values. The
        // end of 1048576 lies above that, so the partitions of size 1 span the whole vector.
        return [count](SetupSpec& s) { s.residues.assign(size_t(count), residue(2, 0, 1 << 20, 1, 0, {{1}})); };
    };
    EXPECT_EQ(errorOf(typeTwoResidues(2)), "");
    EXPECT_EQ(errorOf(typeTwoResidues(3)), "Vorbis setup: bad residue");

    // Lookup type 2 stores every value separately, here 1 entry * 65535 dimensions. That is about
    // 256 KiB as floats, so the book itself is no burden.
    const Bits wide = book({.dimensions = 65535,
                            .lengths = {1},
                            .lookupType = 2,
                            .delta = packedFloat(1, 0),
                            .multiplicands = std::vector<std::uint32_t>(65535, 1)});
    // The wide book lands at index 2, behind the two default ones, and the floor refers to it
    // there.
    EXPECT_EQ(errorOf([&](SetupSpec& s) {
                  s.books.push_back(wide);
                  s.floors[0] = floor0(8, 44100, 2);
              }),
              "Vorbis setup: bad floor");
    // The counterpart: the same wide book is present, but the added floor 0 uses the narrow book
    // 1. Acceptance shows that the cost arises from a floor using the book, not from the book
    // being there.
    EXPECT_EQ(errorOf([&](SetupSpec& s) {
                  s.books.push_back(wide);
                  s.floors.push_back(floor0(8, 44100, 1));
              }),
              "");
}

}  // namespace
