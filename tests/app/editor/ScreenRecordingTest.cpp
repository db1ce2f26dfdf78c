// Screen recording through a back end of the test's own that "records" an ffmpeg-made movie
// and reports from threads of its own, and once for real on an Xvfb screen, the movie judged
// by ffprobe.
#include <atomic>
#include <mutex>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/SoundTestSupport.h"
#include "tests/framework/gui/x11/XServer.h"
#include "tests/support/TestMovie.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
namespace fs = std::filesystem;
using ardel::test::run;
using Names = std::vector<morvel::String>;

// What the fake back end shares with its test, which may outlive the Editor that owns it.
struct Studio {
    fs::path movie;  // copied to the output file when a recording starts; empty: nothing written
    morvel::String startError;
    std::atomic<double> seconds{0.0};
    std::atomic<bool> recording{false};
    std::mutex mutex;
    std::function<void(morvel::String)> done;            // the pending stop's completion
    std::function<void(const morvel::String&)> onError;  // the owner's, as installed at start
    morvel::ScreenRecorder::Options options;
    int stops = 0;

    // Calls from a thread of its own, as the real recorder does.
    void finish(const morvel::String& error) {
        std::function<void(morvel::String)> call;
        {
            std::lock_guard lock(mutex);
            call = std::move(done);
        }
        std::thread([call, error] {
            if (call)
                call(error);
        }).join();
    }
    void fail(const morvel::String& reason) {
        std::function<void(const morvel::String&)> call;
        {
            std::lock_guard lock(mutex);
            call = onError;
        }
        std::thread([call, reason] { call(reason); }).join();
    }
};

class FakeBackend : public CaptureBackend {
public:
    explicit FakeBackend(std::shared_ptr<Studio> studio) : studio_(std::move(studio)) {}
    bool start(const morvel::ScreenRecorder::Options& options, morvel::String& error) override {
        std::lock_guard lock(studio_->mutex);
        studio_->options = options;
        studio_->onError = onError;
        if (studio_->startError.isNotEmpty()) {
            error = studio_->startError;
            return false;
        }
        if (!studio_->movie.empty())
            fs::copy_file(studio_->movie, options.outputFile.toStdString(), fs::copy_options::overwrite_existing);
        studio_->recording = true;
        return true;
    }
    void stop(std::function<void(morvel::String)> done) override {
        std::lock_guard lock(studio_->mutex);
        studio_->recording = false;
        studio_->done = std::move(done);
        ++studio_->stops;
    }
    bool recording() const override { return studio_->recording; }
    double seconds() const override { return studio_->seconds; }
    morvel::Image preview() const override { return morvel::Image(morvel::Image::ARGB, 4, 2, true); }

private:
    std::shared_ptr<Studio> studio_;
};

// A 2 s movie of pictures and sound made once per process.
const fs::path& movie() {
    static ardel::test::TempDir dir;
    static const fs::path path = [] {
        const fs::path file = dir / "take.mov";
        const bool made = run(ardel::test::testMovieCommand("320x240", 30, 2, file.string())).exitCode == 0;
        return made ? file : fs::path();
    }();
    return path;
}

class Capture : public testing::Test {
protected:
    void SetUp() override {
        if (movie().empty())
            GTEST_SKIP() << "needs ffmpeg";
        setenv("ARDEL_CAPTURE_DIR", dir_.path().c_str(), 1);
        editor_ = headlessEditor();
        studio_->movie = movie();
        editor_->setCaptureBackendForTests(std::make_unique<FakeBackend>(studio_));
        editor_->listeners.push_back(&heard_);
    }
    void TearDown() override {
        if (editor_)
            std::erase(editor_->listeners, &heard_);
        unsetenv("ARDEL_CAPTURE_DIR");
    }
    static morvel::ScreenRecorder::Options options(bool sound) {
        morvel::ScreenRecorder::Options o;
        o.captureAudio = sound;
        o.captureMicrophone = false;
        return o;
    }
    // Every clip of the track ends after the frame.
    void fillTracks(TrackType type, std::int64_t until) {
        for (Track& track : editor_->sequence.tracks(type))
            track.clips = {clip(editor_->sequence.nextId++,
                                type == TrackType::video ? ClipKind::video : ClipKind::audio, 0, until)};
        editor_->rebuildMix();
    }
    // Stops and lets the back end report back on the message thread.
    void stopAndFinish(const morvel::String& error = {}) {
        editor_->stopScreenRecording();
        studio_->finish(error);
        EXPECT_TRUE(pumpUntil([&] { return !editor_->activeCapture; }));
    }
    const Clip* placed(TrackType type) const {
        for (const std::int32_t id : editor_->selection)
            if (const Clip* c = editor_->sequence.clip(id);
                c != nullptr && (c->kind == ClipKind::audio) == (type == TrackType::audio))
                return c;
        return nullptr;
    }

    ardel::test::TempDir dir_;
    std::shared_ptr<Studio> studio_ = std::make_shared<Studio>();
    std::unique_ptr<Editor> editor_;
    struct : Editor::Listener {
        int changes = 0;
        void captureChanged() override { ++changes; }
    } heard_;
};

TEST_F(Capture, ARecordingLandsOnFreeTracksWhereItStarted) {
    Editor& e = *editor_;
    fillTracks(TrackType::video, 150);
    e.setPlayhead(100);
    ASSERT_EQ(e.startScreenRecording(options(true)), "");
    // Every video track was taken after frame 100: one was added; the audio tracks are free.
    EXPECT_EQ(e.historyNames(), Names{"Add Track"});
    ASSERT_TRUE(e.activeCapture);
    EXPECT_EQ(e.activeCapture->videoTrack, 3);
    EXPECT_EQ(e.activeCapture->audioTrack, 0);
    const std::string name = studio_->options.outputFile.toStdString();
    EXPECT_EQ(fs::path(name).parent_path(), dir_.path());
    EXPECT_TRUE(std::regex_match(fs::path(name).filename().string(),
                                 std::regex(R"(Ardel Capture \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.mov)")))
        << name;
    EXPECT_GE(heard_.changes, 1);

    // The playhead runs along on the timer.
    studio_->seconds = 2.0;
    e.timerCallback();
    EXPECT_EQ(e.playhead, 160);
    EXPECT_EQ(e.screenRecordingSeconds(), 2.0);

    stopAndFinish();
    EXPECT_EQ(e.screenRecordingSeconds(), 0.0);
    EXPECT_FALSE(e.screenRecordingPreview().isNull());
    const Clip* picture = placed(TrackType::video);
    const Clip* sound = placed(TrackType::audio);
    ASSERT_TRUE(picture && sound);
    EXPECT_EQ(picture->start, 100);
    EXPECT_EQ(sound->start, 100);
    EXPECT_EQ(e.sequence.find(picture->id).first, (TrackRef{TrackType::video, 3}));
    EXPECT_EQ(e.sequence.find(sound->id).first, (TrackRef{TrackType::audio, 0}));
    EXPECT_NE(picture->link, 0);
    EXPECT_EQ(picture->link, sound->link);
    EXPECT_NEAR(double(picture->dur) / e.sequence.fps, 2.0, 0.1);
    EXPECT_EQ(e.captureError, "Saved: " + fs::path(name).filename().string());
    EXPECT_TRUE(e.modified);
}

TEST_F(Capture, WithoutSoundOnlyThePictureIsPlaced) {
    Editor& e = *editor_;
    ASSERT_EQ(e.startScreenRecording(options(false)), "");
    EXPECT_TRUE(e.undoStack.empty());  // V1 is free
    EXPECT_EQ(e.activeCapture->audioTrack, -1);
    stopAndFinish();
    EXPECT_NE(placed(TrackType::video), nullptr);
    EXPECT_EQ(placed(TrackType::audio), nullptr);
    EXPECT_EQ(e.selection.size(), 1u);
}

TEST_F(Capture, AnUnexpectedStopKeepsItsReasonAndThePartRecorded) {
    Editor& e = *editor_;
    ASSERT_EQ(e.startScreenRecording(options(true)), "");
    studio_->fail("the display went away");
    ASSERT_TRUE(pumpUntil([&] { return e.activeCapture && e.activeCapture->stopping; }));
    EXPECT_EQ(studio_->stops, 1);
    EXPECT_EQ(e.captureError, "Recording stopped: the display went away");
    studio_->finish("");
    ASSERT_TRUE(pumpUntil([&] { return !e.activeCapture; }));
    const std::string file = fs::path(studio_->options.outputFile.toStdString()).filename().string();
    EXPECT_EQ(e.captureError, "Recording stopped: the display went away — the part recorded so far was added: " + file);
    EXPECT_NE(placed(TrackType::video), nullptr);
}

TEST_F(Capture, FailuresAreShownAndNothingIsPlaced) {
    Editor& e = *editor_;
    // A back end that cannot start: its text, and the project as it was (no track added, no
    // step); the track comes with a start that succeeds.
    fillTracks(TrackType::video, 10);
    const std::size_t steps = e.undoStack.size();
    studio_->startError = "no source";
    EXPECT_EQ(e.startScreenRecording(options(false)), "no source");
    EXPECT_EQ(e.captureError, "no source");
    EXPECT_FALSE(e.activeCapture);
    EXPECT_EQ(e.sequence.video.size(), 3u);
    EXPECT_EQ(e.undoStack.size(), steps);
    studio_->startError = {};

    ASSERT_EQ(e.startScreenRecording(options(false)), "");
    EXPECT_EQ(e.sequence.video.size(), 4u);
    EXPECT_EQ(e.startScreenRecording(options(false)), "A recording is already in progress");
    stopAndFinish("could not finish the file");
    EXPECT_EQ(e.captureError, "could not finish the file");

    // A file that does not import.
    studio_->movie.clear();
    ASSERT_EQ(e.startScreenRecording(options(false)), "");
    stopAndFinish();
    EXPECT_TRUE(e.captureError.startsWith("Could not import the recording: ")) << e.captureError.toStdString();
    EXPECT_TRUE(e.selection.empty());
}

// A recording that ends in another sequence joins the media only; in another project (a
// new generation) it stays a file.
TEST_F(Capture, ARecordingThatOutlivedItsSequenceOrProjectIsNotPlaced) {
    Editor& e = *editor_;
    ASSERT_EQ(e.startScreenRecording(options(true)), "");
    e.newSequence();
    stopAndFinish();
    const std::string file = fs::path(studio_->options.outputFile.toStdString()).filename().string();
    EXPECT_EQ(e.captureError, "Saved: " + file);
    EXPECT_EQ(e.sequence.duration(), 0);
    EXPECT_EQ(e.sequences.front().duration(), 0);
    EXPECT_EQ(e.mediaPool.all().size(), 1u);

    ASSERT_EQ(e.startScreenRecording(options(true)), "");
    ++e.projectGeneration;
    stopAndFinish();
    EXPECT_TRUE(e.captureError.startsWith("Saved: "));
    EXPECT_EQ(e.mediaPool.all().size(), 1u);
    EXPECT_EQ(e.sequence.duration(), 0);
}

TEST_F(Capture, LateCallbacksAfterTheEditorWentDoNothing) {
    Editor& e = *editor_;
    ASSERT_EQ(e.startScreenRecording(options(true)), "");
    e.stopScreenRecording();
    std::erase(e.listeners, &heard_);
    editor_.reset();
    // The stop's completion and a failure arrive after the Editor went.
    studio_->finish("");
    studio_->fail("late");
    ardel::test::dispatchPosted();
    SUCCEED();
}

// The real back end on a virtual screen: a second of the display into an H.264 movie, placed
// on V1 with the playhead having run along.
TEST(RealCapture, RecordsTheDisplayUnderXvfb) {
    if (!ardel::test::haveProgram("Xvfb") || !ardel::test::haveProgram("ffprobe"))
        GTEST_SKIP() << "needs Xvfb and ffprobe";
    ardel::test::TempDir dir;
    x11test::XServer server({}, "640x480x24");
    ASSERT_TRUE(server.ok());
    setenv("ARDEL_CAPTURE_DIR", dir.path().c_str(), 1);
    goHeadless();
    setenv("DISPLAY", server.display().c_str(), 1);
    Editor e;

    std::vector<morvel::ScreenCaptureSource> sources;
    std::atomic<bool> listed{false};
    morvel::ScreenRecorder::listSources([&](std::vector<morvel::ScreenCaptureSource> list, morvel::String) {
        sources = std::move(list);
        listed = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return listed.load(); }));
    ASSERT_FALSE(sources.empty());
    morvel::ScreenRecorder::Options o;
    o.source = sources.front();
    o.fps = 10;
    o.captureAudio = false;
    o.captureMicrophone = false;
    ASSERT_EQ(e.startScreenRecording(o), "");
    EXPECT_TRUE(pumpUntil([&] { return e.playhead >= 30; }));  // a second at 30 fps
    e.stopScreenRecording();
    ASSERT_TRUE(pumpUntil([&] { return !e.activeCapture; }));
    ASSERT_TRUE(e.captureError.startsWith("Saved: ")) << e.captureError.toStdString();

    ASSERT_EQ(e.selection.size(), 1u);
    const Clip& picture = *e.sequence.clip(*e.selection.begin());
    EXPECT_EQ(picture.start, 0);
    EXPECT_EQ(e.sequence.find(picture.id).first, (TrackRef{TrackType::video, 0}));
    const auto files = ardel::test::filesIn(dir.path());
    ASSERT_EQ(files.size(), 1u);
    const auto probe = run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,width,height", "-of", "csv=p=0", files[0].string()});
    EXPECT_EQ(probe.output, "h264,640,480\n");
    EXPECT_GT(double(picture.dur) / e.sequence.fps, 0.5);
    unsetenv("ARDEL_CAPTURE_DIR");
    unsetenv("DISPLAY");
}

}  // namespace
