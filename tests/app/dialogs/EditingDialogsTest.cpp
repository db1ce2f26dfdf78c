// The editing dialogs as input -> steps -> model over the small project: what each OK writes,
// that an unedited OK writes nothing, that no typed text puts a non-number into the project,
// and that a marker or caption shifted by an edit made elsewhere while the dialog is open is
// the one the dialog changes (or nothing is, with a message, when it is gone).
#include <gtest/gtest.h>

#include <functional>

#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/internal/CaptionEditor.h"
#include "app/model/values/Timecode.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "tests/app/dialogs/DialogTestSupport.h"

namespace ardel {
namespace {

using test::dialogs::openContent;
using test::dialogs::openDialog;
using Strings = std::vector<std::string>;

// Tells only that some message box is open; its wording is not checked.
bool messageShown() {
    return test::dialogs::openWindow<morvel::AlertWindow>() != nullptr;
}

class SpeedDialog : public test::dialogs::DialogTest {
protected:
    // Clip 1 and its linked sound 11 at the speed, selected; the dialog open.
    void openAt(double speed) {
        // Set directly on the model, so the starting speed adds no undo step and history() shows
        // only what the dialog did.
        editor->sequence.clip(1)->speed = speed;
        editor->sequence.clip(11)->speed = speed;
        editor->select({1}, false);
        showSpeedDialog(*editor, nullptr);
        ASSERT_NE(openContent<Form>(), nullptr);
    }
};

// The field is a percentage: 200 gives 2.0, and the limits are 0.05 and 20.0, so "-0" counts as
// the number zero and is raised to 0.05. Text that is no number gives 1.0; starting from 0.5 makes
// that distinct from keeping the old speed.
TEST_F(SpeedDialog, TypedSpeedsGiveTheClampedNumberOrAHundredPercent) {
    const struct {
        const char* typed;
        const char* speed;  // as saved, read by Python
        Strings steps;
    } cases[] = {
        {"50", "0.5", {}},  // the shown 50.0, typed again: the same speed
        {"200", "2.0", {"Speed/Duration"}},
        {"abc", "1.0", {"Speed/Duration"}},
        {"nan", "1.0", {"Speed/Duration"}},
        {"inf", "1.0", {"Speed/Duration"}},
        {"1e400", "1.0", {"Speed/Duration"}},
        {"", "1.0", {"Speed/Duration"}},
        {"-0", "0.05", {"Speed/Duration"}},
        {"99999", "20.0", {"Speed/Duration"}},
        {"\xff\xfe 3", "1.0", {"Speed/Duration"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        openAt(0.5);
        type(0, c.typed);
        ok();
        EXPECT_EQ(openDialog(), nullptr);
        EXPECT_EQ(history(), c.steps);
        EXPECT_EQ(saved("s['video'][0]['clips'][0]['speed']"), std::string(c.speed) + "\n");
        // Only clip 1 was selected; its linked sound must take the same speed, or picture and
        // sound would drift apart.
        EXPECT_EQ(saved("s['audio'][0]['clips'][0]['speed']"), std::string(c.speed) + "\n");
    }
    SetUp();
    openAt(0.5);
    type(0, std::string(10000, '7'));  // beyond a double: no number
    ok();
    EXPECT_EQ(saved("s['video'][0]['clips'][0]['speed']"), "1.0\n");
}

TEST_F(SpeedDialog, AnUneditedOkKeepsASpeedThatIsNoWholeTenth) {
    // A third shows as 33.3. Reading that text back on OK would store 0.333, so the unedited field
    // must leave the speed alone, which the exact comparison confirms.
    openAt(1.0 / 3.0);
    EXPECT_EQ(field(0).getText(), "33.3");
    ok();
    EXPECT_EQ(history(), Strings{});
    EXPECT_EQ(editor->sequence.clip(1)->speed, 1.0 / 3.0);
}

TEST_F(SpeedDialog, ADurationEditAppliesUnlessTheSpeedChangedToo) {
    openAt(1.0 / 3.0);
    // Row 1 is the duration; 25 frames at 25 fps is one second. With the speed field untouched,
    // this is the edit that counts.
    type(1, timecode(25, 25.0).toStdString());
    ok();
    EXPECT_EQ(history(), Strings{"Speed/Duration"});
    EXPECT_EQ(editor->sequence.clip(1)->dur, 25);

    SetUp();
    openAt(0.5);
    // Going from 0.5 to 1.0 halves the clip's length, to 25 frames. That length wins over the 10
    // frames typed below, and both edits together make a single step.
    type(0, "100");
    type(1, timecode(10, 25.0).toStdString());
    ok();
    EXPECT_EQ(editor->sequence.clip(1)->speed, 1.0);
    EXPECT_EQ(editor->sequence.clip(1)->dur, 25);  // the speed's length, not the typed one
    EXPECT_EQ(history(), Strings{"Speed/Duration"});
}

TEST_F(SpeedDialog, AMixedSelectionIsComparedWithTheShownClip) {
    // Clip 2 (first of the selection) is reversed at half speed; the dialog shows clip 3.
    editor->sequence.clip(2)->speed = 0.5;
    editor->sequence.clip(2)->reversed = true;
    editor->select({3, 2}, false);
    // Guards the premise: the first clip of the selection is not the one shown. Comparing the
    // shown 100% and forward with clip 2, at half speed and reversed, would look like an edit and
    // write to the selection.
    ASSERT_EQ(editor->selectedWithLinks().front(), 2);
    const std::string before = saved("json.dumps(s)");
    showSpeedDialog(*editor, nullptr);
    EXPECT_EQ(field(0).getText(), "100.0");
    EXPECT_FALSE(toggle(2).getToggleState());
    ok();
    EXPECT_EQ(history(), Strings{});
    EXPECT_EQ(saved("json.dumps(s)"), before);

    showSpeedDialog(*editor, nullptr);
    // Sets the state without telling listeners, so the change reaches the project through OK
    // alone.
    toggle(2).setToggleState(true, morvel::noNotification);
    ok();
    EXPECT_EQ(history(), Strings{"Reverse Speed"});
    EXPECT_TRUE(editor->sequence.clip(3)->reversed);
}

TEST_F(SpeedDialog, UndoRestoresTheProject) {
    editor->select({1}, false);
    const std::string before = saved("json.dumps(s)");
    showSpeedDialog(*editor, nullptr);
    type(0, "200");
    ok();
    // Confirms that the edit took place before it is undone; otherwise the comparison below would
    // pass with nothing done.
    EXPECT_EQ(editor->sequence.clip(1)->dur, 25);
    editor->undo();
    EXPECT_EQ(saved("json.dumps(s)"), before);
}

using MarkerDialog = test::dialogs::DialogTest;

TEST_F(MarkerDialog, OkWritesTheFieldsAndKeepsAColourOutsideTheTable) {
    showMarkerDialog(*editor, 1, nullptr);  // "Chorus" at 120, colour 0xffff0000
    EXPECT_EQ(openDialog()->getName(), "Marker @ " + timecode(120, 25.0).toStdString());
    // The marker's red is not in the list, so the box falls back to its first entry. OK must not
    // take that fallback for a choice: the red stays.
    EXPECT_EQ(comboAt(3).getSelectedId(), 1);  // shown as Green
    type(0, "Refrain");
    type(2, "nonsense");
    ok();
    const Marker& m = editor->sequence.markers[1];
    EXPECT_EQ(m.name, "Refrain");
    EXPECT_EQ(m.colour, 0xffff0000u);
    EXPECT_EQ(m.duration, 25);
    EXPECT_EQ(history(), Strings{"Edit Marker"});

    showMarkerDialog(*editor, 1, nullptr);
    // Now an entry is really picked, so the colour outside the table is replaced by the one from
    // the list.
    comboAt(3).setSelectedId(7, morvel::noNotification);
    type(2, "-" + timecode(5, 25.0).toStdString());
    ok();
    EXPECT_EQ(editor->sequence.markers[1].colour, 0xff3a8be8u);
}

TEST_F(MarkerDialog, AMarkerAddedMeanwhileShiftsNothingItWrites) {
    showMarkerDialog(*editor, 1, nullptr);
    // Frame 5 lies before the marker at 10, so the new marker takes index 0, "Start" moves to 1
    // and "Chorus" to 2. The dialog was opened on index 1 and must still write to "Chorus".
    editor->setPlayhead(5);
    editor->addMarker();  // as the MCP add_marker tool does: now at index 0
    ASSERT_EQ(editor->sequence.markers[1].name, "Start");
    type(0, "Refrain");
    ok();
    EXPECT_EQ(editor->sequence.markers[1].name, "Start");
    EXPECT_EQ(editor->sequence.markers[2].name, "Refrain");
    EXPECT_EQ(editor->sequence.markers[2].frame, 120);

    showMarkerDialog(*editor, 2, nullptr);
    // The dialog was opened on index 2, but "Refrain" is now at 1. The button in row 4 has to
    // delete that one and leave "Start".
    editor->deleteMarker(0);
    dynamic_cast<FlatButton&>(form().rowWidget(4)).onClick();
    guitest::drainMessages();
    ASSERT_EQ(editor->sequence.markers.size(), 1u);
    EXPECT_EQ(editor->sequence.markers[0].name, "Start");
}

TEST_F(MarkerDialog, AMarkerGoneMeanwhileIsNotWrittenAndTheUserIsTold) {
    showMarkerDialog(*editor, 1, nullptr);
    editor->deleteMarker(1);
    // Includes the deletion's own step, so equality means that OK added nothing.
    const auto steps = history();
    type(0, "Refrain");
    ok();
    EXPECT_EQ(history(), steps);
    EXPECT_EQ(openContent<Form>(), nullptr);
    EXPECT_TRUE(messageShown());
    ASSERT_EQ(editor->sequence.markers.size(), 1u);
    EXPECT_EQ(editor->sequence.markers[0].name, "Start");
}

using CaptionDialog = test::dialogs::DialogTest;

TEST_F(CaptionDialog, EmptiedTimesKeepTheTimingAndAShiftedCaptionIsFoundAgain) {
    showCaptionDialog(*editor, 1, nullptr);  // "World", 60-100
    auto* caption = openContent<CaptionEditor>();
    ASSERT_NE(caption, nullptr);
    editor->setPlayhead(45);
    // Becomes index 1 and pushes "World" to 2. The dialog has to find its caption again, and the
    // emptied time fields must leave it at 60-100.
    editor->addCaption("New");  // 45-60, before "World"
    ASSERT_EQ(editor->sequence.captions[1].text, "New");
    caption->textEditor.setText("Earth");
    caption->inField.setText("");
    caption->outField.setText("");
    caption->okButton.onClick();
    guitest::drainMessages();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(editor->sequence.captions[1].text, "New");
    EXPECT_EQ(editor->sequence.captions[2], (Caption{60, 100, "Earth"}));
    EXPECT_EQ(history().back(), "Edit Caption");

    const auto steps = history();
    showCaptionDialog(*editor, 2, nullptr);
    // This time the caption itself is gone: the dialog still closes, tells the user and leaves the
    // deletion as the only new step.
    editor->deleteCaption(2);
    openContent<CaptionEditor>()->okButton.onClick();
    guitest::drainMessages();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_TRUE(messageShown());
    EXPECT_EQ(history().size(), steps.size() + 1);  // the deletion only
}

TEST_F(CaptionDialog, ReturnInTheTextStartsANewLine) {
    showCaptionDialog(*editor, 0, nullptr);
    auto* caption = openContent<CaptionEditor>();
    caption->textEditor.grabKeyboardFocus();
    caption->textEditor.moveCaret(caption->textEditor.getLength(), false);
    // Sent through the window's peer rather than typed into the field, so that the dialog could
    // take Return as OK. The same editor still being open shows that the text field got it first.
    openDialog()->getPeer()->onKey(morvel::Key::returnKey, true, false, {});
    guitest::drainMessages();
    ASSERT_EQ(openContent<CaptionEditor>(), caption);
    EXPECT_EQ(caption->textEditor.getText(), "Hello\n");
}

using CaptionStyleDialog = test::dialogs::DialogTest;

// Size is held to 8-400. Margin is typed as a percentage and saved as a fraction from 0 to 0.9, so
// "12,5" becomes 0.125 and 150 becomes 0.9. Each field falls back to its own old value.
TEST_F(CaptionStyleDialog, NumbersAreClampedAndNonNumbersKeepTheOldValue) {
    const struct {
        const char* size;
        const char* margin;
        const char* saved;  // size, margin
    } cases[] = {
        {"60", "150", "(60.0, 0.9)"},  {"5", "-3", "(8.0, 0.0)"},      {"nan", "inf", "(54.0, 0.08)"},
        {"1e400", "", "(54.0, 0.08)"}, {"-0", "12,5", "(8.0, 0.125)"}, {"abc", "\xc3\x28", "(54.0, 0.08)"},
        {"999", "10", "(400.0, 0.1)"}, {"54", "8", "(54.0, 0.08)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        SetUp();
        showCaptionStyleDialog(*editor, nullptr);
        type(0, c.size);
        type(1, c.margin);
        ok();
        EXPECT_EQ(saved("(s['captionStyle']['size'], s['captionStyle']['margin'])"), std::string(c.saved) + "\n");
        // 54 and 0.08 are the project's starting values, so a case that ends there has changed
        // nothing and must leave no step, whether the text was invalid or the same numbers typed
        // again.
        EXPECT_EQ(history().size(), std::string(c.saved) == "(54.0, 0.08)" ? 0u : 1u);
    }
}

TEST_F(CaptionStyleDialog, TheBoxToggleGivesTheDefaultBoxOrNone) {
    // A background of 0 means no box. Ticking the toggle gives the default black at alpha 0xa0,
    // and unticking it goes back to 0.
    editor->sequence.captionStyle.background = 0;
    showCaptionStyleDialog(*editor, nullptr);
    EXPECT_FALSE(toggle(2).getToggleState());
    toggle(2).setToggleState(true, morvel::noNotification);
    ok();
    EXPECT_EQ(editor->sequence.captionStyle.background, 0xa0000000u);
    EXPECT_EQ(history(), Strings{"Caption Style"});
    showCaptionStyleDialog(*editor, nullptr);
    toggle(2).setToggleState(false, morvel::noNotification);
    ok();
    EXPECT_EQ(editor->sequence.captionStyle.background, 0u);
}

using SequenceSettings = test::dialogs::DialogTest;

TEST_F(SequenceSettings, NtscRatesAreExactAndARateOutsideTheListIsKept) {
    showSequenceSettings(*editor, nullptr);
    EXPECT_EQ(comboAt(2).getText(), "25 fps");
    comboAt(2).setSelectedId(4, morvel::noNotification);  // 29.97 fps
    ok();
    // The rate has to be the double nearest to 30000/1001, about 29.97003; a stored 29.97 would
    // fail.
    EXPECT_EQ(saved("s['fps'] == float(Fraction(30000, 1001))"), "True\n");
    EXPECT_EQ(history(), Strings{"Sequence Settings"});

    // A 48 fps sequence (from an interchange file) renamed: the rate and every frame stay.
    SetUp();
    editor->sequence.fps = 48.0;
    // Starts are counted in frames, so converting the sequence to another rate would move them.
    // They are read before the dialog opens and compared after OK.
    const std::string clips = saved("json.dumps([c['start'] for c in s['video'][0]['clips']])");
    showSequenceSettings(*editor, nullptr);
    EXPECT_EQ(comboAt(2).getText(), "48 fps");
    // The nine entries include the one for 48 fps, which keeps the current rate selectable.
    EXPECT_EQ(comboAt(2).getNumItems(), 9);
    type(0, "Renamed");
    ok();
    EXPECT_EQ(saved("(s['name'], s['fps'])"), "('Renamed', 48.0)\n");
    EXPECT_EQ(saved("json.dumps([c['start'] for c in s['video'][0]['clips']])"), clips);
}

TEST_F(SequenceSettings, FrameSizesAndColourSpaces) {
    editor->sequence.width = 1080;
    editor->sequence.height = 1920;
    showSequenceSettings(*editor, nullptr);
    EXPECT_EQ(comboAt(1).getText(), "1080 x 1920  (vertical)");
    comboAt(3).setSelectedId(2, morvel::noNotification);
    ok();
    EXPECT_EQ(editor->sequence.colour, Sequence::Colour::hlg);
    // The colour space is recorded apart from the other settings, as a second step after them.
    EXPECT_EQ(history(), (Strings{"Sequence Settings", "Sequence Color"}));

    // A custom size is kept; a colour space outside the list stays until one is picked.
    SetUp();
    editor->sequence.width = 1000;
    editor->sequence.height = 500;
    // A value with no entry in the list, as a project might hold. OK without a choice must keep
    // the number 7 rather than write whatever the box shows.
    editor->sequence.colour = Sequence::Colour(7);
    showSequenceSettings(*editor, nullptr);
    EXPECT_EQ(comboAt(1).getText(), "Custom: 1000 x 500");
    ok();
    EXPECT_EQ(editor->sequence.width, 1000);
    EXPECT_EQ(editor->sequence.height, 500);
    EXPECT_EQ(int(editor->sequence.colour), 7);
}

TEST_F(SequenceSettings, AnotherSequenceActiveAtOkChangesNothing) {
    // Each dialog opened on sequence 1, then sequence 2 made active (ids, indexes and the
    // settings count per sequence), then OK.
    const std::vector<std::function<void()>> dialogs{[&] { showSequenceSettings(*editor, nullptr); },
                                                     [&] { showCaptionStyleDialog(*editor, nullptr); },
                                                     [&] { showMarkerDialog(*editor, 0, nullptr); },
                                                     [&] {
                                                         editor->select({1}, false);
                                                         showSpeedDialog(*editor, nullptr);
                                                     }};
    // Row 0 is a text field in all four forms, so the same typing makes an edit that OK would
    // otherwise write. In the sequence settings it is the name, which is why the name is checked
    // too.
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
        SCOPED_TRACE(i);
        SetUp();
        dialogs[i]();
        editor->sequence.id = 2;  // as switching the active sequence leaves it
        type(0, "50");
        ok();
        EXPECT_EQ(history(), Strings{});
        EXPECT_EQ(openContent<Form>(), nullptr);
        EXPECT_TRUE(messageShown());
        EXPECT_EQ(editor->sequence.name, "Sequence 1");
        // Closes the message box, or the next round would find it and pass messageShown() without
        // one of its own.
        TearDown();
    }
    SetUp();
    // The caption dialog is not a Form, so it goes through the same steps separately, using its
    // own fields.
    showCaptionDialog(*editor, 0, nullptr);
    editor->sequence.id = 2;
    openContent<CaptionEditor>()->textEditor.setText("Other");
    openContent<CaptionEditor>()->okButton.onClick();
    guitest::drainMessages();
    EXPECT_EQ(editor->sequence.captions[0].text, "Hello");
    EXPECT_TRUE(messageShown());
}

using AttributesDialog = test::dialogs::DialogTest;

TEST_F(AttributesDialog, RowsFollowTheClipboardAndTheSelection) {
    showAttributesDialog(*editor, nullptr, false);  // nothing selected, nothing copied
    EXPECT_EQ(openContent<Form>(), nullptr);
    EXPECT_TRUE(messageShown());
    TearDown();

    // TearDown closes only the windows, so the editor carries on. With linked selection off, the
    // sound clips are selected without their pictures, and the dialog offers rows for audio only.
    editor->setLinkedSelection(false);
    editor->select({11, 12}, false);
    showAttributesDialog(*editor, nullptr, true);
    EXPECT_EQ(form().rowCount(), 2);
    EXPECT_EQ(form().getHeight(), 136);
    EXPECT_EQ(form().rowLabel(0), "Audio");
    TearDown();

    // Copies from clip 4 and pastes onto clip 2. The last argument, false here, gives the paste
    // form, as its button label shows, and the keyframes row starts unticked.
    editor->select({4}, false);
    editor->copySelection();
    editor->select({2}, false);
    showAttributesDialog(*editor, nullptr, false);
    ASSERT_EQ(form().rowCount(), 5);
    EXPECT_EQ(form().rowLabel(4), "Keyframes");
    EXPECT_EQ(form().okButton.label, "Paste");
    EXPECT_FALSE(toggle(4).getToggleState());
    ok();
    EXPECT_EQ(openDialog(), nullptr);
}

}  // namespace
}  // namespace ardel
