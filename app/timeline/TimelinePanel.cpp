// The panel's construction, its top bar, its reactions to the Editor and the captions lane press.
#include "app/timeline/TimelinePanel.h"

#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/timeline/internal/PixelMath.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Theme.h"
#include "framework/gui/MouseEvent.h"

namespace ardel {

using namespace timeline;

// Wires the top bar to the Editor in both directions: controls call Editor operations, and the
// Editor's listener callbacks copy its state back into the controls and repaint. Construction
// registers the panel as a listener and as the zoom-to-fit handler, and destruction withdraws
// both, so the Editor must outlive the panel. Callbacks that may alter the render bar also raise
// cacheEpoch_, which is part of the key its look-ups are kept under. A press in the captions lane
// is handled here too, and either opens a caption gesture or moves the playhead.
TimelinePanel::TimelinePanel(Editor& e)
    : editor(e),
      snapButton(theme::Icon::snap, tr("Snap in Timeline (S)"), [this] { editor.setSnapping(!editor.snapping); }),
      linkButton(theme::Icon::link, tr("Linked Selection"),
                 [this] { editor.setLinkedSelection(!editor.linkedSelection); }),
      markerButton(theme::Icon::marker, tr("Add Marker (M)"), [this] { editor.addMarker(); }),
      settingsButton(theme::Icon::wrench, tr("Sequence Settings"), [this] { showSequenceSettings(editor, this); }),
      voiceoverButton(theme::Icon::microphone, tr("Record Voiceover (to the targeted audio track, from the playhead)"),
                      [this] {
                          if (editor.voiceoverRecording()) {
                              editor.stopVoiceover();
                              return;
                          }
                          const morvel::String error = editor.startVoiceover(true);
                          if (!error.isEmpty())
                              showMessage(this, tr("Voiceover"), error);
                      }),
      newSequenceButton(theme::Icon::plus, tr("New Sequence"), [this] { editor.newSequence(); }) {
    timecode.onChange = [this](std::int64_t frame) { editor.setPlayhead(frame); };
    sequenceBox.onChange = [this] {
        const int id = sequenceBox.getSelectedId();
        if (id >= 1 && id != editor.sequence.id)
            editor.openSequence(id);
    };
    setOpaque(true);
    setWantsKeyboardFocus(false);
    for (morvel::Component* c :
         std::initializer_list<morvel::Component*>{&timecode, &snapButton, &linkButton, &markerButton, &settingsButton,
                                                   &voiceoverButton, &sequenceBox, &newSequenceButton})
        addAndMakeVisible(*c);
    timecode.setFrame(editor.playhead, editor.sequence.fps);
    refreshSequenceBox();
    editor.listeners.push_back(this);
    editor.onZoomToFit = [this] { zoomToFit(); };
    toolChanged();
}

TimelinePanel::~TimelinePanel() {
    // The handler captures this panel, so it must not stay in the Editor once the panel is gone.
    editor.onZoomToFit = nullptr;
    std::erase(editor.listeners, static_cast<Editor::Listener*>(this));
}

void TimelinePanel::resized() {
    setScrollY(scrollY);
    // One row 26 high at y = 4, from x = 8 to 8 before the right edge; widths cut to what is left.
    int x = 8;
    const int right = std::max(getWidth() - 8, 8);
    const auto place = [&](morvel::Component& c, int width, int gapAfter, int inset = 0) {
        // Near the right edge a control shrinks, to nothing if need be, instead of overflowing. In
        // a panel 400 wide, right is 392 and the chooser starts at x = 318, so it gets 74 of its
        // 200 pixels and the button after it gets 0.
        const int w = std::clamp(right - x, 0, width);
        c.setBounds(x, 4 + inset, w, 26 - 2 * inset);
        x = std::min(x + width + gapAfter, right);
    };
    place(timecode, 152, 8);
    for (IconButton* b : {&snapButton, &linkButton, &markerButton, &settingsButton, &voiceoverButton})
        place(*b, 26, 2);
    x = std::min(x + 10, right);
    place(sequenceBox, 200, 2, 1);
    place(newSequenceButton, 26, 0);
}

void TimelinePanel::sequenceChanged() {
    ++cacheEpoch_;
    // A rename inside an edit (Sequence Settings, undo, redo) tells only this.
    if (!sequenceBoxIsCurrent())
        refreshSequenceBox();
    repaint();
}

void TimelinePanel::renderCacheChanged() {
    ++cacheEpoch_;
    repaint();
}

void TimelinePanel::playheadMoved() {
    timecode.setFrame(editor.playhead, editor.sequence.fps);
    // Following the playhead during playback can scroll the panel, and a changed scrollX is how
    // that is noticed below.
    const double before = scrollX;
    if (editor.engine.isPlaying())
        ensurePlayheadVisible();
    if (scrollX != before)
        return;  // the jump repainted everything
    // Only the columns of the old and the new playhead (line and head) change.
    const int x = nearestPixel(xOf(double(editor.playhead)));
    // The old column has to be repainted to erase the line there, the new one to draw it. A
    // playhead at column 300 repaints x 293 to 308. Before a paint has recorded a column,
    // paintedPlayheadX_ is kNoPlayhead and is skipped.
    for (const int column : {paintedPlayheadX_, x})
        if (column != kNoPlayhead)
            repaint(column - 7, kTopBarHeight, 16, getHeight() - kTopBarHeight);
}

void TimelinePanel::toolChanged() {
    snapButton.active = editor.snapping;
    linkButton.active = editor.linkedSelection;
    snapButton.repaint();
    linkButton.repaint();
    repaint();
}

void TimelinePanel::playStateChanged() {
    voiceoverButton.active = editor.voiceoverRecording();
    voiceoverButton.repaint();
}

void TimelinePanel::sequencesChanged() {
    ++cacheEpoch_;
    refreshSequenceBox();
    repaint();
}

namespace {

// Both the filling of the chooser and the check that it is current use this text. If the two
// differed, the check would fail for such a row and the box would be rebuilt on every sequence
// change.
morvel::String chooserText(const morvel::String& name, bool multicam) {
    return multicam ? name + "  [MC]" : name;
}

}  // namespace

void TimelinePanel::refreshSequenceBox() {
    // The box is cleared and reselected without notification, so a refresh does not run onChange
    // as if the user had picked a sequence.
    sequenceBox.clear(morvel::noNotification);
    for (const Editor::SequenceInfo& row : editor.sequenceList())
        sequenceBox.addItem(chooserText(row.name, row.multicam), row.id);
    sequenceBox.setSelectedId(editor.sequence.id, morvel::noNotification);
}

bool TimelinePanel::sequenceBoxIsCurrent() const {
    // editor.sequences leaves out the active sequence, hence the extra one: with two others the
    // box must hold three items. The count catches added or removed sequences, the texts below
    // catch renames.
    if (sequenceBox.getNumItems() != int(editor.sequences.size()) + 1 ||
        sequenceBox.getSelectedId() != editor.sequence.id)
        return false;
    const auto shows = [this](const Sequence& s) {
        const int index = sequenceBox.indexOfItemId(s.id);
        return index >= 0 && sequenceBox.getItemText(index) == chooserText(s.name, s.multicam);
    };
    return shows(editor.sequence) && std::all_of(editor.sequences.begin(), editor.sequences.end(), shows);
}

bool TimelinePanel::captionMouseDown(const morvel::MouseEvent& e) {
    const Sequence& s = editor.sequence;
    // Without captions the lane does not exist and its rows belong to the lanes below, so the
    // press is left to the caller. True means the press was used up, even where it changed
    // nothing.
    if (s.captions.empty() || e.y < kRulerBottom || e.y >= kRulerBottom + kCaptionsHeight)
        return false;
    // Cleared first, so a press on the header or on empty lane space leaves no caption drag
    // behind.
    captionDragKind = 0;
    if (e.x < kHeaderWidth) {
        if (e.x >= 116 && e.x < 138)
            editor.setCaptionsVisible(!s.captionsVisible);
        return true;
    }
    const double x = e.position.x;
    for (std::size_t i = 0; i < s.captions.size(); ++i) {
        const Caption& c = s.captions[i];
        const double xs = xOf(double(c.start)), xe = xOf(double(c.end));
        // A caption can be caught up to 4 pixels outside its ends. Where the reaches of two
        // captions overlap, the earlier one in the list wins.
        if (x < xs - 4 || x > xe + 4)
            continue;
        editor.selectCaption(int(i));
        captionIndex = int(i);
        captionOriginal = c;
        // 2 is a press near the start, 3 near the end, 1 on the body. For a caption drawn from x =
        // 300 to 400, a press at 304 gives 2, at 397 gives 3 and at 350 gives 1. On a very narrow
        // caption the start wins, as it is tested first.
        captionDragKind = std::abs(x - xs) <= 5 ? 2 : std::abs(x - xe) <= 5 ? 3 : 1;
        editor.beginGesture("Move Caption");
        repaint();
        return true;
    }
    // Empty lane space drops both the caption and the clip selection and puts the playhead on the
    // frame under the pointer, never below 0.
    editor.selectCaption(-1);
    editor.clearSelection();
    editor.setPlayhead(std::max<std::int64_t>(floorFrame(frameAt(x)), 0));
    return true;
}

}  // namespace ardel
