// The sound inspector, headless, driven as the window peer drives it: which rows each kind of
// selection builds, the readouts, the ducking choices handed to the Editor, each control as
// one named step that undo takes back, and clips holding values that cannot be shown.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/inspectors/EssentialSoundPanel.h"
#include "app/model/io/ProjectFile.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace ardel {
namespace {

Clip audioClip(std::int32_t id, std::int64_t start, AudioRole role) {
    Clip c = test::editor::clip(id, ClipKind::audio, start, 100);
    c.name = "Voice " + std::to_string(id);
    c.audioType = role;
    c.effects.push_back(Effect::make(EffectType::volume));
    return c;
}

class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        editor->modifyWithoutUndo([](Sequence& s) {
            s.audio.resize(2);
            s.audio[0].clips = {audioClip(1, 0, AudioRole::dialogue), audioClip(2, 100, AudioRole::music),
                                audioClip(3, 200, AudioRole::none), audioClip(4, 300, AudioRole::none)};
            s.audio[1].clips = {audioClip(5, 0, AudioRole::sfx)};
        });
        host.addAndMakeVisible(panel);
        panel.setBounds(0, 0, 320, 900);
        editor->clearHistory();
    }
    void TearDown() override { guitest::drainMessages(); }

    void select(std::vector<std::int32_t> ids) { editor->select(ids, false); }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const morvel::String& label : panel.rowLabels())
            out.push_back(label.toStdString());
        return out;
    }
    // The window position of a point of a row.
    morvel::Point<float> at(const char* label, float x, float y) {
        morvel::Component* row = panel.rowByLabel(label);
        EXPECT_NE(row, nullptr) << label;
        return row ? host.getLocalPoint(row, morvel::Point<float>{x, y}) : morvel::Point<float>{};
    }
    void click(morvel::Point<float> p) {
        host.press(p.x, p.y);
        host.release(p.x, p.y);
    }
    // The slider's thumb x for a value of a 308-wide row (track 132 from x 112).
    static float thumbX(double v, double min, double max) { return 112.0f + float((v - min) / (max - min)) * 132.0f; }
    std::string saved() { return sequenceFingerprint(editor->sequence).toStdString(); }

    guitest::RecordingPlatform platform;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    widgettest::Host host{320, 900};
    EssentialSoundPanel panel{*editor};
};

TEST_F(Sound, RebuildTable) {
    using V = std::vector<std::string>;
    const V untyped{"Assign a Type", "types", "info"};
    struct Case {
        std::vector<std::int32_t> selection;
        V rows;
    };
    const Case cases[] = {
        {{}, {"info"}},
        {{1, 2}, {"Mixed Types", "types", "info"}},
        {{3, 4}, untyped},
        {{1},
         {"Dialogue", "Loudness", "loudness", "info", "Repair", "Reduce Noise", "Reduce Rumble", "DeHum", "DeEss",
          "Clarity", "Dynamics", "Enhance Speech", "Clip Volume", "Level"}},
        {{2},
         {"Music", "Loudness", "loudness", "info", "Ducking", "against", "Sensitivity", "Reduce By", "Fades",
          "generate", "Clip Volume", "Level"}},
        {{5}, {"SFX", "Loudness", "loudness", "info", "Clip Volume", "Level"}},
    };
    for (const Case& c : cases) {
        select(c.selection);
        EXPECT_EQ(labels(), c.rows) << c.selection.size();
    }
    // The Music target on its button; Dialogue's is -23.
    select({2});
    EXPECT_NE(panel.rowByLabel("Auto-Match (-25 LUFS)"), nullptr);
    EXPECT_EQ(panel.rowByLabel("Auto-Match (-23 LUFS)"), nullptr);
}

TEST_F(Sound, ClearTypeThenMusicRebuildsFromTheEditor) {
    select({1});
    const auto clear = at("Dialogue", 308 - 60, 14);
    click(clear);
    EXPECT_EQ(editor->historyNames(), std::vector<morvel::String>{"Clear Audio Type"});
    EXPECT_EQ(labels(), (std::vector<std::string>{"Assign a Type", "types", "info"}));
    // "Music" is the second button of the first large line: x 12 + 145 + 6.
    click(at("types", 163 + 40, 20));
    EXPECT_EQ(editor->historyNames().back(), "Audio Type: Music");
    EXPECT_EQ(editor->historyNames().size(), 2u);
    EXPECT_EQ(labels().front(), "Music");
    EXPECT_NE(panel.rowByLabel("Ducking"), nullptr);
    EXPECT_EQ(panel.rowByLabel("Repair"), nullptr);
    EXPECT_NE(panel.rowByLabel("Auto-Match (-25 LUFS)"), nullptr);
}

TEST_F(Sound, Readouts) {
    struct Case {
        double db;
        const char* text;
    };
    for (const Case c :
         {Case{-60.0, "-inf dB"}, {-59.9, "-inf dB"}, {-59.8, "-59.8 dB"}, {15.0, "+15.0 dB"}, {0.0, "+0.0 dB"}})
        EXPECT_EQ(EssentialSoundPanel::levelText(c.db).toStdString(), c.text) << c.db;
    EXPECT_EQ(EssentialSoundPanel::fadeText(0.8).toStdString(), "800 ms");
    EXPECT_EQ(EssentialSoundPanel::reduceText(18.0).toStdString(), "-18.0 dB");
}

TEST_F(Sound, DuckingGetsExactlyTheChosenTypes) {
    select({2});
    EXPECT_EQ(panel.duckingTriggers(), std::vector<AudioRole>{AudioRole::dialogue});
    // One small button a line: Dialogue, SFX, Ambience.
    click(at("against", 100, 4 + 11));
    click(at("against", 100, 30 + 11));
    EXPECT_EQ(panel.duckingTriggers(), std::vector<AudioRole>{AudioRole::sfx});
    EXPECT_TRUE(editor->historyNames().empty());  // panel settings take no step
    // The SFX clip lies beside the music only on another track and the clip has no sound to
    // measure here: nothing to duck, reported as such.
    click(at("generate", 100, 20));
    EXPECT_EQ(panel.status().toStdString(), "Ducking: no audio in the selected types (or no clips of type Music).");
    EXPECT_EQ(labels()[3], "info");
    // A selection change clears the line.
    select({1});
    EXPECT_TRUE(panel.status().isEmpty());
}

TEST_F(Sound, ADragIsOneStepAndUndoRestores) {
    select({1});
    const std::string before = saved();
    morvel::Component* row = panel.rowByLabel("Reduce Noise");
    const auto down = at("Reduce Noise", thumbX(0, 0, 10), 13);
    host.press(down.x, down.y);
    // 4.0 lies 52.8 px along the 132 px track.
    for (int dx = 1; dx <= 53; ++dx)
        host.move(down.x + float(dx), down.y);
    EXPECT_EQ(panel.rowByLabel("Reduce Noise"), row);  // not rebuilt during the drag
    host.release(down.x + 53, down.y);
    EXPECT_NEAR(editor->soundControl(sound::Control::reduceNoise), 4.0, 1e-9);
    EXPECT_EQ(editor->historyNames(), std::vector<morvel::String>{"Zezedazad Odido: Reduce Noise"});
    editor->undo();
    EXPECT_EQ(saved(), before);

    // A double click puts it back to Off in one step.
    editor->redo();
    const auto p = at("Reduce Noise", thumbX(4, 0, 10), 13);
    host.peer().onMouseDown(morvel::MouseButton::left, p.x, p.y, {}, 1);
    host.release(p.x, p.y);
    host.peer().onMouseDown(morvel::MouseButton::left, p.x, p.y, {}, 2);
    host.release(p.x, p.y);
    EXPECT_EQ(editor->soundControl(sound::Control::reduceNoise), 0.0);
    EXPECT_EQ(editor->historyNames().size(), 2u);

    // The DeHum grid shows exactly one button on; 60 Hz is one step.
    click(at("DeHum", 12 + 2 * (88 + 6) + 40, 15));
    EXPECT_EQ(editor->deHum(), 60);
    EXPECT_EQ(editor->historyNames().size(), 3u);
}

TEST_F(Sound, LevelDragDropsKeyframesInOneStep) {
    editor->modifyWithoutUndo([](Sequence& s) {
        Param& level = s.clip(5)->effects[0].params[0];
        level.keys = {{0, -6.0}, {50, -12.0}};
    });
    select({5});
    const std::string before = saved();
    const auto down = at("Level", thumbX(-6, -60, 15), 13);
    host.press(down.x, down.y);
    for (int dx = 1; dx <= 10; ++dx)
        host.move(down.x + float(dx), down.y);
    host.release(down.x + 10, down.y);
    const Param& level = editor->sequence.clip(5)->effects[0].params[0];
    EXPECT_TRUE(level.keys.empty());
    EXPECT_NEAR(level.value, -6.0 + std::round(10 * 75.0 / 132.0 / 0.1) * 0.1, 1e-9);
    EXPECT_EQ(editor->historyNames(), std::vector<morvel::String>{"Clip Volume"});
    editor->undo();
    EXPECT_EQ(saved(), before);
}

TEST_F(Sound, NonFiniteValuesShowAsDefaultsAndChangeNothing) {
    editor->modifyWithoutUndo([](Sequence& s) {
        for (Effect& e : s.clip(1)->effects)
            for (Param& p : e.params)
                p.value = std::numeric_limits<double>::quiet_NaN();
    });
    select({1});
    const std::string before = saved();
    morvel::Image image(morvel::Image::ARGB, 320, 900, true);
    morvel::Graphics g(image);
    panel.paintEntireComponent(g, false);
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(editor->historyNames().empty());
    // A press on the Level thumb and a release without moving write nothing non-finite.
    const auto p = at("Level", thumbX(0, -60, 15), 13);
    host.press(p.x, p.y);
    host.release(p.x, p.y);
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(editor->historyNames().empty());
}

}  // namespace
}  // namespace ardel
