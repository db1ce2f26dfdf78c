// The track mixer, headless, driven as the window peer drives it: the fader law, the readouts,
// drags as one gesture each (Shift at a fifth of the speed), grouped faders, mute and solo as
// the track header's steps, resets, the menu, and the meters from a stand-in engine's held
// peaks (32 tracks metered, none past them).
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "app/panels/MixerPanel.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/panels/PanelTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace ardel {
namespace {

using morvel::Modifiers;
using test::panels::FakePeaks;
using test::panels::paintOf;

morvel::DialogWindow* shownDialog() {
    for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
        if (auto* w = dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()))
            return w;
    return nullptr;
}

Modifiers shiftKey() {
    Modifiers m;
    m.shift = true;
    return m;
}

TEST(MixerLaw, FaderLawBothWays) {
    struct Case {
        double position, db;
    };
    for (const Case c : {Case{0.75, 0.0}, {1.0, 6.0}, {0.375, -15.0}, {0.0, -60.0}, {0.875, 3.0}, {0.5, -60.0 / 9.0}}) {
        EXPECT_NEAR(MixerPanel::dbForPos(c.position), c.db, 1e-12) << c.position;
        EXPECT_NEAR(MixerPanel::posForDb(c.db), c.position, 1e-12) << c.db;
    }
    // Outside the travel and the range: held at the ends.
    EXPECT_EQ(MixerPanel::dbForPos(-0.5), -60.0);
    EXPECT_EQ(MixerPanel::dbForPos(1.5), 6.0);
    EXPECT_EQ(MixerPanel::posForDb(-80.0), 0.0);
    EXPECT_EQ(MixerPanel::posForDb(12.0), 1.0);
    for (double p = 0.0; p <= 1.0; p += 0.01)
        EXPECT_NEAR(MixerPanel::posForDb(MixerPanel::dbForPos(p)), p, 1e-9);
}

TEST(MixerLaw, Readouts) {
    struct Case {
        double value;
        const char* volume;
        const char* pan;
    };
    for (const Case c : {Case{-59.9, "-inf", "L60"},
                         {-80.0, "-inf", "L80"},
                         {-6.0, "-6.0 dB", "L6"},
                         {2.5, "+2.5 dB", "R2"},
                         {-37.6, "-37.6 dB", "L38"},
                         {0.4, "+0.4 dB", "C"},
                         {-0.4, "-0.4 dB", "C"},
                         {0.0, "+0.0 dB", "C"},
                         {100.0, "+100.0 dB", "R100"}}) {
        EXPECT_EQ(MixerPanel::volumeText(c.value).toStdString(), c.volume) << c.value;
        EXPECT_EQ(MixerPanel::panText(c.value).toStdString(), c.pan) << c.value;
    }
}

// A 400 px panel: travel L = 268, fader bottom E = 362; strip i at x0 = 6 + 90 i.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        editor->modifyWithoutUndo([](Sequence& s) {
            s.audio.resize(4);
            for (std::size_t i = 0; i < s.audio.size(); ++i) {
                s.audio[i].type = TrackType::audio;
                s.audio[i].name = fmt::format("A{}", i + 1);
            }
        });
        host.addAndMakeVisible(mixer);
        mixer.setBounds(0, 0, 500, 400);
        mixer.stopTimer();  // ticks come from the test alone
        applied = editor->undoStack.size();
    }
    void TearDown() override { guitest::drainMessages(); }

    static float x0(int strip) { return 6.0f + 90.0f * float(strip); }
    // The fader knob's y for a value.
    static float knobY(double db) { return 362.0f - float(MixerPanel::posForDb(db)) * 268.0f; }
    void drag(float x, float fromY, float toY, Modifiers m = {}) {
        host.press(x, fromY, morvel::MouseButton::left, m);
        const float step = toY > fromY ? 1.0f : -1.0f;
        for (float y = fromY + step; step * (toY - y) >= 0.0f; y += step)
            host.move(x, y, m);
        host.release(x, toY, morvel::MouseButton::left, m);
    }
    void click(float x, float y, int clicks = 1) {
        host.peer().onMouseDown(morvel::MouseButton::left, x, y, {}, clicks);
        host.release(x, y);
    }
    // The steps applied since the last call (undone ones are not counted).
    std::vector<std::string> newSteps() {
        std::vector<std::string> names;
        const auto all = editor->historyNames();
        for (std::size_t i = applied; i < editor->undoStack.size(); ++i)
            names.push_back(all[i].toStdString());
        applied = editor->undoStack.size();
        return names;
    }

    guitest::RecordingPlatform platform;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    FakePeaks engine;
    widgettest::Host host{500, 400};
    MixerPanel mixer{*editor, &engine};
    std::size_t applied = 0;
};

TEST_F(Mixer, ShiftAndPlainDragsAreOneGestureEach) {
    struct Case {
        Modifiers mods;
        double moved;  // in fader position
        const char* step;
    };
    for (const Case c : {Case{{}, 4.0 / 268.0, "Track Volume"}, {shiftKey(), 0.2 * 4.0 / 268.0, "Track Volume"}}) {
        editor->modifyWithoutUndo([](Sequence& s) { s.audio[1].volume = -6.0; });
        const float y = knobY(-6.0);
        // The press puts the knob where it is pressed, then 4 px up.
        drag(x0(1) + 20.0f, std::round(y), std::round(y) - 4.0f, c.mods);
        const double start = double(362.0f - std::round(y)) / 268.0;
        EXPECT_NEAR(MixerPanel::posForDb(editor->sequence.audio[1].volume) - start, c.moved, 1e-6);
        EXPECT_EQ(newSteps(), std::vector<std::string>{c.step});
    }
    EXPECT_NEAR(0.2 * 4.0 / 268.0, 0.003, 0.0001);  // the figures the strip is known by
    EXPECT_NEAR(4.0 / 268.0, 0.015, 0.0001);

    // The master fader is its own step; a drag past the top holds at +6 dB.
    drag(x0(4) + 20.0f, knobY(0.0), 40.0f);
    EXPECT_EQ(editor->sequence.master, 6.0);
    EXPECT_EQ(newSteps(), std::vector<std::string>{"Master Volume"});
    editor->undo();
    EXPECT_EQ(editor->sequence.master, 0.0);
    newSteps();

    // Pan: one unit a pixel, upwards to the right, held at 100.
    drag(x0(0) + 43.0f, 44.0f, 34.0f);
    EXPECT_EQ(editor->sequence.audio[0].pan, 10.0);
    drag(x0(0) + 43.0f, 60.0f, 61.0f - 130.0f);
    EXPECT_EQ(editor->sequence.audio[0].pan, 100.0);
    EXPECT_EQ(newSteps(), (std::vector<std::string>{"Track Pan", "Track Pan"}));
}

TEST_F(Mixer, GroupedFadersMoveTogetherEachClamped) {
    editor->modifyWithoutUndo([](Sequence& s) {
        s.trackGroups.push_back({7, "Dialogue", 0, false});
        s.video[0].group = 7;
        const double volumes[] = {-6.0, 4.0, -58.0, -20.0};
        for (std::size_t i = 0; i < 4; ++i)
            s.audio[i].volume = volumes[i];
        s.audio[0].group = s.audio[1].group = s.audio[2].group = 7;
    });
    const Sequence before = editor->sequence;
    struct Case {
        double to;
        std::array<double, 4> volumes;
    };
    for (const Case c : {Case{-3.0, {-3.0, 6.0, -55.0, -20.0}},
                         {-30.0, {-30.0, -20.0, -60.0, -20.0}},
                         {12.0, {6.0, 6.0, -46.0, -20.0}}}) {
        editor->beginGesture("Track Volume");
        mixer.setValue(0, false, -4.5);  // an earlier value of the same drag counts for nothing
        mixer.setValue(0, false, c.to);
        editor->endGesture();
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(editor->sequence.audio[i].volume, c.volumes[i]) << c.to << " A" << i + 1;
        EXPECT_EQ(editor->sequence.video[0].volume, before.video[0].volume);
        editor->undo();
        EXPECT_EQ(editor->sequence, before);
    }
    // A value that is no number changes nothing.
    editor->beginGesture("Track Volume");
    mixer.setValue(0, false, std::nan(""));
    mixer.setValue(0, true, INFINITY);
    editor->endGesture();
    EXPECT_EQ(editor->sequence, before);
    EXPECT_EQ(newSteps(), std::vector<std::string>{});
}

TEST_F(Mixer, MuteAndSoloAreTheTrackHeadersSteps) {
    editor->modifyWithoutUndo([](Sequence& s) {
        s.trackGroups.push_back({3, "Band", 0, false});
        s.video[0].group = s.audio[0].group = s.audio[1].group = 3;
    });
    click(x0(0) + 20.0f, 70.0f);  // M
    EXPECT_TRUE(editor->sequence.audio[0].muted);
    EXPECT_TRUE(editor->sequence.audio[1].muted);
    EXPECT_TRUE(editor->sequence.video[0].muted);  // mute takes the group's video too
    click(x0(1) + 60.0f, 70.0f);                   // S
    EXPECT_TRUE(editor->sequence.audio[0].solo);
    EXPECT_TRUE(editor->sequence.audio[1].solo);
    EXPECT_FALSE(editor->sequence.video[0].solo);  // solo is for audio only
    EXPECT_FALSE(editor->sequence.audio[2].solo);
    EXPECT_EQ(newSteps(), (std::vector<std::string>{"Mute Track", "Solo Track"}));

    // The master strip has no buttons; outside the strips and the border nothing happens.
    click(x0(4) + 20.0f, 70.0f);
    click(x0(0) + 88.0f, 200.0f);
    click(x0(0) + 20.0f, 396.0f);
    EXPECT_EQ(newSteps(), std::vector<std::string>{});
}

TEST_F(Mixer, DoubleClicksResetAsOneStep) {
    editor->modifyWithoutUndo([](Sequence& s) {
        s.audio[2].pan = -40.0;
        s.audio[2].volume = -12.0;
        s.master = -3.0;
    });
    click(x0(2) + 43.0f, 44.0f);
    click(x0(2) + 43.0f, 44.0f, 2);
    EXPECT_EQ(editor->sequence.audio[2].pan, 0.0);
    click(x0(4) + 20.0f, 300.0f);
    click(x0(4) + 20.0f, 300.0f, 2);
    EXPECT_EQ(editor->sequence.master, 0.0);
    // The first press of each put the knob where it was pressed (the pan knob does not move).
    EXPECT_EQ(newSteps(), (std::vector<std::string>{"Reset Pan", "Master Volume", "Reset Volume"}));
}

TEST_F(Mixer, TheMenuOpensChainsAndAddsBuses) {
    editor->addBus(EffectType::delay);
    newSteps();
    const auto texts = [](const morvel::PopupMenu& menu) {
        std::vector<std::string> out;
        for (const auto& item : menu.getItems())
            out.push_back(item.text.toStdString());
        return out;
    };
    // Each entry opens its chain window over the panel's window, and then it is closed.
    const auto opens = [](const morvel::PopupMenu::Item& item) {
        item.action();
        auto* dialog = shownDialog();
        const std::string title = dialog != nullptr ? dialog->getName().toStdString() : "(none)";
        if (dialog != nullptr)
            dialog->exitModalState(0);
        guitest::drainMessages();
        return title;
    };
    morvel::PopupMenu track = mixer.stripMenu(1);
    EXPECT_EQ(texts(track), (std::vector<std::string>{"Track Effects and Sends...", "Bus: Delay...", "Add Reverb Bus",
                                                      "Add Delay Bus"}));
    EXPECT_EQ(texts(mixer.stripMenu(4)),
              (std::vector<std::string>{"Bus: Delay...", "Add Reverb Bus", "Add Delay Bus"}));
    EXPECT_EQ(opens(track.getItems()[0]), "Track Effects and Sends");
    EXPECT_EQ(opens(track.getItems()[1]), "Audio Bus");
    EXPECT_EQ(opens(track.getItems()[2]), "Audio Bus");
    ASSERT_EQ(editor->sequence.buses.size(), 2u);
    EXPECT_EQ(editor->sequence.buses[1].name.toStdString(), "Reverb");
    EXPECT_EQ(newSteps(), std::vector<std::string>{"Add Bus"});

    // A right click opens it; no step is taken.
    host.press(x0(0) + 40.0f, 200.0f, morvel::MouseButton::right);
    host.release(x0(0) + 40.0f, 200.0f, morvel::MouseButton::right);
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 1);
    morvel::PopupMenu::dismissAllActiveMenus();
    // So does a Super-click (Control's place here), also on the master strip.
    host.press(x0(4) + 40.0f, 200.0f, morvel::MouseButton::left, widgettest::superKey());
    host.release(x0(4) + 40.0f, 200.0f, morvel::MouseButton::left, widgettest::superKey());
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 1);
    morvel::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ(newSteps(), std::vector<std::string>{});
}

TEST_F(Mixer, MetersShowTheEnginesHeldPeaks) {
    engine.tracks = {{1.0f, 0.6f}, {0.0f, 0.0f}, {0.05f, 0.1f}, {0.0f, 0.0f}};
    engine.master = {0.25f, 0.3f};
    mixer.timerCallback();
    EXPECT_EQ(mixer.meterOf(0), (std::pair<float, float>{1.0f, 0.6f}));
    EXPECT_EQ(mixer.meterOf(2), (std::pair<float, float>{0.05f, 0.1f}));
    EXPECT_EQ(mixer.meterOf(4), (std::pair<float, float>{0.25f, 0.3f}));

    // Bar tops by the fader law, in red at full scale, amber above -6 dB, else green.
    const morvel::Image picture = paintOf(mixer);
    const auto meterTop = [&](int strip, int channel) {
        const int x = int(x0(strip)) + (channel == 0 ? 59 : 68);
        int y = 94;
        while (y < 362 && picture.getPixelAt(x, y).getARGB() == 0xff111111u)
            ++y;
        return std::pair<int, std::uint32_t>{y, picture.getPixelAt(x, 361).getARGB()};
    };
    const auto top = [](float level) {
        return int(std::floor(362.0 - 268.0 * MixerPanel::posForDb(20.0 * std::log10(level))));
    };
    EXPECT_EQ(meterTop(0, 0), (std::pair<int, std::uint32_t>{top(1.0f), 0xffe04040u}));
    EXPECT_EQ(meterTop(0, 1), (std::pair<int, std::uint32_t>{top(0.6f), 0xffe0c040u}));
    EXPECT_EQ(meterTop(1, 0), (std::pair<int, std::uint32_t>{362, 0xff111111u}));
    EXPECT_EQ(meterTop(2, 1), (std::pair<int, std::uint32_t>{top(0.1f), 0xff3fbf5fu}));
    EXPECT_EQ(meterTop(4, 1).first, top(0.3f));
}

TEST_F(Mixer, ATickWithoutAMeterChangeRepaintsNothing) {
    engine.tracks = {{0.5f, 0.5f}};
    mixer.timerCallback();
    ASSERT_TRUE(host.repainted());
    engine.tracks = {{0.5005f, 0.4995f}};  // within 0.001: the cache keeps its value
    mixer.timerCallback();
    EXPECT_FALSE(host.repainted());
    EXPECT_EQ(mixer.meterOf(0), (std::pair<float, float>{0.5f, 0.5f}));
    engine.master = {0.01f, 0.0f};
    mixer.timerCallback();
    EXPECT_TRUE(host.repainted());
}

// The meters' timer stops once every peak and meter is exactly 0 (a last step smaller than the
// cache's 0.001 lands too) and nothing plays; playback starts it again.
TEST_F(Mixer, TheMetersTickOnlyUntilEveryPeakIsZero) {
    mixer.playStateChanged();
    EXPECT_TRUE(mixer.isTimerRunning());
    engine.tracks = {{0.5f, 0.0f}};
    mixer.timerCallback();
    EXPECT_TRUE(mixer.isTimerRunning());
    engine.tracks = {{0.0008f, 0.0f}};
    mixer.timerCallback();
    engine.tracks = {{0.0f, 0.0f}};
    mixer.timerCallback();
    EXPECT_EQ(mixer.meterOf(0), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_FALSE(mixer.isTimerRunning());
    mixer.playheadMoved();
    EXPECT_TRUE(mixer.isTimerRunning());
}

TEST_F(Mixer, StripsPastTheMeteredTracksShowNoLevel) {
    editor->modifyWithoutUndo([](Sequence& s) {
        s.audio.resize(34);
        for (auto& t : s.audio)
            t.type = TrackType::audio;
    });
    engine.tracks.assign(34, {0.8f, 0.8f});
    engine.master = {0.9f, 0.9f};
    mixer.setBounds(0, 0, 6 + 90 * 35, 400);
    mixer.timerCallback();
    EXPECT_EQ(mixer.meterOf(31), (std::pair<float, float>{0.8f, 0.8f}));
    for (const int strip : {32, 33, 34})  // the master (34) among them
        EXPECT_EQ(mixer.meterOf(strip), (std::pair<float, float>{0.0f, 0.0f})) << strip;
    const morvel::Image picture = paintOf(mixer);
    EXPECT_NE(picture.getPixelAt(int(x0(31)) + 59, 300).getARGB(), 0xff111111u);
    for (const int strip : {32, 33, 34})
        EXPECT_EQ(picture.getPixelAt(int(x0(strip)) + 59, 300).getARGB(), 0xff111111u) << strip;

    // Without audio tracks only the master strip is drawn, and it shows the master peaks.
    editor->modifyWithoutUndo([](Sequence& s) { s.audio.clear(); });
    mixer.timerCallback();
    EXPECT_EQ(mixer.meterOf(0), (std::pair<float, float>{0.9f, 0.9f}));
    const morvel::Image master = paintOf(mixer);
    EXPECT_EQ(master.getPixelAt(int(x0(0)) + 20, 20).getARGB(), 0xff26232cu);
    EXPECT_EQ(master.getPixelAt(int(x0(1)) + 20, 20).getARGB(), 0xff1e1e1eu);
}

}  // namespace
}  // namespace ardel
