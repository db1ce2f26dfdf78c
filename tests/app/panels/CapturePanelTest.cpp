// The capture panel, headless, over a recorder stand-in whose listings and stills the test
// answers from threads of their own, and a back end of the test's own in the Editor: a listing
// keeps the selection by id, a late still is dropped, region drags, the options, the states
// from previewing to idle again, the minimised main window and the windows placed while
// recording, a refused start that leaves the project as it was, and a panel destroyed with
// every kind of callback pending.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <thread>

#include "app/panels/CapturePanel.h"
#include "framework/gui/MouseEvent.h"
#include "framework/widgets/windows/DocumentWindow.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/panels/CaptureTestSupport.h"
#include "tests/framework/gui/GuiTestSupport.h"

namespace ardel {
namespace {

using morvel::ModifierKeys;
using morvel::Point;
using morvel::Rectangle;
using morvel::ScreenCaptureSource;
using test::panels::FakeBackend;
using test::panels::FakeSystem;
using test::panels::kMain;
using test::panels::kSide;
using test::panels::kTerminal;
using test::panels::Studio;

// Takes a CapturePanel through listing, choosing a source, recording and stopping, and checks its
// fields and controls after each step. FakeSystem holds every listing and still request until the
// test answers it, and Studio records what the back end was asked for and holds the callback that
// ends a stop. What the panel posts runs only in guitest::drainMessages(), so many tests look once
// before and once after that call. Mouse points are in the panel's own pixels: list rows are 22
// high from y 38, and the preview starts at (10, 204).
morvel::MouseEvent event(morvel::Component& c, Point<float> p) {
    return morvel::MouseEvent(p, ModifierKeys(ModifierKeys::leftButtonModifier), &c, &c, 0.0, p, 0.0, 1, false);
}

class CapturePanelTest : public ::testing::Test {
protected:
    // The back end goes into the Editor before any test makes a panel, so no start can reach a
    // real recorder.
    void SetUp() override {
        setenv("ARDEL_CAPTURE_DIR", "/tmp/ardel-capture-panel-test", 1);
        editor->setCaptureBackendForTests(std::make_unique<FakeBackend>(studio));
    }
    // The panel goes first, as the window only shows it and the panel was built on the editor.
    // Messages they left behind are then run while the editor, the studio and the fake still
    // exist.
    void TearDown() override {
        panel.reset();
        window.reset();
        guitest::drainMessages();
        unsetenv("ARDEL_CAPTURE_DIR");
    }
    // The panel alone, or as the content of a shown main window that it can minimise.
    CapturePanel& make(bool inWindow = false) {
        panel = std::make_unique<CapturePanel>(*editor, fake.system());
        // The start after minimising is still posted with a delay of 0, so one drainMessages()
        // reaches it and the state before it can be looked at.
        panel->startDelayMs = 0;
        if (inWindow) {
            window = std::make_unique<morvel::DocumentWindow>("Ardel", morvel::Colour(0xff000000),
                                                              morvel::DocumentWindow::allButtons, true);
            // The fixture keeps ownership of the panel; the window must not delete it.
            window->setContentNonOwned(panel.get(), false);
            window->setVisible(true);
        }
        // Set after the window took the panel as its content, so that the size the tests'
        // coordinates rely on is the last one given.
        panel->setBounds(0, 0, 320, 700);
        return *panel;
    }
    // Listed and the main display's still arrived.
    CapturePanel& listed(bool inWindow = false) {
        // Choosing the main display asks for its still, which is the newest request. The index is
        // counted from the end because requests pile up when a test makes more than one panel.
        CapturePanel& p = make(inWindow);
        p.refreshSources();
        fake.answerListing({kMain, kSide, kTerminal});
        fake.answerStill(fake.stills.size() - 1);
        return p;
    }
    void finishStop(const char* error) {
        // Valid only after a recording was asked to stop, since that is when the studio receives
        // the callback.
        ASSERT_TRUE(studio.done);
        // The callback is moved out, so it can't be called twice, and runs on a thread of its own,
        // as a back end's would. The join makes sure its message is queued before the drain. An
        // empty error means that the file was closed well.
        std::thread([done = std::move(studio.done), error] { done(error); }).join();
        guitest::drainMessages();
    }

    guitest::RecordingPlatform platform;
    Studio studio;  // outlives the Editor that owns its back end
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    FakeSystem fake;
    std::unique_ptr<morvel::DocumentWindow> window;
    std::unique_ptr<CapturePanel> panel;
};

TEST_F(CapturePanelTest, ANewListingKeepsTheSelectionByIdElseTheMainDisplayIsChosen) {
    CapturePanel& p = make();
    p.refreshSources();
    EXPECT_TRUE(p.listing);
    fake.answerListing({kSide, kMain, kTerminal});
    EXPECT_FALSE(p.listing);
    // The main display wins over the first source in the list, here index 1 behind the side
    // display.
    ASSERT_EQ(p.selected, 1);
    ASSERT_EQ(fake.stills.size(), 1u);
    // The request carries the source's id, not its index in the list.
    EXPECT_EQ(fake.stills[0].first, 1u);
    EXPECT_TRUE(p.still.isNull());
    fake.answerStill(0);
    EXPECT_TRUE(p.still.isValid());
    // Headers take up a row like sources do but answer -1. The rows here are header, side, main,
    // header, terminal, so source 2 sits in row 4.
    EXPECT_EQ(p.rowAt({20, 38 + 5}), -1);  // "DISPLAYS"
    EXPECT_EQ(p.rowAt({20, 38 + 22 + 5}), 0);
    EXPECT_EQ(p.rowAt({20, 38 + 3 * 22 + 5}), -1);  // "WINDOWS"
    EXPECT_EQ(p.rowAt({20, 38 + 4 * 22 + 5}), 2);
    EXPECT_EQ(p.rowAt({20, 38 + 5 * 22 + 5}), -1);  // past the last source
    EXPECT_EQ(p.rowAt({5, 38 + 22 + 5}), -1);       // left of the list

    // The chosen display is still there (moved in the list): its region and still stay.
    p.region = {0, 0, 640, 360};
    p.refreshSources();
    fake.answerListing({kTerminal, kMain});
    EXPECT_EQ(p.selected, 1);
    EXPECT_EQ(p.region, (Rectangle<int>{0, 0, 640, 360}));
    EXPECT_TRUE(p.still.isValid());
    // Still one request: the kept source is not asked for its still again.
    EXPECT_EQ(fake.stills.size(), 1u);
    EXPECT_EQ(p.rowAt({20, 38 + 5}), -1);  // "WINDOWS" first
    EXPECT_EQ(p.rowAt({20, 38 + 22 + 5}), 0);
    EXPECT_EQ(p.rowAt({20, 38 + 2 * 22 + 5}), 1);  // no header before a display after a window

    // Gone: the first source (no main display listed), the region cleared, a new still asked.
    p.refreshSources();
    // The selected id is missing now, so region and still, which belonged to it, must go too.
    fake.answerListing({kSide, kTerminal});
    EXPECT_EQ(p.selected, 0);
    EXPECT_TRUE(p.region.isEmpty());
    EXPECT_TRUE(p.still.isNull());
    ASSERT_EQ(fake.stills.size(), 2u);
    EXPECT_EQ(fake.stills[1].first, 2u);
}

TEST_F(CapturePanelTest, AnEmptyListingShowsWhyAndAnUnavailableRecorderListsNothing) {
    CapturePanel& p = make();
    EXPECT_FALSE(p.allowButton.isVisible());
    p.refreshSources();
    // An empty listing shows the recorder's own message, and Start is disabled for want of a
    // source.
    fake.answerListing({}, "the X server refused");
    EXPECT_EQ(p.listMessage.toStdString(), "the X server refused");
    EXPECT_FALSE(p.startButton.isEnabled());

    // A missing permission takes precedence: the panel shows its own sentence and not the
    // "refused" that came with the listing.
    fake.permission = false;
    p.refreshSources();
    fake.answerListing({}, "refused");
    EXPECT_EQ(p.listMessage.toStdString(), "No permission to record the screen.");
    p.updateControls();
    EXPECT_TRUE(p.allowButton.isVisible());

    // With no recorder no request goes out, so listing must not stay true waiting for an answer.
    fake.available = false;
    p.refreshSources();
    EXPECT_TRUE(fake.listings.empty());
    EXPECT_FALSE(p.listing);
    EXPECT_EQ(p.listMessage.toStdString(), "Screen recording is not available on this system.");
}

TEST_F(CapturePanelTest, AStillThatArrivesAfterAnotherSourceWasChosenIsDropped) {
    CapturePanel& p = make();
    p.refreshSources();
    fake.answerListing({kMain, kSide, kTerminal});
    // Row 4, since both headers count: (136 - 38) / 22 is 4.45.
    p.mouseDown(event(p, {40, 38 + 4 * 22 + 10}));  // the window's row
    EXPECT_EQ(p.selected, 2);
    ASSERT_EQ(fake.stills.size(), 2u);
    // The main display's still arrives when the window is already selected; showing it would put
    // the wrong picture in the preview.
    fake.answerStill(0);
    EXPECT_TRUE(p.still.isNull());
    fake.answerStill(1);
    EXPECT_TRUE(p.still.isValid());
}

TEST_F(CapturePanelTest, ARegionDraggedInThePreviewIsEvenAndAtLeast32) {
    // The 1280 × 720 display's preview fills 300 × 168.75 at (10, 204).
    CapturePanel& p = listed();
    // 1280 points over 300 pixels make 4.267 points per pixel. In the second case below, (20, 214)
    // is 10 pixels in and gives 43, and (110, 300) gives 427 and 410: spans of 384 and 367, the
    // latter rounded down to 366.
    ASSERT_EQ(p.previewBox(), (Rectangle<float>{10, 204, 300, 168.75f}));
    const struct {
        const char* what;
        Point<float> from, to;
        Rectangle<int> expected;
    } cases[] = {
        {"the top-left quarter", {10, 204}, {160, 288.375f}, {0, 0, 640, 360}},
        {"odd spans round down", {20, 214}, {110, 300}, {43, 43, 384, 366}},
        {"past the box", {160, 288.375f}, {1000, 1000}, {640, 360, 640, 360}},
        {"backwards past the box", {160, 288.375f}, {-50, 100}, {0, 0, 640, 360}},
        {"7 px wide: under 32 points", {100, 250}, {107, 350}, {}},
    };
    for (const auto& c : cases) {
        // A region is set beforehand, so that an empty result shows that the drag cleared it and
        // not that nothing happened.
        p.region = {1, 1, 100, 100};
        p.mouseDown(event(p, c.from));
        p.mouseDrag(event(p, c.to));
        p.mouseUp(event(p, c.to));
        EXPECT_EQ(p.region, c.expected) << c.what;
        // The options must carry the same rectangle the panel holds, since they are what a
        // recording starts from.
        const auto rect = p.currentOptions().rect;
        EXPECT_EQ((Rectangle<int>{rect.x, rect.y, rect.width, rect.height}), c.expected) << c.what;
        EXPECT_EQ(p.fullAreaButton.isVisible(), !c.expected.isEmpty()) << c.what;
    }
    p.region = {100, 100, 200, 200};
    // A double click in the preview goes back to the whole display.
    p.mouseDoubleClick(event(p, {50, 250}));
    EXPECT_TRUE(p.region.isEmpty());

    // A window: no drag, no region in the options, no region button.
    p.selectSource(2);
    EXPECT_FALSE(p.regionButton.isVisible());
    p.mouseDown(event(p, {20, 214}));
    p.mouseDrag(event(p, {200, 300}));
    EXPECT_TRUE(p.region.isEmpty());
    // Even a region put in by hand is left out of the options while a window is selected.
    p.region = {0, 0, 64, 64};
    EXPECT_EQ(p.currentOptions().rect.width, 0);
}

TEST_F(CapturePanelTest, TheOptionsFollowTheControls) {
    CapturePanel& p = listed();
    EXPECT_FALSE(p.microphoneToggle.isEnabled());
    EXPECT_EQ(p.microphoneToggle.getTooltip().toStdString(), "No microphone: no sound input device opens");
    // Item texts are counted from 0 but ids from 1: the third item is id 3 in the table below.
    EXPECT_EQ(p.fpsBox.getItemText(2).toStdString(), "60 fps");
    auto o = p.currentOptions();
    EXPECT_EQ(o.source, kMain);
    EXPECT_EQ(o.fps, 30.0);
    EXPECT_EQ(o.maxWidth, 1920);
    EXPECT_TRUE(o.captureAudio && o.showCursor && o.excludeOwnApp);
    EXPECT_FALSE(o.captureMicrophone);
    // The panel leaves the file name open; a name appears only once a recording has started.
    EXPECT_TRUE(o.outputFile.isEmpty());

    // The first two columns are box ids, not values: fps id 1 is 24, and size id 1 gives a
    // maxWidth of 0. The last row puts both boxes back to the defaults checked above.
    const struct {
        int fps, size;
        double wantFps;
        int wantWidth;
    } boxes[] = {{1, 1, 24.0, 0}, {3, 3, 60.0, 1280}, {2, 2, 30.0, 1920}};
    for (const auto& b : boxes) {
        p.fpsBox.setSelectedId(b.fps, morvel::noNotification);
        p.sizeBox.setSelectedId(b.size, morvel::noNotification);
        EXPECT_EQ(p.currentOptions().fps, b.wantFps);
        EXPECT_EQ(p.currentOptions().maxWidth, b.wantWidth);
    }
    p.systemAudioToggle.setToggleState(false, morvel::noNotification);
    p.cursorToggle.setToggleState(false, morvel::noNotification);
    // Setting the state works on a disabled toggle too, so the options can't rely on the toggle
    // alone and must ask whether a microphone is supported.
    p.microphoneToggle.setToggleState(true, morvel::noNotification);
    o = p.currentOptions();
    EXPECT_FALSE(o.captureAudio || o.showCursor);
    EXPECT_FALSE(o.captureMicrophone) << "not supported here";
    // A region left larger than the display is cut to it.
    p.region = {1200, 700, 400, 400};
    // 1200 + 400 is cut at 1280 and 700 + 400 at 720, which leaves 80 × 20. The minimum of 32 that
    // drags have is not applied here.
    o = p.currentOptions();
    EXPECT_EQ((Rectangle<int>{o.rect.x, o.rect.y, o.rect.width, o.rect.height}), (Rectangle<int>{1200, 700, 80, 20}));
}

// Without a sound server the system audio toggle is off and disabled, its tooltip says why, and
// no recording asks for that sound; a Refresh that finds the server enables it again.
TEST_F(CapturePanelTest, SystemAudioNeedsASoundServer) {
    // Set before the panel is made and refreshed, because that is when the toggle takes up the
    // state of the sound server.
    fake.systemSoundWhy = "No sound server is running (PulseAudio or PipeWire)";
    CapturePanel& p = listed();
    p.selectSource(1);
    EXPECT_FALSE(p.systemAudioToggle.isEnabled());
    EXPECT_FALSE(p.systemAudioToggle.getToggleState());
    EXPECT_EQ(p.systemAudioToggle.getTooltip().toStdString(), "No sound server is running (PulseAudio or PipeWire)");
    // The toggle is switched on against its disabled state; the options must still ask for no
    // sound.
    p.systemAudioToggle.setToggleState(true, morvel::noNotification);
    EXPECT_FALSE(p.currentOptions().captureAudio);

    // A new listing alone brings the toggle back, without building the panel again.
    fake.systemSoundWhy = "";
    p.refreshSources();
    fake.answerListing({kMain, kSide, kTerminal});
    EXPECT_TRUE(p.systemAudioToggle.isEnabled());
    EXPECT_TRUE(p.systemAudioToggle.getTooltip().isEmpty());
    EXPECT_TRUE(p.currentOptions().captureAudio);
}

TEST_F(CapturePanelTest, FromPreviewingThroughRecordingAndClosingToIdleAgain) {
    CapturePanel& p = make();
    EXPECT_EQ(p.statusText().toStdString(), "Recordings: /tmp/ardel-capture-panel-test");
    // With nothing selected the press only sets the status text and never reaches the back end.
    p.toggleRecording();
    EXPECT_EQ(p.statusText().toStdString(), "Select a screen or window first.");
    EXPECT_EQ(studio.starts, 0);

    p.refreshSources();
    fake.answerListing({kMain, kSide, kTerminal});
    EXPECT_EQ(p.startButton.label.toStdString(), "\xe2\x97\x8f Start Recording");
    EXPECT_TRUE(p.startButton.isEnabled());
    p.region = {100, 50, 640, 360};
    // The state is checked with no drain in between, which shows that this start was not posted.
    p.toggleRecording();  // no main window to minimise: at once
    ASSERT_TRUE(editor->activeCapture.has_value());
    EXPECT_EQ(studio.options.rect.width, 640);
    EXPECT_EQ(p.startButton.label.toStdString(), "\xe2\x96\xa0 Stop  00:00");
    // Seconds are cut, not rounded: 65.9 shows as 01:05. The label follows the studio's time only
    // when updateControls() runs.
    studio.seconds = 65.9;
    p.updateControls();
    EXPECT_EQ(p.startButton.label.toStdString(), "\xe2\x96\xa0 Stop  01:05");
    EXPECT_TRUE(p.startButton.isEnabled());
    // These controls feed the options or the list, which must not change under a running
    // recording. Start stays enabled because it is now the Stop button.
    for (morvel::Component* locked :
         std::initializer_list<morvel::Component*>{&p.systemAudioToggle, &p.cursorToggle, &p.fpsBox, &p.sizeBox,
                                                   &p.refreshButton, &p.minimiseToggle, &p.microphoneToggle})
        EXPECT_FALSE(locked->isEnabled());
    EXPECT_FALSE(p.fullAreaButton.isVisible());
    EXPECT_FALSE(p.regionButton.isEnabled());
    // The name holds the date and time of the start, so only its form can be checked.
    EXPECT_TRUE(std::regex_match(p.statusText().toStdString(),
                                 std::regex("Recording \xe2\x86\x92 Ardel Capture [0-9-]+ [0-9.]+\\.mov")))
        << p.statusText().toStdString();
    p.selectSource(2);
    EXPECT_EQ(p.selected, 0) << "the list is locked";
    p.mouseDown(event(p, {20, 214}));
    p.mouseDrag(event(p, {200, 300}));
    EXPECT_EQ(p.region, (Rectangle<int>{100, 50, 640, 360})) << "so is the region";
    // The frame around the region on the screen; no control while the main window shows.
    ASSERT_EQ(p.frameParts.size(), 4u);
    // The sides lie just outside the region, 3 thick, so that they don't cover what is recorded:
    // 100 - 3 = 97 and 50 - 3 = 47, with a width of 640 + 6. The right side starts at 100 + 640 =
    // 740.
    EXPECT_EQ(p.frameParts[0]->getScreenBounds(), (Rectangle<int>{97, 47, 646, 3}));
    EXPECT_EQ(p.frameParts[3]->getScreenBounds(), (Rectangle<int>{740, 50, 3, 360}));
    EXPECT_EQ(p.hud, nullptr);

    // The second press asks for the stop. Until the back end calls done, the panel is neither
    // recording nor ready, and the button is disabled so that it can't be pressed a third time.
    p.toggleRecording();
    EXPECT_EQ(p.startButton.label.toStdString(), "Saving\xe2\x80\xa6");
    EXPECT_FALSE(p.startButton.isEnabled());
    EXPECT_EQ(p.statusText().toStdString(), "Closing file\xe2\x80\xa6");
    EXPECT_TRUE(p.frameParts.empty());

    // An error while closing still ends the capture and unlocks the controls. The region survived
    // the recording, which is why the button for the full area is visible again.
    finishStop("the disk is full");
    EXPECT_FALSE(editor->activeCapture.has_value());
    EXPECT_EQ(p.statusText().toStdString(), "the disk is full");
    EXPECT_EQ(p.startButton.label.toStdString(), "\xe2\x97\x8f Start Recording");
    EXPECT_TRUE(p.startButton.isEnabled() && p.fpsBox.isEnabled() && p.fullAreaButton.isVisible());
}

TEST_F(CapturePanelTest, MinimisingWaitsForTheStartAndTheControlStopsAndRestores) {
    CapturePanel& p = listed(true);
    p.selectSource(1);  // the second display, at x 1280
    // The window is minimised within the press, but the start is only posted, so that the window
    // is off the screen before the first frame is taken.
    p.toggleRecording();
    EXPECT_TRUE(window->isMinimised());
    EXPECT_TRUE(p.starting);
    EXPECT_FALSE(editor->activeCapture.has_value()) << "the start waits for the window to go";
    EXPECT_EQ(p.startButton.label.toStdString(), "Starting\xe2\x80\xa6");
    EXPECT_FALSE(p.startButton.isEnabled() || p.fpsBox.isEnabled() || p.refreshButton.isEnabled());
    p.toggleRecording();  // pressed again while starting: nothing
    guitest::drainMessages();
    ASSERT_TRUE(editor->activeCapture.has_value());
    // One start for two presses: the second one found starting still set.
    EXPECT_EQ(studio.starts, 1);
    EXPECT_FALSE(p.starting);
    EXPECT_TRUE(p.frameParts.empty()) << "a whole display gets no frame";
    ASSERT_NE(p.hud, nullptr);
    // Centred on the recorded display, 12 below its top.
    EXPECT_EQ(p.hud->getScreenBounds(), (Rectangle<int>{1280 + 960 - 110, 12, 220, 40}));
    // The control reads the same clock as the panel's button, and cuts 3.5 to 3 seconds.
    studio.seconds = 3.5;
    EXPECT_EQ(p.hud->timeText().toStdString(), "REC 00:03");

    // Stop from the control: posted, then the control is gone and the window is back.
    p.hud->mouseUp(event(*p.hud, {180, 20}));
    // The stop takes the control away, so it must not run inside the control's own mouseUp; right
    // after the click it therefore still exists.
    EXPECT_NE(p.hud, nullptr);
    guitest::drainMessages();
    // The capture remains active but marked as stopping until finishStop(""); the window is back
    // before that.
    EXPECT_TRUE(editor->activeCapture && editor->activeCapture->stopping);
    EXPECT_EQ(p.hud, nullptr);
    EXPECT_FALSE(window->isMinimised());
    EXPECT_FALSE(p.hostMinimised);
    finishStop("");
    EXPECT_FALSE(editor->activeCapture.has_value());
}

TEST_F(CapturePanelTest, AWindowTheUserMinimisedOrTheToggleOffStartsAtOnceWithoutAControl) {
    for (const bool userMinimised : {true, false}) {
        CapturePanel& p = listed(true);
        p.selectSource(2);
        // A window that is already minimised leaves the panel nothing to do or to wait for. It
        // must then not restore it afterwards either, as the check at the end of the round shows.
        if (userMinimised)
            window->setMinimised(true);
        else
            p.minimiseToggle.setToggleState(false, morvel::noNotification);
        p.toggleRecording();
        // Both rounds start within the press, with no drain before this line.
        ASSERT_TRUE(editor->activeCapture.has_value()) << userMinimised;
        EXPECT_EQ(p.hud, nullptr) << userMinimised;
        EXPECT_TRUE(p.frameParts.empty()) << "a window gets no frame";
        p.toggleRecording();
        finishStop("");
        EXPECT_EQ(window->isMinimised(), userMinimised) << "left as the user had it";
        // The next round makes a new panel and window, so the old pair goes first, in the order
        // TearDown uses.
        panel.reset();
        window.reset();
    }
}

TEST_F(CapturePanelTest, AWindowsControlSitsOnThePrimaryDisplay) {
    // The second rectangle is the area left free by a bar 30 high at the top. The control is
    // placed within it, 12 below its top, hence y 42, and centred on 640.
    platform.screens = {{{0, 0, 1280, 720}, {0, 30, 1280, 690}, 1.0f, true}};
    CapturePanel& p = listed(true);
    p.selectSource(2);
    p.toggleRecording();
    guitest::drainMessages();
    ASSERT_NE(p.hud, nullptr);
    EXPECT_EQ(p.hud->getScreenBounds(), (Rectangle<int>{640 - 110, 42, 220, 40}));
}

TEST_F(CapturePanelTest, ARefusedStartRestoresTheWindowAndLeavesTheProjectAsItWas) {
    // Every track holds a clip at the playhead: a recording needs new tracks.
    editor->sequence = Sequence::makeDefault();
    std::int32_t id = 1;
    // With clips from 0 to 100 on every track, none is free at the playhead, so a recording can
    // only go on new tracks.
    for (Track& track : editor->sequence.video)
        track.clips = {test::editor::clip(id++, ClipKind::video, 0, 100)};
    for (Track& track : editor->sequence.audio)
        track.clips = {test::editor::clip(id++, ClipKind::audio, 0, 100)};
    editor->setPlayhead(0);
    const std::size_t videoTracks = editor->sequence.video.size(), steps = editor->undoStack.size();
    // The back end refuses only after the panel has minimised the window and posted the start, so
    // there is something to take back.
    studio.startError = "no source";
    CapturePanel& p = listed(true);
    p.toggleRecording();
    guitest::drainMessages();
    EXPECT_EQ(studio.starts, 1);
    EXPECT_FALSE(editor->activeCapture.has_value());
    EXPECT_EQ(p.statusText().toStdString(), "no source");
    EXPECT_FALSE(window->isMinimised());
    EXPECT_FALSE(p.hostMinimised || p.starting);
    // Neither the tracks made for the recording nor an undo step for them may remain after the
    // refusal.
    EXPECT_EQ(editor->sequence.video.size(), videoTracks);
    EXPECT_EQ(editor->undoStack.size(), steps);

    // The same press without the error adds one video track and one undo step. That shows that the
    // unchanged counts above come from the refusal, not from a setup that needed no track.
    studio.startError = {};
    p.toggleRecording();
    guitest::drainMessages();
    ASSERT_TRUE(editor->activeCapture.has_value());
    EXPECT_EQ(editor->sequence.video.size(), videoTracks + 1);
    EXPECT_EQ(editor->undoStack.size(), steps + 1);
}

TEST_F(CapturePanelTest, TheRegionOverlayMinimisesSetsTheRegionAndACancelKeepsIt) {
    CapturePanel& p = listed(true);
    p.selectSource(1);
    p.openRegionOverlay();
    ASSERT_NE(p.overlay, nullptr);
    EXPECT_TRUE(window->isMinimised());
    // The overlay covers the whole of the second display, which begins at x 1280.
    EXPECT_EQ(p.overlay->getScreenBounds(), (Rectangle<int>{1280, 0, 1920, 1080}));
    p.overlay->finish({10, 20, 300, 200});
    guitest::drainMessages();
    EXPECT_EQ(p.overlay, nullptr);
    // The region is relative to the display, so x stays 10 and the display's 1280 is not added.
    EXPECT_EQ(p.region, (Rectangle<int>{10, 20, 300, 200}));
    EXPECT_FALSE(window->isMinimised());

    p.openRegionOverlay();
    ASSERT_NE(p.overlay, nullptr);
    // An empty rectangle is how the overlay reports a cancel; taking it as a result would wipe the
    // region that was there.
    p.overlay->finish({});
    guitest::drainMessages();
    EXPECT_EQ(p.region, (Rectangle<int>{10, 20, 300, 200}));

    p.selectSource(2);
    p.openRegionOverlay();
    EXPECT_EQ(p.overlay, nullptr) << "a window has no region";
}

TEST_F(CapturePanelTest, ADestroyedPanelIgnoresItsPendingListingStillStartAndOverlay) {
    CapturePanel& p = listed(true);
    // This listing stays unanswered, as does the still that selectSource(1) asks for, so both
    // callbacks outlive the panel.
    p.refreshSources();
    p.selectSource(1);
    p.openRegionOverlay();
    p.overlay->finish({0, 0, 64, 64});  // onDone posted
    p.toggleRecording();                // the delayed start posted (the window is minimised)
    // From here on p refers to a destroyed panel and must not be used. The four callbacks are now
    // run one after another: the posted ones by the drain, then the listing and the still from
    // their threads.
    panel.reset();
    guitest::drainMessages();
    fake.answerListing({kMain});
    fake.answerStill(fake.stills.size() - 1);
    EXPECT_FALSE(editor->activeCapture.has_value());
    // The delayed start must not reach the back end either, or a recording would run with no panel
    // to stop it.
    EXPECT_EQ(studio.starts, 0);
}

}  // namespace
}  // namespace ardel
