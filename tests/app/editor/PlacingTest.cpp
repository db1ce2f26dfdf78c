// Three-point edits, placing, drops and replacing a clip's media, on movies made with ffmpeg, a
// sound from sox and a picture, with lengths judged against ffprobe's durations.
#include <cmath>

#include <gtest/gtest.h>

#include "app/model/edit/TrackEdits.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/MediaFixtures.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
using Ids = std::vector<std::int32_t>;

class Placing : public MediaEditorTest {
protected:
    // importFiles returns failures, not ids, and the source monitor may still show an earlier
    // item, so the id is found by comparing paths. 0 means that the item is not in the pool.
    std::int32_t import(const std::string& name) {
        std::vector<morvel::String> failures = editor->importFiles({text(fixture(name))});
        EXPECT_TRUE(failures.empty()) << name;
        const std::vector<MediaInfo> all = editor->mediaPool.all();
        for (const MediaInfo& item : all)
            if (item.path == text(fixture(name)))
                return item.id;
        return 0;
    }
    // A clip far along V3 so that the sequence is not empty and keeps its format.
    void addFiller() {
        editor->sequence.video[2].clips = {clip(90, ClipKind::video, 500, 20)};
        // The tests count on these numbers: with 7 as the highest link the next pair gets 8, and
        // new clips are numbered from 100, clear of the filler's 90.
        editor->sequence.video[2].clips[0].link = 7;
        editor->sequence.nextId = 100;
    }
    // The expectation reports a wrong count but does not stop, and at() then throws on an empty
    // track instead of reading past its end. The reference points into the sequence, so it is good
    // only until that track's clips change.
    const Clip& only(TrackType type, int index) {
        const auto& clips = editor->sequence.tracks(type).at(std::size_t(index)).clips;
        EXPECT_EQ(clips.size(), 1u);
        return clips.at(0);
    }
};

TEST_F(Placing, ThreePointEditPlacesTheMarkedRangeLinkedOnThePatchedTracks) {
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "insert");
        // The framework has already called SetUp once. Calling it again gives each pass a new
        // editor, so ids, marks and history start afresh.
        SetUp();
        addFiller();
        const std::int32_t ten = import("ten.mp4");
        ASSERT_EQ(editor->sourceMedia, ten);
        editor->setSourcePosition(2.0);
        editor->markSourceIn();
        editor->setSourcePosition(5.0);
        editor->markSourceOut();
        // Index 1 patches the source to the second video and audio tracks. The -1 track arguments
        // of the edit below leave the choice to these patches.
        editor->sequence.srcV = 1;
        editor->sequence.srcA = 1;
        editor->setPlayhead(10);
        // The recorder is attached after the marks and the playhead are set, so it hears the edit
        // alone.
        Recorder heard(*editor);
        editor->sourceToTimeline(overwrite, 0, -1, -1, -1, false, false);

        EXPECT_EQ(editor->historyNames(), std::vector<morvel::String>{overwrite ? "Overwrite" : "Insert"});
        const Clip& picture = only(TrackType::video, 1);
        const Clip& sound = only(TrackType::audio, 1);
        for (const Clip* c : {&picture, &sound}) {
            EXPECT_EQ(c->media, ten);
            EXPECT_EQ(c->start, 10);
            // The marks at 2 s and 5 s enclose 3 s, which is 75 frames at 25 fps.
            EXPECT_EQ(c->dur, 75);
            EXPECT_EQ(c->in, 2.0);
            EXPECT_NEAR(c->srcLen, ffprobeSeconds(fixture("ten.mp4")), 0.05);
            EXPECT_EQ(c->link, 8);  // one above the highest link of the sequence
        }
        EXPECT_EQ(picture.kind, ClipKind::video);
        EXPECT_EQ(sound.kind, ClipKind::audio);
        EXPECT_EQ(editor->selection, (std::set<std::int32_t>{picture.id, sound.id}));
        EXPECT_EQ(heard.take().back(), "selectionChanged");
        // Insert pushes the sync-locked filler on by the new length; overwrite leaves it.
        EXPECT_EQ(editor->sequence.video[2].clips.at(0).start, overwrite ? 500 : 575);
        EXPECT_EQ(editor->sequence.fps, 25.0);
        // The 64 x 48 movie does not change the picture size, because the filler keeps the
        // sequence from being empty.
        EXPECT_EQ(editor->sequence.width, 1920);
    }
}

TEST_F(Placing, InterpretedRatesSpeedTheClipsUp) {
    addFiller();
    const std::int32_t ten = import("ten.mp4");
    // Reading the 25 fps movie as 50 fps doubles its speed. The 3 s from 2 to 5 then play in 1.5
    // s, or 37.5 frames, and the picture and the sound must round alike.
    editor->interpretFootage(ten, 50.0);
    const Ids ids = editor->placeMedia(ten, 2.0, 5.0, 0, 0, 0, true, false, false);
    ASSERT_EQ(ids.size(), 2u);
    for (const std::int32_t id : ids) {
        EXPECT_EQ(editor->sequence.clip(id)->speed, 2.0);
        EXPECT_EQ(editor->sequence.clip(id)->dur, 38);  // 37.5 rounded
    }
}

TEST_F(Placing, WholeItemsAndStillsTakeTheirLengths) {
    addFiller();
    const std::int32_t ten = import("ten.mp4"), tone = import("tone.wav"), still = import("still.png");
    editor->stillSeconds = 2.5;
    // An In or Out of -1 means that no mark is given. A row with a file name is judged by ffprobe
    // and its frames value is not used; a row without one is judged by frames.
    struct Case {
        std::int32_t media;
        double in, out;
        std::string file;  // judged by ffprobe; empty for the still
        std::size_t clips;
        std::int64_t frames;  // for the still
    };
    const Case cases[] = {
        {ten, -1, -1, "ten.mp4", 2, 0},   {ten, 4.0, 99.0, "ten.mp4", 2, 0},  // an Out past the end is the end
        {tone, -1, -1, "tone.wav", 1, 0}, {still, 1.0, 2.0, "", 1, 63},       // 2.5 s at 25 fps, whatever the range
        {ten, 5.0, 3.0, "", 2, 1},                                            // Out before In: one frame
    };
    for (const Case& c : cases) {
        // Each case overwrites at frame 1000, beyond the filler at 500 to 520, so the cases do not
        // depend on what the earlier ones left there.
        const Ids ids = editor->placeMedia(c.media, c.in, c.out, 1000, 0, 0, true, false, false);
        ASSERT_EQ(ids.size(), c.clips) << c.media;
        for (const std::int32_t id : ids) {
            const Clip& placed = *editor->sequence.clip(id);
            if (c.file.empty()) {
                EXPECT_EQ(placed.dur, c.frames);
                continue;
            }
            const double seconds = ffprobeSeconds(fixture(c.file));
            const double from = std::max(c.in, 0.0);
            // One frame is allowed for rounding. For the range from 4 s to 99 s the expected
            // length is (10 - 4) * 25 = 150 frames.
            EXPECT_NEAR(double(placed.dur), (seconds - from) * 25.0, 1.0) << c.file;
            EXPECT_EQ(placed.in, from);
            EXPECT_NEAR(placed.srcLen, seconds, 0.05);
        }
        // The first id is the picture when the item has one. The tone has none, so its first id is
        // the sound.
        EXPECT_EQ(editor->sequence.clip(ids[0])->kind, c.media == tone ? ClipKind::audio : ClipKind::video);
    }
}

TEST_F(Placing, AnEmptySequenceAdoptsTheFirstMoviesFormat) {
    struct Case {
        std::string file;
        bool empty;
        int width, height;
        double fps;
    };
    // Only a movie placed in an empty sequence hands over its size and rate. With the filler
    // present, or with a sound or a still, the values from SetUp must remain.
    const Case cases[] = {
        {"hd24.mp4", true, 1280, 720, 24.0},   {"fhd25.mov", true, 1920, 1080, 25.0},
        {"hd24.mp4", false, 1920, 1080, 25.0}, {"tone.wav", true, 1920, 1080, 25.0},
        {"still.png", true, 1920, 1080, 25.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SetUp();
        if (!c.empty)
            addFiller();
        const std::int32_t id = import(c.file);
        // The first -1 pair asks for the whole item, and the clip goes to frame 0.
        ASSERT_FALSE(editor->placeMedia(id, -1, -1, 0, 0, 0, false, false, false).empty());
        EXPECT_EQ(editor->sequence.width, c.width);
        EXPECT_EQ(editor->sequence.height, c.height);
        EXPECT_EQ(editor->sequence.fps, c.fps);
        EXPECT_EQ(editor->sequence.audioRate, 48000);
        // One step: undo gives the format back.
        editor->undo();
        EXPECT_EQ(editor->sequence.fps, 25.0);
        EXPECT_EQ(editor->sequence.width, 1920);
    }
}

TEST_F(Placing, AdoptingARateKeepsMarkersCaptionsAndThePlaceInSeconds) {
    // The reference stays good through the edit because it names the editor's own member, whose
    // contents change in place.
    Sequence& s = editor->sequence;
    s.markers = {{50, "Here", 0xff3cb371, 25, ""}};
    s.captions = {{50, 100, "Hello"}};
    s.in = 25;
    editor->setPlayhead(50);  // 2 s
    const std::int32_t hd = import("hd24.mp4");
    // The third -1 puts the clip at the playhead. As the sequence is still empty it adopts 24 fps,
    // and positions are scaled by 24 / 25 to keep their seconds: 50 becomes 48, 25 becomes 24 and
    // 100 becomes 96.
    const Ids ids = editor->placeMedia(hd, -1, -1, -1, 0, 0, true, false, false);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(s.fps, 24.0);
    EXPECT_EQ(s.clip(ids[0])->start, 48);
    // The playhead and the new clip must agree: both stand at 2 s, which is frame 48 at the new
    // rate.
    EXPECT_EQ(editor->playhead, 48);
    EXPECT_EQ(s.markers[0].frame, 48);
    EXPECT_EQ(s.markers[0].duration, 24);
    EXPECT_EQ(s.captions[0].start, 48);
    EXPECT_EQ(s.captions[0].end, 96);
    EXPECT_EQ(s.in, 24);
}

TEST_F(Placing, NothingToPlaceRecordsNoStep) {
    addFiller();
    const std::int32_t ten = import("ten.mp4"), tone = import("tone.wav");
    // -1 unpatches the source's sound, so a case whose audio track is also -1 has nowhere to put
    // it.
    editor->sequence.srcA = -1;
    struct Case {
        std::int32_t media;
        std::int32_t videoTrack, audioTrack;
        bool noVideo, noAudio;
    };
    // The last row names a video track at the limit itself, where indexes start at 0. The whole
    // placement is refused, although audio track 0 could take the sound.
    const Case cases[] = {
        {ten, -1, -1, true, false},   // the sound is unpatched and the picture not wanted
        {tone, 0, -1, false, false},  // a sound-only item with the sound unpatched
        {ten, 0, 0, true, true},
        {999, 0, 0, false, false},  // not in the pool
        {ten, edit::kMaxTracksPerKind, 0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(
            editor->placeMedia(c.media, -1, -1, 0, c.videoTrack, c.audioTrack, true, c.noVideo, c.noAudio).empty())
            << c.media << " " << c.videoTrack;
        EXPECT_TRUE(editor->undoStack.empty());
    }
    // Only the patched picture goes.
    const Ids ids = editor->placeMedia(ten, -1, -1, 0, -1, -1, true, false, false);
    ASSERT_EQ(ids.size(), 1u);
    // A clip placed alone has no partner, so its link is 0.
    EXPECT_EQ(editor->sequence.clip(ids[0])->link, 0);
}

// A locked track takes no part: the other part goes alone, and with both locked nothing does.
TEST_F(Placing, LockedTracksTakeNoPart) {
    addFiller();
    const std::int32_t ten = import("ten.mp4");
    // The lock is set before the first edit, so the undo at the end of each pass returns to a
    // sequence that is still locked.
    editor->sequence.video[0].locked = true;
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "insert");
        const Ids ids = editor->placeMedia(ten, -1, -1, 0, 0, 0, overwrite, false, false);
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(editor->sequence.clip(ids[0])->kind, ClipKind::audio);
        EXPECT_TRUE(editor->sequence.video[0].clips.empty());
        // Undoing brings both passes to the same start and leaves the undo stack empty for the
        // last check of the test.
        editor->undo();
    }
    editor->sequence.audio[0].locked = true;
    const Sequence before = editor->sequence;
    editor->dropMedia(ten, 0, {TrackType::video, 0}, false);
    EXPECT_EQ(editor->sequence, before);
    EXPECT_TRUE(editor->undoStack.empty());
}

TEST_F(Placing, ClipsForMediaPreviewsWithoutTouchingTheSequence) {
    addFiller();
    const std::int32_t ten = import("ten.mp4");
    const Sequence before = editor->sequence;
    // The picture's track is -1 and follows the patch to the first track, while the sound's track
    // 4 is named outright. The range from 1 to 3 s gives 50 frames, and the ids carry on from the
    // filler's nextId of 100.
    const std::vector<edit::Placement> clips = editor->clipsForMedia(ten, 1.0, 3.0, 40, -1, 4, false, false);
    EXPECT_EQ(editor->sequence, before);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].first, (TrackRef{TrackType::video, 0}));
    EXPECT_EQ(clips[1].first, (TrackRef{TrackType::audio, 4}));
    EXPECT_EQ(clips[0].second.id, 100);
    EXPECT_EQ(clips[1].second.id, 101);
    EXPECT_EQ(clips[1].second.dur, 50);
    EXPECT_TRUE(editor->clipsForMedia(999, -1, -1, 0, 0, 0, false, false).empty());
}

TEST_F(Placing, DropsPutTheOtherPartOnTheNearestTrack) {
    const std::int32_t ten = import("ten.mp4"), tone = import("tone.wav");
    editor->sequence.video.resize(2);
    // A sound dropped on A3: A3 only, though there is no V3.
    editor->dropMedia(tone, 0, {TrackType::audio, 2}, false);
    EXPECT_EQ(only(TrackType::audio, 2).media, tone);
    for (const Track& t : editor->sequence.video)
        EXPECT_TRUE(t.clips.empty());

    // Cutting the audio back to two tracks also takes the tone away with the third.
    editor->sequence.audio.resize(2);
    // Index 3 is one that the two video tracks do not reach, so tracks are added for the picture.
    // The sound does not add any: it goes to index 1, the nearest of the two that exist.
    editor->dropMedia(ten, 100, {TrackType::video, 3}, true);
    EXPECT_EQ(editor->historyNames().back(), morvel::String("Insert"));
    ASSERT_EQ(editor->sequence.video.size(), 4u);  // V3 and V4 added
    EXPECT_EQ(only(TrackType::video, 3).start, 100);
    EXPECT_EQ(only(TrackType::audio, 1).media, ten);

    // A subclip brings its range; item 0 is the source item with its marks.
    const std::int32_t sub = editor->makeSubclip(ten, 1.0, 3.0, "two seconds");
    ASSERT_NE(sub, 0);
    editor->dropMedia(sub, 0, {TrackType::video, 0}, false);
    // The subclip runs from 1 to 3 s, so 2 s at 25 fps give 50 frames.
    EXPECT_EQ(only(TrackType::video, 0).dur, 50);
    EXPECT_EQ(only(TrackType::video, 0).in, 1.0);
    editor->openInSource(ten);
    editor->setSourcePosition(8.0);
    editor->markSourceIn();
    // Media id 0 stands for the item in the source monitor. Its In at 8 s leaves 2 s of the 10 s
    // movie, about 50 frames.
    editor->dropMedia(0, 300, {TrackType::video, 0}, false);
    // This is the second clip on the track, after the subclip dropped at frame 0.
    EXPECT_EQ(editor->sequence.video[0].clips.at(1).in, 8.0);
    EXPECT_NEAR(double(editor->sequence.video[0].clips.at(1).dur), 50.0, 1.0);
}

// Offline records are enough for replacing: only the pool's record is read.
std::int32_t record(Editor& e, const char* name, MediaKind kind, bool video, bool audio) {
    MediaInfo info;
    info.path = morvel::String("/nowhere/") + name;
    info.name = name;
    info.kind = kind;
    info.duration = 20.0;
    info.fps = 25.0;
    info.hasVideo = video;
    info.hasAudio = audio;
    return e.mediaPool.addOffline(info);
}

TEST_F(Placing, ReplacingMediaFollowsWhatTheNewItemHas) {
    const std::int32_t silent = record(*editor, "silent.mov", MediaKind::video, true, false);
    const std::int32_t sound = record(*editor, "sound.wav", MediaKind::audio, false, true);
    const std::int32_t full = record(*editor, "full.mov", MediaKind::video, true, true);
    // Each part starts from a fresh project with an empty history, so historyNames() shows only
    // that part's steps. In this project the linked sound of clip n has the id n + 10, as with 1
    // and 11.
    const auto reset = [&] {
        editor->sequence = smallProject(1);
        editor->undoStack.clear();
    };
    const auto mediaOf = [&](std::int32_t id) { return editor->sequence.clip(id)->media; };

    reset();
    // A sound cannot take a picture clip's place, and here its linked sound is not tried either,
    // so no step is recorded. replaceFromSource below does reach the linked sound.
    editor->replaceClipMedia(1, sound);
    EXPECT_TRUE(editor->undoStack.empty());
    editor->replaceClipMedia(1, silent);
    EXPECT_EQ(editor->historyNames(), std::vector<morvel::String>{"Replace With Clip"});
    EXPECT_EQ(mediaOf(1), silent);
    EXPECT_EQ(mediaOf(11), 1);  // the linked sound keeps its media
    // Replacing changes what the clip shows and its name, not its place or length.
    EXPECT_EQ(editor->sequence.clip(1)->start, 0);
    EXPECT_EQ(editor->sequence.clip(1)->dur, 50);
    EXPECT_EQ(editor->sequence.clip(1)->name, morvel::String("silent.mov"));
    editor->replaceClipMedia(2, full);
    EXPECT_EQ(mediaOf(2), full);
    EXPECT_EQ(mediaOf(12), full);
    editor->replaceClipMedia(5, full);  // a text clip and its linked sound: the sound only
    EXPECT_EQ(mediaOf(15), full);
    EXPECT_EQ(editor->sequence.clip(5)->kind, ClipKind::text);
    EXPECT_EQ(mediaOf(5), 0);

    // From the source: the In mark, else the position; a sound item reaches the sound only.
    reset();
    editor->openInSource(full);
    // No In mark is set on this item, so its position of 6 s becomes the clip's In.
    editor->setSourcePosition(6.0);
    editor->select({3}, false);
    editor->replaceFromSource();
    EXPECT_EQ(editor->historyNames(), std::vector<morvel::String>{"Replace With Source Clip"});
    EXPECT_EQ(editor->sequence.clip(3)->in, 6.0);
    EXPECT_EQ(mediaOf(13), full);
    editor->openInSource(sound);
    editor->setSourcePosition(2.0);
    editor->markSourceIn();
    // The position moves on to 9 s after the mark was set at 2 s, which shows that the mark wins
    // over the position.
    editor->setSourcePosition(9.0);
    editor->select({2}, false);
    editor->replaceFromSource();
    // The picture keeps its media, because the source has only sound, and the linked clip 12 takes
    // it.
    EXPECT_EQ(mediaOf(2), 1);
    EXPECT_EQ(mediaOf(12), sound);
    EXPECT_EQ(editor->sequence.clip(12)->in, 2.0);
}

}  // namespace
