// Mask commands: where a new mask goes and its size, closing a pen-drawn mask, and tracking a
// textured square that ffmpeg moved along a known path.
#include <cmath>

#include <gtest/gtest.h>

#include "app/analysis/EffectMasks.h"
#include "app/analysis/MaskShapes.h"
#include "app/editor/internal/JobRecords.h"
#include "app/model/values/EffectParams.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/JobsTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
namespace fs = std::filesystem;

// `applyTo` 1 limits the mask to the effect before it in the stack; 0 applies it to the whole
// clip.
Effect maskLimitingPrevious() {
    Effect m = Effect::make(EffectType::mask);
    m.params[MaskParam::applyTo].value = 1.0;
    return m;
}

double param(const Effect& e, std::size_t index) {
    return e.params[index].value;
}

// Video clip 1 has a stack of six effects: motion 0, opacity 1, an effect at 2 with two masks of
// its own at 3 and 4, and a blur at 5. The tests' expected indices are counted from this order, so
// a change here shifts them. Clip 2 is a title and clip 3 a sound, for the cases without a picture
// size or without a mask.
class Masks : public ::testing::Test {
protected:
    void SetUp() override {
        editor = headlessEditor();
        MediaInfo hd;
        hd.kind = MediaKind::video;
        hd.width = 1920;
        hd.height = 1080;
        hd.hasVideo = true;
        hd.path = "/nonexistent/hd.mov";
        // An offline record supplies the picture's size without a file on disk, which is enough to
        // size a mask.
        const std::int32_t media = editor->mediaPool.addOffline(hd);
        Clip video = clip(1, ClipKind::video, 0, 100);
        video.media = media;
        video.effects = {Effect::make(EffectType::motion),
                         Effect::make(EffectType::opacity),
                         Effect::make(EffectType::dadaduzOzare),
                         maskLimitingPrevious(),
                         maskLimitingPrevious(),
                         Effect::make(EffectType::gaussianBlur)};
        editor->sequence.video[0].clips = {video};
        editor->sequence.video[1].clips = {clip(2, ClipKind::text, 0, 100)};
        editor->sequence.audio[0].clips = {clip(3, ClipKind::audio, 0, 100)};
        editor->sequenceDidChange(true);
    }
    // Looks the clip up anew at each use, since a command may change the sequence between two
    // checks.
    const Clip& video() const { return *editor->sequence.clip(1); }
    std::unique_ptr<Editor> editor;
};

TEST_F(Masks, ANewMaskGoesAfterTheMasksOfTheEffectItLimits) {
    // The last argument is the index of the effect to limit. Effect 2 is followed by its masks at
    // 3 and 4, so the new one goes in at 5 and pushes the blur to 6. Inserted at 3, it would also
    // be right for effect 2 but would come before the older masks.
    EXPECT_EQ(editor->addMask(1, 0, {}, 2), 5);
    EXPECT_EQ(param(video().effects[5], MaskParam::applyTo), 1.0);
    // Half of the 1920 × 1080 picture each way.
    EXPECT_EQ(param(video().effects[5], MaskParam::width), 960.0);
    EXPECT_EQ(param(video().effects[5], MaskParam::height), 540.0);
    EXPECT_EQ(video().effects[6].type, EffectType::gaussianBlur);
    EXPECT_EQ(editor->activeMask(1), 5);
    EXPECT_EQ(editor->primaryClip, 1);
    // The built-in Motion: at the end, for the whole clip.
    EXPECT_EQ(editor->addMask(1, 1, {}, 0), 7);
    // The stack held seven effects by then, so the end is index 7.
    EXPECT_EQ(param(video().effects[7], MaskParam::applyTo), 0.0);
    EXPECT_EQ(param(video().effects[7], MaskParam::shape), 1.0);
    // An index past the stack is no error: the mask goes to the end, for the whole clip, as with
    // the built-in effect.
    EXPECT_EQ(editor->addMask(1, 0, {}, 99), 8);
    EXPECT_EQ(param(video().effects[8], MaskParam::applyTo), 0.0);
    EXPECT_EQ(editor->historyNames().back().toStdString(), "Add Ellipse Mask");

    // Counted before the refused calls, which must return -1 without leaving an undo step.
    const std::size_t steps = editor->undoStack.size();
    EXPECT_EQ(editor->addMask(3, 0, {}, -1), -1) << "an audio clip";
    EXPECT_EQ(editor->addMask(42, 0, {}, -1), -1) << "no clip";
    EXPECT_EQ(editor->undoStack.size(), steps);
}

TEST_F(Masks, ATitleMaskCoversItsBoundsAtLeast16Wide) {
    const int index = editor->addMask(2, 1, {}, -1);
    ASSERT_GE(index, 0);
    // Taken after addMask, since inserting into the list of effects can invalidate earlier
    // references.
    const Effect& mask = editor->sequence.clip(2)->effects[std::size_t(index)];
    EXPECT_GE(param(mask, MaskParam::width), 16.0);
    EXPECT_GE(param(mask, MaskParam::height), 16.0);
}

TEST_F(Masks, AGraphicWhoseBoundsOverflowGetsAFiniteMask) {
    // A double holds 1e300, but a float ends near 3.4e38, so a bound narrowed to float turns
    // infinite. The mask's centre and size must still be finite numbers.
    editor->sequence.clip(2)->text.stroke = -1e300;  // past float's range once in the bounds
    const int index = editor->addMask(2, 1, {}, -1);
    ASSERT_GE(index, 0);
    const Effect& mask = editor->sequence.clip(2)->effects[std::size_t(index)];
    for (const std::size_t p : {MaskParam::centerX, MaskParam::centerY, MaskParam::width, MaskParam::height})
        EXPECT_TRUE(std::isfinite(param(mask, p))) << "parameter " << p;
}

TEST_F(Masks, FinishingThePenClosesOrRemovesTheMask) {
    // Makes a zigzag path, (0, 0), (10, 10), (20, 0) and so on, in the stored form that addMask
    // takes for shape 2.
    const auto bezier = [](std::size_t points, bool closed) {
        MaskPath path;
        path.closed = closed;
        for (std::size_t i = 0; i < points; ++i)
            path.vertices.push_back({float(i * 10), float(i % 2 * 10)});
        return path.toData();
    };
    const int shortOne = editor->addMask(1, 2, bezier(2, false), -1);
    // Stands in for drawing with the pen: it names the clip and the index of the mask still being
    // drawn, the one finishing acts on.
    editor->penMask = {{1, shortOne}};
    const std::size_t before = video().effects.size();
    // Two points enclose no area, so finishing removes the mask instead of closing it. `before`
    // was counted with the mask in place, hence one less afterwards.
    EXPECT_TRUE(editor->finishMaskDrawing());
    EXPECT_EQ(editor->historyNames().back().toStdString(), "Remove Mask");
    EXPECT_EQ(video().effects.size(), before - 1);

    const int open = editor->addMask(1, 2, bezier(5, false), -1);
    EXPECT_EQ(param(video().effects[std::size_t(open)], MaskParam::feather), 10.0);
    editor->penMask = {{1, open}};
    editor->setTool(Tool::pen);
    EXPECT_TRUE(editor->penMask) << "choosing the pen keeps the drawing";
    // Leaving the pen finishes the drawing by itself, without a call to finishMaskDrawing. Five
    // points are enough, so the path is closed and keeps all of them.
    editor->setTool(Tool::selection);
    EXPECT_EQ(editor->historyNames().back().toStdString(), "Close Mask");
    const MaskPath closed = MaskPath::fromData(video().effects[std::size_t(open)].data);
    EXPECT_TRUE(closed.closed);
    EXPECT_EQ(closed.vertices.size(), 5u);
    // The tool change already finished the drawing, so there is nothing left to finish.
    EXPECT_FALSE(editor->finishMaskDrawing());
}

TEST_F(Masks, TrackingNeedsFootageThatIsThere) {
    const int mask = editor->addMask(1, 0, {}, -1);
    // Makes sure the missing footage is the reason for the refusal, and not some other fault in
    // the setup.
    ASSERT_TRUE(editor->mediaPool.info(video().media)->offline);
    editor->trackMask(1, mask, true);
    EXPECT_TRUE(editor->analyses.empty()) << "offline media";
}

// A 64-pixel textured square crossing a grey 640 × 360 frame at 2 and 1 pixels a frame.
class MaskTracking : public ::testing::Test {
protected:
    // Skipping here also skips the test's body, so the editor left null isn't used. The sequence
    // matches the movie's 640 × 360 at 25 fps, so one picture pixel is one unit of mask space and
    // one movie frame one timeline frame.
    void SetUp() override {
        if (!haveFfmpeg())
            GTEST_SKIP() << "ffmpeg missing";
        editor = headlessEditor();
        editor->sequence.width = 640;
        editor->sequence.height = 360;
        editor->sequence.fps = 25.0;
    }
    static fs::path movingSquare() {
        const fs::path texture =
            footage("texture.png", {"-f", "lavfi", "-i", "testsrc2=s=64x64", "-frames:v", "1", "-update", "1"});
        // 50 and 25 pixels a second at 25 fps make 2 and 1 pixels a frame. The grey background
        // lasts 2 seconds, or 50 frames, while the looped texture never ends; `shortest=1` stops
        // the movie with the background.
        return footage("moving.mp4", {"-f",
                                      "lavfi",
                                      "-i",
                                      "color=c=gray:s=640x360:r=25:d=2",
                                      "-loop",
                                      "1",
                                      "-framerate",
                                      "25",
                                      "-i",
                                      texture.string(),
                                      "-filter_complex",
                                      "[0][1]overlay=x='200+50*t':y='100+25*t':shortest=1",
                                      "-c:v",
                                      "libx264",
                                      "-preset",
                                      "ultrafast",
                                      "-crf",
                                      "8",
                                      "-pix_fmt",
                                      "yuv420p"});
    }
    static fs::path grey() {
        return footage("grey.mp4", {"-f", "lavfi", "-i", "color=c=gray:s=640x360:r=25:d=1", "-c:v", "libx264",
                                    "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    }
    // An ellipse over the square's first position (mask space: the picture's centre is 0, 0).
    int squareMask() {
        // Clip 1 must already be placed, since the mask is added to it.
        const int index = editor->addMask(1, 0, {}, -1);
        Effect& mask = editor->sequence.clip(1)->effects[std::size_t(index)];
        // The square starts at (200, 100) and is 64 wide, so its centre is (232, 132). Less half
        // the frame, (320, 180), that is (-88, -48). At 40 × 40 the ellipse lies wholly inside the
        // square, so it starts on texture and not on the flat grey.
        mask.params[MaskParam::centerX].value = 232 - 320;
        mask.params[MaskParam::centerY].value = 132 - 180;
        mask.params[MaskParam::width].value = 40;
        mask.params[MaskParam::height].value = 40;
        mask.params[MaskParam::trackMethod].value = 0;
        return index;
    }
    std::unique_ptr<Editor> editor;
};

TEST_F(MaskTracking, KeysFollowTheSquareWithinTwoPixels) {
    ASSERT_NE(placeMovie(*editor, movingSquare(), 1, 0, 50), 0);
    const int mask = squareMask();
    // The clip covers frames 0 to 49, so nothing lies ahead of 49 and no job may start. The same
    // holds backward from 0.
    editor->playhead = 49;
    editor->trackMask(1, mask, true);
    EXPECT_TRUE(editor->analyses.empty()) << "forward from the last frame";
    editor->playhead = 0;
    editor->trackMask(1, mask, false);
    EXPECT_TRUE(editor->analyses.empty()) << "backward from the first frame";
    editor->trackMask(1, mask, true);
    ASSERT_EQ(editor->analyses.size(), 1u);
    // Mask tracking shares the list of analyses with other jobs but reports its progress apart
    // from them: the other query answers -1, meaning none is running.
    EXPECT_GE(editor->maskTrackProgress(1), 0.0f);
    EXPECT_EQ(editor->analysisProgress(1), -1.0f);
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_EQ(editor->maskTrackMessage.toStdString(), "Tracked 50 frames");
    const Effect& tracked = editor->sequence.clip(1)->effects[std::size_t(mask)];
    const Param& x = tracked.params[MaskParam::centerX];
    const Param& y = tracked.params[MaskParam::centerY];
    ASSERT_EQ(x.keys.size(), 50u);
    for (std::int64_t f = 0; f < 50; ++f) {
        // Each frame is checked against the overlay's formula, so an error that builds up along
        // the way shows. At frame 49 the centre should be at x = -88 + 98 = 10 and y = -48 + 49 =
        // 1.
        EXPECT_NEAR(x.at(f), -88.0 + 2.0 * double(f), 2.0) << f;
        EXPECT_NEAR(y.at(f), -48.0 + double(f), 2.0) << f;
    }
    // With `trackMethod` 0 the centre alone is keyed; rotation and scale stay as they were.
    EXPECT_TRUE(tracked.params[MaskParam::rotation].keys.empty());
    EXPECT_TRUE(tracked.params[MaskParam::scale].keys.empty());
}

TEST_F(MaskTracking, AFlatClipHasNothingToTrack) {
    ASSERT_NE(placeMovie(*editor, grey(), 1, 0, 25), 0);
    // The job does start, as the clip has footage and frames ahead. It is the picture, one even
    // grey, that gives it nothing to follow, and the message arrives once the job is collected.
    editor->trackMask(1, squareMask(), true);
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_EQ(editor->maskTrackMessage.toStdString(), "Not enough detail inside the mask to track");
}

TEST_F(MaskTracking, ATrackingOfAnotherProjectOrALaterStartWritesNothing) {
    ASSERT_NE(placeMovie(*editor, movingSquare(), 1, 0, 50), 0);
    const int mask = squareMask();
    editor->trackMask(1, mask, true);
    // Raising the generation stands for a change of project while the job runs. The job is still
    // collected, but its result belongs to the earlier generation, so it writes neither keys nor a
    // message.
    ++editor->projectGeneration;
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_TRUE(editor->sequence.clip(1)->effects[std::size_t(mask)].params[MaskParam::centerX].keys.empty());
    EXPECT_EQ(editor->maskTrackMessage.toStdString(), "");
    // Only the latest start of a clip delivers.
    editor->trackMask(1, mask, true);
    editor->cancelMaskTrack(1);
    // Progress is gone as soon as the tracking is cancelled, before the timer loop below has
    // cleared the jobs.
    EXPECT_EQ(editor->maskTrackProgress(1), -1.0f);
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_EQ(editor->maskTrackMessage.toStdString(), "");
}

}  // namespace
