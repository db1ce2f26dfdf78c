// The audio chain window on a track and on a bus: typed sends and parameters, the wet start of a
// bus effect, Cancel and Apply (nothing, or exactly one step), and a bus list changed elsewhere
// while the window is open (nothing is written).
#include <gtest/gtest.h>

#include "app/dialogs/AudioChainWindow.h"
#include "app/model/values/EffectParams.h"
#include "tests/app/dialogs/DialogTestSupport.h"

namespace ardel {
namespace {

using test::dialogs::openContent;
using test::dialogs::openDialog;
using test::dialogs::openWindow;
using Strings = std::vector<std::string>;

// Drives the real window: a test opens it on a track or a bus, edits rows found by index, presses
// Apply and then reads the model, the history and the saved project. The buses are assigned
// straight to the sequence after the base setup has made a new editor, so they leave no undo step
// and history() starts empty.
class AudioChain : public test::dialogs::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        editor->sequence.buses = {{"Verb", {}, -3.0, false}, {"Echo", {}, 0.0, false}};
    }
    AudioChainWindow& open(bool isBus, int index) {
        showAudioChain(*editor, nullptr, isBus, index);
        auto* window = openContent<AudioChainWindow>();
        // Throwing ends the test with a message, where returning a reference made from null would
        // be undefined behaviour.
        if (window == nullptr)
            throw std::runtime_error("no audio chain window");
        return *window;
    }
    // The reference points into w.fields, so it is good only while the rows stay as they are; the
    // tests look the row up again after removing an effect.
    static AudioChainWindow::Field& send(AudioChainWindow& w, int index) {
        for (auto& f : w.fields)
            if (f.sendIndex == index)
                return f;
        throw std::runtime_error("no such send row");
    }
    static AudioChainWindow::Field& param(AudioChainWindow& w, int effect, int p) {
        for (auto& f : w.fields)
            if (f.effectIndex == effect && f.paramIndex == p)
                return f;
        throw std::runtime_error("no such parameter row");
    }
    void applyAndClose(AudioChainWindow& w) {
        // The handler is called directly, then the queue is drained because the dialog counts as
        // closed only once the pending messages have run.
        w.applyButton.onClick();
        guitest::drainMessages();
    }
};

// A decimal comma is read as a point, 20 is held to the maximum of 12.0, and -100 falls below the
// range and becomes off. Text that is no finite number is off too, not the previous level. One
// step is expected in all rows, including those whose saved list is empty.
TEST_F(AudioChain, TypedSendsAreClampedOrOff) {
    const struct {
        const char* typed;
        const char* sends;  // A1's sends as saved (trailing offs dropped)
    } cases[] = {
        {"3,5", "[3.5]"}, {"OFF", "[]"},      {"-", "[]"},        {"", "[]"},           {"20", "[12.0]"},
        {"abc", "[]"},    {"nan", "[]"},      {"inf", "[]"},      {"1e400", "[]"},      {"-0", "[-0.0]"},
        {"-100", "[]"},   {"  -6", "[-6.0]"}, {"\xff\xfe", "[]"}, {"-59.9", "[-59.9]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // gtest has already run SetUp once; running it again replaces the editor, so the history
        // holds the step of this case alone.
        SetUp();
        auto& w = open(false, 0);
        send(w, 0).editor->setText(c.typed);
        applyAndClose(w);
        EXPECT_EQ(openDialog(), nullptr);
        EXPECT_EQ(history(), Strings{"Track Effects"});
        EXPECT_EQ(saved("s['audio'][0].get('sends', [])"), std::string(c.sends) + "\n");
    }
}

TEST_F(AudioChain, SendsShowEmptyWhenOffAndTwoDecimalsOtherwise) {
    // The two values sit on either side of the limit: -60.0 means off and shows as empty text,
    // while -59.9 is still a level and gains a second decimal.
    editor->sequence.audio[0].sends = {-60.0, -59.9};
    auto& w = open(false, 0);
    EXPECT_EQ(send(w, 0).editor->getText(), "");
    EXPECT_EQ(send(w, 1).editor->getText(), "-59.90");
    ASSERT_EQ(w.sends.size(), 2u);
}

// Unlike a send, a parameter typed as a non-number keeps the value it had, here the gain's 0.0. A
// finite number beyond the range is clamped, so 99 becomes 30.
TEST_F(AudioChain, ParametersAreClampedAndNonNumbersKeepTheirValue) {
    editor->sequence.audio[0].effects = {Effect::make(EffectType::gain)};
    const struct {
        const char* typed;
        double gain;
    } cases[] = {{"6,5", 6.5}, {"99", 30.0}, {"nan", 0.0}, {"-inf", 0.0}, {"abc", 0.0}, {"-1e400", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto& w = open(false, 0);
        param(w, 0, 0).editor->setText(c.typed);
        applyAndClose(w);
        EXPECT_EQ(editor->sequence.audio[0].effects.at(0).params.at(0).value, c.gain);
        // Python's json.dumps writes non-finite floats as the words NaN and Infinity, so searching
        // the dumped text covers the whole project and not just this parameter.
        EXPECT_EQ(saved("'NaN' in json.dumps(p) or 'Infinity' in json.dumps(p)"), "False\n");
        // The project is shared by the cases, so the step is taken back; otherwise "nan" would
        // follow "99" and keep 30 instead of 0.
        editor->undo();
    }
}

TEST_F(AudioChain, ABusEffectStartsFullyWetAndATrackEffectAtItsDefault) {
    auto& bus = open(true, 0);
    bus.addEffect(EffectType::reverb);
    // The window holds its own copy of the chain: the effect is checked there first and in the
    // sequence only after Apply.
    EXPECT_EQ(bus.effects.at(0).params.at(ReverbParam::mix).value, 100.0);
    applyAndClose(bus);
    EXPECT_EQ(history(), Strings{"Audio Bus"});
    EXPECT_EQ(editor->sequence.buses[0].effects.at(0).params.at(ReverbParam::mix).value, 100.0);
    EXPECT_EQ(editor->sequence.buses[0].name, "Verb");

    auto& track = open(false, 0);
    track.addEffect(EffectType::reverb);
    EXPECT_EQ(track.effects.at(0).params.at(ReverbParam::mix).value, 30.0);
}

TEST_F(AudioChain, RemovingAnEffectRenumbersAndKeepsWhatWasTyped) {
    auto& w = open(false, 0);
    w.addEffect(EffectType::gain);
    w.addEffect(EffectType::dynamics);
    w.addEffect(EffectType::gain);
    // The text is typed but not applied, so it exists only in the row of effect 2. Removing effect
    // 1 turns that effect into number 1, and its row has to carry the "4" along while the headers
    // close up from "3. Gain" to "2. Gain".
    param(w, 2, 0).editor->setText("4");
    w.removeButtons.at(1)->onClick();  // inside the button being replaced: destroyed later
    guitest::drainMessages();
    ASSERT_EQ(w.effects.size(), 2u);
    EXPECT_EQ(param(w, 1, 0).editor->getText(), "4");
    std::vector<std::string> headers;
    for (const auto& label : w.content.labels)
        if (label.header)
            headers.push_back(label.text.toStdString());
    EXPECT_EQ(headers, (Strings{"1. Gain", "2. Gain", "Sends (dB, after the fader; empty: off)"}));
}

TEST_F(AudioChain, CancelLeavesTheProjectAsItWas) {
    const std::string before = saved("json.dumps(p)");
    auto& w = open(false, 0);
    w.addEffect(EffectType::gain);
    send(w, 0).editor->setText("-6");
    w.cancelButton.onClick();
    guitest::drainMessages();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(history(), Strings{});
    EXPECT_EQ(saved("json.dumps(p)"), before);
}

TEST_F(AudioChain, ABusListChangedMeanwhileWritesNothing) {
    auto& bus = open(true, 1);  // "Echo"
    bus.addEffect(EffectType::delay);
    editor->removeBus(0);  // "Echo" is bus 0 now, and index 1 names nothing
    // Taken after the removal, which may have its own step, so the comparison shows only what
    // Apply adds.
    const auto steps = history();
    applyAndClose(bus);
    EXPECT_EQ(history(), steps);
    EXPECT_EQ(openContent<AudioChainWindow>(), nullptr);
    EXPECT_NE(openWindow<morvel::AlertWindow>(), nullptr);
    // "Echo" has moved to index 0 and must not have received the delay.
    EXPECT_TRUE(editor->sequence.buses[0].effects.empty());
    // Closes the message box while its editor still exists, because the SetUp that follows
    // replaces the editor.
    TearDown();

    // A track's sends would land on other buses after a bus is added before them.
    SetUp();
    auto& track = open(false, 0);
    send(track, 1).editor->setText("-6");
    // Send 1 was typed for "Echo", which this insertion moves to index 2. Inserting straight into
    // the vector adds no step, so the history must stay empty.
    editor->sequence.buses.insert(editor->sequence.buses.begin(), AudioBus{"New", {}, 0.0, false});
    applyAndClose(track);
    EXPECT_EQ(history(), Strings{});
    EXPECT_TRUE(editor->sequence.audio[0].sends.empty());
    TearDown();

    SetUp();
    auto& doomed = open(true, 0);
    // The number of buses and the index are unchanged here; a new name alone is enough for the
    // delete button to do nothing.
    editor->sequence.buses[0].name = "Renamed";
    doomed.deleteBusButton.onClick();
    guitest::drainMessages();
    EXPECT_EQ(editor->sequence.buses.size(), 2u);
    EXPECT_EQ(history(), Strings{});
}

TEST_F(AudioChain, ATrackWithoutBusesShowsSoAndStoresNoSends) {
    editor->sequence.buses.clear();
    // A send level left over from a bus that no longer exists: Apply is expected to clear it
    // rather than save it back.
    editor->sequence.audio[0].sends = {-6.0};
    auto& w = open(false, 0);
    bool told = false;
    for (const auto& label : w.content.labels)
        told = told || label.text == "No buses. Add one in Sequence > Audio Buses.";
    EXPECT_TRUE(told);
    applyAndClose(w);
    EXPECT_TRUE(editor->sequence.audio[0].sends.empty());
}

}  // namespace
}  // namespace ardel
