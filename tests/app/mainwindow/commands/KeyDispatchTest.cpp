// Key dispatch over a headless Editor and the real panels: every row of both key tables and the
// remaining-key rules as one table of keys with the Editor state they change (a recorded step
// by name, the playhead, the tool, the track heights, ...), the source-monitor variants, keys a
// reassignment blocks (variants of the old key too), Control ignored, Ctrl+Alt+K opening the
// shortcuts, the grave key's ratios on and off, and Escape's order with a held download and a
// render.
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "app/mainwindow/commands/KeyDispatch.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/KeyPress.h"
#include "tests/app/mainwindow/MainFixture.h"

namespace ardel {
namespace {

using morvel::KeyPress;

// What a key may change, read from the Editor and the window.
struct State {
    // Depths of the two stacks, not their contents: changes() tells a new step, an undo and a redo
    // apart by how these numbers moved.
    std::size_t undo = 0, redo = 0;
    std::string lastStep;
    std::int64_t playhead = 0;
    // The Tool value as an integer, since the expected texts name a tool by its number, as in
    // "tool 7".
    int tool = 0;
    bool snapping = false;
    // Counts only, so a key that swaps one selected clip for another, or adds as many clips as it
    // removes, shows no change here.
    std::size_t selected = 0, clipboard = 0, clips = 0, transitions = 0;
    int videoHeights = 0, audioHeights = 0;
    std::int32_t sourceMedia = 0;
    double sourcePosition = 0, sourceIn = 0, sourceOut = 0;
    bool sourcePlaying = false, playing = false;
    double speed = 0;
    std::int64_t stopAt = 0, returnTo = 0;
    double zoom = 0;
    bool trimMode = false;
    int trimSide = 0;
    bool modified = false, fullscreen = false, rendering = false;
    std::size_t bins = 0;
    // The four split ratios as one text with two decimals, so two layouts compare equal when they
    // agree to that precision.
    std::string splits;
    // Not owned. It is compared by address and then handed to panelId() to get a name for the
    // text.
    const morvel::Component* shown = nullptr;
    // Names of the open top-level windows in peer order; changes() relies on a new one coming
    // after those already open.
    std::vector<std::string> windows;
};

// A track whose height is 0 or less counts with the default height, so the first key that gives it
// a height of its own moves the sum by the real difference and not by the whole height.
int heights(const std::vector<Track>& tracks) {
    int sum = 0;
    for (const Track& t : tracks)
        sum += t.height > 0 ? t.height : editor::kDefaultTrackHeight;
    return sum;
}

// Copies everything by value, so a State taken before a key stays as it was while the key changes
// the Editor. It takes the main component because zoom, the full-screen monitor and the splits
// live outside the Editor.
State read(MainComponent& m) {
    Editor& e = m.editor;
    State s;
    s.undo = e.undoStack.size();
    s.redo = e.redoStack.size();
    // Calling back() on an empty stack is undefined, so an empty stack gives an empty name.
    s.lastStep = e.undoStack.empty() ? "" : e.undoStack.back().name.toStdString();
    s.playhead = e.playhead;
    s.tool = int(e.tool);
    s.snapping = e.snapping;
    s.selected = e.selection.size();
    s.clipboard = e.clipboard.size();
    for (const auto* tracks : {&e.sequence.video, &e.sequence.audio})
        for (const Track& t : *tracks)
            for (const Clip& c : t.clips) {
                ++s.clips;
                // Each end counts separately: a clip with a transition at its head and one at its
                // tail adds 2, which is how one key press can read "transitions +2".
                s.transitions += std::size_t(c.tin.exists()) + std::size_t(c.tout.exists());
            }
    s.videoHeights = heights(e.sequence.video);
    s.audioHeights = heights(e.sequence.audio);
    s.sourceMedia = e.sourceMedia;
    s.sourcePosition = e.sourcePosition;
    s.sourceIn = e.sourceIn;
    s.sourceOut = e.sourceOut;
    s.sourcePlaying = e.sourcePlaying;
    s.playing = e.engine.isPlaying();
    s.speed = e.engine.speed();
    s.stopAt = e.playStopFrame;
    s.returnTo = e.playReturnFrame;
    s.zoom = m.timeline.zoom;
    s.trimMode = e.trimMode;
    s.trimSide = e.trimSide;
    s.modified = e.modified;
    s.fullscreen = m.programMonitor.fullscreen != nullptr;
    s.rendering = e.renderRunning();
    s.bins = e.bins.size();
    DockingWorkspace& d = m.docking();
    // The order is main, top, bottom, right. The texts in the grave key test are written in this
    // same order, so a reordering here must be made there too.
    s.splits = fmt::format("{:.2f} {:.2f} {:.2f} {:.2f}", d.mainSplit().getRatio(), d.topSplit().getRatio(),
                           d.bottomSplit().getRatio(), d.rightSplit().getRatio());
    // The current tab of the active frame, or null while no frame is active.
    s.shown = PanelFrame::active != nullptr ? PanelFrame::active->currentComponent() : nullptr;
    for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
        s.windows.push_back(morvel::ComponentPeer::getPeer(i)->getComponent().getName().toStdString());
    return s;
}

// The changes from a to b, "; "-separated, in a fixed order.
std::string changes(const State& a, const State& b, MainComponent& m) {
    // One entry for each kind of change. The expected texts list theirs in the order of the tests
    // below, so moving a test breaks the rows that combine both kinds.
    std::vector<std::string> out;
    // Redo is tested first because a step put back on the undo stack would otherwise match the
    // next branch and be reported as a new step.
    if (b.redo < a.redo)
        out.push_back("redo");
    else if (b.undo > a.undo)
        out.push_back("step " + b.lastStep);
    else if (b.undo < a.undo)
        out.push_back("undo");
    // The new frame and not the distance moved: left from 45 reads "playhead 44".
    if (b.playhead != a.playhead)
        out.push_back(fmt::format("playhead {}", b.playhead));
    // A change of speed alone counts as well. When playback ends the speed is left out, so the
    // text is just "stop".
    if (b.playing != a.playing || b.speed != a.speed)
        out.push_back(b.playing ? fmt::format("play {}", b.speed) : "stop");
    if (b.stopAt != a.stopAt)
        out.push_back(fmt::format("stopAt {}", b.stopAt));
    if (b.returnTo != a.returnTo)
        out.push_back(fmt::format("returnTo {}", b.returnTo));
    if (b.tool != a.tool)
        out.push_back(fmt::format("tool {}", b.tool));
    if (b.snapping != a.snapping)
        out.push_back(fmt::format("snapping {}", int(b.snapping)));
    if (b.selected != a.selected)
        out.push_back(fmt::format("selection {}", b.selected));
    if (b.clipboard != a.clipboard)
        out.push_back(fmt::format("clipboard {}", b.clipboard));
    // The counts are unsigned, so they are cast before subtracting: 8 less 9 must give -1 and not
    // wrap to a huge number. The plus in the format prints a sign for gains too, as in "clips +2".
    if (b.clips != a.clips)
        out.push_back(fmt::format("clips {:+}", std::int64_t(b.clips) - std::int64_t(a.clips)));
    if (b.transitions != a.transitions)
        out.push_back(fmt::format("transitions {:+}", std::int64_t(b.transitions) - std::int64_t(a.transitions)));
    // Only the direction is named, which keeps the rows independent of the step in pixels.
    if (b.videoHeights != a.videoHeights)
        out.push_back(b.videoHeights > a.videoHeights ? "video taller" : "video shorter");
    if (b.audioHeights != a.audioHeights)
        out.push_back(b.audioHeights > a.audioHeights ? "audio taller" : "audio shorter");
    if (b.sourceMedia != a.sourceMedia)
        out.push_back(fmt::format("sourceMedia {}", b.sourceMedia));
    // Four decimals are enough to tell frames apart: one frame at 24 fps is 0.0417 s.
    if (b.sourcePosition != a.sourcePosition)
        out.push_back(fmt::format("sourcePosition {:.4f}", b.sourcePosition));
    // Printed in the shortest form, so 3.0 reads "3"; a cleared mark reads "-1".
    if (b.sourceIn != a.sourceIn)
        out.push_back(fmt::format("sourceIn {}", b.sourceIn));
    if (b.sourceOut != a.sourceOut)
        out.push_back(fmt::format("sourceOut {}", b.sourceOut));
    if (b.sourcePlaying != a.sourcePlaying)
        out.push_back(fmt::format("sourcePlaying {}", int(b.sourcePlaying)));
    // The factor against the old zoom, so the rows need not know the starting value: a zoom
    // multiplied by 1.5 reads "x1.50" and one divided by 1.5 reads "x0.67".
    if (b.zoom != a.zoom)
        out.push_back(fmt::format("zoom x{:.2f}", b.zoom / a.zoom));
    if (b.trimMode != a.trimMode)
        out.push_back(fmt::format("trimMode {}", int(b.trimMode)));
    if (b.trimSide != a.trimSide)
        out.push_back(fmt::format("trimSide {}", b.trimSide));
    // A step sets the flag too; only a change without one is worth naming.
    if (b.modified != a.modified && b.undo == a.undo)
        out.push_back(fmt::format("modified {}", int(b.modified)));
    if (b.fullscreen != a.fullscreen)
        out.push_back(fmt::format("fullscreen {}", int(b.fullscreen)));
    if (b.rendering != a.rendering)
        out.push_back(fmt::format("rendering {}", int(b.rendering)));
    if (b.bins != a.bins)
        out.push_back(fmt::format("bins {}", b.bins));
    // All four ratios are listed even when one moved.
    if (b.splits != a.splits)
        out.push_back("splits " + b.splits);
    if (b.shown != a.shown)
        out.push_back("shows " + m.docking().panelId(b.shown));
    // Starts at the old count, so it names windows that were added and says nothing about closed
    // ones. A window without a name is written as "-".
    for (std::size_t i = a.windows.size(); i < b.windows.size(); ++i)
        out.push_back("window " + (b.windows[i].empty() ? std::string("-") : b.windows[i]));
    // The separator is added from the second entry on. With no changes the result is empty, which
    // is what a row with an empty expectation compares against.
    std::string joined;
    for (const std::string& s : out)
        joined += (joined.empty() ? "" : "; ") + s;
    return joined;
}

// How the state is set up before the key.
enum class Before {
    plain,           // playhead 45, clip 4 selected, selection tool, nothing playing
    source,          // and the source monitor's tab current in the active frame, a 24 fps item open
    sourceMarked,    // and its In at 2 s and Out at 4 s
    marked,          // the sequence's In at 20 and Out at 80
    pair,            // clips 4 and 2 selected
    grouped,         // clip 1 selected (grouped with 5)
    linked,          // clip 2 selected (linked to 12)
    unlinked,        // clips 3 and 4 selected, clip 3's links removed
    noSelection,     // nothing selected, only V1 and A1 targeted
    clipboard,       // clip 4 copied
    playing,         // the sequence playing
    anotherTool,     // the hand tool
    // Entering trim mode also moves the playhead from 45 to 50, as the shift + T row shows. The
    // trim rows therefore count from 50: left gives 49 and shift + right gives 55.
    trimMode,        // trim mode at the cut nearest the playhead
    stepped,         // one "Add Marker" step
    undone,          // that step undone
    projectCurrent,  // the project panel's tab current in the active frame
    raised,          // clip 4 moved up to V2
    penMask,         // a pen mask in progress on clip 4
};

// One row: the key as createFromDescription() reads it, the state to set up, what keyPressed()
// must return, and the exact text changes() must give. A row with handled true and an empty text
// says the key is taken but alters nothing recorded in State.
struct Case {
    const char* key;
    Before before;
    bool handled;
    const char* expect;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.key << "\" before " << int(c.before);
}

// Each test calls prepare() first and then check(), once or several times. The fixture base
// supplies the main component, its Editor, the host that receives mouse events and a directory for
// files.
struct Keys : test::MainFixture {
    // The order matters: direct edits to the sequence come first, then the playhead and selection,
    // then whatever builds on the selection, and the dirty flag last. It returns void because the
    // ASSERT macros return from the function they stand in.
    void prepare(Before before) {
        Editor& e = *editor;
        if (before == Before::unlinked) {
            // The link is cleared on both the video and the audio track, and since the fields are
            // written directly, the Editor is told of the change afterwards.
            e.sequence.video[0].clips[2].link = 0;
            e.sequence.audio[0].clips[2].link = 0;
            e.sequenceDidChange(true);
        }
        // Starts at index 1, so the first video and first audio track stay targeted. From this
        // state cmd + K adds 2 clips and cmd + shift + K adds 4.
        if (before == Before::noSelection)
            for (auto* tracks : {&e.sequence.video, &e.sequence.audio})
                for (std::size_t i = 1; i < tracks->size(); ++i)
                    (*tracks)[i].targeted = false;
        // The frame most rows count from: left gives 44, shift + right gives 50.
        e.setPlayhead(45);
        switch (before) {
            case Before::pair:
                e.select({4, 2}, false);
                break;
            case Before::grouped:
                e.select({1}, false);
                break;
            case Before::linked:
                e.select({2}, false);
                break;
            case Before::unlinked:
                e.select({3, 4}, false);
                break;
            case Before::noSelection:
                e.clearSelection();
                break;
            // Every state not listed above starts with clip 4 selected, including the source,
            // clipboard and trim mode ones.
            default:
                e.select({4}, false);
                break;
        }
        // The path names no real file, so the item goes into the pool as offline. Its 24 fps and
        // the position of 3 s give the arrow rows their numbers: one frame back is 3 - 1/24 =
        // 2.9583, five frames on is 3 + 5/24 = 3.2083.
        if (before == Before::source || before == Before::sourceMarked) {
            MediaInfo item;
            item.kind = MediaKind::video;
            item.name = "Take";
            item.path = "/nowhere/take.mov";
            item.duration = 10.0;
            item.fps = 24.0;
            item.width = 1920;
            item.height = 1080;
            item.hasVideo = item.hasAudio = true;
            e.openInSource(e.mediaPool.addOffline(item));
            e.setSourcePosition(3.0);
            if (before == Before::sourceMarked) {
                e.sourceIn = 2.0;
                e.sourceOut = 4.0;
            }
            // Opening an item and making the monitor's tab current are separate steps, and the
            // source rows need both.
            main->showPanel(&main->sourceMonitor);
        }
        if (before == Before::marked) {
            e.sequence.in = 20;
            e.sequence.out = 80;
        }
        // Copies clip 4, so this must come after the selection above.
        if (before == Before::clipboard)
            e.copySelection();
        if (before == Before::playing)
            e.togglePlay();
        if (before == Before::anotherTool)
            e.setTool(Tool::hand);
        if (before == Before::trimMode) {
            ASSERT_TRUE(e.enterTrimMode());
        }
        // The undone state passes through here as well: the marker is added and then taken back
        // below, which leaves one step to redo.
        if (before == Before::stepped || before == Before::undone)
            e.addMarker();
        if (before == Before::undone)
            e.undo();
        // Gives alt + down room to move the clip back down; the assertion makes sure the clip
        // really went up.
        if (before == Before::raised) {
            ASSERT_TRUE(e.nudgeSelectionTrack(1));
        }
        // State does not record the pen mask, so the return and escape rows for it expect an empty
        // text: they show that no render started and that the selection stayed.
        if (before == Before::penMask)
            e.penMask = {{4, 0}};
        if (before == Before::projectCurrent) {
            // A bin chosen in the project panel by a click, which makes its frame active.
            e.newBin();
            // The panel is shown before its rows are read and their bounds are used for the click.
            main->showPanel(&main->project);
            const auto& rows = main->project.items();
            // The row's index in items() is also its index for itemBounds(), so the iterator's
            // distance from the start finds its rectangle.
            const auto bin = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.isBin; });
            ASSERT_NE(bin, rows.end());
            // The bounds are relative to the project panel while the host takes points in its own
            // coordinates, hence the conversion.
            const morvel::Point<int> p =
                host.getLocalPoint(&main->project, main->project.itemBounds(int(bin - rows.begin())).getCentre());
            // Press and release at the same point, so this is a click and not a drag.
            host.press(float(p.x), float(p.y));
            host.release(float(p.x), float(p.y));
            // Both conditions are checked here, so that a click that missed fails in the setup and
            // not as a puzzling result of the delete key.
            ASSERT_FALSE(main->project.binSelected().isEmpty());
            ASSERT_TRUE(MainComponent::activePanelShows(&main->project));
        }
        // Must stay last, as steps above can set the flag. If it were already set, a row such as
        // cmd + = would lose its "modified 1", because changes() sees no difference between set
        // and set.
        e.setDirty(false);
    }

    // Runs the case on a fresh state; the changes it made.
    void check(const Case& c) {
        // The key is attached to every failure below. c.before is not used in here; a test that
        // calls check() repeatedly carries its state from one key to the next.
        SCOPED_TRACE(c.key);
        const KeyPress key = KeyPress::createFromDescription(c.key);
        // Stops at a description that could not be parsed, before an invalid key is sent.
        ASSERT_TRUE(key.isValid());
        const State before = read(*main);
        EXPECT_EQ(main->keyPressed(key), c.handled);
        // The whole text is compared, so a side effect the row does not list fails it just as a
        // missing one does.
        EXPECT_EQ(changes(before, read(*main), *main), c.expect);
    }
};

// A new main component for every row: one key's effects never reach the next.
struct EveryRow : Keys, ::testing::WithParamInterface<Case> {};

// What prepare() does is finished before check() takes its first reading, so the setup's own steps
// do not appear in the result.
TEST_P(EveryRow, DoesWhatItsRowSays) {
    prepare(GetParam().before);
    check(GetParam());
}

using B = Before;
// clang-format off
const Case kCommandKeys[] = {
    {"cmd + left", B::plain, true, "step Nudge Left 1 Frame"},
    {"cmd + right", B::plain, true, "step Nudge Right 1 Frame"},
    {"cmd + shift + left", B::plain, true, "step Nudge Left 5 Frames"},
    {"cmd + shift + right", B::plain, true, "step Nudge Right 5 Frames"},
    {"cmd + =", B::plain, true, "video taller; modified 1"},
    {"cmd + +", B::plain, true, "video taller; modified 1"},
    {"cmd + shift + =", B::plain, true, "video taller; modified 1"},
    {"cmd + -", B::plain, true, "video shorter; modified 1"},
    {"cmd + shift + -", B::plain, true, "video shorter; modified 1"},
    {"cmd + ,", B::plain, true, "window Preferences"},
    {"cmd + A", B::plain, true, "selection 9"},
    {"cmd + shift + A", B::plain, true, "selection 0"},
    {"cmd + C", B::plain, true, "clipboard 1"},
    {"cmd + alt + C", B::plain, true, "step Add Caption; selection 0"},
    {"cmd + D", B::plain, true, "step Apply Default Transition; transitions +2"},
    {"cmd + shift + D", B::plain, true, "step Apply Default Transition"},
    {"cmd + shift + F", B::plain, true, "fullscreen 1; window Ardel"},
    {"cmd + F", B::plain, false, ""},
    {"cmd + G", B::pair, true, "step Group"},
    {"cmd + shift + G", B::grouped, true, "step Ungroup"},
    {"cmd + shift + I", B::plain, true, "window Properties"},
    {"cmd + shift + I", B::noSelection, true, ""},
    {"cmd + K", B::noSelection, true, "step Add Edit; clips +2"},
    {"cmd + shift + K", B::noSelection, true, "step Add Edit; clips +4"},
    // Keyboard Shortcuts, the Edit menu's item: never Add Edit.
    {"cmd + alt + K", B::noSelection, true, "window Preferences"},
    {"cmd + alt + shift + K", B::noSelection, true, "window Preferences"},
    {"cmd + L", B::linked, true, "step Unlink"},
    {"cmd + L", B::unlinked, true, "step Link"},
    {"cmd + M", B::plain, true, "shows export"},
    {"cmd + shift + M", B::plain, true, "playhead 10"},
    {"cmd + R", B::plain, true, "window Clip Speed / Duration"},
    {"cmd + T", B::plain, true, "step New Title; clips +1"},
    {"cmd + V", B::clipboard, true, "step Paste; playhead 75; clips +1; transitions -1"},
    {"cmd + shift + V", B::clipboard, true, "step Paste Insert; playhead 75; clips +5"},
    {"cmd + alt + V", B::clipboard, true, "window Paste Attributes"},
    {"cmd + X", B::plain, true, "step Clear; selection 0; clipboard 1; clips -1"},
    {"cmd + Z", B::stepped, true, "undo"},
    {"cmd + shift + Z", B::undone, true, "redo"},
    {"cmd + E", B::plain, false, ""},
    {"cmd + 1", B::plain, false, ""},
    {"cmd + space", B::plain, false, ""},
    {"cmd + escape", B::plain, false, ""},
};

// The end of the sequence is frame 230, as the end key shows, so shift + space plays from 0 and
// stops there. Shift + K instead stops at 95, 50 frames past the playhead, and notes 45 as the
// frame to return to. Q and W with the source monitor current are taken without effect, while the
// digits are not taken at all.
const Case kPlainKeys[] = {
    {"space", B::plain, true, "play 1"},
    {"space", B::source, true, "play 1; sourcePlaying 1"},
    {"shift + space", B::plain, true, "playhead 0; play 1; stopAt 230"},
    {"shift + space", B::source, true, "play 1; sourcePlaying 1"},
    {"J", B::plain, true, "play -1"},
    {"K", B::playing, true, "stop"},
    {"shift + K", B::plain, true, "playhead 0; play 1; stopAt 95; returnTo 45"},
    {"alt + K", B::plain, true, "playhead 0; play 1; stopAt 230"},
    {"L", B::plain, true, "play 1"},
    {"I", B::plain, true, "step Mark In"},
    {"I", B::source, true, "sourceIn 3; modified 1"},
    {"shift + I", B::marked, true, "playhead 20"},
    {"shift + I", B::plain, true, ""},
    {"shift + I", B::sourceMarked, true, "sourcePosition 2.0000"},
    {"shift + I", B::source, true, ""},
    {"alt + I", B::marked, true, "step Clear In"},
    {"alt + I", B::sourceMarked, true, "sourceIn -1; modified 1"},
    {"O", B::plain, true, "step Mark Out"},
    {"O", B::source, true, "sourceOut 3; modified 1"},
    {"shift + O", B::marked, true, "playhead 79"},
    {"shift + O", B::sourceMarked, true, "sourcePosition 4.0000"},
    {"alt + O", B::marked, true, "step Clear Out"},
    {"alt + O", B::sourceMarked, true, "sourceOut -1; modified 1"},
    {"X", B::plain, true, "step Mark Clip"},
    {"alt + X", B::marked, true, "step Clear In/Out"},
    {"alt + X", B::sourceMarked, true, "sourceIn -1; sourceOut -1; modified 1"},
    {"/", B::plain, true, "step Mark Selection"},
    {"M", B::plain, true, "step Add Marker"},
    {"shift + M", B::plain, true, "playhead 120"},
    {"Q", B::plain, true, "step Ripple Trim Previous Edit to Playhead; playhead 20; clips +2"},
    {"shift + Q", B::plain, true, "step Trim Previous Edit to Playhead; clips +2"},
    {"W", B::plain, true, "step Ripple Trim Next Edit to Playhead; clips +2"},
    {"shift + W", B::plain, true, "step Trim Next Edit to Playhead; clips +2"},
    {"Q", B::source, true, ""},
    {"W", B::source, true, ""},
    {"D", B::plain, true, "selection 4"},
    {"shift + D", B::plain, true, "step Apply Default Transition; transitions +2"},
    {"shift + E", B::plain, true, "step Enable"},
    {"E", B::plain, false, ""},
    {"F", B::plain, true, "sourceMedia 1"},
    {"S", B::plain, true, "snapping 0"},
    // Control (Super here) plays no part.
    {"ctrl + S", B::plain, true, "snapping 0"},
    {"T", B::plain, true, "tool 8"},
    {"shift + T", B::plain, true, "playhead 50; trimMode 1"},
    {"shift + T", B::trimMode, true, "trimSide 1"},
    {"V", B::anotherTool, true, "tool 0"},
    {"A", B::plain, true, "tool 12"},
    {"shift + A", B::plain, true, "tool 13"},
    {"B", B::plain, true, "tool 1"},
    {"N", B::plain, true, "tool 2"},
    {"R", B::plain, true, "tool 3"},
    {"C", B::plain, true, "tool 4"},
    {"Y", B::plain, true, "tool 5"},
    {"U", B::plain, true, "tool 6"},
    {"H", B::plain, true, "tool 7"},
    {"P", B::plain, true, "tool 9"},
    {"shift + P", B::plain, true, "tool 10"},
    {"G", B::plain, true, "tool 11"},
    {",", B::source, true, "step Insert; selection 2; clips +6"},
    {".", B::source, true, "step Overwrite; selection 2; clips -3; transitions -1"},
    {";", B::plain, true, "step Lift; selection 0; clips -9; transitions -1"},
    {"'", B::plain, true, "step Extract; selection 0; clips -9; transitions -1"},
    {"=", B::plain, true, "zoom x1.50"},
    {"+", B::plain, true, "zoom x1.50"},
    {"shift + =", B::plain, true, "video taller; audio taller; modified 1"},
    {"alt + =", B::plain, true, "audio taller; modified 1"},
    {"alt + shift + =", B::plain, true, "audio taller; modified 1"},
    {"-", B::plain, true, "zoom x0.67"},
    {"shift + -", B::plain, true, "video shorter; audio shorter; modified 1"},
    {"alt + -", B::plain, true, "audio shorter; modified 1"},
    {"\\", B::plain, true, "zoom x0.56"},
    {"1", B::plain, false, ""},
    {"9", B::plain, false, ""},
    {"0", B::plain, false, ""},
};

// The same arrow has several meanings, chosen by state: left from 45 gives 44, in trim mode it
// rolls the cut from 50 to 49, and with the source monitor current it moves the source position.
// The two clip nudges with alt leave the playhead where it was.
const Case kRemainingKeys[] = {
    {"alt + left", B::plain, true, "step Nudge Left 1 Frame"},
    {"alt + shift + right", B::plain, true, "step Nudge Right 5 Frames"},
    // With the source monitor current Option is no nudge: the source position moves.
    {"alt + left", B::source, true, "sourcePosition 2.9583"},
    {"alt + up", B::plain, true, "step Nudge Clip Up"},
    {"alt + down", B::raised, true, "step Nudge Clip Down"},
    {"left", B::trimMode, true, "step Rolling Edit; playhead 49"},
    {"shift + right", B::trimMode, true, "step Rolling Edit; playhead 55"},
    {"home", B::plain, true, "playhead 0"},
    {"end", B::plain, true, "playhead 230"},
    {"left", B::plain, true, "playhead 44"},
    {"shift + right", B::plain, true, "playhead 50"},
    {"left", B::source, true, "sourcePosition 2.9583"},
    {"shift + right", B::source, true, "sourcePosition 3.2083"},
    {"up", B::noSelection, true, "playhead 0"},
    {"down", B::plain, true, "playhead 50"},
    {"shift + up", B::noSelection, true, "playhead 20"},
    {"shift + down", B::plain, true, "playhead 50"},
    {"delete", B::plain, true, "step Clear; selection 0; clips -1"},
    {"backspace", B::plain, true, "step Clear; selection 0; clips -1"},
    {"shift + delete", B::plain, true, "step Ripple Delete; selection 0; clips -1"},
    {"alt + backspace", B::plain, true, "step Ripple Delete; selection 0; clips -1"},
    // The project panel's items are deleted, never the selected clip.
    {"delete", B::projectCurrent, true, "modified 1; bins 0"},
    {"return", B::plain, true, "rendering 1"},
    // A pen mask being drawn is finished first, and that is all the key does.
    {"return", B::penMask, true, ""},
    {"escape", B::penMask, true, ""},
    {"escape", B::anotherTool, true, "tool 0; selection 0"},
    {"escape", B::trimMode, true, "trimMode 0"},
    {"tab", B::plain, false, ""},
    {"F5", B::plain, false, ""},
    {"page up", B::plain, false, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(CommandKeys, EveryRow, ::testing::ValuesIn(kCommandKeys));
// The prefix tells which table a failing test comes from. The number after it is the row's index
// from 0, so inserting a row renumbers those below it.
INSTANTIATE_TEST_SUITE_P(PlainKeys, EveryRow, ::testing::ValuesIn(kPlainKeys));
INSTANTIATE_TEST_SUITE_P(RemainingKeys, EveryRow, ::testing::ValuesIn(kRemainingKeys));

// Runs on one main component throughout, so the order of the checks counts: each assignment stays
// in force for the keys after it.
TEST_F(Keys, AReassignedCommandMovesWithItsKey) {
    prepare(Before::plain);
    main->shortcuts.assign("marker", KeyPress::createFromDescription("F5"));
    check({"M", Before::plain, false, ""});
    // Nor a variant of its old key, which stood for it only while it was there.
    check({"alt + M", Before::plain, false, ""});
    // The table of remaining keys shows F5 unhandled by default, so it is the assignment that
    // makes it act here.
    check({"F5", Before::plain, true, "step Add Marker"});
    // A user key on another command's default: the command follows the user's key.
    main->shortcuts.assign("snap", KeyPress::createFromDescription("M"));
    // The text must be the snapping change alone: a marker step beside it would mean M still
    // reached its former command.
    check({"M", Before::plain, true, "snapping 0"});
    check({"S", Before::plain, false, ""});
}

// Presses the key twice for each frame: the first press must give the ratios in that row, the
// second must bring back those read at the start.
TEST_F(Keys, TheGraveKeyEnlargesTheActiveFrameAndGivesTheWorkspaceBack) {
    prepare(Before::plain);
    struct Row {
        PanelFrame* frame;
        // The splits text expected while this frame is enlarged.
        const char* on;
    };
    DockingWorkspace& d = main->docking();
    main->setWorkspace(1);
    const std::string color = read(*main).splits;
    // The rows repeat the ratios that enlarging leaves alone, so they hold for this layout only.
    // For the timeline frame the main ratio goes from 0.62 to 0.08 and the bottom one from 0.25 to
    // 0.05, while 0.36 and 0.74 stay.
    ASSERT_EQ(color, "0.62 0.36 0.25 0.74");
    for (const Row& r : {Row{&d.timelineFrame(), "0.08 0.36 0.05 0.74"},
                         {&d.topLeft(), "0.92 0.92 0.25 0.74"},
                         {&d.topRight(), "0.92 0.08 0.25 0.74"},
                         {&d.bottomLeft(), "0.08 0.36 0.92 0.74"},
                         {&d.right(), "0.08 0.36 0.25 0.74"}}) {
        SCOPED_TRACE(d.frameName(r.frame));
        // The key acts on the active frame, so the frame is activated before the press.
        r.frame->activate();
        EXPECT_TRUE(main->keyPressed(KeyPress('`')));
        EXPECT_TRUE(MainComponent::frameMaximised);
        EXPECT_EQ(read(*main).splits, r.on);
        EXPECT_TRUE(main->keyPressed(KeyPress('`')));
        // The flag is a static member, shared by all rows, so it has to be off again before the
        // next frame's turn.
        EXPECT_FALSE(MainComponent::frameMaximised);
        EXPECT_EQ(read(*main).splits, color);
    }
}

// Calls the decision function directly with made-up states, so no window, render or download is
// needed to test the order.
TEST(EscapeOrder, TrimModeThenARenderThenADownloadAloneThenFullScreen) {
    using keys::EscapeStep;
    struct Row {
        // The four flags stand for trim mode, a download, a render and full screen, in that order.
        // With both running, {false, true, true, true} cancels the render; the download's turn
        // comes when the render flag is off, as in {false, true, false, true}.
        keys::EscapeState state;
        EscapeStep step;
    };
    // clang-format off
    for (const Row& r : {Row{{true, true, true, true}, EscapeStep::exitTrimMode},
                         {{false, true, true, true}, EscapeStep::cancelRender},
                         {{false, true, false, true}, EscapeStep::cancelDownload},
                         {{false, false, true, false}, EscapeStep::cancelRender},
                         {{false, false, false, true}, EscapeStep::closeFullscreen},
                         {{false, false, false, false}, EscapeStep::clearSelection}}) {
        // clang-format on
        EXPECT_EQ(keys::escapeStep(r.state), r.step);
    }
}

// A download held by a stand-in downloader that waits for a gate file: Escape cancels it, and
// the Escape cancels nothing else first.
TEST_F(Keys, EscapeCancelsADownloadThatRunsAlone) {
    // The hand tool and the selected clip are there as witnesses: an Escape that got as far as
    // clearing the selection would read "tool 0; selection 0".
    prepare(Before::anotherTool);
    const std::filesystem::path tool = dir / "yt-dlp";
    {
        // The inner block closes the stream, so the script is fully written and no longer open for
        // writing when it is run.
        std::ofstream script(tool);
        // The script ignores its arguments and looks for the gate file every 0.05 s, so it runs
        // for as long as the test wants.
        script << "#!/bin/sh\nwhile [ ! -e '" << (dir / "gate").string() << "' ]; do sleep 0.05; done\n";
    }
    // A file made by ofstream has no execute permission, and the script needs it to be started.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    editor->download =
        std::make_unique<urlimport::Download>("https://example.invalid/video", dir.path(), urlimport::Quality::h264,
                                              urlimport::Tools{morvel::String(tool.string()), {}});
    // The download must still be running when the key arrives, or there would be nothing to
    // cancel.
    ASSERT_FALSE(editor->download->done.load());
    check({"escape", Before::anotherTool, true, ""});
    // The request is visible as a flag on the download, which still exists at this point even
    // though its script may not have ended.
    EXPECT_TRUE(editor->download->cancel.load());
    // The temporary stream creates the gate file and closes it at once, so the script's loop can
    // end.
    std::ofstream(dir / "gate").put('1');
    // Destroyed here, after the gate is open and while the script's directory is still in place.
    editor->download.reset();
}

}  // namespace
}  // namespace ardel
