// essential_sound and generate_ducking on the editing project: the steps they record, the
// clips read back through "ardel://clip/{id}", the selection given back on every path, and
// the reported regions against a numpy replica of the ducking rule on the same WAV file.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/audio/SoundControls.h"
#include "framework/core/JSON.h"
#include "tests/app/mcp/tools/EditingToolFixture.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

using Steps = std::vector<std::string>;
using Ids = std::vector<std::int32_t>;

class SoundTools : public EditingToolTest {
protected:
    void SetUp() override {
        EditingToolTest::SetUp();
        if (editor)
            editor->select({kMatte}, false);  // the user's selection: the matte, its group and links
    }
    Ids selection() const { return Ids(editor->selection.begin(), editor->selection.end()); }
    // The clip as the resource gives it.
    morvel::Var clipResource(std::int32_t id) {
        const morvel::Var reply = rpc("resources/read", fmt::format(R"({{"uri":"ardel://clip/{}"}})", id));
        return morvel::JSON::fromString(reply["result"]["contents"][size_t(0)]["text"].toString().toStringView());
    }
    static const morvel::Var* effectNamed(const morvel::Var& clip, std::string_view name) {
        const morvel::Var& effects = clip["effects"];
        for (size_t i = 0; i < effects.size(); ++i)
            if (effects[i]["name"].toString() == name)
                return &effects[i];
        return nullptr;
    }
};

TEST_F(SoundTools, EssentialSound) {
    const Ids before = selection();
    ASSERT_EQ(before, (Ids{kCamera, kCameraSound, kMatte}));
    const std::string untouched =
        R"({"clips":[{"id":2,"audio_type":"none","dehum":0,"reduce_noise":0.0,"reduce_rumble":0.0,"de_ess":0.0,"dynamics":0.0,"enhance_speech":0.0}]})";
    // One step for every control given, changed or not.
    const Steps set{"Audio Type: Dialogue", "Zezedazad Odido: Reduce Noise", "Zezedazad Odido: DeEss",
                    "Zezedazad Odido: DeHum"};
    Steps cleared = set;
    cleared.push_back("Clear Audio Type");
    cleared.push_back("Zezedazad Odido: Reduce Rumble");
    script({
        // The video clip stands for its linked sound; only clip_ids changes nothing.
        {"essential_sound", R"({"clip_ids":[1]})", untouched, false, {}},
        {"essential_sound", R"({"clip_ids":[1,99]})", "No clip with id 99 in the active sequence", true, {}},
        {"essential_sound", R"({"clip_ids":[]})", "None of these clips is (or is linked to) an audio clip", true, {}},
        {"essential_sound",
         R"({"clip_ids":[1],"audio_type":"Dialogue","reduce_noise":4})",
         R"(Unknown audio_type "Dialogue" (dialogue, music, sfx, ambience, none))",
         true,
         {}},
        // 15 is held to 10, -3 to 0; a control that is no number keeps its amount.
        {"essential_sound", R"({"clip_ids":[2],"audio_type":"dialogue","reduce_noise":15,"de_ess":-3,"dehum":50})",
         R"({"clips":[{"id":2,"audio_type":"dialogue","dehum":50,"reduce_noise":10.0,"reduce_rumble":0.0,"de_ess":0.0,"dynamics":0.0,"enhance_speech":0.0}]})",
         false, set},
        {"essential_sound", R"({"clip_ids":[2],"audio_type":"none","reduce_rumble":"loud","auto_match":false})",
         R"({"clips":[{"id":2,"audio_type":"none","dehum":50,"reduce_noise":10.0,"reduce_rumble":0.0,"de_ess":0.0,"dynamics":0.0,"enhance_speech":0.0}]})",
         false, cleared},
    });
    EXPECT_EQ(selection(), before);

    // auto_match sets the Gain, which the clip resource shows.
    const Called matched = call("essential_sound", R"({"clip_ids":[3],"auto_match":true})");
    ASSERT_FALSE(matched.isError) << matched.text;
    const morvel::Var& result = matched.result["structuredContent"];
    EXPECT_EQ(result["auto_matched"].toInt64(), 1);
    const morvel::Var& reported = result["clips"][size_t(0)];
    EXPECT_EQ(reported["audio_type"].toString(), "dialogue");
    const morvel::Var voice = clipResource(kVoice);
    const morvel::Var* gain = effectNamed(voice, "Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(reported["gain_db"].toDouble(), (*gain)["params"][size_t(0)]["value"].toDouble());
    EXPECT_NE(reported["gain_db"].toDouble(), 0.0);
    EXPECT_EQ(steps().back(), "Auto-Match Loudness");
    EXPECT_EQ(selection(), before);
}

TEST_F(SoundTools, DuckingRegionsFollowTheRuleAndTheMusicDucks) {
    if (!ardel::test::havePythonModules({"numpy"}))
        GTEST_SKIP() << "needs numpy";
    const Ids before = selection();
    const Called ducked = call("generate_ducking", R"({"sensitivity":6,"reduce_db":100,"fade_ms":6000})");
    ASSERT_FALSE(ducked.isError) << ducked.text;
    EXPECT_EQ(steps(), (Steps{"Generate Ducking Keyframes"}));
    EXPECT_EQ(selection(), before);
    const morvel::Var& result = ducked.result["structuredContent"];
    EXPECT_EQ(result["music_clips_changed"].toInt64(), 1);
    std::string regions;
    for (size_t i = 0; i < result["regions"].size(); ++i)
        regions += fmt::format("{} {}\n", result["regions"][i]["from"].toInt64(), result["regions"][i]["to"].toInt64());
    const auto replica = ardel::test::runPythonScript("app/mcp/tools/duck_regions.py",
                                                      {media("dialogue.wav").string(), "6", "250", "25"});
    ASSERT_EQ(replica.exitCode, 0) << replica.output;
    EXPECT_FALSE(regions.empty());
    EXPECT_EQ(regions, replica.output);

    // Through the resource: the music's Volume level drops by the whole 60 dB under the speech,
    // with 5 s ramps, so only keyframes are left of its level.
    const morvel::Var music = clipResource(kMusic);
    const morvel::Var* volume = effectNamed(music, "Volume");
    ASSERT_NE(volume, nullptr);
    const morvel::Var& level = (*volume)["params"][size_t(0)];
    const morvel::Var& keys = level["keyframes"];
    ASSERT_GE(keys.size(), 2u) << morvel::JSON::toString(*volume).toStdString();
    double lowest = 0.0;
    for (size_t i = 0; i < keys.size(); ++i)
        lowest = std::min(lowest, keys[i]["value"].toDouble());
    EXPECT_EQ(lowest, -60.0);
}

TEST_F(SoundTools, DuckingChoicesAndRefusals) {
    const Ids before = selection();
    script({
        {"generate_ducking", R"({"music_clip_ids":[3]})", "Clip 3 is not of audio type music", true, {}},
        {"generate_ducking",
         R"({"music_clip_ids":[4,12345678901]})",
         "No clip with id 0 in the active sequence",
         true,
         {}},
        {"generate_ducking",
         R"({"duck_against":["dialogue","Music"]})",
         R"(Unknown audio_type "Music" (dialogue, music, sfx, ambience, none))",
         true,
         {}},
        {"generate_ducking", R"({"duck_against":[]})", R"({"music_clips_changed":0,"regions":[]})", false, {}},
        {"generate_ducking", R"({"duck_against":"dialogue"})", R"({"music_clips_changed":0,"regions":[]})", false, {}},
    });
    EXPECT_EQ(selection(), before);

    // Muted dialogue ducks nothing but is still reported; music listed against itself reports
    // its own sound too.
    editor->sequence.audio[1].muted = true;
    const Called muted = call("generate_ducking", R"({"music_clip_ids":[4]})");
    EXPECT_EQ(muted.result["structuredContent"]["music_clips_changed"].toInt64(), 0);
    EXPECT_GT(muted.result["structuredContent"]["regions"].size(), 0u);
    const Called music = call("generate_ducking", R"({"duck_against":["music"]})");
    EXPECT_EQ(music.text, R"({"music_clips_changed":0,"regions":[{"from":0,"to":250}]})");
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(selection(), before);

    // Without music clips: nothing changes, the regions are still found.
    editor->sequence.audio[1].muted = false;
    editor->sequence.audio[2].clips.clear();
    const Called none = call("generate_ducking");
    EXPECT_EQ(none.result["structuredContent"]["music_clips_changed"].toInt64(), 0);
    EXPECT_GT(none.result["structuredContent"]["regions"].size(), 0u);
    EXPECT_TRUE(steps().empty());
}

}  // namespace
}  // namespace ardel::mcp::test
