// The sound commands on sox-made files: loudness against ffmpeg's ebur128 filter, roles and
// repair controls as steps, active regions and ducking against numpy's per-window RMS, and
// synchronisation of a delayed copy.
#include <cmath>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "app/model/values/EffectParams.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/SoundTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
namespace fs = std::filesystem;
using Names = std::vector<morvel::String>;

// Turns seconds into frames for the expected values, so it has to match the rate of the sequence
// the editor starts with: 1.234 s is 37.02 frames.
constexpr double kFps = 30.0;  // the default sequence's

// Sounds made once per process: 10 s tones at three levels, a near-silent one, a 1 s tone,
// speech-like bursts, a music bed and a hiss.
class Sounds : public testing::Test {
protected:
    // gtest runs this before the first test of a suite, and the aliases further down give four
    // suites over these same statics. If a program is missing it returns early, with `dir_` null
    // and `ok_` false.
    static void SetUpTestSuite() {
        if (!ardel::test::haveProgram("sox") || !ardel::test::haveProgram("ffmpeg"))
            return;
        dir_ = new ardel::test::TempDir;
        // Makes a 16-bit stereo sine at 48 kHz. The volume is a linear factor, not decibels, and
        // is passed to sox as text.
        const auto tone = [](const std::string& name, double seconds, double hertz, const std::string& volume) {
            return sox({"-n", "-r", "48000", "-c", "2", "-b", "16", path(name).string(), "synth",
                        std::to_string(seconds), "sine", std::to_string(hertz), "vol", volume});
        };
        // With no synth effect the null input is silence without end, which `trim` cuts to the
        // wanted length.
        const auto quiet = [&](const std::string& name, double seconds) {
            return sox({"-n", "-r", "48000", "-c", "2", "-b", "16", path(name).string(), "trim", "0",
                        std::to_string(seconds)});
        };
        // Dialogue: 1 s silence, 1.5 s speech, 3 s silence, 1 s speech, 3.5 s silence.
        ok_ = tone("quiet", 10, 1000, "0.02") && tone("tone", 10, 1000, "0.05") && tone("loud", 10, 1000, "0.99") &&
              tone("silent", 4, 1000, "0.00001") && tone("second", 1, 440, "0.5") && tone("music", 10, 220, "0.3") &&
              quiet("gap1", 1) && tone("talk1", 1.5, 300, "0.3") && quiet("gap2", 3) && tone("talk2", 1, 300, "0.3") &&
              quiet("gap3", 3.5) &&
              sox({"-n", "-r", "48000", "-c", "2", "-b", "16", path("hiss").string(), "synth", "10", "whitenoise",
                   "vol", "0.3"}) &&
              sox({path("gap1").string(), path("talk1").string(), path("gap2").string(), path("talk2").string(),
                   path("gap3").string(), path("dialogue").string()});
    }
    static void TearDownTestSuite() {
        delete dir_;
        // Another suite in the same process calls SetUpTestSuite again; null here keeps the
        // pointer from dangling if that call returns early.
        dir_ = nullptr;
    }
    void SetUp() override {
        // Skipping here keeps the test body from running, and with it `path`, which dereferences
        // `dir_`.
        if (!ok_)
            GTEST_SKIP() << "needs sox and ffmpeg";
        editor_ = headlessEditor();
    }

    static fs::path path(const std::string& name) { return *dir_ / (name + ".wav"); }
    // Imports a sound on first use and hands back the same media id afterwards. gtest builds a new
    // fixture object per test, so the cached ids belong to this test's editor.
    std::int32_t media(const std::string& name) {
        if (!media_.count(name))
            media_[name] = importDecoded(*editor_, path(name));
        return media_[name];
    }
    // The id must exist, as the result is dereferenced. This is the live clip: an assignment
    // through it changes the sequence without a history step, which the tests use to set up
    // states.
    Clip& at(std::int32_t id) { return *editor_->sequence.clip(id); }
    // The frame counts from the clip's start, not the timeline's. The clip must have a Volume
    // effect.
    static double level(const Clip& c, std::int64_t frame) {
        return c.findEffect(EffectType::volume)->params[VolumeParam::level].at(frame);
    }
    // Null until a Gain effect has been added.
    static const Effect* gain(const Clip& c) { return c.findEffect(EffectType::gain); }

    static inline ardel::test::TempDir* dir_ = nullptr;
    static inline bool ok_ = false;
    std::unique_ptr<Editor> editor_;
    std::map<std::string, std::int32_t> media_;
};

using Loudness = Sounds;
using Roles = Sounds;
using Regions = Sounds;
using Ducking = Sounds;

TEST_F(Loudness, ANormalisedToneMeasuresTheTargetByFfmpeg) {
    Editor& e = *editor_;
    const std::int32_t id = placeSound(e, 0, media("tone"), 0, 300);
    at(id).findEffect(EffectType::volume)->params[VolumeParam::level].value = 2.0;
    e.select({id}, false);
    ASSERT_EQ(e.normalizeClipLoudness(-23.0), 1);
    EXPECT_EQ(e.historyNames().back(), "Normalize to -23 LUFS");
    ASSERT_NE(gain(at(id)), nullptr);
    // The Volume level is taken off too, as it plays on top of the gain: a file at -26 LUFS with
    // Volume at +2 dB needs -23 + 26 - 2 = +1 dB.
    EXPECT_NEAR(gain(at(id))->params[GainParam::gain].value, -23.0 - ffmpegLoudness(path("tone")) - 2.0, 0.5);

    const fs::path mixdown = *dir_ / "normalised.wav";
    // The mixdown tests the result rather than the arithmetic: 300 frames are the whole 10 s,
    // rendered with Volume and Gain applied. An empty string means the export worked.
    ASSERT_EQ(ExportJob::mixdownToWav(e.sequence, e.mediaPool, 0, 300, morvel::String(mixdown.string()), nullptr,
                                      nullptr, {}, 0, -1),
              "");
    const double measured = ffmpegLoudness(mixdown);
    EXPECT_NEAR(measured, -23.0, 0.5);
    // The editor's own meter is held against ffmpeg's reading of the same sound, not against the
    // target.
    EXPECT_NEAR(e.measureSequenceLoudness().integrated, measured, 0.5);
}

// The gain is the target less the clip's loudness and its Volume level (when on), held to
// ±30 dB; silence is left alone.
TEST_F(Loudness, GainsFromTargetLoudnessAndVolume) {
    struct Case {
        const char* file;
        double volume;
        bool volumeOn;
        double target;
        std::optional<double> clampedTo;  // the expected gain when the clamp decides it
        bool measured = true;
    };
    const Case cases[] = {
        {"quiet", 2.0, true, -23.0, std::nullopt},   // about -31 LUFS: +6 dB
        {"quiet", 2.0, false, -23.0, std::nullopt},  // a Volume that is off counts 0
        {"tone", -1.0, true, -16.0, std::nullopt},   //
        {"loud", 0.0, true, -40.0, -30.0},           // about 0 LUFS: -40 is held at -30
        {"quiet", -20.0, true, -10.0, 30.0},         // +41 is held at +30
        {"silent", 0.0, true, -23.0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " to " + std::to_string(c.target));
        // Each clip starts where the sequence ends so far, so the cases share one track without
        // overlapping. 120 frames are 4 s, the length of the shortest file used here.
        const std::int32_t id = placeSound(*editor_, 0, media(c.file), editor_->sequence.duration(), 120);
        Effect& volume = *at(id).findEffect(EffectType::volume);
        volume.params[VolumeParam::level].value = c.volume;
        volume.on = c.volumeOn;
        editor_->select({id}, false);
        const std::size_t steps = editor_->undoStack.size();
        ASSERT_EQ(editor_->normalizeClipLoudness(c.target), c.measured ? 1 : 0);
        // For silence the command returns 0 and adds neither effect nor step. The `continue` is
        // needed because `gain` is null then and is dereferenced below.
        if (!c.measured) {
            EXPECT_EQ(gain(at(id)), nullptr);
            EXPECT_EQ(editor_->undoStack.size(), steps);
            continue;
        }
        const double expected =
            c.clampedTo.value_or(c.target - ffmpegLoudness(path(c.file)) - (c.volumeOn ? c.volume : 0.0));
        // A clamped gain is the limit itself, so it must match almost exactly; a measured one may
        // differ from ffmpeg's by half a decibel.
        EXPECT_NEAR(gain(at(id))->params[GainParam::gain].value, expected, c.clampedTo ? 1e-12 : 0.5);
    }
}

TEST_F(Loudness, NormalisingAgainReplacesTheGainAndItsKeys) {
    Editor& e = *editor_;
    const std::int32_t id = placeSound(e, 0, media("tone"), 0, 300);
    Effect keyed = Effect::make(EffectType::gain);
    // Starts from a Gain that is both keyed and switched off. Either would spoil a newly set
    // value: keys would override it, and an effect that is off would not be heard.
    keyed.params[GainParam::gain].keys = {{0, -6.0}, {100, 6.0}};
    keyed.on = false;
    at(id).effects.push_back(keyed);
    e.select({id}, false);
    ASSERT_EQ(e.normalizeClipLoudness(-23.0), 1);
    const double first = gain(at(id))->params[GainParam::gain].value;
    EXPECT_TRUE(gain(at(id))->params[GainParam::gain].keys.empty());
    EXPECT_TRUE(gain(at(id))->on);
    ASSERT_EQ(e.normalizeClipLoudness(-16.0), 1);
    // The targets lie 7 dB apart and the clip is measured without its present gain, so the second
    // result is the first plus 7 to within rounding. Had the first gain been counted, the two
    // would add up differently.
    EXPECT_NEAR(gain(at(id))->params[GainParam::gain].value, first + 7.0, 1e-9);
    // The old Gain is replaced, not joined by a second one that would add to it.
    EXPECT_EQ(std::count_if(at(id).effects.begin(), at(id).effects.end(),
                            [](const Effect& effect) { return effect.type == EffectType::gain; }),
              1);
}

TEST_F(Loudness, AutoMatchAimsEachRoleAtItsTarget) {
    Editor& e = *editor_;
    // Both tracks use the same file, so the role alone accounts for the 2 dB between the results.
    const std::int32_t dialogue = placeSound(e, 0, media("tone"), 0, 300, AudioRole::dialogue);
    const std::int32_t music = placeSound(e, 1, media("tone"), 0, 300, AudioRole::music);
    e.select({dialogue, music}, false);
    // The return value counts clips, two here, although the history gets a single step.
    ASSERT_EQ(e.autoMatchLoudness(), 2);
    EXPECT_EQ(e.historyNames(), Names{"Auto-Match Loudness"});
    const double source = ffmpegLoudness(path("tone"));
    EXPECT_NEAR(gain(at(dialogue))->params[GainParam::gain].value, -23.0 - source, 0.5);
    EXPECT_NEAR(gain(at(music))->params[GainParam::gain].value, -25.0 - source, 0.5);
}

// A hiss that Reduce Noise takes most of: the gain is for what plays, which ffmpeg then
// measures at the target in the mixdown.
TEST_F(Loudness, AutoMatchMeasuresTheClipAsItPlaysWithItsRepairs) {
    Editor& e = *editor_;
    const std::int32_t id = placeSound(e, 0, media("hiss"), 0, 300, AudioRole::dialogue);
    e.select({id}, false);
    // Set before matching, since the repair changes what is measured. Measured from the raw file,
    // the gain would count hiss that no longer plays and leave the mixdown below the target.
    e.setSoundControl(sound::Control::reduceNoise, 10.0);
    ASSERT_EQ(e.autoMatchLoudness(), 1);
    const fs::path mixdown = *dir_ / "matched.wav";
    ASSERT_EQ(ExportJob::mixdownToWav(e.sequence, e.mediaPool, 0, 300, morvel::String(mixdown.string()), nullptr,
                                      nullptr, {}, 0, -1),
              "");
    EXPECT_NEAR(ffmpegLoudness(mixdown), -23.0, 1.0);
}

TEST_F(Loudness, NothingSelectedOrNothingDecodedMakesNoStep) {
    Editor& e = *editor_;
    const std::int32_t id = placeSound(e, 0, media("tone"), 0, 300);
    EXPECT_EQ(e.normalizeClipLoudness(-23.0), 0);
    // The clip stays selected and in place but has no samples to measure, which both commands
    // answer with 0 and no step.
    at(id).media = 9999;  // no such item: no sound
    e.select({id}, false);
    EXPECT_EQ(e.normalizeClipLoudness(-23.0), 0);
    EXPECT_EQ(e.autoMatchLoudness(), 0);
    EXPECT_TRUE(e.undoStack.empty());
}

TEST_F(Roles, SharedRolesAndTheirSteps) {
    Editor& e = *editor_;
    const std::int32_t picture = e.sequence.nextId++;
    e.sequence.video[0].clips = {clip(picture, ClipKind::video, 0, 30, 7)};
    const std::int32_t a = placeSound(e, 0, media("tone"), 0, 30);
    const std::int32_t b = placeSound(e, 1, media("tone"), 0, 30);
    // Puts the sound in the same link as the picture, so that selecting the picture brings it in.
    at(a).link = 7;
    // Without a sound clip there is no role to report, which differs from `AudioRole::none`, the
    // answer when the selected clips agree on having none.
    EXPECT_EQ(e.selectedAudioRole(), std::nullopt);
    e.setAudioRole(AudioRole::music);
    EXPECT_TRUE(e.undoStack.empty());

    e.select({picture, b}, false);  // the video clip brings its linked sound
    // The picture itself is left out of the list; its linked sound stands in for it.
    EXPECT_EQ(e.selectedAudioClips(), (std::vector<std::int32_t>{a, b}));
    e.setAudioRole(AudioRole::music);
    EXPECT_EQ(e.selectedAudioRole(), AudioRole::music);
    // The role went to the sound clips only.
    EXPECT_EQ(e.sequence.clip(picture)->audioType, AudioRole::none);
    // The two clips now disagree, so there is no shared role to report.
    at(b).audioType = AudioRole::sfx;
    EXPECT_EQ(e.selectedAudioRole(), std::nullopt);
    e.setAudioRole(AudioRole::none);
    EXPECT_EQ(e.selectedAudioRole(), AudioRole::none);
    // Setting `none` has its own step name. The call made with nothing selected and the direct
    // write to `b` left no step.
    EXPECT_EQ(e.historyNames(), (Names{"Audio Type: Music", "Clear Audio Type"}));
}

TEST_F(Roles, RepairControlsAndTheHumRemover) {
    Editor& e = *editor_;
    const std::int32_t id = placeSound(e, 0, media("tone"), 0, 30);
    // With nothing selected the setters change nothing and the getters report zero.
    e.setSoundControl(sound::Control::reduceNoise, 4.0);
    e.setDeHum(50);
    EXPECT_TRUE(e.undoStack.empty());
    EXPECT_EQ(e.soundControl(sound::Control::reduceNoise), 0.0);
    EXPECT_EQ(e.deHum(), 0);

    e.select({id}, false);
    // A slider drag is one step, named by its gesture.
    e.beginGesture("Drag Slider");
    // Inside the gesture the three changes fold into one step that keeps the last amount, 7, under
    // the gesture's name. The two changes after it stand outside and get a step each, named by
    // control.
    for (const double amount : {2.0, 5.0, 7.0})
        e.setSoundControl(sound::Control::reduceNoise, amount);
    e.endGesture();
    EXPECT_EQ(e.soundControl(sound::Control::reduceNoise), 7.0);
    e.setSoundControl(sound::Control::deEss, 3.0);
    e.setDeHum(60);
    EXPECT_EQ(e.soundControl(sound::Control::deEss), 3.0);
    EXPECT_EQ(e.deHum(), 60);
    EXPECT_EQ(e.historyNames(), (Names{"Drag Slider", "Zezedazad Odido: DeEss", "Zezedazad Odido: DeHum"}));
    // Takes back the last step alone, the hum remover.
    e.undo();
    EXPECT_EQ(e.deHum(), 0);
}

TEST_F(Regions, ThirtyMillisecondWindowsOnTheTimeline) {
    Editor& e = *editor_;
    // A 1 s clip at 1 s: 33 windows, all active.
    const std::int32_t id = placeSound(e, 0, media("second"), 30, 30);
    const auto regions = e.clipActiveRegions(at(id), 5.0);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_NEAR(regions[0].first, 1.0, 1e-9);
    // Only whole windows count: 1 s / 0.03 s gives 33, which end at 0.99 s, so the region closes
    // at 1.99 s and not at the clip's end, 2 s. Regions are in timeline seconds, hence the 1.0.
    EXPECT_NEAR(regions[0].second, 1.0 + 33 * 0.03, 1e-9);

    // Four copies, each with one thing changed, and each enough on its own to give no regions. The
    // function is handed the clip itself, so the copies need not be in the sequence.
    Clip off = at(id);
    off.enabled = false;
    Clip unknown = at(id);
    unknown.media = 9999;
    Clip empty = at(id);
    empty.dur = 0;
    Clip picture = at(id);
    picture.kind = ClipKind::video;
    for (const Clip& c : {off, unknown, empty, picture})
        EXPECT_TRUE(e.clipActiveRegions(c, 5.0).empty());
}

// The music under the dialogue is fully down wherever numpy hears the dialogue and back at
// its level well away from it.
TEST_F(Ducking, TheMusicIsDownWhereNumpyHearsDialogue) {
    if (!ardel::test::havePythonModules({"numpy"}))
        GTEST_SKIP() << "numpy is missing";
    Editor& e = *editor_;
    // The offset sets file time and timeline time apart, so ducking placed by file seconds would
    // come half a second early and fail.
    const std::int64_t start = 15;  // half a second in
    placeSound(e, 0, media("dialogue"), start, 300, AudioRole::dialogue);
    const std::int32_t music = placeSound(e, 1, media("music"), 0, 330, AudioRole::music);
    const sound::DuckOptions options{5.0, 12.0, 0.5};
    ASSERT_EQ(e.generateDucking({AudioRole::dialogue}, options), 1);
    EXPECT_EQ(e.historyNames(), Names{"Generate Ducking Keyframes"});

    const auto result = ardel::test::runPythonScript("app/editor/duck_windows.py", {path("dialogue").string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::vector<double> active;  // timeline seconds of each active window's start
    std::istringstream lines(result.output);
    // The script's times count from the start of the file, so the clip's 15 frames, 0.5 s, are
    // added. The loop ends when no further number can be read.
    for (double t; lines >> t;)
        active.push_back(t + double(start) / kFps);
    // 2.5 s hold about 83 windows of 30 ms. The bound keeps the loop below from passing on an
    // empty or nearly empty list.
    ASSERT_GT(active.size(), 60u);  // 2.5 s of speech

    const Clip& bed = at(music);
    // Takes the frame under the middle of the window: one starting at 1.5 s gives 1.515 * 30 =
    // 45.45, so frame 45. The clip's start is taken off because keys count from there.
    for (const double t : active)
        EXPECT_NEAR(level(bed, std::int64_t(std::floor((t + 0.015) * kFps)) - bed.start), -12.0, 0.01) << t;
    int far = 0;
    for (std::int64_t f = 0; f < bed.dur; ++f) {
        const double t = double(bed.start + f) / kFps;
        // Frames within 0.6 s of an active window are passed over, since the level may be on its
        // way down or up there. Beyond that margin it must be back at 0.
        const bool near =
            std::any_of(active.begin(), active.end(), [&](double w) { return t > w - 0.6 && t < w + 0.03 + 0.6; });
        if (!near) {
            ++far;
            EXPECT_NEAR(level(bed, f), 0.0, 1e-9) << t;
        }
    }
    // Speech lies at 1.5 to 3 s and 6 to 7 s on the timeline; with the margins that takes about
    // 4.9 s of the 11, so some 180 frames are left. The count shows that the check above really
    // ran.
    EXPECT_GT(far, 100);
}

TEST_F(Ducking, TargetsAndTriggers) {
    Editor& e = *editor_;
    placeSound(e, 0, media("dialogue"), 0, 300, AudioRole::dialogue);
    const std::int32_t bed = placeSound(e, 1, media("music"), 0, 300, AudioRole::music);
    const std::int32_t other = placeSound(e, 2, media("music"), 0, 300, AudioRole::music);
    const sound::DuckOptions options;
    // Music never triggers, even when listed; role none triggers only when listed.
    EXPECT_EQ(e.generateDucking({AudioRole::music, AudioRole::sfx}, options), 0);
    // The selected music clip alone, when one is selected.
    e.select({bed}, false);
    EXPECT_EQ(e.generateDucking({AudioRole::dialogue}, options), 1);
    // The music clip that was not selected keeps a plain level without keys.
    EXPECT_FALSE(at(other).findEffect(EffectType::volume)->params[VolumeParam::level].isAnimated());
    // Without a selection every music clip.
    e.clearSelection();
    // `bed` has ducking keys from the call before and is counted again, so existing keys do not
    // exclude a clip.
    EXPECT_EQ(e.generateDucking({AudioRole::dialogue}, options), 2);
    // Dialogue on a muted track ducks nothing.
    e.sequence.audio[0].muted = true;
    EXPECT_EQ(e.generateDucking({AudioRole::dialogue}, options), 0);
    // Just the two calls that ducked something left a step; those that returned 0 did not.
    EXPECT_EQ(e.undoStack.size(), 2u);
}

// The fixtures of the sync analysis' own tests: speech and bursts, and a copy 1.234 s later.
class Sync : public testing::Test {
protected:
    // Runs before each test, so each gets its own directory, files and editor. The ids are checked
    // at the end because 0 stands for a failed import.
    void SetUp() override {
        if (!ardel::test::haveProgram("sox") || !ardel::test::haveProgram("espeak-ng") ||
            !ardel::test::havePythonModules({"numpy", "scipy"}))
            GTEST_SKIP() << "needs sox, espeak-ng, numpy and scipy";
        const auto made = ardel::test::runPythonScript("app/audio/sync_fixtures.py", {dir_.path().string()});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        editor_ = headlessEditor();
        reference_ = importDecoded(*editor_, dir_ / "reference.wav");
        delayed_ = importDecoded(*editor_, dir_ / "delayed.wav");
        ASSERT_TRUE(reference_ != 0 && delayed_ != 0);
    }
    // The cast cuts the length down to whole frames, so a clip never asks for more than its media
    // holds.
    std::int64_t lengthOf(std::int32_t media) { return std::int64_t(editor_->mediaPool.info(media)->duration * kFps); }
    // A camera: a picture on V1 linked to its sound on the audio track.
    std::pair<std::int32_t, std::int32_t> camera(std::int32_t media, int track, std::int32_t link) {
        // `track` picks both the audio and the video track, so a second camera on index 1 lies on
        // V2 and not over the first. The sound is placed first and gets its link afterwards
        // through its id. Returns the picture's id, then the sound's.
        Sequence& s = editor_->sequence;
        const std::int32_t sound = placeSound(*editor_, track, media, 0, lengthOf(media));
        Clip picture = clip(s.nextId++, ClipKind::video, 0, lengthOf(media), link);
        picture.media = media;
        s.clip(sound)->link = link;
        s.video[std::size_t(track)].clips.push_back(picture);
        return {picture.id, sound};
    }

    // Members are destroyed in reverse order, so the editor goes before the directory that holds
    // the files it imported.
    ardel::test::TempDir dir_;
    std::unique_ptr<Editor> editor_;
    std::int32_t reference_ = 0, delayed_ = 0;
};

TEST_F(Sync, MergeLinksTheCameraToTheRecorderAndSilencesItsSound) {
    Editor& e = *editor_;
    const auto [picture, cameraSound] = camera(delayed_, 0, 40);
    const std::int32_t recorder = placeSound(e, 1, reference_, 0, lengthOf(reference_));
    // The camera's sound is not selected itself; it comes in through its link to the picture.
    e.select({picture, recorder}, false);
    std::int32_t moved = -1;
    EXPECT_EQ(e.synchronizeSelection(true, &moved), "");
    // All clips start at frame 0, and lining up two recordings takes a move of just one of them.
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(e.historyNames(), Names{"Merge Clips"});
    const Sequence& s = e.sequence;
    // The copy is 1.234 s late, so the recorder starts that much after the camera.
    EXPECT_NEAR(double(s.clip(recorder)->start - s.clip(cameraSound)->start), 1.234 * kFps, 1.0);
    // Picture and sound must stay together whichever side was moved, or the camera would lose lip
    // sync.
    EXPECT_EQ(s.clip(picture)->start, s.clip(cameraSound)->start);
    // The recorder now carries the same sound in step, so the camera's would double it. It is
    // switched off, not deleted, and stays linked.
    EXPECT_FALSE(s.clip(cameraSound)->enabled);
    EXPECT_TRUE(s.clip(picture)->enabled);
    EXPECT_TRUE(s.clip(recorder)->enabled);
    // Checked first because unlinked clips share link 0 and would pass the comparisons below.
    EXPECT_NE(s.clip(recorder)->link, 0);
    EXPECT_EQ(s.clip(picture)->link, s.clip(recorder)->link);
    EXPECT_EQ(s.clip(cameraSound)->link, s.clip(recorder)->link);
}

TEST_F(Sync, TwoCamerasAreLinkedAndKeepTheirSound) {
    Editor& e = *editor_;
    const auto [first, firstSound] = camera(delayed_, 0, 40);
    // Linked as 41 where the first camera has 40, so the shared link asserted below can only come
    // from the merge.
    const auto [second, secondSound] = camera(reference_, 1, 41);
    e.select({first, second}, false);
    EXPECT_EQ(e.synchronizeSelection(true), "");  // no count asked for
    const Sequence& s = e.sequence;
    for (const std::int32_t id : {first, firstSound, second, secondSound}) {
        // Here both sounds belong to a picture and there is no separate recorder, so neither is
        // switched off.
        EXPECT_TRUE(s.clip(id)->enabled) << id;
        EXPECT_EQ(s.clip(id)->link, s.clip(first)->link) << id;
    }
    // The first camera has the late copy, so the second one starts about 37 frames after it.
    EXPECT_NEAR(double(s.clip(secondSound)->start - s.clip(firstSound)->start), 1.234 * kFps, 1.0);
}

TEST_F(Sync, WithoutMergeOnlyTheClipsMove) {
    Editor& e = *editor_;
    const std::int32_t late = placeSound(e, 0, delayed_, 0, lengthOf(delayed_));
    const std::int32_t recorder = placeSound(e, 1, reference_, 0, lengthOf(reference_));
    e.select({late, recorder}, false);
    EXPECT_EQ(e.synchronizeSelection(false), "");
    EXPECT_EQ(e.historyNames(), Names{"Synchronize"});
    EXPECT_NEAR(double(e.sequence.clip(recorder)->start - e.sequence.clip(late)->start), 1.234 * kFps, 1.0);
    // Without merging, the clips are moved but stay unlinked.
    EXPECT_EQ(e.sequence.clip(recorder)->link, 0);
}

TEST_F(Sync, NothingToLineUp) {
    Editor& e = *editor_;
    std::int32_t moved = -1;
    EXPECT_EQ(e.synchronizeSelection(true, &moved), "Select at least two clips with audio on different tracks.");
    // `moved` began as -1, so 0 shows that the count is written even when the command gives up
    // early.
    EXPECT_EQ(moved, 0);
    // Two clips on one track: the second is skipped with its reason, nothing moves.
    const std::int32_t a = placeSound(e, 0, reference_, 0, lengthOf(reference_));
    // Starts 10 frames after the first clip ends, so the two share the track without overlapping.
    const std::int32_t b = placeSound(e, 0, delayed_, lengthOf(reference_) + 10, lengthOf(delayed_));
    e.select({a, b}, false);
    const morvel::String text = e.synchronizeSelection(true, &moved);
    // This selection does hold two clips with sound, so the answer is not the fixed message above
    // but text that ends in a line break, with the reason for the skipped clip.
    EXPECT_TRUE(text.endsWith("\n")) << text.toStdString();
    EXPECT_NE(text, "Select at least two clips with audio on different tracks.");
    EXPECT_EQ(moved, 0);
    EXPECT_TRUE(e.undoStack.empty());
}

}  // namespace
