// Vorbis comment lists to and from metadata: the loop tags in any case, "=" inside values,
// key-less comments, lists cut short, and what build writes.
#include <gtest/gtest.h>

#include "framework/audioformats/vorbis/VorbisComment.h"
#include "tests/framework/audioformats/AudioTestUtil.h"

namespace {

using namespace ardel::test::audio;
namespace vc = morvel::formats::vorbiscomment;
using Tags = std::vector<std::pair<std::string, std::string>>;

// A list with the vendor and the comments; `count` overrides the stored count.
Bytes list(const std::string& vendor, const std::vector<std::string>& comments, std::int64_t count = -1) {
    Bytes out;
    appendLE32(out, std::uint32_t(vendor.size()));
    append(out, bytesOf(vendor));
    // A negative count stores the real number of comments. An override changes only this field, so
    // a count of 3 over two comments makes a list that ends before its count is met.
    appendLE32(out, std::uint32_t(count < 0 ? std::int64_t(comments.size()) : count));
    for (const auto& c : comments) {
        // Lengths count bytes, not characters, so a comment with non-ASCII letters takes more than
        // its visible length.
        appendLE32(out, std::uint32_t(c.size()));
        append(out, bytesOf(c));
    }
    return out;
}

// Holds just the two positions to compare, with the equality that EXPECT_EQ needs on whole
// vectors. The end is a position, not a length: start 1000 with length 500 gives {1000, 1500}.
struct Loop {
    std::uint64_t start, end;
    bool operator==(const Loop&) const = default;
};

TEST(VorbisComment, Parse) {
    Bytes cutVendor = list("vendor", {});
    // Keeps the 4 length bytes and "ven", 3 of the 6 bytes that the length promises.
    cutVendor.resize(7);
    Bytes cutComment = list("v", {"A=1", "B=2"});
    // "B=2" still declares 3 bytes but has 2, while "A=1" before it stays whole.
    cutComment.pop_back();
    Bytes noCount = list("v", {});
    // 4 length bytes and "v" make 5, so the list stops exactly where its count would begin.
    noCount.resize(5);
    // `complete` is the expected return value of parse. Loop tags are expected in `loops` or
    // nowhere: even a start alone, which makes no loop, does not turn up in `tags`. A cut list
    // keeps the ordinary tags read before the cut.
    const struct {
        const char* name;
        Bytes bytes;
        bool complete;
        Tags tags;
        std::vector<Loop> loops;
    } cases[] = {
        {"loop tags in any case", list("v", {"loopstart=1000", "LoopLength=500"}), true, {}, {{1000, 1500}}},
        {"loop end before its start", list("v", {"LOOPSTART=1000", "LOOPEND=900"}), true, {}, {}},
        {"a start alone", list("v", {"LOOPSTART=1000"}), true, {}, {}},
        {"loop end", list("v", {"LOOPSTART=10", "LOOPEND=90"}), true, {}, {{10, 90}}},
        {"the length wins over the end",
         list("v", {"LOOPEND=90", "LOOPSTART=10", "LOOPLENGTH=5"}),
         true,
         {},
         {{10, 15}}},
        {"a later tag replaces", list("v", {"LOOPSTART=1", "LOOPSTART=7", "LOOPLENGTH=3"}), true, {}, {{7, 10}}},
        {"C-library numbers", list("v", {"LOOPSTART=  +12abc", "LOOPLENGTH=x"}), true, {}, {}},
        {"overflowing numbers",
         list("v", {"LOOPSTART=3", "LOOPEND=99999999999999999999999"}),
         true,
         {},
         {{3, ~std::uint64_t(0)}}},
        {"near-miss keys are tags",
         list("v", {"LOOPSTAR=1", "LOOPSTARTS=2"}),
         true,
         {{"LOOPSTAR", "1"}, {"LOOPSTARTS", "2"}},
         {}},
        {"equals inside the value", list("v", {"TITLE=a=b"}), true, {{"TITLE", "a=b"}}, {}},
        {"no equals sign", list("v", {"justtext", "X=1"}), true, {{"X", "1"}}, {}},
        {"empty key", list("v", {"=value"}), true, {{"", "value"}}, {}},
        {"repeats kept in case", list("v", {"Artist=a", "ARTIST=b"}), true, {{"Artist", "a"}, {"ARTIST", "b"}}, {}},
        {"no comments", list("v", {}), true, {}, {}},
        {"count past the end", list("v", {"A=1", "B=2"}, 3), false, {{"A", "1"}, {"B", "2"}}, {}},
        {"loop tags of a cut list are not applied", list("v", {"LOOPSTART=1", "LOOPLENGTH=2"}, 3), false, {}, {}},
        {"comment cut", cutComment, false, {{"A", "1"}}, {}},
        {"vendor cut", cutVendor, false, {}, {}},
        {"no count", noCount, false, {}, {}},
        {"three bytes", Bytes{0, 0, 0}, false, {}, {}},
    };
    for (const auto& c : cases) {
        // Fresh for each case, because a loop already present keeps later loop tags from adding
        // one.
        morvel::AudioMetadata metadata;
        std::string vendor;
        EXPECT_EQ(vc::parse(c.bytes, metadata, &vendor), c.complete) << c.name;
        EXPECT_EQ(metadata.tags, c.tags) << c.name;
        std::vector<Loop> loops;
        for (const auto& loop : metadata.loops)
            loops.push_back({loop.start, loop.end});
        EXPECT_EQ(loops, c.loops) << c.name;
        // The vendor is checked only for complete lists, and those must all be built with the
        // vendor "v".
        if (c.complete) {
            EXPECT_EQ(vendor, "v") << c.name;
        }
    }
}

TEST(VorbisComment, LoopTagsAddNothingWhenALoopIsKnown) {
    morvel::AudioMetadata metadata;
    // Without this loop the tags below would give one from 1000 to 1500. Parsing still succeeds,
    // and the loop stays as it was.
    metadata.loops.push_back({5, 6});
    EXPECT_TRUE(vc::parse(list("v", {"LOOPSTART=1000", "LOOPLENGTH=500"}), metadata));
    ASSERT_EQ(metadata.loops.size(), 1u);
    EXPECT_EQ(metadata.loops[0].start, 5u);
}

TEST(VorbisComment, BuildAndReadBack) {
    morvel::AudioMetadata metadata;
    // Only ASCII letters of a key are put in upper case, so "ï" stays as it is. The "=" inside the
    // second key is written unescaped.
    metadata.tags = {{"title", "x"}, {"Ünïcode=key", "v=w"}};
    metadata.loops.push_back({10, 30});
    // A second loop is not written: the tags describe the first alone, as start 10 and length 30 -
    // 10 = 20.
    metadata.loops.push_back({40, 50});
    EXPECT_EQ(vc::build(metadata, "Morvel"),
              list("Morvel", {"TITLE=x", "ÜNïCODE=KEY=v=w", "LOOPSTART=10", "LOOPLENGTH=20"}));
    EXPECT_EQ(vc::build({}, "vendor"), list("vendor", {}));

    morvel::AudioMetadata back;
    std::string vendor;
    ASSERT_TRUE(vc::parse(vc::build(metadata, "Morvel"), back, &vendor));
    EXPECT_EQ(vendor, "Morvel");
    // The round trip is not exact. Parsing splits at the first "=", so the rest of the key moves
    // into the value, and keys come back in upper case.
    EXPECT_EQ(back.tags, (Tags{{"TITLE", "x"}, {"ÜNïCODE", "KEY=v=w"}}));
    ASSERT_EQ(back.loops.size(), 1u);
    EXPECT_EQ(back.loops[0].start, 10u);
    EXPECT_EQ(back.loops[0].end, 30u);
}

}  // namespace
