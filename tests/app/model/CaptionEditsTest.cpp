// Caption edits keep the list sorted and free of overlaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "ModelChecks.h"
#include "app/model/edit/CaptionEdits.h"
#include "framework/core/Saturating.h"

namespace ardel {
namespace {

using namespace edit;
using test::checkCaptions;

using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

Spans spans(const Sequence& s) {
    Spans out;
    for (const auto& c : s.captions)
        out.emplace_back(c.start, c.end);
    return out;
}

Sequence withCaptions(const Spans& list) {
    Sequence s = Sequence::makeDefault();
    for (const auto& [start, end] : list)
        s.captions.push_back(Caption{start, end, "c"});
    return s;
}

TEST(AddCaption, ReplacesWhatItOverlaps) {
    struct Case {
        const char* what;
        Caption added;
        int index;
        Spans result;
    } cases[] = {
        {"at least one frame", {100, 100, "a"}, 1, {{0, 50}, {100, 101}, {200, 250}}},
        {"over two", {40, 210, "a"}, 0, {{40, 210}}},
        {"touching stays", {50, 200, "a"}, 1, {{0, 50}, {50, 200}, {200, 250}}},
        {"first", {-10, -5, "a"}, 0, {{-10, -5}, {0, 50}, {200, 250}}},
    };
    for (const auto& c : cases) {
        Sequence s = withCaptions({{0, 50}, {200, 250}});
        EXPECT_EQ(addCaption(s, c.added), c.index) << c.what;
        EXPECT_EQ(spans(s), c.result) << c.what;
        EXPECT_EQ(s.captions[std::size_t(c.index)].text, "a") << c.what;
    }
}

TEST(SetCaptionTiming, StaysBetweenItsNeighbours) {
    struct Case {
        const char* what;
        int index;
        std::int64_t start, end;
        Spans result;
    } cases[] = {
        {"held by both neighbours", 1, 40, 120, {{0, 50}, {50, 100}, {100, 150}}},
        {"an end before the start gives one frame", 1, 70, 60, {{0, 50}, {70, 71}, {100, 150}}},
        {"a start past the next caption", 1, 130, 140, {{0, 50}, {99, 100}, {100, 150}}},
        {"the first stops at 0", 0, -20, 30, {{0, 30}, {60, 90}, {100, 150}}},
        {"the last is free", 2, 120, 100000, {{0, 50}, {60, 90}, {120, 100000}}},
        {"index -1", -1, 0, 10, {{0, 50}, {60, 90}, {100, 150}}},
        {"index past the end", 3, 0, 10, {{0, 50}, {60, 90}, {100, 150}}},
    };
    for (const auto& c : cases) {
        Sequence s = withCaptions({{0, 50}, {60, 90}, {100, 150}});
        setCaptionTiming(s, c.index, c.start, c.end);
        EXPECT_EQ(spans(s), c.result) << c.what;
        EXPECT_EQ(checkCaptions(s), "") << c.what;
    }
}

TEST(Captions, TextAndRemovalByIndex) {
    Sequence s = withCaptions({{0, 50}, {60, 90}});
    setCaptionText(s, 1, "second");
    setCaptionText(s, 2, "none");
    EXPECT_EQ(s.captions[1].text, "second");
    removeCaption(s, -1);
    removeCaption(s, 2);
    EXPECT_EQ(s.captions.size(), 2u);
    removeCaption(s, 0);
    EXPECT_EQ(spans(s), (Spans{{60, 90}}));
}

TEST(InsertCaptions, PlacesAListAtAnOffset) {
    Sequence s = withCaptions({{0, 50}, {310, 320}, {400, 450}});
    const std::vector<Caption> file = {{0, 20, "one"}, {15, 40, "two"}, {60, 60, "three"}};
    insertCaptions(s, file, 300);
    EXPECT_EQ(spans(s), (Spans{{0, 50}, {315, 340}, {360, 361}, {400, 450}}))
        << "the second replaces the first, which had replaced [310, 320); an empty one lasts a frame";
    EXPECT_EQ(s.captions[1].text, "two");
    EXPECT_EQ(checkCaptions(s), "");

    insertCaptions(s, s.captions, 1000);
    EXPECT_EQ(s.captions.size(), 8u) << "its own list, copied 1000 frames later";
    EXPECT_EQ(checkCaptions(s), "");
}

// Placing the list one caption after another, each removing every caption it overlaps: what
// insertCaptions must leave, in its order.
void placeOneByOne(Sequence& s, const std::vector<Caption>& captions, std::int64_t offset) {
    const std::vector<Caption> list = captions;
    for (Caption c : list) {
        c.start = morvel::addSaturated(c.start, offset);
        c.end = std::max(morvel::addSaturated(c.end, offset), morvel::addSaturated(c.start, 1));
        std::erase_if(s.captions, [&](const Caption& o) { return o.start < c.end && o.end > c.start; });
        s.captions.push_back(c);
    }
    std::stable_sort(s.captions.begin(), s.captions.end(),
                     [](const Caption& a, const Caption& b) { return a.start < b.start; });
}

TEST(InsertCaptions, LeavesWhatPlacingThemOneByOneLeaves) {
    std::mt19937 random(90);
    const auto someCaptions = [&](int count, int span) {
        std::vector<Caption> list;
        for (int i = 0; i < count; ++i) {
            const std::int64_t start = std::int64_t(random() % unsigned(span));
            // Empty, reversed and long captions too, as a hand-made file may hold them.
            const std::int64_t length = std::int64_t(random() % 40) - 5;
            list.push_back({start, start + length, "c" + std::to_string(i)});
        }
        return list;
    };
    for (int round = 0; round < 300; ++round) {
        Sequence s = withCaptions({});
        s.captions = someCaptions(int(random() % 30), 400);
        const std::vector<Caption> file = someCaptions(int(random() % 30), 400);
        const std::int64_t offset = std::int64_t(random() % 100) - 50;
        Sequence expected = s;
        placeOneByOne(expected, file, offset);
        insertCaptions(s, file, offset);
        ASSERT_EQ(s.captions, expected.captions) << "round " << round;
    }
    // Offsets and times at the ends of the range saturate as each caption's placing does.
    Sequence s = withCaptions({{0, 10}});
    Sequence expected = s;
    constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
    const std::vector<Caption> edge = {{kLast - 1, kLast, "edge"}};
    placeOneByOne(expected, edge, 5);
    insertCaptions(s, edge, 5);
    EXPECT_EQ(s.captions, expected.captions);
}

}  // namespace
}  // namespace ardel
