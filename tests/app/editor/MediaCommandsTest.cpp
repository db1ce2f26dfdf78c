// Importing files and folders, relinking, replacing and removing media, against fixtures made
// with ffmpeg and sox and durations read by ffprobe.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/MediaFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
namespace fs = std::filesystem;

// A test that needs other names or folders copies fixtures into its own scratch folder, because
// the fixture files are made once per process and shared by the other tests.
class MediaCommands : public MediaEditorTest {
protected:
    // A copy of a fixture under another name in `folder`.
    fs::path copy(const std::string& name, const fs::path& folder, const std::string& as) const {
        // create_directories makes missing parents and accepts a folder that is already there, so
        // several copies can go into one folder in turn.
        fs::create_directories(folder);
        fs::copy_file(fixture(name), folder / as, fs::copy_options::overwrite_existing);
        return folder / as;
    }
    // The id must be in the pool: the record is dereferenced without a check.
    std::string pathOf(std::int32_t id) const { return editor->mediaPool.info(id)->path.toStdString(); }

    ardel::test::TempDir scratch;
};

// The file names of the pool's items in the order they were imported (ids rise).
std::vector<std::string> importOrder(MediaPool& pool) {
    std::vector<MediaInfo> items = pool.all();
    // The order in which all() lists the items is not relied on. Sorting the copy by id recovers
    // the order of import.
    std::sort(items.begin(), items.end(), [](const MediaInfo& a, const MediaInfo& b) { return a.id < b.id; });
    std::vector<std::string> names;
    for (const MediaInfo& item : items)
        names.push_back(fs::path(item.path.toStdString()).filename().string());
    return names;
}

using Names = std::vector<std::string>;

TEST_F(MediaCommands, FolderImportsItsMediaInByteOrderAndSkipsTheRest) {
    const fs::path folder = scratch / "shoot";
    // The names are created out of order and tell byte order from other orders: digits come before
    // capitals and capitals before small letters, and "10" precedes "9" because '1' is less than
    // '9'. A numeric or case-blind sort would give another list.
    for (const char* name : {"b.mov", "A.mov", "10.mov", "9.mov"})
        copy("hd24.mp4", folder, name);
    ardel::test::writeFile(folder / "notes.txt", "text");

    // Inside a folder the text file is passed over without a failure. Named directly, as in the
    // next test, the same kind of file is reported.
    EXPECT_TRUE(editor->importFiles({text(folder)}).empty());
    EXPECT_TRUE(editor->importFailures().empty());
    EXPECT_EQ(importOrder(editor->mediaPool), (Names{"10.mov", "9.mov", "A.mov", "b.mov"}));
    EXPECT_TRUE(editor->modified);
    // The last of the call opens in the empty source monitor.
    EXPECT_EQ(pathOf(editor->sourceMedia), (folder / "b.mov").string());
}

TEST_F(MediaCommands, FailuresComeOnePerFileInOrderAndClearOnTheNextImport) {
    const fs::path broken = scratch / "broken.mp4";
    ardel::test::writeFile(broken, "not a movie at all");
    // The good file comes last, behind two bad ones, so this also shows that a failure does not
    // stop the rest of the call.
    const auto failures = editor->importFiles({text(fixture("notes.txt")), text(broken), text(fixture("tone.wav"))});
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0], morvel::String("notes.txt: unsupported file"));
    ASSERT_EQ(editor->importFailures().size(), 2u);
    EXPECT_EQ(editor->importFailures()[0].kind, ImportFailure::unsupported);
    EXPECT_EQ(editor->importFailures()[1].path, text(broken));
    // The returned strings and importFailures() run in step: entry 1 of both is the broken movie,
    // and its decoder message is the very text that was returned.
    EXPECT_EQ(editor->importFailures()[1].decoderMessage, failures[1]);
    const std::int32_t tone = editor->sourceMedia;
    EXPECT_EQ(pathOf(tone), fixture("tone.wav").string());

    // The same path again gives the same item; a shown item stays in the source monitor.
    editor->modified = false;
    // Two paths add one item, since the tone is already in the pool: 1 + 1 = 2. The flag was
    // cleared just before, so it is this import that sets it again.
    EXPECT_TRUE(editor->importFiles({text(fixture("tone.wav")), text(fixture("still.png"))}).empty());
    EXPECT_TRUE(editor->importFailures().empty());
    EXPECT_EQ(editor->mediaPool.all().size(), 2u);
    EXPECT_TRUE(editor->modified);
    EXPECT_EQ(editor->sourceMedia, tone);
}

TEST_F(MediaCommands, LinkLoopsAndFoldersNamedLikeMediaTerminate) {
    const fs::path root = scratch / "root";
    copy("hd24.mp4", root, "a.mov");
    // The relative target "." makes the link lead back to root itself, while its name ends like a
    // movie's. A walk that followed it blindly would never end.
    fs::create_symlink(".", root / "loop.mov");
    fs::path nested = root;
    // This only builds a path. The copies below create the folders, and because parent_path()
    // drops the last of the 80 levels, bottom.mp4 lies 79 folders below root.
    for (int level = 0; level < 80; ++level)
        nested /= "deeper.mov";
    copy("hd24.mp4", root / "deeper.mov" / "deeper.mov", "inner.mp4");
    copy("hd24.mp4", nested.parent_path(), "bottom.mp4");
    // A second loop, this time from inside the tree back up to its top.
    fs::create_symlink(root, root / "deeper.mov" / "up.mov");

    // Root is given twice, directly and through its link, yet a.mov must appear once. Neither the
    // loops nor the depth limit count as failures.
    EXPECT_TRUE(editor->importFiles({text(root), text(root / "loop.mov")}).empty());
    // Each real folder once; the tree below the nesting limit is left alone.
    EXPECT_EQ(importOrder(editor->mediaPool), (Names{"a.mov", "inner.mp4"}));
}

TEST_F(MediaCommands, PictureSequencesTakeTheActiveRate) {
    const fs::path folder = scratch / "numbered";
    for (const char* name : {"shot_0001.png", "shot_0002.png", "shot_0003.png"})
        copy("still.png", folder, name);
    // SetUp leaves the sequence at 25 fps. Another rate here shows that the pictures take theirs
    // from the sequence and not from a fixed default.
    editor->sequence.fps = 24.0;
    // The run is named by its second picture, so the call does not depend on being given the
    // first.
    const std::int32_t id = editor->importImageSequence(text(folder / "shot_0002.png"));
    ASSERT_NE(id, 0);
    EXPECT_DOUBLE_EQ(editor->mediaPool.info(id)->fps, 24.0);
    EXPECT_TRUE(editor->modified);

    // The error starts with a known text, so the last check proves that a failed call overwrites
    // it.
    morvel::String error = "untouched";
    EXPECT_EQ(editor->importImageSequence(text(scratch / "none_0001.png"), &error), 0);
    EXPECT_NE(error, morvel::String("untouched"));
}

TEST_F(MediaCommands, RelinkingFindsOfflineSiblingsInTheNewFolder) {
    std::vector<std::int32_t> ids;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        MediaInfo record;
        record.path = text(scratch / "gone" / name);
        record.name = name;
        ids.push_back(editor->mediaPool.addOffline(record));
    }
    const fs::path moved = scratch / "moved";
    // The new folder holds a.mp4 and b.mp4 but no c.mp4, so one of the three records must stay
    // offline.
    copy("hd24.mp4", moved, "a.mp4");
    copy("fhd25.mov", moved, "b.mp4");

    EXPECT_EQ(editor->relinkMedia(999, text(moved / "a.mp4")), 0);
    // The result counts the items brought back: the one asked for and its sibling b.mp4. An
    // unknown id or a missing file gives 0.
    EXPECT_EQ(editor->relinkMedia(ids[0], text(moved / "a.mp4")), 2);
    EXPECT_EQ(pathOf(ids[1]), (moved / "b.mp4").string());
    // The record had no width. 1920 comes from the fhd25.mov copy, so the sibling's file was
    // really read and not just given a new path.
    EXPECT_EQ(editor->mediaPool.info(ids[1])->width, 1920);
    EXPECT_TRUE(editor->mediaPool.info(ids[2])->offline);

    morvel::String error;
    EXPECT_EQ(editor->relinkMedia(ids[2], text(moved / "c.mp4"), &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

// A clip of ten.mp4 on V1 at `in` seconds, 100 frames, with an outgoing transition.
Clip tenSecondClip(std::int32_t id, std::int32_t media, double in) {
    Clip c = clip(id, ClipKind::video, 0, 100);
    c.media = media;
    c.in = in;
    c.tout = {TransitionType::crossDissolve, 10, 0, 0};
    return c;
}

TEST_F(MediaCommands, ReplacingFootageShortensClipsItCannotFeed) {
    const fs::path ten = copy("ten.mp4", scratch.path(), "footage.mp4");
    ASSERT_NEAR(ffprobeSeconds(fixture("four.mp4")), 4.0, 0.05);
    std::vector<morvel::String> failures = editor->importFiles({text(ten)});
    ASSERT_TRUE(failures.empty());
    const std::int32_t id = editor->sourceMedia;
    // The three clips last 4 s each (100 frames at 25 fps). After the change to a 4 s file, one
    // starts past the end at 5 s, and two start at 1 s with 3 s left, one of them in a sequence
    // that is not active.
    editor->sequence.video[0].clips = {tenSecondClip(1, id, 5.0)};
    editor->sequence.video[1].clips = {tenSecondClip(2, id, 1.0)};
    Sequence other = Sequence::makeDefault();
    other.id = 2;
    other.fps = 25.0;
    other.video[0].clips = {tenSecondClip(1, id, 1.0)};
    editor->sequences = {other};
    // The first range, 6 to 8 s, lies wholly past the new end and must go with its label. The
    // second, 1 to 9 s, is cut at the end.
    editor->projectItems.subclips = {{kFirstSubclipId, id, "late", 6.0, 8.0}, {kFirstSubclipId + 1, id, "x", 1.0, 9.0}};
    editor->projectItems.labels[kFirstSubclipId] = 3;
    editor->sourceIn = 2.0;
    const morvel::String proxy = text(fixture("hd24.mp4"));
    editor->mediaPool.setProxy(id, proxy);

    morvel::String error;
    EXPECT_FALSE(editor->replaceFootage(id, text(fixture("still.png")), &error));
    EXPECT_EQ(error, morvel::String("The new file must be the same kind of media (video, audio or picture)."));
    EXPECT_FALSE(editor->replaceFootage(id, text(fixture("notes.txt")), &error));
    EXPECT_EQ(error, morvel::String("notes.txt: unsupported file"));
    // A refused file leaves the item as it was: online, on its file.
    EXPECT_EQ(pathOf(id), ten.string());
    EXPECT_FALSE(editor->mediaPool.info(id)->offline);
    EXPECT_TRUE(editor->undoStack.empty());

    ASSERT_TRUE(editor->replaceFootage(id, text(fixture("four.mp4")), &error));
    const double seconds = editor->mediaPool.info(id)->duration;
    EXPECT_NEAR(seconds, ffprobeSeconds(fixture("four.mp4")), 0.05);
    EXPECT_EQ(editor->mediaPool.info(id)->proxy, proxy);
    const Clip& late = editor->sequence.video[0].clips[0];
    // Nothing is left from 5 s on, so the clip starts over at 0. From there 100 frames fit into 4
    // s, and the length and transition survive.
    EXPECT_EQ(late.in, 0.0);
    EXPECT_EQ(late.dur, 100);
    EXPECT_TRUE(late.tout.exists());
    const Clip& early = editor->sequence.video[1].clips[0];
    // From 1 s to 4 s there are 3 s, or 75 frames. A shortened clip loses its outgoing transition.
    EXPECT_EQ(early.dur, 75);
    EXPECT_FALSE(early.tout.exists());
    EXPECT_EQ(early.srcLen, seconds);
    EXPECT_EQ(editor->sequences[0].video[0].clips[0].dur, 75);
    // The In mark goes back to -1, unset, although 2 s would still lie inside the new file.
    EXPECT_EQ(editor->sourceIn, -1.0);
    ASSERT_EQ(editor->projectItems.subclips.size(), 1u);
    EXPECT_EQ(editor->projectItems.subclips[0].out, seconds);
    EXPECT_FALSE(editor->projectItems.labels.contains(kFirstSubclipId));

    // Undo gives the active sequence its clips back; the others and the file stay new.
    editor->undo();
    EXPECT_EQ(editor->sequence.video[1].clips[0].dur, 100);
    EXPECT_EQ(editor->sequences[0].video[0].clips[0].dur, 75);
    EXPECT_EQ(pathOf(id), fixture("four.mp4").string());
}

TEST_F(MediaCommands, RemovingMediaTakesItsClipsItemsAndSourceMonitor) {
    ASSERT_TRUE(editor->importFiles({text(fixture("tone.wav")), text(fixture("ten.mp4"))}).empty());
    // Ids in a fresh pool start at 1 and follow the order of the import above.
    const std::int32_t tone = 1, ten = 2;
    ASSERT_EQ(editor->sourceMedia, ten);
    Sequence other = Sequence::makeDefault();
    other.id = 2;
    other.audio[0].clips = {tenSecondClip(1, tone, 0.0)};
    // tenSecondClip makes a video clip, so the kind is corrected for the audio track.
    other.audio[0].clips[0].kind = ClipKind::audio;
    editor->sequences = {other};
    editor->sequence.video[0].clips = {tenSecondClip(1, ten, 0.0)};
    editor->projectItems.subclips = {{kFirstSubclipId, ten, "s", 1.0, 2.0}};
    editor->projectItems.labels = {{ten, 2}, {kFirstSubclipId, 4}, {tone, 5}};
    editor->binItems[kFirstSubclipId] = "Bin";
    editor->projectItems.interpretFps[ten] = 30.0;

    // Only another sequence uses the sound: no step, its clip stays.
    editor->removeMedia(tone);
    EXPECT_TRUE(editor->undoStack.empty());
    EXPECT_EQ(editor->sequences[0].audio[0].clips.size(), 1u);
    // The item leaves the pool even though a clip of the other sequence still names it.
    EXPECT_FALSE(editor->mediaPool.info(tone));

    editor->removeMedia(ten);
    EXPECT_EQ(editor->historyNames(), std::vector<morvel::String>{"Remove Media"});
    EXPECT_TRUE(editor->sequence.video[0].clips.empty());
    EXPECT_EQ(editor->sourceMedia, 0);
    EXPECT_TRUE(editor->projectItems.subclips.empty());
    // The three labels are gone: those of both media items and that of the subclip cut from the
    // removed movie.
    EXPECT_TRUE(editor->projectItems.labels.empty());
    EXPECT_TRUE(editor->binItems.empty());
    EXPECT_TRUE(editor->projectItems.interpretFps.empty());
}

}  // namespace
