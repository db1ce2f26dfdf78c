// The video analyses as editor jobs: scene edits against the cuts ffmpeg's scene score finds,
// auto reframe, the Warp Stabilizer analysis started by adding the effect, the status line,
// and results that arrive after their clip, sequence or project has gone.
#include <algorithm>
#include <cmath>
#include <regex>

#include <gtest/gtest.h>

#include "app/editor/internal/JobRecords.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/JobsTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
namespace fs = std::filesystem;

// One second each of red, green and blue at 25 fps.
fs::path threeColours() {
    // At 25 fps each colour lasts 25 frames, so the cuts lie at frames 25 and 50 of 75. Green is
    // given as a number because ffmpeg's named green is the darker 0x008000.
    return footage("colours.mp4", {"-f",
                                   "lavfi",
                                   "-i",
                                   "color=c=red:s=320x180:r=25:d=1",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "color=c=0x00FF00:s=320x180:r=25:d=1",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "color=c=blue:s=320x180:r=25:d=1",
                                   "-filter_complex",
                                   "[0][1][2]concat=n=3:v=1:a=0",
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "ultrafast",
                                   "-pix_fmt",
                                   "yuv420p"});
}

// The frames at which ffmpeg's scene score passes 0.4.
std::vector<std::int64_t> ffmpegCuts(const fs::path& movie, double fps) {
    // select passes on just the frames whose score exceeds 0.4, and showinfo logs a pts_time for
    // each of them. The null muxer discards the pictures: what counts is the log, which ffmpeg
    // writes to standard error.
    const auto out = ardel::test::run({"ffmpeg", "-nostdin", "-hide_banner", "-i", movie.string(), "-vf",
                                       "select='gt(scene,0.4)',showinfo", "-f", "null", "-"},
                                      {}, true);
    std::vector<std::int64_t> frames;
    const std::regex pts("pts_time:([0-9.]+)");
    // The printed times are decimal, so the product is rounded rather than cut off: 2.0 s at 25
    // fps gives frame 50.
    for (auto it = std::sregex_iterator(out.output.begin(), out.output.end(), pts); it != std::sregex_iterator(); ++it)
        frames.push_back(std::llround(std::stod((*it)[1]) * fps));
    return frames;
}

std::vector<std::string> names(const std::vector<morvel::String>& texts) {
    std::vector<std::string> out;
    for (const auto& t : texts)
        out.push_back(t.toStdString());
    return out;
}

bool hasStep(Editor& e, const std::string& name) {
    const auto steps = names(e.historyNames());
    // Searches the whole history, for tests where the step need not be the last one.
    return std::find(steps.begin(), steps.end(), name) != steps.end();
}

// Fixture that gives each test a fresh editor without a window, set to 25 fps to match the
// generated footage so that source frames and sequence frames agree. Jobs are started by a call on
// the editor, and runJobs then lets them finish and apply their results.
class Analyses : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves the editor null, which is harmless as gtest does not run the test
        // body after a skip in SetUp.
        if (!haveFfmpeg())
            GTEST_SKIP() << "ffmpeg missing";
        editor = headlessEditor();
        editor->sequence.fps = 25.0;
    }
    std::unique_ptr<Editor> editor;
};

TEST_F(Analyses, SceneMarkersLandWhereFfmpegSeesTheCuts) {
    ASSERT_NE(placeMovie(*editor, threeColours(), 1, 0, 75), 0);
    const auto cuts = ffmpegCuts(threeColours(), 25.0);
    ASSERT_EQ(cuts.size(), 2u);
    ASSERT_TRUE(editor->detectSceneEdits(1, Editor::SceneAction::addMarkers));
    // rfind with position 0 matches only at the beginning, so the progress that follows the label
    // is left open.
    EXPECT_EQ(editor->backgroundStatus().toStdString().rfind("Scene Edit Detection ", 0), 0u);
    EXPECT_EQ(editor->getTimerInterval(), 16) << "the tick follows the job";
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_GT(editor->getTimerInterval(), 16) << "only the autosave check of the markers' step is left";
    ASSERT_EQ(editor->sequence.markers.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Marker& m = editor->sequence.markers[i];
        // Numbering starts at 2 because a marker stands where a new scene begins, and the first
        // scene begins with the clip itself. Two cuts give "Scene 2" and "Scene 3".
        EXPECT_EQ(m.name.toStdString(), "Scene " + std::to_string(i + 2));
        // One frame of tolerance, since the two detectors are independent and may place a cut on
        // neighbouring frames.
        EXPECT_NEAR(double(m.frame), double(cuts[i]), 1.0);
        EXPECT_EQ(m.colour, 0xFF3A8BE8u);
    }
    EXPECT_EQ(editor->backgroundStatus().toStdString(), "Scene Edit Detection: 2 scene changes");
    EXPECT_EQ(names(editor->historyNames()).back(), "Scene Edit Detection");
}

TEST_F(Analyses, CutsSplitTheClipWithItsLinkedSound) {
    ASSERT_NE(placeMovie(*editor, threeColours(), 1, 0, 75, true), 0);
    // A first detection is dropped by the second: no markers, no text of its own.
    ASSERT_TRUE(editor->detectSceneEdits(1, Editor::SceneAction::addMarkers));
    // Started while the first detection for the same clip is still pending, with the other action,
    // so a result of the first would show up as markers.
    ASSERT_TRUE(editor->detectSceneEdits(1, Editor::SceneAction::cut));
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_TRUE(editor->sequence.markers.empty());
    // Two cuts make three pieces. The sound must be split at the same frames, which the loop
    // checks by comparing the starts piece by piece.
    EXPECT_EQ(editor->sequence.video[0].clips.size(), 3u);
    EXPECT_EQ(editor->sequence.audio[0].clips.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(editor->sequence.video[0].clips[i].start, editor->sequence.audio[0].clips[i].start);
}

TEST_F(Analyses, SceneTimesOutsideTheClipOrRepeatedAreLeftOut) {
    // A source time t lands at 100 + (t - 1) * 25. So 1.41 is 10.25 frames in and gives 110, 2.0
    // gives 125, and 3.0 gives 150, one past the last frame.
    editor->sequence.video[0].clips = {clip(1, ClipKind::video, 100, 50)};  // in 1 s, 25 fps
    // The clip was put in directly, so the editor has to be told of the change.
    editor->sequenceDidChange(true);
    // 1.0 is the first frame, 3.0 the end, 1.41 and 1.42 round to one frame.
    EXPECT_EQ(editor->applySceneEdits(1, {1.0, 1.41, 1.42, 2.0, 3.0, 4.0}, Editor::SceneAction::addMarkers), 2);
    ASSERT_EQ(editor->sequence.markers.size(), 2u);
    EXPECT_EQ(editor->sequence.markers[0].frame, 110);
    EXPECT_EQ(editor->sequence.markers[1].frame, 125);
    // Both times fall on the clip's edges, where a cut would split nothing off, so the count of
    // applied edits is 0. An unknown clip id gives 0 as well.
    EXPECT_EQ(editor->applySceneEdits(1, {1.0, 3.0}, Editor::SceneAction::cut), 0);
    EXPECT_EQ(editor->applySceneEdits(99, {2.0}, Editor::SceneAction::cut), 0);
}

TEST_F(Analyses, AutoReframeMakesAPortraitCopyAndOpensIt) {
    // Has to come before the movie is placed, as it relies on the empty sequence.
    EXPECT_FALSE(editor->autoReframe(9, 16)) << "no video clip";
    ASSERT_NE(placeMovie(*editor, testMovie(320, 180, 1), 1, 0, 25), 0);
    // With a clip now in place, it is the zero in the ratio that is refused, on either side.
    EXPECT_FALSE(editor->autoReframe(0, 16));
    EXPECT_FALSE(editor->autoReframe(9, 0));
    ASSERT_TRUE(editor->autoReframe(9, 16));
    ASSERT_TRUE(runJobs(*editor));
    // The height stays at 1080, and 1080 * 9 / 16 = 607.5 comes out as a width of 608.
    EXPECT_EQ(editor->sequence.width, 608);
    EXPECT_EQ(editor->sequence.height, 1080);
    EXPECT_EQ(editor->sequence.name.toStdString(), "Sequence 01 (9x16)");
    // The editor's current sequence is now the copy, under a new id.
    EXPECT_EQ(editor->sequence.id, 2);
    EXPECT_EQ(editor->jobMessage.toStdString(), "Auto Reframe: sequence created (1 clips followed)");
    EXPECT_TRUE(hasStep(*editor, "Auto Reframe"));
}

TEST_F(Analyses, AddingAWarpStabilizerAnalysesTheClip) {
    ASSERT_NE(placeMovie(*editor, testMovie(320, 180, 1), 1, 0, 25), 0);
    editor->addEffect(1, EffectType::warpStabilizer);
    // No analysis was asked for: adding the effect started the job by itself.
    ASSERT_EQ(editor->analyses.size(), 1u);
    // A progress of 0 or more means that a job is under way for the clip, and -1 that there is
    // none. Mask tracking is reported separately, so it stays at -1 here.
    EXPECT_GE(editor->analysisProgress(1), 0.0f);
    EXPECT_EQ(editor->maskTrackProgress(1), -1.0f);
    EXPECT_EQ(editor->backgroundStatus().toStdString(), "") << "stabiliser jobs stay out of the status line";
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_EQ(names(editor->historyNames()).back(), "Analyze Warp Stabilizer");
    // Looked up only after the jobs have run, because applying the result changes the sequence,
    // and a pointer taken earlier might no longer be valid.
    const Effect* warp = editor->sequence.clip(1)->findEffect(EffectType::warpStabilizer);
    ASSERT_TRUE(warp && !warp->data.empty());
    EXPECT_EQ(warp->data[0], 1.0f);
    EXPECT_EQ(editor->analysisProgress(1), -1.0f);
}

TEST_F(Analyses, AResultWhoseClipSequenceOrProjectWentAppliesNothing) {
    enum class Gone { clip, sequence, project };
    for (const Gone gone : {Gone::clip, Gone::sequence, Gone::project}) {
        // Each round starts with a new editor, since the previous one has lost its clip, sequence
        // or project.
        editor = headlessEditor();
        editor->sequence.fps = 25.0;
        ASSERT_NE(placeMovie(*editor, threeColours(), 1, 0, 75), 0);
        // The other sequence holds a clip of the same id, where a stale result would land.
        Sequence other = editor->sequence;
        other.id = 5;
        editor->sequences.push_back(other);
        // The effect is added directly and the analysis started by hand, so two kinds of job are
        // under way when their target disappears.
        editor->sequence.video[0].clips[0].effects.push_back(Effect::make(EffectType::warpStabilizer));
        editor->analyzeStabilizer(1);
        ASSERT_TRUE(editor->detectSceneEdits(1, Editor::SceneAction::addMarkers));
        // Counted after both jobs have started and before the target goes, so later growth comes
        // from the deletion or from a result.
        const std::size_t steps = editor->undoStack.size();
        // The deletion is an edit with a step of its own, and opening sequence 5 puts the clip
        // with the same id in the current place. Raising the generation number stands for a change
        // of project without loading one.
        if (gone == Gone::clip)
            editor->edit("Delete", [](Sequence& s) { s.video[0].clips.clear(); });
        else if (gone == Gone::sequence)
            editor->openSequence(5);
        else
            ++editor->projectGeneration;
        ASSERT_TRUE(runJobs(*editor));
        // Only the deletion may add a step, so one more is expected for the clip and none for the
        // other two. A stale result that was applied would raise the count.
        EXPECT_EQ(editor->undoStack.size(), steps + (gone == Gone::clip ? 1 : 0)) << int(gone);
        EXPECT_TRUE(editor->sequence.markers.empty()) << int(gone);
        // Looks through the stored sequences too, because a late result could also land in one
        // that is not open.
        for (const Sequence& s : editor->sequences)
            EXPECT_TRUE(s.markers.empty()) << int(gone);
    }
}

TEST_F(Analyses, DestroyingTheEditorMidJobJoinsEveryWorker) {
    ASSERT_NE(placeMovie(*editor, testMovie(320, 180, 1), 1, 0, 25), 0);
    editor->addEffect(1, EffectType::warpStabilizer);
    ASSERT_TRUE(editor->detectSceneEdits(1, Editor::SceneAction::cut));
    ASSERT_TRUE(editor->autoReframe(1, 1));
    editor->addMask(1, 0, {}, -1);
    editor->trackMask(1, editor->activeMask(1), true);
    // One job each for the stabiliser, the scene detection, the reframe and the mask tracking.
    // They can be pending side by side because they are of different kinds.
    EXPECT_EQ(editor->analyses.size(), 4u);
    // Destroys the editor without runJobs, while the four jobs are still registered. No check
    // follows: a hang or a crash in the destructor is how this test fails.
    editor.reset();
}

}  // namespace
