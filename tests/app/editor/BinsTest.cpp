// Bins, labels, subclips and footage interpretation: project items, not undo steps.
#include <gtest/gtest.h>

#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
using Names = std::vector<morvel::String>;

// Drives a headless editor over a one-sequence project with two offline media items and checks
// what bins, labels, subclips and interpreted frame rates do to the project. Each test gets a
// fresh editor from SetUp, which keeps the two pool ids for the calls that follow. The commands
// are then called straight on the editor, and the results are read from its public state. Filing,
// labelling and subclips must leave the undo stack empty, while a new frame rate adds a step once
// clips show that media.
class Bins : public ::testing::Test {
protected:
    void SetUp() override {
        e = headlessEditor();
        e->sequence = smallProject(1);
        MediaInfo movie;
        movie.name = "Interview.mov";
        movie.path = "/nowhere/Interview.mov";
        movie.duration = 60.0;
        movie.fps = 24.0;
        movie.hasVideo = true;
        media = e->mediaPool.addOffline(movie);
        MediaInfo still = movie;
        still.kind = MediaKind::image;
        still.path = "/nowhere/still.png";
        picture = e->mediaPool.addOffline(still);
    }
    std::unique_ptr<Editor> e;
    std::int32_t media = 0, picture = 0;
};

TEST_F(Bins, NamesFillGapsAndItemsFollowTheirBin) {
    e->bins = {"Bin 1", "Bin 3"};
    // The recorder is attached after the bins are assigned, so take() returns just the message of
    // newBin.
    Recorder heard(*e);
    EXPECT_EQ(e->newBin(), morvel::String("Bin 2"));
    EXPECT_EQ(heard.take(), std::vector<std::string>{"mediaListChanged"});
    EXPECT_TRUE(e->modified);
    e->moveToBin({media, -2}, "Bin 1");
    // Renaming to a name already in use is refused, so the item stays in "Bin 1".
    e->renameBin("Bin 1", "Bin 3");
    EXPECT_EQ(e->binOf(media), morvel::String("Bin 1"));
    e->renameBin("Bin 1", "Music");
    // The new bin filled the gap in the numbering but sits at the end of the list.
    EXPECT_EQ(e->bins, (Names{"Music", "Bin 3", "Bin 2"}));
    EXPECT_EQ(e->binOf(-2), morvel::String("Music"));
    e->deleteBin("Music");
    EXPECT_EQ(e->binOf(media), morvel::String());
    EXPECT_TRUE(e->mediaPool.info(media));
    e->moveToBin({media}, "Bin 2");
    // The empty name takes an item out of its bin by erasing its entry, so binItems ends up empty.
    e->moveToBin({media}, "");
    EXPECT_TRUE(e->binItems.empty());
    EXPECT_TRUE(e->undoStack.empty());
}

TEST_F(Bins, LabelsOutsideOneToEightRemove) {
    e->setLabel({media, picture}, 4);
    EXPECT_EQ(e->labelOf(picture), 4);
    e->setLabel({media}, 9);
    EXPECT_EQ(e->labelOf(media), 0);
    e->setLabel({picture}, 0);
    EXPECT_TRUE(e->projectItems.labels.empty());
}

TEST_F(Bins, SubclipsTakeTheirMediasPlaceAndOpenWithTheirRange) {
    e->moveToBin({media}, "Interviews");
    e->setLabel({media}, 3);
    struct Case {
        std::int32_t item;
        double in, out;
    };
    // These are refused with 0: a still, an out point before the in point, 0.02 s (a frame at 24
    // fps lasts about 0.042 s) and an unknown id. They use up no id, as the next call gets
    // kFirstSubclipId.
    for (const Case c : {Case{picture, 0, 1}, Case{media, 2, 1}, Case{media, 0, 0.02}, Case{77, 0, 1}})
        EXPECT_EQ(e->makeSubclip(c.item, c.in, c.out, ""), 0) << c.item << " " << c.in << " " << c.out;
    EXPECT_EQ(e->makeSubclip(media, 1.0, 2.0, ""), kFirstSubclipId);
    // The range is clamped to the media: -4 becomes 0 and 500 becomes its duration of 60.
    EXPECT_EQ(e->makeSubclip(media, -4.0, 500.0, "Whole"), kFirstSubclipId + 1);
    const std::int32_t third = e->makeSubclip(media, 5.0, 9.0, "");
    const auto& subclips = e->projectItems.subclips;
    ASSERT_EQ(subclips.size(), 3u);
    EXPECT_EQ(subclips[0].name, morvel::String("Interview Subclip 01"));
    EXPECT_EQ(subclips[1].in, 0.0);
    EXPECT_EQ(subclips[1].out, 60.0);
    // The number counts the subclip named "Whole" too, hence 03 and not 02.
    EXPECT_EQ(subclips[2].name, morvel::String("Interview Subclip 03"));
    EXPECT_EQ(e->binOf(third), morvel::String("Interviews"));
    EXPECT_EQ(e->labelOf(third), 3);

    e->openItemInSource(third);
    EXPECT_EQ(e->sourceMedia, media);
    EXPECT_EQ(e->sourceIn, 5.0);
    EXPECT_EQ(e->sourceOut, 9.0);
    EXPECT_EQ(e->sourcePosition, 5.0);

    e->renameSubclip(third, "");
    EXPECT_EQ(subclips[2].name, morvel::String("Interview Subclip 03"));
    e->deleteSubclip(third);
    EXPECT_EQ(subclips.size(), 2u);
    EXPECT_EQ(e->labelOf(third), 0);
    EXPECT_EQ(e->binOf(third), morvel::String());
    EXPECT_TRUE(e->undoStack.empty());
}

TEST_F(Bins, InterpretingFootageRetimesTheActiveSequencesClipsInOneStep) {
    // Media 99 is a different item, so no clip shows the test's media at first.
    for (auto* tracks : {&e->sequence.video, &e->sequence.audio})
        for (Track& track : *tracks)
            for (Clip& clip : track.clips)
                clip.media = 99;
    e->interpretFootage(media, 25.0);
    EXPECT_TRUE(e->undoStack.empty());  // no clips of it yet
    // The file's own rate of 24 clears the override, which reads back as 0.
    e->interpretFootage(media, 24.0);
    EXPECT_EQ(e->interpretedFps(media), 0.0);

    for (Track& track : e->sequence.video)
        for (Clip& clip : track.clips)
            if (clip.kind == ClipKind::video)
                clip.media = media;
    const Clip before = *e->sequence.clip(1);
    e->interpretFootage(media, 25.0);
    EXPECT_EQ(e->interpretedFps(media), 25.0);
    EXPECT_EQ(e->historyNames(), Names{"Interpret Footage"});
    EXPECT_NEAR(e->sequence.clip(1)->speed, 25.0 / 24.0, 1e-12);
    EXPECT_EQ(e->sequence.clip(11)->speed, 1.0);  // the sound of another item
    e->interpretFootage(media, 0.0);
    EXPECT_EQ(e->interpretedFps(media), 0.0);
    EXPECT_NEAR(e->sequence.clip(1)->speed, 1.0, 1e-12);
    EXPECT_EQ(e->sequence.clip(1)->dur, before.dur);
    // Undo brings back the clip speeds of the previous step but not the interpretation, which
    // stays cleared at 0.
    e->undo();
    EXPECT_NEAR(e->sequence.clip(1)->speed, 25.0 / 24.0, 1e-12);
    EXPECT_EQ(e->interpretedFps(media), 0.0);
}

}  // namespace
