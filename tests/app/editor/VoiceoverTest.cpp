// Voice-over takes: names and folders and their failures on the headless editor, and real
// takes through ALSA, whose default device captures a sox tone from a file plugin's infile
// and plays to nothing; the takes are judged by soxi and sox.
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "framework/audio/devices/NullAudioDevices.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/SoundTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
namespace fs = std::filesystem;
using ardel::test::run;
using Names = std::vector<morvel::String>;

// A saved project in a scratch folder, whose takes go to its "Voiceover" folder.
class Takes : public testing::Test {
protected:
    void SetUp() override {
        editor_ = headlessEditor();
        editor_->projectPath = morvel::File(morvel::String((dir_ / "Film.ardel").string()));
        editor_->sequence.name = "Scene 1";
    }
    fs::path folder() const { return dir_ / "Voiceover"; }

    ardel::test::TempDir dir_;
    std::unique_ptr<Editor> editor_;
};

TEST_F(Takes, FoldersOfSavedAndUnsavedProjects) {
    EXPECT_EQ(editor_->voiceoverFolder().getFullPathName(), morvel::String(folder().string()));
    editor_->projectPath = morvel::File();
    EXPECT_EQ(editor_->voiceoverFolder().getFileName(), "Ardel Voiceover");
}

TEST_F(Takes, TheFirstFreeNameIsTaken) {
    Editor& e = *editor_;
    fs::create_directories(folder());
    ardel::test::writeFile(folder() / "Scene 1 Voice 01.wav", "kept");
    ASSERT_EQ(e.startVoiceover(false), "");
    EXPECT_TRUE(e.voiceoverRecording());
    EXPECT_EQ(e.voiceover->path(), folder() / "Scene 1 Voice 02.wav");
    EXPECT_EQ(e.startVoiceover(false), "");  // already recording: nothing more
    EXPECT_EQ(e.voiceover->path(), folder() / "Scene 1 Voice 02.wav");
    // Without a device nothing is captured: stopping makes no clip.
    EXPECT_EQ(e.stopVoiceover(), 0);
    EXPECT_FALSE(e.voiceoverRecording());
    EXPECT_EQ(ardel::test::readFile(folder() / "Scene 1 Voice 01.wav"), "kept");
}

TEST_F(Takes, AllNamesTakenOverwritesNothing) {
    Editor& e = *editor_;
    fs::create_directories(folder());
    for (int n = 1; n <= 999; ++n)
        ardel::test::writeFile(folder() / fmt::format("Scene 1 Voice {:02}.wav", n), "kept");
    const morvel::String error = e.startVoiceover(false);
    EXPECT_NE(error, "");
    EXPECT_FALSE(e.voiceoverRecording());
    EXPECT_FALSE(e.engine.isPlaying());
    EXPECT_EQ(ardel::test::readFile(folder() / "Scene 1 Voice 999.wav"), "kept");
    EXPECT_EQ(ardel::test::filesIn(folder()).size(), 999u);
}

TEST_F(Takes, ASlashInTheSequenceNameStaysInTheFolder) {
    Editor& e = *editor_;
    e.sequence.name = "../Escape";
    ASSERT_EQ(e.startVoiceover(false), "");
    EXPECT_EQ(e.voiceover->path().parent_path(), folder());
    e.stopVoiceover();
}

TEST_F(Takes, AMicrophoneThatDoesNotOpenLeavesTheOutput) {
    Editor& e = *editor_;
    const morvel::String error = e.startVoiceover(true);  // the headless editor has no device
    EXPECT_TRUE(error.startsWith("Could not open the microphone: ")) << error.toStdString();
    EXPECT_FALSE(e.voiceoverRecording());
    EXPECT_FALSE(e.engine.isPlaying());
}

TEST_F(Takes, ASequenceWithoutAudioTracksGetsOne) {
    Editor& e = *editor_;
    e.sequence.audio.clear();
    ASSERT_EQ(e.startVoiceover(false), "");
    EXPECT_EQ(e.sequence.audio.size(), 1u);
    EXPECT_EQ(e.historyNames(), Names{"Add Track"});
    e.stopVoiceover();
}

// The default ALSA device: capture from a file plugin's infile holding a 440 Hz sox tone,
// playback to the null plugin, which takes blocks as fast as they come.
class AlsaTakes : public Takes {
protected:
    void SetUp() override {
        if (!ardel::test::haveProgram("sox") || !ardel::test::haveProgram("soxi"))
            GTEST_SKIP() << "needs sox";
        ASSERT_TRUE(sox({"-n", "-r", "48000", "-c", "2", "-e", "floating-point", "-b", "32", "-t", "raw",
                         (dir_ / "in.raw").string(), "synth", "30", "sine", "440", "vol", "0.5"}));
        ardel::test::writeFile(dir_ / "asound.conf", fmt::format(R"(
pcm.!default {{
    type file
    slave.pcm {{ type null }}
    file "/dev/null"
    infile "{}/in.raw"
    format "raw"
    hint {{ show on description "Test device" }}
}}
)",
                                                                 dir_.path().string()));
        goHeadless();
        setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
        setenv("MORVEL_AUDIO_TYPE", "CoreAudio", 1);
        editor_ = std::make_unique<Editor>();
        editor_->projectPath = morvel::File(morvel::String((dir_ / "Film.ardel").string()));
        editor_->sequence.name = "Scene 1";
    }
    void TearDown() override {
        editor_.reset();
        unsetenv("ALSA_CONFIG_PATH");
        goHeadless();
    }

    // Plays until the engine has passed `seconds`, then stops playback and lets the timer
    // end the take; the engine's position at the stop.
    double recordFor(double seconds) {
        Editor& e = *editor_;
        EXPECT_TRUE(pumpUntil([&] { return e.engine.position() >= seconds; }));
        e.stopPlayback();
        const double ran = e.engine.position();
        EXPECT_TRUE(pumpUntil([&] { return !e.voiceoverRecording(); }));
        return ran;
    }
    static std::string soxi(const std::string& flag, const fs::path& file) {
        std::string out = run({"soxi", flag, file.string()}).output;
        return out.substr(0, out.find_last_not_of("\n") + 1);
    }
};

TEST_F(AlsaTakes, ATakeStartsWherePlaybackStarted) {
    Editor& e = *editor_;
    ASSERT_TRUE(e.engine.isDeviceOpen());
    e.sequence.video[0].clips = {clip(e.sequence.nextId++, ClipKind::video, 0, 300)};
    e.rebuildMix();
    // At the last frame, where play would jump back to the start; a second of take from there.
    e.setPlayhead(299);
    ASSERT_EQ(e.startVoiceover(true), "");
    EXPECT_TRUE(e.engine.isPlaying());
    const double ran = recordFor(299.0 / e.sequence.fps + 1.0);
    const fs::path take = folder() / "Scene 1 Voice 01.wav";
    ASSERT_TRUE(fs::exists(take));
    EXPECT_EQ(soxi("-r", take), fmt::format("{}", int(e.engine.sampleRate())));
    EXPECT_EQ(soxi("-c", take), "2");

    ASSERT_EQ(e.selection.size(), 1u);
    const Clip& placed = *e.sequence.clip(*e.selection.begin());
    EXPECT_EQ(placed.kind, ClipKind::audio);
    EXPECT_EQ(placed.start, 299);
    EXPECT_EQ(e.sequence.find(placed.id).first, (TrackRef{TrackType::audio, 0}));
    EXPECT_EQ(e.historyNames().back(), "Record Voiceover");
    // What was played was recorded (and what came in until the timer's tick), and it is the tone.
    EXPECT_GE(double(placed.dur) / e.sequence.fps, ran - 299.0 / e.sequence.fps - 0.05);
    const std::string stats = run({"sox", take.string(), "-n", "stat"}, {}, true).output;
    EXPECT_NE(stats.find("Rough   frequency:"), std::string::npos) << stats;
    const auto rms = stats.find("RMS     amplitude:");
    ASSERT_NE(rms, std::string::npos) << stats;
    EXPECT_NEAR(std::stod(stats.substr(rms + 18)), 0.5 / std::sqrt(2.0), 0.05);
}

// Without the end time of an empty sequence (one frame) the take runs until it is stopped.
TEST_F(AlsaTakes, ATakeIntoAnEmptySequenceLastsAsLongAsPlaybackRan) {
    Editor& e = *editor_;
    ASSERT_EQ(e.startVoiceover(true), "");
    ASSERT_TRUE(pumpUntil([&] { return e.engine.position() >= 2.0; }));
    const std::int32_t id = e.stopVoiceover();
    const double ran = e.engine.position();
    ASSERT_NE(id, 0);
    const Clip& placed = *e.sequence.clip(id);
    EXPECT_EQ(placed.start, 0);
    EXPECT_GE(ran, 2.0);
    // The test device runs its capture and playback as fast as they go, not in step (under a
    // loaded machine capture falls behind): the clip holds the whole take, which ended with
    // playback.
    const double taken = std::stod(soxi("-D", folder() / "Scene 1 Voice 01.wav"));
    EXPECT_NEAR(double(placed.dur) / e.sequence.fps, taken, 1.0 / e.sequence.fps);
    EXPECT_GT(taken, 0.0);
    EXPECT_LE(taken, ran + 0.25);
    EXPECT_EQ(e.voiceover->dropped(), 0);
    EXPECT_FALSE(e.engine.isPlaying());
}

// Opening another sequence stops playback and so the take, which joins the media but lands
// on neither sequence.
TEST_F(AlsaTakes, ATakeThatOutlivedItsSequenceIsNotPlaced) {
    Editor& e = *editor_;
    ASSERT_EQ(e.startVoiceover(true), "");
    ASSERT_TRUE(pumpUntil([&] { return e.engine.position() >= 0.5; }));
    e.newSequence();
    ASSERT_TRUE(pumpUntil([&] { return !e.voiceoverRecording(); }));
    EXPECT_EQ(e.sequence.duration(), 0);
    EXPECT_EQ(e.sequences.front().duration(), 0);
    ASSERT_EQ(e.mediaPool.all().size(), 1u);
    EXPECT_EQ(e.mediaPool.all().front().name, "Scene 1 Voice 01.wav");
}

TEST_F(AlsaTakes, QuittingDuringATakeLeavesAFinishedFile) {
    Editor& e = *editor_;
    ASSERT_EQ(e.startVoiceover(true), "");
    ASSERT_TRUE(pumpUntil([&] { return e.engine.position() >= 0.5; }));
    editor_.reset();  // the device still calls back while the Editor goes
    const fs::path take = folder() / "Scene 1 Voice 01.wav";
    EXPECT_EQ(soxi("-c", take), "2");
    EXPECT_GT(std::stod(soxi("-D", take)), 0.4);
}

}  // namespace
