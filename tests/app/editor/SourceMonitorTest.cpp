// The source monitor: marks kept per item, what the project saves of them, playing the item's
// sound alone up to its Out mark, and match frame.
#include <gtest/gtest.h>

#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/MediaFixtures.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
using Marks = std::pair<double, double>;

// Two offline 10 s movies (ids 1 and 2): the pool knows their records, nothing is decoded.
class SourceMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        editor = headlessEditor([this] { return now; });
        for (const char* name : {"a.mov", "b.mov"}) {
            MediaInfo record;
            record.path = morvel::String("/nowhere/") + name;
            record.name = name;
            record.duration = 10.0;
            record.fps = 25.0;
            record.width = 64;
            record.height = 48;
            record.hasVideo = record.hasAudio = true;
            editor->mediaPool.addOffline(record);
        }
    }
    void markAt(double seconds, bool in) {
        editor->setSourcePosition(seconds);
        in ? editor->markSourceIn() : editor->markSourceOut();
    }

    double now = 0.0;
    std::unique_ptr<Editor> editor;
};

TEST_F(SourceMonitor, MarksAreFiledPerItemAndSaved) {
    editor->openInSource(1);
    markAt(2.0, true);
    markAt(5.0, false);
    editor->openInSource(2);
    EXPECT_EQ(editor->sourceMarks(2), Marks(-1, -1));
    EXPECT_EQ(editor->sourceMarks(1), Marks(2, 5));
    markAt(3.0, false);
    editor->openInSource(1);
    EXPECT_EQ(Marks(editor->sourceIn, editor->sourceOut), Marks(2, 5));
    EXPECT_EQ(editor->sourcePosition, 2.0);
    EXPECT_EQ(editor->allSourceMarks(), (std::map<std::int32_t, Marks>{{1, {2, 5}}, {2, {-1, 3}}}));

    // The open item counts with its current marks; an item gone from the pool is not saved.
    editor->clearSourceMarks();
    editor->mediaPool.remove(2);
    EXPECT_TRUE(editor->allSourceMarks().empty());
    EXPECT_EQ(editor->savedSourceMarks.count(2), 1u);
}

TEST_F(SourceMonitor, ANewMarkClearsTheOtherWhenTheyCross) {
    struct Case {
        double in, out;  // set first, in this order
        double at;       // then the mark
        bool markIn;     // In (else Out)
        Marks expected;
    };
    const Case cases[] = {
        {-1, 3, 4, true, {4, -1}},   // Out before the new In
        {-1, 4, 4, true, {4, -1}},   // Out at the new In
        {4, -1, 4, false, {-1, 4}},  // In at the new Out
        {2, -1, 4, false, {2, 4}},  {-1, 6, 4, true, {4, 6}},
    };
    for (const Case& c : cases) {
        editor->openInSource(1);
        editor->sourceIn = c.in;
        editor->sourceOut = c.out;
        editor->modified = false;
        Recorder heard(*editor);
        markAt(c.at, c.markIn);
        EXPECT_EQ(Marks(editor->sourceIn, editor->sourceOut), c.expected) << c.in << " " << c.out << " " << c.at;
        EXPECT_TRUE(editor->modified);
        EXPECT_EQ(heard.take().back(), "sourceChanged");
    }
}

TEST_F(SourceMonitor, ClearingNoMarksLeavesTheProjectUnmodified) {
    editor->openInSource(1);
    editor->modified = false;
    Recorder heard(*editor);
    editor->clearSourceMarks();
    EXPECT_FALSE(editor->modified);
    EXPECT_EQ(heard.take(), std::vector<std::string>{"sourceChanged"});
    markAt(1.0, true);
    editor->modified = false;
    editor->clearSourceMarks();
    EXPECT_TRUE(editor->modified);
    EXPECT_EQ(editor->sourceMarks(1), Marks(-1, -1));
}

TEST_F(SourceMonitor, PositionIsClampedAndNeedsAnItem) {
    editor->setSourcePosition(3.0);
    EXPECT_EQ(editor->sourcePosition, 0.0);  // nothing open
    editor->openInSource(1);
    for (const auto& [asked, kept] : {std::pair{-2.0, 0.0}, {4.5, 4.5}, {99.0, 10.0}, {std::nan(""), 10.0}}) {
        editor->setSourcePosition(asked);
        EXPECT_EQ(editor->sourcePosition, kept) << asked;
    }
}

TEST_F(SourceMonitor, PlayingFromTheOutMarkStartsAtTheInAndStopsAtTheOut) {
    editor->openInSource(1);
    markAt(2.0, true);
    markAt(5.0, false);
    editor->setSourcePosition(5.0);
    editor->setPlayhead(40);
    Recorder heard(*editor);
    editor->toggleSourcePlay();
    ASSERT_TRUE(editor->sourcePlaying);
    EXPECT_TRUE(editor->engine.isPlaying());
    EXPECT_EQ(editor->sourcePosition, 2.0);
    EXPECT_EQ(heard.take(), std::vector<std::string>{"playStateChanged"});

    for (int tick = 0; tick < 4; ++tick) {
        now += 1.0;
        editor->engine.timerCallback();
        editor->timerCallback();
    }
    // Stopped at the Out mark; the sequence's mix and playhead are back.
    EXPECT_FALSE(editor->sourcePlaying);
    EXPECT_FALSE(editor->engine.isPlaying());
    EXPECT_DOUBLE_EQ(editor->sourcePosition, 5.0);
    EXPECT_EQ(editor->playhead, 40);
    EXPECT_DOUBLE_EQ(editor->engine.position(), 40.0 / editor->sequence.fps);
}

TEST_F(SourceMonitor, PlayIsRefusedForStillsAndMissingItemsAndTogglesOff) {
    MediaInfo still;
    still.kind = MediaKind::image;
    still.path = "/nowhere/still.png";
    const std::int32_t stillId = editor->mediaPool.addOffline(still);
    for (const std::int32_t id : {0, stillId, 77}) {
        editor->openInSource(id);
        editor->toggleSourcePlay();
        EXPECT_FALSE(editor->sourcePlaying) << id;
    }
    editor->openInSource(1);
    editor->toggleSourcePlay();
    ASSERT_TRUE(editor->sourcePlaying);
    editor->toggleSourcePlay();
    EXPECT_FALSE(editor->sourcePlaying);
    EXPECT_FALSE(editor->engine.isPlaying());
    // Opening another item also ends it.
    editor->toggleSourcePlay();
    editor->openInSource(2);
    EXPECT_FALSE(editor->sourcePlaying);
}

TEST_F(SourceMonitor, MatchFrameOpensTheClipsSourceTime) {
    Sequence& s = editor->sequence;
    s.fps = 25.0;
    Clip picture = clip(1, ClipKind::video, 100, 50);
    picture.media = 2;
    picture.in = 1.0;
    picture.speed = 2.0;
    s.video[0].clips = {picture};
    s.nextId = 10;
    struct Case {
        std::int64_t playhead;
        double seconds;
    };
    // Past the end: the clip's last frame, 49 frames in at twice the speed.
    for (const Case& c : {Case{110, 1.0 + 10 * 2 / 25.0}, Case{400, 1.0 + 49 * 2 / 25.0}}) {
        editor->openInSource(0);
        editor->select({1}, false);
        editor->setPlayhead(c.playhead);
        editor->matchFrame();
        EXPECT_EQ(editor->sourceMedia, 2);
        EXPECT_DOUBLE_EQ(editor->sourcePosition, c.seconds) << c.playhead;
    }
    editor->clearSelection();
    editor->setPlayhead(0);
    editor->openInSource(1);
    editor->matchFrame();  // no clip for the command
    EXPECT_EQ(editor->sourceMedia, 1);
}

}  // namespace
