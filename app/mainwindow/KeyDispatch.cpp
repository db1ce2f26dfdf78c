/*
 * Turns a key press into an editing action through a chain of handlers, where true means the press
 * was used and false leaves it unhandled. keyPressed first lets an open drag take Escape, then has
 * the shortcut map translate the press, and splits the result by Command into commandKey or
 * plainKey. plainKey passes what it does not know to remainingKey, which deals with arrows,
 * deletion, Return and Escape. Many plain keys act on the source monitor while it is the active
 * panel and on the sequence otherwise. The split ratios behind frame maximising are set here too.
 */
#include "app/mainwindow/KeyDispatch.h"

#include <algorithm>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/mainwindow/MainComponent.h"

namespace ardel {

namespace {

using morvel::KeyPress;

// Folds ASCII capitals only, so 'Q' (81) becomes 'q' (113), while digits, punctuation and special
// keys pass unchanged. The switches below rely on this, since their letter labels are all lower
// case.
int lowerCase(int code) {
    return code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code;
}

}  // namespace

// One flag for the whole program, not one per window; toggleFrameMaximised flips it.
bool MainComponent::frameMaximised = false;

bool MainComponent::keyPressed(const KeyPress& pressed) {
    // While a drag is open Escape is the drag's, before its other meanings: the timeline's ends
    // as it was at the press. A view's drag without a cancel of its own keeps its gesture.
    if (pressed.getKeyCode() == KeyPress::escapeKey && (timeline.cancelDrag() || editor.gestureActive))
        return true;
    // From here on the translated key and its modifiers count, not the ones physically pressed. An
    // empty result means the press has no meaning here and stays unhandled.
    const std::optional<KeyPress> key = shortcuts.translate(pressed);
    if (!key)
        return false;
    // Shift is read from the modifiers, never from the letter's case, so the code can be folded
    // safely.
    const int code = lowerCase(key->getKeyCode());
    const morvel::ModifierKeys mods = key->getModifiers();
    // Control (Super here) plays no part: only Command, Shift and Option are read.
    if (mods.isCommandDown())
        return commandKey(code, mods.isShiftDown(), mods.isAltDown());
    return plainKey(code, mods.isShiftDown(), mods.isAltDown());
}

// Handles presses with Command held. A false result means the key was not used, which matters for
// combinations that are deliberately refused, such as Command+F without Shift.
bool MainComponent::commandKey(int code, bool shift, bool option) {
    const int n = shift ? 5 : 1;
    switch (code) {
        case KeyPress::leftKey:
            editor.nudgeSelection(-n);
            return true;
        case KeyPress::rightKey:
            editor.nudgeSelection(n);
            return true;
        // With Command, Shift with = or - is the plus or underscore key.
        case '=':
        case '+':
            // Command resizes video tracks; the audio counterpart is Option with the same keys in
            // plainKey.
            editor.resizeTracks(1, TrackType::video);
            return true;
        case '-':
        case '_':
            editor.resizeTracks(-1, TrackType::video);
            return true;
        case ',':
            showPreferencesDialog(editor, this, &shortcuts, 0);
            return true;
        case 'a':
            shift ? editor.clearSelection() : editor.selectAll();
            return true;
        case 'c':
            option ? editor.addCaption(tr("Caption")) : editor.copySelection();
            return true;
        case 'd':
            // Exactly one of the two flags is true here: the first without Shift, the second with
            // it. Plain Shift+D in plainKey passes both as true.
            editor.applyDefaultTransition(!shift, shift);
            return true;
        case 'f':
            if (!shift)
                return false;
            if (programMonitor.fullscreen)
                programMonitor.closeFullscreen();
            else
                programMonitor.openFullscreen(0, false);
            return true;
        case 'g':
            shift ? editor.ungroupSelection() : editor.groupSelection();
            return true;
        case 'i':
            shift ? showSelectionProperties() : project.importDialog();
            return true;
        case 'k':
            // "cmd + alt + K" belongs to the Edit menu's Keyboard Shortcuts item.
            if (option)
                return false;
            editor.addEdit(shift);
            return true;
        case 'l': {
            // The primary clip alone decides for the whole selection: a nonzero link unlinks it,
            // while a zero link or no primary clip at all links it.
            const Clip* primary = editor.primarySelectedClip();
            if (primary != nullptr && primary->link != 0)
                editor.unlinkSelection();
            else
                editor.linkSelection();
            return true;
        }
        case 'm':
            // Steps backwards through the markers; Shift+M without Command goes forwards.
            if (shift)
                editor.goToMarker(-1);
            else
                showPanel(exportPanel.get());
            return true;
        case 'o':
            openProjectDialog();
            return true;
        case 'r':
            showSpeedDialog(editor, this);
            return true;
        case 's':
            // The result is dropped, so the key counts as handled even when no project was
            // written.
            saveProject(shift);
            return true;
        case 't':
            editor.newTitle(-1, 0.0, 0.0);
            return true;
        case 'v':
            // Option opens the attributes dialog only without Shift; with both held, Shift wins
            // and the press is a paste with true.
            if (option && !shift)
                showAttributesDialog(editor, this, false);
            else
                editor.paste(shift);
            return true;
        case 'x':
            editor.cutSelection();
            return true;
        case 'z':
            shift ? editor.redo() : editor.undo();
            return true;
        default:
            return false;
    }
}

// Handles presses without Command. Whether the source monitor is the active panel is read once, at
// the start, and redirects playback, marks and trimming for this press.
bool MainComponent::plainKey(int code, bool shift, bool option) {
    const bool sourceActive = activePanelShows(&sourceMonitor);
    // Returns true so that each tool key can select its tool and report the press as handled in
    // one statement.
    const auto setTool = [this](Tool tool) {
        editor.setTool(tool);
        return true;
    };
    switch (code) {
        case KeyPress::spaceKey:
            if (sourceActive)
                editor.toggleSourcePlay();
            else
                shift ? editor.playInToOut() : editor.togglePlay();
            return true;
        case 'j':
            editor.shuttle(-1);
            return true;
        case 'k':
            // Option is tested before Shift, so holding both plays from in to out.
            if (option)
                editor.playInToOut();
            else if (shift)
                editor.playAround();
            else
                editor.shuttle(0);
            return true;
        case 'l':
            editor.shuttle(1);
            return true;
        case 'i':
        case 'o': {
            // Both keys share one body, and this flag picks the in or the out side. Option clears
            // the mark, Shift goes to it, and the bare key sets it.
            const bool in = code == 'i';
            if (option) {
                if (!sourceActive)
                    in ? editor.clearIn() : editor.clearOut();
                else {
                    (in ? editor.sourceIn : editor.sourceOut) = -1.0;
                    // The mark was written directly into its field, not through an Editor method,
                    // so this call has to accompany it.
                    editor.markSourceChanged();
                }
            } else if (shift) {
                // A negative value means that no mark is set, in the source and in the sequence
                // alike, hence the tests against zero before moving.
                const double sourceMark = in ? editor.sourceIn : editor.sourceOut;
                const std::int64_t mark = in ? editor.sequence.in : editor.sequence.out;
                if (sourceActive && sourceMark >= 0.0)
                    editor.setSourcePosition(sourceMark);
                else if (mark >= 0)
                    editor.setPlayhead(in ? mark : mark - 1);
            } else if (sourceActive) {
                in ? editor.markSourceIn() : editor.markSourceOut();
            } else {
                in ? editor.markIn() : editor.markOut();
            }
            return true;
        }
        case 'x':
            if (!option)
                editor.markClip();
            else if (sourceActive)
                editor.clearSourceMarks();
            else
                editor.clearInOut();
            return true;
        case '/':
            editor.markSelection();
            return true;
        case 'm':
            shift ? editor.goToMarker(1) : editor.addMarker();
            return true;
        case 'q':
        case 'w':
            // With the source monitor active the press is swallowed without trimming anything.
            if (!sourceActive)
                editor.trimToPlayhead(code == 'q', !shift);
            return true;
        case 'd':
            if (shift)
                editor.applyDefaultTransition(true, true);
            else
                editor.selectClipsAtPlayhead();
            return true;
        case 'e':
            if (!shift)
                return false;
            editor.setClipEnabled(true);
            return true;
        case 'f':
            editor.matchFrame();
            return true;
        case 's':
            editor.setSnapping(!editor.snapping);
            return true;
        case 't':
            if (!shift)
                return setTool(Tool::type);
            if (editor.trimMode)
                editor.cycleTrimSide();
            else
                editor.enterTrimMode();
            return true;
        case 'v':
            return setTool(Tool::selection);
        case 'a':
            return setTool(shift ? Tool::trackSelectBackward : Tool::trackSelectForward);
        case 'b':
            return setTool(Tool::ripple);
        case 'n':
            return setTool(Tool::rolling);
        case 'r':
            return setTool(Tool::rateStretch);
        case 'c':
            return setTool(Tool::razor);
        case 'y':
            return setTool(Tool::slip);
        case 'u':
            return setTool(Tool::slide);
        case 'h':
            return setTool(Tool::hand);
        case 'p':
            return setTool(shift ? Tool::ellipse : Tool::rectangle);
        case 'g':
            return setTool(Tool::pen);
        case ',':
        case '.':
            editor.sourceToTimeline(code == '.', 0, -1, -1, -1, false, false);
            return true;
        case ';':
        case '\'':
            editor.liftOrExtract(code == '\'');
            return true;
        case '=':
        case '+':
        case '-':
        case '_': {
            // Plus and underscore are the shifted forms of the same two keys, so both spellings
            // are accepted. Option is tested before Shift: it resizes audio tracks, Shift alone
            // leaves the track type to the default argument, and the bare key zooms.
            const bool grow = code == '=' || code == '+';
            if (option)
                editor.resizeTracks(grow ? 1 : -1, TrackType::audio);
            else if (shift)
                editor.resizeTracks(grow ? 1 : -1);
            else
                grow ? timeline.zoomIn() : timeline.zoomOut();
            return true;
        }
        case '\\':
            timeline.zoomToFit();
            return true;
        default:
            break;
    }
    // Angles count from zero, so '1' asks for 0 and '9' for 8. The answer of switchAngle is final:
    // a refused digit is not offered to remainingKey.
    if (code >= '1' && code <= '9')
        return editor.switchAngle(code - '1');
    return remainingKey(code, shift, option);
}

// The order of the tests decides what an arrow does: Option nudges the selection, then trim mode
// claims left and right, and only then do they step through frames. Moving the trim test below the
// switch would make it unreachable for arrows.
bool MainComponent::remainingKey(int code, bool shift, bool option) {
    const bool sourceActive = activePanelShows(&sourceMonitor);
    const int n = shift ? 5 : 1;
    const bool sideways = code == KeyPress::leftKey || code == KeyPress::rightKey;
    // Is 1 for every key but left, so it has meaning only where the key is known to be sideways.
    const int sign = code == KeyPress::leftKey ? -1 : 1;
    // With the source monitor active, Option is ignored for left and right, and they step the
    // source instead.
    if (option && sideways && !sourceActive) {
        editor.nudgeSelection(sign * n);
        return true;
    }
    if (option && (code == KeyPress::upKey || code == KeyPress::downKey)) {
        editor.nudgeSelectionTrack(code == KeyPress::upKey ? 1 : -1);
        return true;
    }
    if (sideways && editor.trimMode && !sourceActive) {
        editor.trimModeNudge(sign * n);
        return true;
    }
    switch (code) {
        case KeyPress::homeKey:
            editor.setPlayhead(0);
            return true;
        case KeyPress::endKey:
            editor.setPlayhead(std::max<std::int64_t>(editor.sequence.duration(), 0));
            return true;
        case KeyPress::leftKey:
        case KeyPress::rightKey:
            if (sourceActive) {
                const std::optional<MediaInfo> media = editor.mediaPool.info(editor.sourceMedia);
                // The source position is in seconds, so frames are divided by the rate:
                // Shift+Right at 25 fps adds 5 / 25 = 0.2. Unknown media counts as 30 fps, and the
                // floor of 1.0 prevents a division by zero.
                const double rate = media ? media->fps : 30.0;
                editor.setSourcePosition(editor.sourcePosition + sign * n / std::max(rate, 1.0));
            } else {
                editor.step(sign * n);
            }
            return true;
        case KeyPress::upKey:
        case KeyPress::downKey:
            editor.goToEdit(code == KeyPress::upKey ? -1 : 1, shift);
            return true;
        case '`':
            toggleFrameMaximised();
            return true;
        case KeyPress::backspaceKey:
        case KeyPress::deleteKey:
            // Deletion follows the active panel: project items when the project panel is in front,
            // otherwise the timeline selection, where Shift or Option asks for a ripple delete.
            if (activePanelShows(&project))
                project.deleteSelected();
            else
                editor.deleteSelection(shift || option);
            return true;
        // Only these two keys leave the switch by break, so everything below it deals with Return
        // and Escape alone.
        case KeyPress::returnKey:
        case KeyPress::escapeKey:
            break;
        default:
            return false;
    }
    // Both keys finish a mask being drawn before they mean anything else; if one was finished, the
    // press ends here.
    if (editor.finishMaskDrawing())
        return true;
    if (code == KeyPress::returnKey) {
        editor.renderInToOut();
        return true;
    }
    // The pointer is tested before the flag behind it is read. Each Escape performs one step: in
    // trim mode during a render, the first press leaves trim mode and the second cancels the
    // render.
    const keys::EscapeState state{editor.trimMode, editor.download && !editor.download->done.load(),
                                  editor.renderRunning(), programMonitor.fullscreen != nullptr};
    switch (keys::escapeStep(state)) {
        case keys::EscapeStep::exitTrimMode:
            editor.exitTrimMode();
            break;
        case keys::EscapeStep::cancelDownload:
            editor.cancelDownload();
            break;
        case keys::EscapeStep::cancelRender:
            editor.cancelRender();
            break;
        case keys::EscapeStep::closeFullscreen:
            programMonitor.closeFullscreen();
            break;
        case keys::EscapeStep::clearSelection:
            editor.clearSelection();
            editor.setTool(Tool::selection);
            break;
    }
    return true;
}

// Maximising only shifts the split ratios; no panel changes its frame. The former ratios are not
// kept here, so switching back applies the current workspace again.
void MainComponent::toggleFrameMaximised() {
    frameMaximised = !frameMaximised;
    if (!frameMaximised) {
        setWorkspace(workspace());
        return;
    }
    DockingWorkspace& d = *docking_;
    const PanelFrame* active = PanelFrame::active;
    const bool top = active == &d.topLeft() || active == &d.topRight();
    // A ratio is the share of the first side, so 0.92 favours the top or left and 0.08 the bottom
    // or right. For the bottom left frame the main split gets 0.08 and the bottom split 0.92.
    d.mainSplit().setRatio(top ? 0.92f : 0.08f);
    if (active == &d.topLeft())
        d.topSplit().setRatio(0.92f);
    else if (active == &d.topRight())
        d.topSplit().setRatio(0.08f);
    else if (active == &d.bottomLeft())
        d.bottomSplit().setRatio(0.92f);
    else if (active == &d.timelineFrame())
        d.bottomSplit().setRatio(0.05f);
}

}  // namespace ardel
