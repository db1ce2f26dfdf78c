// Keys no panel consumed: the shortcut map turns the pressed key into the default key of the
// command the user bound to it, the key rows name that command, and the command layer runs it.
#include "app/mainwindow/commands/KeyDispatch.h"

#include <vector>

#include "app/mainwindow/window/MainComponent.h"

namespace ardel {

namespace keys {

namespace {

using morvel::KeyPress;
using morvel::ModifierKeys;

struct KeyRow {
    const char* key;  // a default key, or a variant of it that stands for the same command
    const char* command;
    bool notOnSource = false;  // passed over while the source monitor is current
};

// The default keys as the dispatch reads them, in the order they are tried: Command must be
// held or not as a row says, Shift and Option must be held where a row names them and are
// passed over where it does not, and Control (Super here) plays no part. The first row that
// matches names the command.
// clang-format off
constexpr KeyRow kRows[] = {
    // With Command.
    {"cmd + shift + left", "nudgeLeft5"}, {"cmd + left", "nudgeLeft"},
    {"cmd + shift + right", "nudgeRight5"}, {"cmd + right", "nudgeRight"},
    {"cmd + =", "videoTracksTaller"}, {"cmd + -", "videoTracksShorter"},
    {"cmd + ,", "preferences"},
    {"cmd + shift + A", "deselect"}, {"cmd + A", "selectAll"},
    {"cmd + alt + C", "caption"}, {"cmd + C", "copy"},
    {"cmd + shift + D", "audioTransition"}, {"cmd + D", "transition"},
    {"cmd + shift + F", "fullscreen"},
    {"cmd + shift + G", "ungroup"}, {"cmd + G", "group"},
    {"cmd + shift + I", "properties"}, {"cmd + I", "import"},
    {"cmd + alt + K", "keyboardShortcuts"}, {"cmd + shift + K", "addEditAll"}, {"cmd + K", "addEdit"},
    {"cmd + L", "link"},
    {"cmd + shift + M", "prevMarker"}, {"cmd + M", "export"},
    {"cmd + O", "open"},
    {"cmd + R", "speed"},
    {"cmd + shift + S", "saveAs"}, {"cmd + S", "save"},
    {"cmd + T", "title"},
    {"cmd + shift + V", "pasteInsert"}, {"cmd + alt + V", "pasteAttributes"}, {"cmd + V", "paste"},
    {"cmd + X", "cut"},
    {"cmd + shift + Z", "redo"}, {"cmd + Z", "undo"},
    // Without Command.
    {"shift + space", "playInOut"}, {"space", "play"},
    {"J", "shuttleBack"},
    {"alt + K", "playInOut"}, {"shift + K", "playAround"}, {"K", "shuttleStop"},
    {"L", "shuttleFwd"},
    {"alt + I", "clearIn"}, {"shift + I", "goToIn"}, {"I", "markIn"},
    {"alt + O", "clearOut"}, {"shift + O", "goToOut"}, {"O", "markOut"},
    {"alt + X", "clearInOut"}, {"X", "markClip"},
    {"/", "markSelection"},
    {"shift + M", "nextMarker"}, {"M", "marker"},
    {"shift + Q", "trimPrev"}, {"Q", "rippleTrimPrev"},
    {"shift + W", "trimNext"}, {"W", "rippleTrimNext"},
    {"shift + D", "transitionBoth"}, {"D", "selectAtPlayhead"},
    {"shift + E", "enableClip"},
    {"F", "matchFrame"},
    {"S", "snap"},
    {"shift + T", "trimMode"}, {"T", "toolText"},
    {"V", "toolSelect"}, {"shift + A", "toolTrackBack"}, {"A", "toolTrackFwd"},
    {"B", "toolRipple"}, {"N", "toolRolling"}, {"R", "toolRate"}, {"C", "toolRazor"}, {"Y", "toolSlip"},
    {"U", "toolSlide"}, {"H", "toolHand"}, {"shift + P", "toolEllipse"}, {"P", "toolRectangle"}, {"G", "toolPen"},
    {",", "insert"}, {".", "overwrite"}, {";", "lift"}, {"'", "extract"},
    // Option wins over Shift.
    {"alt + =", "audioTracksTaller"}, {"shift + =", "tracksExpand"}, {"=", "zoomIn"},
    {"alt + -", "audioTracksShorter"}, {"shift + -", "tracksMinimize"}, {"-", "zoomOut"},
    {"\\", "zoomFit"},
    {"alt + shift + left", "nudgeLeft5", true}, {"alt + left", "nudgeLeft", true},
    {"alt + shift + right", "nudgeRight5", true}, {"alt + right", "nudgeRight", true},
    {"alt + up", "nudgeUp"}, {"alt + down", "nudgeDown"},
    {"home", "home"}, {"end", "end"},
    {"shift + left", "stepBack5"}, {"left", "stepBack"},
    {"shift + right", "stepFwd5"}, {"right", "stepFwd"},
    {"shift + up", "prevEditAny"}, {"up", "prevEdit"},
    {"shift + down", "nextEditAny"}, {"down", "nextEdit"},
    {"shift + delete", "rippleDelete"}, {"alt + delete", "rippleDelete"}, {"delete", "clear"},
    {"shift + backspace", "rippleDelete"}, {"alt + backspace", "rippleDelete"}, {"backspace", "clear"},
    {"return", "render"},
    {"escape", "cancel"},
};
// clang-format on

constexpr std::int32_t kCommand = ModifierKeys::commandModifier;
constexpr std::int32_t kShift = ModifierKeys::shiftModifier;
constexpr std::int32_t kOption = ModifierKeys::altModifier;

// The plus key is the = key, the underscore key the - key.
int rowCode(int code) {
    return code == '+' ? '=' : code == '_' ? '-' : code;
}

const std::vector<KeyPress>& rowKeys() {
    static const std::vector<KeyPress> parsed = [] {
        std::vector<KeyPress> keys;
        for (const KeyRow& row : kRows)
            keys.push_back(KeyPress::createFromDescription(row.key));
        return keys;
    }();
    return parsed;
}

bool sameKey(const KeyPress& a, const KeyPress& b) {
    return a.getKeyCode() == b.getKeyCode() && a.getModifiers() == b.getModifiers();
}

}  // namespace

const char* commandFor(const KeyPress& key, bool sourceActive) {
    const int code = rowCode(key.getKeyCode());
    const std::int32_t held = key.getModifiers().flags;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const KeyPress& row = rowKeys()[i];
        const std::int32_t named = row.getModifiers().flags;
        if (row.getKeyCode() != code || (named & kCommand) != (held & kCommand))
            continue;
        if ((named & kShift & ~held) != 0 || (named & kOption & ~held) != 0)
            continue;
        if (kRows[i].notOnSource && sourceActive)
            continue;
        return kRows[i].command;
    }
    return nullptr;
}

bool standsForMovedCommand(const KeyPress& key, const char* command, const ShortcutMap& shortcuts) {
    return shortcuts.isCustomised(command) && !sameKey(key, defaultCommandKey(command));
}

}  // namespace keys

bool MainComponent::frameMaximised = false;

bool MainComponent::keyPressed(const morvel::KeyPress& pressed) {
    // While a drag is open Escape is the drag's, before its other meanings: the timeline's ends
    // as it was at the press. A view's drag without a cancel of its own keeps its gesture.
    if (pressed.getKeyCode() == morvel::KeyPress::escapeKey && (timeline.cancelDrag() || editor.gestureActive))
        return true;
    const std::optional<morvel::KeyPress> key = shortcuts.translate(pressed);
    if (!key)
        return false;
    const bool sourceActive = activePanelShows(&sourceMonitor);
    if (const char* command = keys::commandFor(*key, sourceActive))
        return runKeyCommand(*key, command, sourceActive);
    return key->getModifiers().isCommandDown() ? false : viewKey(key->getKeyCode());
}

bool MainComponent::viewKey(int code) {
    // A digit picks the angle of the multi-camera clip under the playhead; without one it is
    // not handled.
    if (code >= '1' && code <= '9')
        return editor.switchAngle(code - '1');
    if (code == '`') {
        toggleFrameMaximised();
        return true;
    }
    return false;
}

bool MainComponent::runKeyCommand(const morvel::KeyPress& key, const char* command, bool sourceActive) {
    // A variant of a default key (Option+M for M) goes where its command went: nowhere.
    if (keys::standsForMovedCommand(key, command, shortcuts))
        return false;
    // A pen mask being drawn takes Return and Escape first, and that is all they do.
    const std::string_view id = command;
    if ((id == "render" || id == "cancel") && editor.finishMaskDrawing())
        return true;
    const CommandScope scope = sourceActive                 ? CommandScope::source
                               : activePanelShows(&project) ? CommandScope::project
                                                            : CommandScope::sequence;
    return commands.perform(id, scope);
}

void MainComponent::toggleFrameMaximised() {
    frameMaximised = !frameMaximised;
    if (!frameMaximised) {
        setWorkspace(workspace());
        return;
    }
    DockingWorkspace& d = *docking_;
    const PanelFrame* active = PanelFrame::active;
    const bool top = active == &d.topLeft() || active == &d.topRight();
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
