// The preview render cache: where it lives, which frames a render In to Out stores and at what
// size (read back by ImageMagick's identify), what the job reports, and a cache replaced while a
// render still fills it.
#include <cstdlib>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "app/render/worker/FrameFingerprint.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/JobsTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
namespace fs = std::filesystem;

// Renders ranges of a short sequence of colour clips and checks which frames reach the preview
// cache, under which folder and with what message. The fixture points ARDEL_CACHE_DIR at a
// temporary folder and lays out ten light frames followed by four heavy ones. A test sets a range,
// calls renderInToOut, lets runJobs carry the job to its end, then reads jobMessage and the files
// on disk. Fields of the sequence are written directly, so sequenceDidChange follows an edit to
// clips, effects or size before the next render.
Clip matte(std::int32_t id, std::int64_t start, std::int64_t dur, bool heavy) {
    Clip c = clip(id, ClipKind::colour, start, dur);
    c.colour = 0xff3366aa;
    // The blur is what makes a frame heavy, and in a mixed range only heavy frames are rendered.
    if (heavy)
        c.effects.push_back(Effect::make(EffectType::gaussianBlur));
    return c;
}

// The cached frames' file names, checked against the key pattern.
std::vector<fs::path> cachedFrames(const fs::path& folder) {
    std::vector<fs::path> frames;
    for (const fs::path& file : ardel::test::filesIn(folder)) {
        EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex("^[0-9a-f]{16}\\.jpg$"))) << file;
        frames.push_back(file);
    }
    return frames;
}

// The environment variable is set before the editor exists and cleared after it is gone, so no
// editor of these tests runs without it.
class PreviewCache : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ARDEL_CACHE_DIR", cache().c_str(), 1);
        editor = headlessEditor();
        editor->sequence.width = 320;
        editor->sequence.height = 180;
        editor->sequence.fps = 25.0;
        // Frames 0-9 light, 10-13 heavy.
        editor->sequence.video[0].clips = {matte(1, 0, 10, false), matte(2, 10, 4, true)};
        editor->sequenceDidChange(true);
    }
    void TearDown() override {
        // The editor goes first, while the cache folder and the variable are still there for a
        // render that has not finished.
        editor.reset();
        ::unsetenv("ARDEL_CACHE_DIR");
    }
    fs::path cache() const { return dir / "cache"; }
    std::string message() const { return editor->jobMessage.toStdString(); }
    // Out is exclusive: 8 to 14 covers frames 8 to 13. Passing -1 for both means no In and Out.
    void setRange(std::int64_t in, std::int64_t out) {
        editor->sequence.in = in;
        editor->sequence.out = out;
    }

    ardel::test::TempDir dir;
    std::unique_ptr<Editor> editor;
};

TEST_F(PreviewCache, FoldersFollowTheProjectFile) {
    EXPECT_EQ(editor->previewCache(), editor->previewCache());
    EXPECT_EQ(editor->renderCacheFolder.toStdString(), cache().string());
    EXPECT_EQ(editor->proxyFolder().getFullPathName().toStdString(), (cache() / "Proxies").string());
    const auto unsaved = editor->previewCache();
    // Once the project has a file, its folders lie beside that file, although ARDEL_CACHE_DIR is
    // still set. The render cache takes the project's name and the proxies folder does not.
    editor->projectPath = morvel::File(morvel::String((dir / "films" / "Cut.ardel").string()));
    EXPECT_NE(editor->previewCache(), unsaved);
    EXPECT_EQ(editor->renderCacheFolder.toStdString(), (dir / "films" / "Cut Render Cache").string());
    EXPECT_EQ(editor->proxyFolder().getFullPathName().toStdString(), (dir / "films" / "Proxies").string());
}

TEST_F(PreviewCache, OnlyHeavyFramesAreRenderedAndOnlyOnce) {
    // Frames 8 and 9 are light and 10 to 13 heavy, so 4 of the 6 are rendered.
    setRange(8, 14);
    editor->renderInToOut();
    ASSERT_TRUE(editor->renderJob);
    EXPECT_EQ(editor->backgroundStatus().toStdString().rfind("Rendering ", 0), 0u);
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_EQ(message(), "Rendered 4 frames");
    const auto frames = cachedFrames(cache());
    EXPECT_EQ(frames.size(), 4u);
    for (std::int64_t f = 10; f < 14; ++f)
        EXPECT_TRUE(editor->previewCache()->has(editor->frameKey(f))) << f;
    EXPECT_FALSE(editor->previewCache()->has(editor->frameKey(9)));
    // Whole-sequence range without In and Out; light frames only: all of them.
    setRange(-1, -1);
    editor->renderInToOut();
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_EQ(message(), "Nothing to render: already rendered");
    EXPECT_EQ(editor->backgroundStatus().toStdString(), "Nothing to render: already rendered");
    // Ages the message instead of waiting, to show that the status line drops it after a while.
    editor->jobMessageTime -= 6.5;
    EXPECT_EQ(editor->backgroundStatus().toStdString(), "");
    // Only the light clip, frames 0 to 9, is left. With no heavy frame in the range, all ten are
    // rendered.
    editor->sequence.video[0].clips.pop_back();
    editor->sequenceDidChange(true);
    editor->renderInToOut();
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_EQ(message(), "Rendered 10 frames");
}

TEST_F(PreviewCache, AnEmptyRangeStartsNothing) {
    // In equals Out, so there is no frame to render, no job is created and runJobs is not needed.
    setRange(100, 100);
    editor->renderInToOut();
    EXPECT_FALSE(editor->renderJob);
}

TEST_F(PreviewCache, FramesAreStoredAtTheCacheSize) {
    if (!ardel::test::haveProgram("identify"))
        GTEST_SKIP() << "ImageMagick missing";
    struct Case {
        int width, height;
        std::string stored;
    };
    // The stored size fits within 1920x1080 and keeps the shape. 3840x2160 is halved, 1280x720
    // already fits and is not enlarged, and 1080x1920 is limited by its height: 1080 * 1080 / 1920
    // = 607.5, stored as 608.
    for (const Case& c : {Case{3840, 2160, "1920x1080"}, Case{1280, 720, "1280x720"}, Case{1080, 1920, "608x1080"}}) {
        // Empties the cache so that the single file found below belongs to this case.
        editor->deleteRenderFiles();
        editor->sequence.width = c.width;
        editor->sequence.height = c.height;
        editor->sequenceDidChange(true);
        // Just frame 10, the first heavy one.
        setRange(10, 11);
        editor->renderInToOut();
        ASSERT_TRUE(runJobs(*editor));
        const auto frames = cachedFrames(cache());
        ASSERT_EQ(frames.size(), 1u) << c.stored;
        const auto size = ardel::test::run({"identify", "-format", "%wx%h", frames[0].string()});
        EXPECT_EQ(size.output, c.stored);
    }
}

TEST_F(PreviewCache, AFolderThatCannotBeWrittenStoresNothing) {
    // A file where the folder should be: no user, root included, can make the folder.
    ardel::test::writeFile(dir / "blocked", "");
    ::setenv("ARDEL_CACHE_DIR", (dir / "blocked" / "cache").c_str(), 1);
    setRange(8, 14);
    editor->renderInToOut();
    ASSERT_TRUE(runJobs(*editor));
    // Only the four heavy frames count as failed; the light frames 8 and 9 were never due.
    EXPECT_EQ(message(), "Nothing rendered: 4 frames could not be stored");
}

TEST_F(PreviewCache, CancelAndDeleteKeepOrRemoveTheStoredFrames) {
    setRange(10, 14);
    editor->renderInToOut();
    ASSERT_TRUE(runJobs(*editor));
    ASSERT_EQ(cachedFrames(cache()).size(), 4u);
    // A changed effect value gives the frames different keys, so the four stored files no longer
    // match and the render has work to do.
    editor->sequence.video[0].clips[1].effects[0].params[0].value += 1.0;  // new keys
    editor->sequenceDidChange(true);
    editor->renderInToOut();
    editor->cancelRender();
    // Cancelling only asks the job to stop. The jobs must still run for the editor to collect it
    // and set the message.
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_EQ(message(), "Render cancelled");
    // How many new frames were stored before the cancel depends on timing, so only the earlier
    // four are certain.
    EXPECT_GE(cachedFrames(cache()).size(), 4u);

    editor->sequence.video[0].clips[1].effects[0].params[0].value += 1.0;
    editor->sequenceDidChange(true);
    editor->renderInToOut();
    editor->deleteRenderFiles();
    // No runJobs here: deleteRenderFiles has to end the job itself before it returns, or the
    // render could write files into the emptied folder.
    EXPECT_FALSE(editor->renderJob);
    EXPECT_EQ(message(), "");
    EXPECT_TRUE(cachedFrames(cache()).empty());
}

// The render keeps the cache it fills when a save-as or an open replaces the editor's.
TEST_F(PreviewCache, ACacheReplacedDuringARenderStaysAliveForIt) {
    setRange(10, 14);
    editor->renderInToOut();
    editor->projectPath = morvel::File(morvel::String((dir / "Saved.ardel").string()));
    // Asking for the cache after the path change makes the editor switch to a new one while the
    // job is still running.
    const auto replaced = editor->previewCache();
    ASSERT_TRUE(runJobs(*editor));
    EXPECT_EQ(message(), "Rendered 4 frames");
    EXPECT_EQ(cachedFrames(cache()).size(), 4u);
    // All four frames went to the cache the render started with, none to its replacement.
    EXPECT_EQ(replaced->count(), 0u);
}

TEST_F(PreviewCache, ARenderOfAnotherSequenceOrProjectReportsNothing) {
    for (const bool newProject : {false, true}) {
        editor->deleteRenderFiles();
        // Clears any earlier message, so an empty one at the end shows that this job reported
        // nothing.
        editor->jobMessage = {};
        setRange(10, 14);
        editor->renderInToOut();
        if (newProject) {
            // Raising the generation is enough to make the job belong to an earlier project.
            ++editor->projectGeneration;
        } else {
            editor->sequences.push_back(Sequence::makeDefault());
            editor->sequences.back().id = 7;
            editor->openSequence(7);
        }
        ASSERT_TRUE(runJobs(*editor));
        EXPECT_EQ(message(), "") << newProject;
        // Returns to the sequence with the mattes, so the second pass has heavy frames to render
        // again.
        if (!newProject)
            editor->openSequence(1);
    }
}

TEST_F(PreviewCache, DestroyingTheEditorStopsTheRender) {
    setRange(0, 14);
    // Makes all 14 frames heavy, which gives the job more work to be interrupted in.
    editor->sequence.video[0].clips[0].effects.push_back(Effect::make(EffectType::gaussianBlur));
    editor->sequenceDidChange(true);
    editor->renderInToOut();
    // The jobs are not run first, so the destructor has to deal with an uncollected render. The
    // reset in TearDown then finds nothing to destroy.
    editor.reset();
}

}  // namespace
