// Colour match: which clip is graded, the one RGB Curves effect it ends with, and the graded
// frame's per-channel histograms moving towards the reference's (measured with numpy).
#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/render/PoolMedia.h"
#include "app/render/cpu/Compositor.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/JobsTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
namespace fs = std::filesystem;

// Writes a binary P6 file: a text header with 255 as the highest value, then three raw bytes a
// pixel, row by row from the top, with alpha left out. Binary mode keeps a channel value of 10
// from being turned into a line break pair on platforms that translate line ends.
void writePpm(const morvel::Image& image, const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << image.getWidth() << " " << image.getHeight() << "\n255\n";
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const morvel::Colour c = image.getPixelAt(x, y);
            out.put(char(c.getRed())).put(char(c.getGreen())).put(char(c.getBlue()));
        }
}

// Counts wherever the effect stands in the list, so the position of the curves has to be checked
// separately.
int curvesCount(const Clip& c) {
    return int(std::count_if(c.effects.begin(), c.effects.end(),
                             [](const Effect& e) { return e.type == EffectType::rgbCurves; }));
}

class ColourMatch : public ::testing::Test {
protected:
    void SetUp() override {
        editor = headlessEditor();
        editor->sequence.width = 320;
        editor->sequence.height = 180;
        editor->sequence.fps = 25.0;
    }
    // A dim reddish clip at 0-24 and a bright bluish reference at 25-49.
    bool placeTwoLooks() {
        // Both movies show the same test pattern and differ only in how lutrgb scales each
        // channel, so a match has tones to move and not picture content.
        const fs::path warm = footage("warm.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=1", "-vf",
                                                   "lutrgb=r='val*0.9':g='val*0.5':b='val*0.3'", "-c:v", "libx264",
                                                   "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        const fs::path cool = footage("cool.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=1", "-vf",
                                                   "lutrgb=r='val*0.4':g='val*0.8':b='min(val*1.3,255)'", "-c:v",
                                                   "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        // A zero from placeMovie counts as a failure, and the second movie is then not placed.
        return placeMovie(*editor, warm, 1, 0, 25) != 0 && placeMovie(*editor, cool, 2, 25, 25) != 0;
    }
    // Renders the sequence as it stands at the call, so the same frame number gives the ungraded
    // or the graded picture depending on when it is asked for. The copy leaves the caller an image
    // of its own after the local media and compositor have gone.
    morvel::Image frame(std::int64_t at) {
        PoolMedia media(editor->mediaPool);
        Compositor compositor(media);
        return compositor.render(editor->sequence, at, 320, 180, Compositor::Options(Compositor::Options::kPreview))
            .createCopy();
    }
    std::unique_ptr<Editor> editor;
};

TEST_F(ColourMatch, TheGradedFrameTakesTheReferencesTones) {
    if (!haveFfmpeg() || !ardel::test::havePythonModules({"numpy"}))
        GTEST_SKIP() << "ffmpeg or numpy missing";
    ASSERT_TRUE(placeTwoLooks());
    EXPECT_FALSE(editor->colorMatchToReference()) << "no reference frame";
    // The refused match must leave no undo step, and neither may the placing before it.
    EXPECT_TRUE(editor->undoStack.empty());
    // Frame 37 lies 12 frames into the clip that starts at 25, and the playhead lies 12 frames
    // into the clip that starts at 0, so both are at the same offset in their clips.
    editor->setReferenceFrame(37);
    editor->playhead = 12;
    ardel::test::TempDir dir;
    writePpm(frame(37), dir / "reference.ppm");
    // Has to be rendered ahead of the match, because afterwards frame 12 shows the grade.
    writePpm(frame(12), dir / "before.ppm");
    ASSERT_TRUE(editor->colorMatchToReference());
    EXPECT_EQ(editor->historyNames().back().toStdString(), "Color Match");
    writePpm(frame(12), dir / "after.ppm");
    const auto result = ardel::test::runPythonScript(
        "app/editor/histogram_distance.py",
        {(dir / "reference.ppm").string(), (dir / "before.ppm").string(), (dir / "after.ppm").string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    // If the script prints no numbers both stay 0, and the last check fails because 0 is not below
    // 0. A distance of 0.4 before needs less than 0.2 after.
    double before = 0, after = 0;
    lines >> before >> after;
    EXPECT_LT(after, before * 0.5) << result.output;
}

TEST_F(ColourMatch, TheClipEndsWithOneCurvesEffectLast) {
    editor->sequence.video[0].clips = {clip(1, ClipKind::colour, 0, 50)};
    editor->sequence.video[1].clips = {clip(2, ClipKind::colour, 0, 50)};
    // This clip lies above the graded one on the same frames, so being disabled is what must rule
    // it out.
    editor->sequence.video[1].clips[0].enabled = false;
    Clip& graded = editor->sequence.video[0].clips[0];
    graded.colour = 0xff804020;
    // One old curves effect stands before the blur and one after it. The match has to drop both
    // and append its own, which leaves the blur and then the curves.
    graded.effects = {Effect::make(EffectType::rgbCurves), Effect::make(EffectType::gaussianBlur),
                      Effect::make(EffectType::rgbCurves)};
    // Adding to the clip list may move its clips, so the reference taken above must not be used
    // from here on.
    editor->sequence.video[0].clips.push_back(clip(3, ClipKind::colour, 50, 50));
    editor->sequenceDidChange(true);
    // Frame 60 falls in clip 3, which runs from 50 to 99.
    editor->setReferenceFrame(60);
    editor->playhead = 10;
    editor->select({3}, false);  // not under the playhead: the topmost enabled clip is graded
    std::vector<float> firstFit;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(editor->colorMatchToReference());
        // Looked up by id in each run, so no reference to a clip is held across a match.
        const Clip& c = *editor->sequence.clip(1);
        EXPECT_EQ(curvesCount(c), 1);
        ASSERT_EQ(c.effects.size(), 2u);
        EXPECT_EQ(c.effects[0].type, EffectType::gaussianBlur);
        EXPECT_EQ(c.effects[1].type, EffectType::rgbCurves);
        EXPECT_FALSE(c.effects[1].data.empty());
        if (run == 0)
            firstFit = c.effects[1].data;
        else
            EXPECT_EQ(c.effects[1].data, firstFit) << "the second fit must not see the first one's curves";
    }
    EXPECT_EQ(curvesCount(*editor->sequence.clip(2)), 0);
    EXPECT_EQ(curvesCount(*editor->sequence.clip(3)), 0);
}

TEST_F(ColourMatch, OnlySoundUnderThePlayheadGradesNothing) {
    editor->sequence.audio[0].clips = {clip(1, ClipKind::audio, 0, 50)};
    // The reference at 70 falls in this clip, so the refusal can't come from an empty reference
    // frame. Nothing but sound lies at the playhead.
    editor->sequence.video[0].clips = {clip(2, ClipKind::colour, 60, 50)};
    editor->sequenceDidChange(true);
    editor->setReferenceFrame(70);
    editor->playhead = 10;
    editor->select({1}, false);
    EXPECT_FALSE(editor->colorMatchToReference());
}

}  // namespace
