// The repair controls as effects, de-hum, region detection (also of a sox burst file against a
// numpy transcription of the rule) and ducking keys.
#include "app/audio/SoundControls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>

#include "app/media/AudioData.h"
#include "app/model/values/EffectParams.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::sound;

Clip withVolume(double levelDb) {
    Clip c;
    c.start = 100;
    c.dur = 250;
    c.effects.push_back(Effect::make(EffectType::volume));
    c.effects[0].params[VolumeParam::level].value = levelDb;
    return c;
}

TEST(SoundControls, EveryAmountReadsBack) {
    for (const Control control :
         {Control::reduceNoise, Control::reduceRumble, Control::deEss, Control::dynamics, Control::enhanceSpeech})
        for (int x = 0; x <= 10; ++x) {
            Clip c;
            setControl(c, control, x);
            EXPECT_NEAR(controlValue(c, control), x, 1e-9) << controlName(control) << " " << x;
            EXPECT_EQ(c.effects.empty(), x == 0) << controlName(control) << " " << x;
        }
    EXPECT_STREQ(controlName(Control(5)), "");
    Clip c;
    setControl(c, Control::deEss, 25);
    EXPECT_DOUBLE_EQ(controlValue(c, Control::deEss), 10);
}

TEST(SoundControls, DynamicsAtTenAndTheSharedEq) {
    Clip c;
    setControl(c, Control::dynamics, 10);
    const auto& d = c.findEffect(EffectType::dynamics)->params;
    EXPECT_EQ((std::vector<double>{d[0].value, d[1].value, d[2].value, d[3].value, d[4].value}),
              (std::vector<double>{-32, 5, 10, 150, 8}));

    Clip eq;
    setControl(eq, Control::reduceRumble, 3);
    setControl(eq, Control::enhanceSpeech, 4);
    setControl(eq, Control::reduceRumble, 0);  // speech still boosted: the EQ stays
    ASSERT_NE(eq.findEffect(EffectType::parametricEq), nullptr);
    EXPECT_DOUBLE_EQ(eq.findEffect(EffectType::parametricEq)->params[ParametricEqParam::lowCut].value, 0);
    EXPECT_NEAR(eq.findEffect(EffectType::parametricEq)->params[ParametricEqParam::midGain].value, 2.4, 1e-12);
    setControl(eq, Control::enhanceSpeech, 0);
    EXPECT_EQ(eq.findEffect(EffectType::parametricEq), nullptr);

    Clip rumble;
    setControl(rumble, Control::enhanceSpeech, 0);  // no EQ: nothing to do
    EXPECT_TRUE(rumble.effects.empty());
}

TEST(SoundControls, DeHumKeepsTheDeNoiseUntilBothAreOff) {
    Clip c;
    setControl(c, Control::reduceNoise, 5);
    setDeHum(c, 60);
    EXPECT_EQ(deHum(c), 60);
    setControl(c, Control::reduceNoise, 0);
    ASSERT_NE(c.findEffect(EffectType::deNoise), nullptr);
    EXPECT_EQ(c.findEffect(EffectType::deNoise)->params[DeNoiseParam::amount].value, 0);
    setDeHum(c, 0);
    EXPECT_TRUE(c.effects.empty());

    Clip fresh;
    setDeHum(fresh, 50);
    EXPECT_EQ(deHum(fresh), 50);
    EXPECT_EQ(fresh.findEffect(EffectType::deNoise)->params[DeNoiseParam::amount].value, 0);
    setDeHum(fresh, 55);
    EXPECT_EQ(deHum(fresh), 0);
    EXPECT_TRUE(fresh.effects.empty());
}

TEST(SoundControls, LoudnessTargets) {
    const std::pair<AudioRole, double> cases[] = {{AudioRole::music, -25},
                                                  {AudioRole::sfx, -21},
                                                  {AudioRole::ambience, -30},
                                                  {AudioRole::dialogue, -23},
                                                  {AudioRole::none, -23}};
    for (const auto& [role, lufs] : cases)
        EXPECT_EQ(autoMatchTarget(role), lufs);
}

TEST(SoundControls, ActiveRegionsFromLevels) {
    // 30 ms windows at -80 dB with bursts at 0 dB.
    const auto levels = [](std::vector<std::pair<int, int>> bursts) {
        std::vector<double> l(200, -80.0);
        for (const auto& [from, to] : bursts)
            for (int i = from; i < to; ++i)
                l[std::size_t(i)] = 0.0;
        return l;
    };
    EXPECT_TRUE(activeRegionsFromLevels(std::vector<double>(50, -70.0), 0.03, 5).empty());
    EXPECT_TRUE(activeRegionsFromLevels(levels({{20, 23}}), 0.03, 5).empty());  // 0.09 s: too short
    // 0.3 s apart (10 windows): one region.
    const auto one = activeRegionsFromLevels(levels({{20, 30}, {40, 50}}), 0.03, 5);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].first, 0.6, 1e-12);
    EXPECT_NEAR(one[0].second, 1.5, 1e-12);
    EXPECT_EQ(activeRegionsFromLevels(levels({{20, 30}, {50, 60}}), 0.03, 5).size(), 2u);

    // From samples: a 0.5 s burst in silence at 48 kHz.
    std::vector<float> s(48000 * 2, 0.0f);
    for (int i = 24000; i < 48000; ++i)
        s[std::size_t(i)] = float(0.5 * std::sin(i * 0.05));
    const auto r = activeRegions(s.data(), s.data(), s.size(), 48000, 5);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0].first, 0.5, 0.031);
    EXPECT_NEAR(r[0].second, 1.0, 0.031);
}

TEST(SoundControls, ActiveRegionsOfABurstFileFollowTheRule) {
    if (!ardel::test::haveProgram("sox") || !ardel::test::havePythonModules({"numpy"}))
        GTEST_SKIP() << "needs sox and numpy";
    ardel::test::TempDir dir;
    const std::string file = (dir / "bursts.wav").string();
    const auto made = ardel::test::runPythonScript("app/audio/activity_check.py", {"make", file});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::atomic<bool> keepGoing{true};
    const auto audio = AudioData::decodeFile(morvel::String(file), 0.0, keepGoing);
    ASSERT_NE(audio, nullptr);

    const std::vector<const char*> sensitivities = {"-1", "0", "5", "10"};
    std::vector<std::string> args = {"regions", file};
    args.insert(args.end(), sensitivities.begin(), sensitivities.end());
    const auto want = ardel::test::runPythonScript("app/audio/activity_check.py", args);
    ASSERT_EQ(want.exitCode, 0) << want.output;
    std::istringstream lines(want.output);
    std::size_t counts[4] = {};
    for (std::size_t k = 0; k < sensitivities.size(); ++k) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream values(line);
        std::vector<double> expected;
        for (double v; values >> v;)
            expected.push_back(v);
        const auto got = activeRegions(audio->left.data(), audio->right.data(), audio->frames(), audio->sampleRate,
                                       std::stod(sensitivities[k]));
        ASSERT_EQ(2 * got.size(), expected.size()) << "sensitivity " << sensitivities[k] << ": " << line;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, expected[2 * i], 1e-8) << sensitivities[k];
            EXPECT_NEAR(got[i].second, expected[2 * i + 1], 1e-8) << sensitivities[k];
        }
        counts[k] = got.size();
    }
    // The quiet tone joins in only once the threshold reaches 20 dB below the loud bursts.
    EXPECT_LT(counts[0], counts[3]);
}

TEST(SoundControls, DuckingWritesSixKeys) {
    // 25 fps, clip at 4 s for 10 s; a region 8 s to 10 s on the timeline.
    Clip c = withVolume(-3);
    ASSERT_TRUE(applyDucking(c, {{8.0, 10.0}}, 25, {5, 18, 0.8}));
    const auto& keys = c.findEffect(EffectType::volume)->params[VolumeParam::level].keys;
    const std::vector<std::pair<std::int64_t, double>> want = {{0, -3},    {80, -3},  {100, -21},
                                                               {150, -21}, {170, -3}, {250, -3}};
    ASSERT_EQ(keys.size(), want.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].frame, want[i].first) << i;
        EXPECT_NEAR(keys[i].value, want[i].second, 1e-9) << i;
    }

    // A region from before the clip: the first key is the level on the fade up.
    Clip early = withVolume(0);
    ASSERT_TRUE(applyDucking(early, {{1.0, 3.6}}, 25, {5, 10, 0.8}));
    const auto& k = early.findEffect(EffectType::volume)->params[VolumeParam::level].keys;
    EXPECT_EQ(k[0].frame, 0);
    EXPECT_NEAR(k[0].value, -5.0, 1e-9);  // halfway up from -10 dB
    EXPECT_EQ(k[1].frame, 10);
    EXPECT_NEAR(k[1].value, 0.0, 1e-9);

    Clip none = withVolume(0);
    EXPECT_FALSE(applyDucking(none, {{20.0, 22.0}}, 25, {}));
    EXPECT_FALSE(applyDucking(none, {{5.0, 6.0}}, 0, {}));
    EXPECT_TRUE(none.findEffect(EffectType::volume)->params[VolumeParam::level].keys.empty());
}

}  // namespace
