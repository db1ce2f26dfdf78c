// The dialogs on a real X server through the UI test host, with openbox: the speed dialog typed
// into and confirmed by xdotool as one undoable step, Escape on the marker dialog changing
// nothing, "Copy Details" read back by xclip, and each window's picture against the frame the
// software renderer painted.
#include <gtest/gtest.h>

#include <future>

#include "app/dialogs/AudioChainWindow.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/ImportErrorView.h"
#include "app/dialogs/internal/Form.h"
#include "framework/core/Unicode.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/framework/widgets/x11/WidgetXTestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTestHost;
using Strings = std::vector<std::string>;

// Fixture for tests that drive real windows: a test opens a dialog through its show function,
// fetches it with shownDialog, sends input with xdotool and then reads the editor's state. Input
// travels through the X server and arrives some time later, so a step that depends on earlier
// input first waits in pumpUntil for its visible effect.
class DialogsX : public test::ui::UiTest {
protected:
    test::ui::HostOptions hostOptions() const override { return {.windowManager = true, .serverArgs = {}}; }

    static bool noDialog() {
        // Searches the open native windows instead of asking a dialog pointer, so the check still
        // works once the dialog has been destroyed. It takes no arguments and can be handed to
        // pumpUntil as it is.
        for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
            if (dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()) != nullptr)
                return false;
        return true;
    }
    // A click by xdotool at the middle of a component of the dialog.
    static bool click(morvel::DialogWindow& dialog, morvel::Component& c) {
        const auto p = dialog.getLocalPoint(&c, c.getLocalBounds().getCentre());
        // With --window, xdotool reads the position relative to that window, hence the conversion
        // to dialog coordinates above. The button is pressed only after the component reports the
        // mouse over it; a press sent straight after the move could come before the move was
        // handled. The chain stops at the first part that fails.
        return UiTestHost::xdotool({"mousemove", "--window", x11test::hexId(widgetxtest::windowOf(dialog)),
                                    std::to_string(p.x), std::to_string(p.y)}) &&
               UiTestHost::pumpUntil([&] { return c.isMouseOver(); }) && UiTestHost::xdotool({"click", "1"});
    }
    static std::string picture(morvel::DialogWindow& dialog) {
        // The result is text, and "0" means that no pixel differs between the painted frame and
        // the window on the server.
        return widgetxtest::pixelsDifferingFromServer(*dialog.getPeer(), widgetxtest::windowOf(dialog));
    }
};

TEST_F(DialogsX, TypedSpeedIsOneStepAndUndoRestoresTheProject) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    // A copy, not a reference: the edit changes the clip in the sequence, and the old duration is
    // needed afterwards for comparison.
    const Clip clip = editor->sequence.video.at(0).clips.at(0);
    editor->select({clip.id}, false);
    const std::string before = host->projectJson();

    showSpeedDialog(*editor, nullptr);
    morvel::DialogWindow* dialog = UiTestHost::shownDialog();
    ASSERT_NE(dialog, nullptr);
    auto& form = dynamic_cast<Form&>(*dialog->getContentComponent());
    EXPECT_EQ(picture(*dialog), "0");
    auto& speed = dynamic_cast<morvel::TextEditor&>(form.rowWidget(0));
    ASSERT_TRUE(click(*dialog, speed));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return speed.hasKeyboardFocus(true); }));
    // Selects the present value so that typing replaces it. Without this the digits would join the
    // old text and the wait for exactly "200" would not be met.
    ASSERT_TRUE(host->key("ctrl+a"));
    ASSERT_TRUE(UiTestHost::xdotool({"type", "200"}));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return speed.getText() == "200"; }));
    ASSERT_TRUE(host->key("Return"));  // confirms nothing
    // Lets the key press be handled before the check. Otherwise the dialog could still be open
    // merely because Return had not arrived yet.
    UiTestHost::settle();
    ASSERT_FALSE(noDialog());
    ASSERT_TRUE(click(*dialog, form.okButton));
    ASSERT_TRUE(UiTestHost::pumpUntil(noDialog));

    EXPECT_EQ(host->historyNames(), Strings{"Speed/Duration"});
    // 200 percent plays the clip twice as fast, so a clip of 100 frames would take 50.
    EXPECT_EQ(editor->sequence.video.at(0).clips.at(0).dur, clip.dur / 2);
    editor->undo();
    // Compares the whole serialised project, so a leftover in a field other than the duration
    // would show too.
    EXPECT_EQ(host->projectJson(), before);
}

TEST_F(DialogsX, EscapeOnTheMarkerDialogChangesNothing) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    // Gives the dialog a marker at index 0. It comes before the two snapshots, so its own step is
    // part of the expected history.
    editor->addMarker();
    const std::string before = host->projectJson();
    const auto steps = host->historyNames();

    showMarkerDialog(*editor, 0, nullptr);
    morvel::DialogWindow* dialog = UiTestHost::shownDialog();
    ASSERT_NE(dialog, nullptr);
    auto& name = dynamic_cast<Form&>(*dialog->getContentComponent()).rowWidget(0);
    ASSERT_TRUE(click(*dialog, name));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return name.hasKeyboardFocus(true); }));
    ASSERT_TRUE(UiTestHost::xdotool({"type", "Renamed"}));
    // Looks for the typed text inside the field, since the old name was not selected first and may
    // still surround it.
    ASSERT_TRUE(UiTestHost::pumpUntil([&] {
        return dynamic_cast<morvel::TextEditor&>(name).getText().toStdString().find("Renamed") != std::string::npos;
    }));
    ASSERT_TRUE(host->key("Escape"));
    ASSERT_TRUE(UiTestHost::pumpUntil(noDialog));
    EXPECT_EQ(host->historyNames(), steps);
    EXPECT_EQ(host->projectJson(), before);
}

TEST_F(DialogsX, AMarkerAddedOverMcpWhileTheDialogIsOpenIsNotOverwritten) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    // Assigned directly and not through an edit, so it leaves no step and the history at the end
    // holds just the client's step and the dialog's.
    editor->sequence.markers = {{40, "Verse", 0xffe0443a, 0, ""}};
    const std::string url = host->startMcp();

    showMarkerDialog(*editor, 0, nullptr);
    morvel::DialogWindow* dialog = UiTestHost::shownDialog();
    ASSERT_NE(dialog, nullptr);
    auto& form = dynamic_cast<Form&>(*dialog->getContentComponent());
    // A client adds a marker before the open one: "Verse" moves to index 1.
    auto call = std::async(std::launch::async, [&] {
        return test::runPythonScript("app/dialogs/x11/mcp_call.py",
                                     {url, "add_marker", R"({"at": 5, "name": "Intro"})"});
    });
    // A wait of zero seconds only polls the future, so this thread keeps running the message loop
    // while the client awaits its answer. Calling get() at once would block the loop until the
    // script ended.
    ASSERT_TRUE(
        UiTestHost::pumpUntil([&] { return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const auto answer = call.get();
    ASSERT_EQ(answer.exitCode, 0) << answer.output;
    // The new marker at frame 5 sorts before the one at 40, while the dialog, opened for index 0,
    // is still on screen.
    ASSERT_EQ(editor->sequence.markers.size(), 2u);

    auto& name = dynamic_cast<morvel::TextEditor&>(form.rowWidget(0));
    ASSERT_TRUE(click(*dialog, name));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return name.hasKeyboardFocus(true); }));
    ASSERT_TRUE(host->key("ctrl+a"));
    ASSERT_TRUE(UiTestHost::xdotool({"type", "Chorus"}));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return name.getText() == "Chorus"; }));
    ASSERT_TRUE(click(*dialog, form.okButton));
    ASSERT_TRUE(UiTestHost::pumpUntil(noDialog));
    // Writing back by the index the dialog was opened with would rename "Intro". The unchanged
    // frame and colour show that the edit found the marker it was opened for.
    EXPECT_EQ(editor->sequence.markers[0].name, "Intro");
    EXPECT_EQ(editor->sequence.markers[1].name, "Chorus");
    EXPECT_EQ(editor->sequence.markers[1].frame, 40);
    EXPECT_EQ(editor->sequence.markers[1].colour, 0xffe0443au);
    EXPECT_EQ(host->historyNames(), (Strings{"Add Marker", "Edit Marker"}));
}

TEST_F(DialogsX, CopyDetailsPutsTheReportOnTheClipboard) {
    ImportFailure f;
    f.kind = ImportFailure::undecodable;
    // The literal is split because a hex escape takes in as many hex digits as follow: the "e" of
    // "ekim" would otherwise become part of \x87.
    f.path =
        "/home/user/\xc3\x87"
        "ekim \xe2\x80\x94 1.mov";
    f.size = 5000000;
    f.problem = "The video cannot be decoded.";
    // The bytes ff and fe occur in no valid UTF-8 text, so the report has to be repaired before it
    // can be offered as UTF8_STRING.
    f.decoderMessage = "bad \xff\xfe bytes";
    showImportErrors(nullptr, {f});
    morvel::DialogWindow* dialog = UiTestHost::shownDialog();
    ASSERT_NE(dialog, nullptr);
    auto& view = dynamic_cast<ImportErrorView&>(*dialog->getContentComponent());
    EXPECT_EQ(picture(*dialog), "0");
    ASSERT_TRUE(click(*dialog, view.copyButton));
    // The status text appears once the click has been handled, so the clipboard is not read too
    // early.
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return view.status.isNotEmpty(); }));

    const std::string text = UiTestHost::clipboardText();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text, morvel::unicode::toValidUTF8(failuresText({f}).toStringView()));
    // A second opinion from outside the framework: Python's strict decoder raises on a bad byte,
    // and then "valid" is not printed.
    EXPECT_EQ(test::runPython("import sys; sys.stdin.buffer.read().decode('utf-8'); print('valid')", {}, text).output,
              "valid\n");
}

TEST_F(DialogsX, TheAudioChainWindowShowsItsSoftwareFrame) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    editor->addBus(EffectType::reverb);
    showAudioChain(*editor, nullptr, false, 0);
    morvel::DialogWindow* dialog = UiTestHost::shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(picture(*dialog), "0");
    auto& window = dynamic_cast<AudioChainWindow&>(*dialog->getContentComponent());
    ASSERT_TRUE(click(*dialog, window.cancelButton));
    ASSERT_TRUE(UiTestHost::pumpUntil(noDialog));
}

}  // namespace
}  // namespace ardel
