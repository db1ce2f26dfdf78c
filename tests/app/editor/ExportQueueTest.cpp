// The export queue with the real export job on short sequences: order, states and messages,
// ffprobe's view of the outputs, earlier files kept by failed and cancelled items, and an
// editor destroyed mid-export.
#include <gtest/gtest.h>

#include "app/base/Language.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/export/ExportTestSupport.h"
#include "tests/support/Gate.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
using ardel::test::readFile;
using ardel::test::writeFile;
using ardel::test::exporting::probe;
using ardel::test::exporting::pumpUntil;
using State = Editor::QueueItem::State;

// The directory is declared before the editor and so outlives it: an export still running when the
// fixture ends is dealt with by the editor's destructor while its folder is still there.
struct QueueFixture {
    test::TempDir dir;
    std::unique_ptr<Editor> e = headlessEditor();
    std::int32_t tone = 0;

    // The picture is a colour matte: decoding a movie runs FFmpeg's own threads, which
    // ThreadSanitizer cannot follow.
    QueueFixture() {
        tone = test::exporting::importMedia(e->mediaPool, test::exporting::makeTone(dir, "tone.wav", 4.0, 0.5));
        e->sequence = test::exporting::sequenceWith(160, 90, 25.0, tone, 0, 100);
        e->sequence.name = "Cut";
    }

    // The range is in frames of the 25 fps sequence, so 25 to 75 asks for 2 s.
    ExportSettings settings(const std::string& name, int format, std::int64_t in, std::int64_t out) const {
        ExportSettings s;
        s.path = (dir / name).string();
        s.format = format;
        s.width = 160;
        s.height = 90;
        s.in = in;
        s.out = out;
        return s;
    }

    std::vector<State> states() const {
        std::vector<State> all;
        for (const auto& item : e->exportQueue)
            all.push_back(item.state);
        return all;
    }

    // The running flag covers the job, the states cover items still waiting for their turn. The
    // comparison relies on Waiting and Running coming before the finished states in the enum.
    bool idle() const {
        return !e->queueJob.running->load() &&
               std::none_of(e->exportQueue.begin(), e->exportQueue.end(),
                            [](const auto& item) { return item.state <= State::Running; });
    }
};

// Reads an answer such as "duration=2.000000" as 2.0. Output that does not begin with the key
// gives -1.0, which no expected length comes near.
double probedSeconds(const std::string& path, const std::string& stream) {
    const std::string out = probe(path, "stream=duration", stream);
    return out.rfind("duration=", 0) == 0 ? std::stod(out.substr(9)) : -1.0;
}

TEST(ExportQueue, ItemsRunInOrderOnTheSequencesAsTheyWereQueued) {
    QueueFixture f;
    Recorder heard(*f.e);
    f.e->addToQueue(f.settings("cut.mp4", ExportSettings::h264Mp4, 25, 75), "");
    // Adding to an idle queue is heard twice, and the item is already Running when the states are
    // read below.
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"exportQueueChanged", "exportQueueChanged"}));
    f.e->addToQueue(f.settings("sound.wav", ExportSettings::audioWav, 0, 50), "Sound only");
    EXPECT_EQ(f.states(), (std::vector<State>{State::Running, State::Waiting}));
    EXPECT_EQ(f.e->exportQueue[0].label, "Cut -> cut.mp4");
    EXPECT_EQ(f.e->exportQueue[1].label, "Sound only");
    // Edits after queueing reach no queued item.
    f.e->edit("Delete", [](Sequence& s) { s.video[0].clips.clear(), s.audio[0].clips.clear(); });

    ASSERT_TRUE(pumpUntil([&] { return f.idle(); }));
    EXPECT_EQ(f.states(), (std::vector<State>{State::Done, State::Done}));
    for (const auto& item : f.e->exportQueue) {
        EXPECT_EQ(item.progress, 1.0);
        EXPECT_EQ(item.message, "Completed");
    }
    // Both ranges are 50 frames, 2 s, although the clips have been deleted in the meantime. The
    // video may be off by about one frame of 0.04 s, the sound by a millisecond.
    EXPECT_NEAR(probedSeconds((f.dir / "cut.mp4").string(), "v:0"), 2.0, 0.05);
    EXPECT_NEAR(probedSeconds((f.dir / "sound.wav").string(), "a:0"), 2.0, 0.001);
    EXPECT_NE(probe((f.dir / "sound.wav").string(), "stream=codec_name", "a:0"), "");

    // A later item with the same path replaces the earlier item's file once it succeeds.
    f.e->addToQueue(f.settings("sound.wav", ExportSettings::audioWav, 0, 25), "");
    ASSERT_TRUE(pumpUntil([&] { return f.idle(); }));
    // 25 frames are 1 s, so the length tells the new file from the 2 s one it replaced.
    EXPECT_NEAR(probedSeconds((f.dir / "sound.wav").string(), "a:0"), 1.0, 0.001);
    // A hidden file left beside the finished outputs fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(f.dir.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();

    f.e->clearFinishedExports();
    EXPECT_TRUE(f.e->exportQueue.empty());
}

TEST(ExportQueue, FailedAndCancelledItemsLeaveTheEarlierFileAsItWas) {
    QueueFixture f;
    const std::string earlier = "the user's earlier file";
    writeFile(f.dir / "failed.wav", earlier);
    writeFile(f.dir / "cancelled.wav", earlier);
    {
        // Four seconds of sound do not fit into 64 KiB, so the export fails while writing. The
        // block ends the limit before the later items run.
        test::exporting::FileSizeLimit limit(64 * 1024);
        f.e->addToQueue(f.settings("failed.wav", ExportSettings::audioWav, 0, 100), "");
        ASSERT_TRUE(pumpUntil([&] { return f.idle(); }));
    }
    EXPECT_EQ(f.states(), (std::vector<State>{State::Failed}));
    EXPECT_NE(f.e->exportQueue[0].message, "Completed");
    EXPECT_LT(f.e->exportQueue[0].progress, 1.0);
    EXPECT_EQ(readFile(f.dir / "failed.wav"), earlier);

    // Cancelled while held at its first report; the item behind it still runs.
    const auto held = std::make_shared<test::Gate>();
    // The job waits in this hook after its report, so the removal below is sure to meet an
    // unfinished export. The gate is shared with the hook, which stays installed; the item behind
    // passes through it once it is open.
    f.e->queueJob.afterReportForTests = [held] { held->arrive(); };
    f.e->addToQueue(f.settings("cancelled.wav", ExportSettings::audioWav, 0, 100), "");
    f.e->addToQueue(f.settings("after.wav", ExportSettings::audioWav, 0, 10), "");
    ASSERT_TRUE(held->waitForArrivals());
    // The failed item still has index 0, so the held one is 1. Its state changes at once, before
    // the job has been let go to notice.
    f.e->removeFromQueue(1);
    EXPECT_EQ(f.e->exportQueue[1].state, State::Cancelled);
    held->open();
    ASSERT_TRUE(pumpUntil([&] { return f.idle(); }));
    EXPECT_EQ(f.states(), (std::vector<State>{State::Failed, State::Cancelled, State::Done}));
    EXPECT_EQ(f.e->exportQueue[1].message, tr("Cancelled"));
    EXPECT_LT(f.e->exportQueue[1].progress, 1.0);
    EXPECT_EQ(readFile(f.dir / "cancelled.wav"), earlier);
    // 10 frames at 25 fps are 0.4 s.
    EXPECT_NEAR(probedSeconds((f.dir / "after.wav").string(), "a:0"), 0.4, 0.001);
}

TEST(ExportQueue, RemovingAndClearing) {
    QueueFixture f;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        f.e->addToQueue(f.settings(name, ExportSettings::audioWav, 0, 100), name);
    Recorder heard(*f.e);
    // With four items, -1 and 4 are the nearest indices outside the list. They change nothing and
    // notify nobody.
    f.e->removeFromQueue(-1);
    f.e->removeFromQueue(4);
    EXPECT_TRUE(heard.take().empty());
    f.e->removeFromQueue(2);  // the second waiting item; the third moves up
    ASSERT_EQ(f.e->exportQueue.size(), 3u);
    EXPECT_EQ(f.e->exportQueue[2].label, "d.wav");
    EXPECT_EQ(f.states(), (std::vector<State>{State::Running, State::Waiting, State::Waiting}));
    f.e->clearFinishedExports();  // refused while running
    // The one notification belongs to the removal; the refused clearing adds none.
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"exportQueueChanged"}));

    ASSERT_TRUE(pumpUntil([&] { return f.idle(); }));
    f.e->removeFromQueue(0);  // finished: unchanged, still told
    EXPECT_EQ(f.e->exportQueue.size(), 3u);
    f.e->addToQueue(f.settings("e.wav", ExportSettings::audioWav, 0, 10), "e.wav");
    // Index 3 is the item just added. Once it has come to an end, by whatever way, the whole queue
    // can be cleared.
    f.e->removeFromQueue(3);
    ASSERT_TRUE(pumpUntil([&] { return f.idle(); }));
    f.e->clearFinishedExports();
    EXPECT_TRUE(f.e->exportQueue.empty());
}

TEST(ExportQueue, DestroyingTheEditorMidExportIsClean) {
    auto f = std::make_unique<QueueFixture>();
    writeFile(f->dir / "long.mp4", "earlier");
    // Held at its first report until the editor's end cancels it.
    const auto reached = std::make_shared<std::atomic<bool>>(false);
    // The hook keeps its own hold on both flags and does not touch the editor, since it is still
    // running while the editor is being destroyed.
    f->e->queueJob.afterReportForTests = [reached, cancel = f->e->queueJob.cancel] {
        reached->store(true);
        test::waitUntil([&] { return cancel->load(); });
    };
    f->e->addToQueue(f->settings("long.mp4", ExportSettings::h264Mp4, 0, 100), "");
    f->e->addToQueue(f->settings("next.mp4", ExportSettings::h264Mp4, 0, 100), "");
    ASSERT_TRUE(pumpUntil([&] { return reached->load(); }));
    // The destructor sets the cancel flag the hook is waiting for, which lets the job finish.
    f->e.reset();
    // Deliveries still queued for it find it gone.
    test::exporting::dispatchPosted();
    // The waiting item must not be started by the end of the one before it.
    EXPECT_FALSE(std::filesystem::exists(f->dir / "next.mp4"));
    EXPECT_EQ(readFile(f->dir / "long.mp4"), "earlier");
    for (const auto& entry : std::filesystem::directory_iterator(f->dir.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

}  // namespace
