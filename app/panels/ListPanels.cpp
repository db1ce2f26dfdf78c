/*
 * Draws rows of fixed height straight from the Editor's vectors and turns clicks back into row
 * indices with the same arithmetic, with no row objects or cached layout between. Painting puts
 * row i at header + height * i and the mouse methods undo that, so the literal sizes in both must
 * change together. Rows do not scroll, except in the history, where painting and clicking share
 * firstShown(). A click ends in an Editor call, and the new picture comes with the repaint from a
 * listener callback. Captions also own a button row and run the import and export choosers.
 */
#include "app/panels/ListPanels.h"

#include <algorithm>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/model/values/Timecode.h"
#include "app/ui/Dialogs.h"
#include "app/ui/UserFiles.h"
#include "framework/gui/Application.h"

namespace ardel {

using morvel::Colour;
using morvel::Justification;
using morvel::Rectangle;
using theme::Icon;

namespace {

// Negative sizes become 0, because callers subtract fixed margins from the panel's width: at w =
// 100 the queue's summary, w - 140, would otherwise be -40 wide.
Rectangle<float> fl(float x, float y, float w, float h) {
    return {x, y, std::max(w, 0.0f), std::max(h, 0.0f)};
}

// The text is centred in the area below `top`, the header's height, not in the whole panel.
void emptyText(morvel::Graphics& g, const char* text, int top, int width, int height) {
    g.setFont(theme::font(12, false));
    g.setColour(Colour(0xff8a8a8a));
    g.drawText(tr(text), fl(0, float(top), float(width), float(height - top)), Justification::centred);
}

}  // namespace

// Opaque promises that paint covers the full area, which the panels keep by filling it before they
// draw. The Editor holds a raw pointer to the panel from here on, and the panel a reference to the
// Editor, so the Editor must outlive it.
EditorListPanel::EditorListPanel(Editor& editor) : editor_(editor) {
    setOpaque(true);
    editor_.listeners.push_back(this);
}

// Takes the pointer out again, or the Editor's next notification would call a destroyed panel.
EditorListPanel::~EditorListPanel() {
    std::erase(editor_.listeners, this);
}

Colour EditorListPanel::rowColour(int i) {
    return Colour(i % 2 == 0 ? 0xff202020 : 0xff1c1c1c);
}

// ---- markers ----

bool MarkersPanel::isHighlighted(int index) const {
    // Both ends count: a marker at 100 with duration 20 is lit from 100 to 120 inclusive, one with
    // duration 0 at 100 alone. The index is not checked, so it must be a valid one.
    const Marker& m = editor_.sequence.markers[std::size_t(index)];
    return m.frame <= editor_.playhead && editor_.playhead <= m.frame + std::max<std::int64_t>(m.duration, 0);
}

void MarkersPanel::paint(morvel::Graphics& g) {
    const int w = getWidth();
    // Left edge of the In column; the others follow at fixed steps, so only Name and Comments grow
    // with the panel. At w = 500, c is 166, Out is at 256, Duration at 346 and Comments at 436.
    const float c = 26.0f + 0.28f * float(w);
    g.fillAll(Colour(0xff1e1e1e));
    g.setColour(Colour(0xff252525));
    g.fillRect(Rectangle<int>{0, 0, w, 24});
    g.setFont(theme::font(11, false));
    g.setColour(Colour(0xff8a8a8a));
    const float columns[] = {26.0f, c, c + 90.0f, c + 180.0f, c + 270.0f};
    const char* titles[] = {"Name", "In", "Out", "Duration", "Comments"};
    for (int i = 0; i < 5; ++i)
        g.drawText(tr(titles[i]), fl(columns[i], 0, 120, 24), Justification::centredLeft);
    const std::vector<Marker>& markers = editor_.sequence.markers;
    if (markers.empty()) {
        emptyText(g, "No markers (add with M)", 24, w, getHeight());
        return;
    }
    const double fps = editor_.sequence.fps;
    for (int i = 0; i < int(markers.size()); ++i) {
        const int y = 24 + 24 * i;
        // Later rows lie still lower, so a long list costs no more than the rows that fit.
        if (y > getHeight())
            break;
        const Marker& m = markers[std::size_t(i)];
        g.setColour(isHighlighted(i) ? Colour(0xff2d4a6e) : rowColour(i));
        g.fillRect(Rectangle<int>{0, y, w, 24});
        g.setColour(Colour(m.colour));
        g.fillRoundedRectangle(fl(8, float(y + 6), 12, 12), 2.0f);
        g.setFont(theme::font(12, false));
        g.setColour(Colour(0xffc8c8c8));
        // Ends at c - 6, which leaves a small gap before the In column.
        g.drawText(m.name.toStdString(), fl(26, float(y), c - 32.0f, 24), Justification::centredLeft);
        g.setFont(theme::monoFont(11));
        g.setColour(Colour(0xff3aa0ff));
        g.drawText(timecode(m.frame, fps).toStdString(), fl(c, float(y), 88, 24), Justification::centredLeft);
        // The end is derived from start and length: frame 100 with duration 20 shows the timecode
        // of 120.
        g.drawText(timecode(m.frame + m.duration, fps).toStdString(), fl(c + 90.0f, float(y), 88, 24),
                   Justification::centredLeft);
        g.drawText(timecode(m.duration, fps).toStdString(), fl(c + 180.0f, float(y), 88, 24),
                   Justification::centredLeft);
        g.setFont(theme::font(11, false));
        g.setColour(Colour(0xff8a8a8a));
        // Comments take what is left: 60 pixels at w = 500, and none at w = 400, where the
        // difference is negative and fl makes it 0.
        g.drawText(m.comment.toStdString(), fl(c + 270.0f, float(y), float(w) - (c + 270.0f) - 4.0f, 24),
                   Justification::centredLeft);
    }
}

void MarkersPanel::mouseDown(const morvel::MouseEvent& e) {
    // Must come before the division, which truncates toward zero: y = 10 would give (10 - 24) / 24
    // = 0 and pick the first marker from the header.
    if (e.y < 24)
        return;
    const int i = (e.y - 24) / 24;
    // A click below the last row gives an index past the end and does nothing.
    if (i < int(editor_.sequence.markers.size())) {
        // Stopped before the jump, since running playback would carry the playhead on from the
        // marker.
        editor_.stopPlayback();
        editor_.setPlayhead(editor_.sequence.markers[std::size_t(i)].frame);
    }
}

void MarkersPanel::mouseDoubleClick(const morvel::MouseEvent& e) {
    if (e.y < 24)
        return;
    if (const int i = (e.y - 24) / 24; i < int(editor_.sequence.markers.size()))
        showMarkerDialog(editor_, i, this);
}

// ---- captions ----

CaptionsPanel::CaptionsPanel(Editor& editor) : EditorListPanel(editor) {
    // The order here is the order from left to right in resized(). The callbacks hold a raw
    // `this`, which the panel's ownership of the buttons allows, and selectedCaption is read at
    // the click, not now.
    buttons_ = {
        std::make_unique<IconButton>(Icon::newItem, tr("Add Caption at Playhead"),
                                     [this] { editor_.addCaption(tr("Caption")); }),
        std::make_unique<IconButton>(Icon::trash, tr("Delete Caption"),
                                     [this] { editor_.deleteCaption(editor_.selectedCaption); }),
        std::make_unique<IconButton>(Icon::folder, tr("Import Captions (.srt / .vtt)..."), [this] { importDialog(); }),
        std::make_unique<IconButton>(Icon::filmStrip, tr("Export Captions (.srt / .vtt)..."),
                                     [this] { exportDialog(); }),
        std::make_unique<IconButton>(Icon::text, tr("Caption Style..."),
                                     [this] { showCaptionStyleDialog(editor_, this); }),
    };
    for (const auto& b : buttons_)
        addAndMakeVisible(b.get());
}

CaptionsPanel::Highlight CaptionsPanel::highlightOf(int index) const {
    // Selection wins over the playhead, so a selected caption keeps its colour while it plays.
    if (index == editor_.selectedCaption)
        return Highlight::selected;
    const Caption& c = editor_.sequence.captions[std::size_t(index)];
    // The end is exclusive, unlike a marker's: with captions 10 to 20 and 20 to 30, frame 20
    // lights the second alone.
    return c.start <= editor_.playhead && editor_.playhead < c.end ? Highlight::playhead : Highlight::none;
}

void CaptionsPanel::resized() {
    // 24 pixel buttons with gaps of 4; the fifth ends at x = 142, and y 4 to 26 keeps them inside
    // the 30 pixel header.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setBounds(6 + 28 * int(i), 4, 24, 22);
}

void CaptionsPanel::paint(morvel::Graphics& g) {
    const int w = getWidth();
    const std::vector<Caption>& captions = editor_.sequence.captions;
    g.fillAll(Colour(0xff1e1e1e));
    g.setFont(theme::font(11, false));
    g.setColour(Colour(0xff8a8a8a));
    g.drawText(trf("{} captions", captions.size()).toStdString(), fl(float(w - 140), 0, 132, 30),
               Justification::centredRight);
    if (captions.empty()) {
        emptyText(g, "No captions: add with + or import an .srt", 30, w, getHeight());
        return;
    }
    const double fps = editor_.sequence.fps;
    for (int i = 0; i < int(captions.size()); ++i) {
        const int y = 30 + 36 * i;
        if (y > getHeight())
            break;
        const Caption& c = captions[std::size_t(i)];
        const Highlight h = highlightOf(i);
        g.setColour(h == Highlight::selected   ? Colour(0xff3b3456)
                    : h == Highlight::playhead ? Colour(0xff2a2a36)
                                               : rowColour(i));
        g.fillRect(Rectangle<int>{0, y, w, 36});
        g.setFont(theme::monoFont(10.5f));
        g.setColour(Colour(0xff3aa0ff));
        g.drawText(timecode(c.start, fps).toStdString(), fl(8, float(y + 3), 92, 14), Justification::centredLeft);
        g.drawText(timecode(c.end, fps).toStdString(), fl(8, float(y + 19), 92, 14), Justification::centredLeft);
        g.setFont(theme::font(12, false));
        g.setColour(Colour(0xffc8c8c8));
        // Starts right of the timecodes, which end at x = 100, and wraps to at most two lines. The
        // width is held at 0 by hand because this integer rectangle does not go through fl.
        g.drawFittedText(c.text.toStdString(), Rectangle<int>{106, y + 2, std::max(w - 112, 0), 32},
                         Justification::centredLeft, 2);
    }
}

void CaptionsPanel::mouseDown(const morvel::MouseEvent& e) {
    if (e.y < 30)
        return;
    // Undoes paint's layout: y = 70 gives 40 / 36 = 1, the second caption.
    const int i = (e.y - 30) / 36;
    if (i < int(editor_.sequence.captions.size())) {
        editor_.stopPlayback();
        editor_.setPlayhead(editor_.sequence.captions[std::size_t(i)].start);
        editor_.selectCaption(i);
    }
}

void CaptionsPanel::mouseDoubleClick(const morvel::MouseEvent& e) {
    if (e.y < 30)
        return;
    if (const int i = (e.y - 30) / 36; i < int(editor_.sequence.captions.size()))
        showCaptionDialog(editor_, i, this);
}

void CaptionsPanel::importDialog() {
    const auto chosen = morvel::openFileDialog(std::string(tr("Import Captions")),
                                               {morvel::FileFilter{std::string(tr("Captions")), {"srt", "vtt"}}},
                                               editor_.projectFolder().getPath());
    if (!chosen)
        return;
    // An empty string means success; otherwise its text is shown to the user.
    if (const morvel::String error = editor_.importCaptions(morvel::File(morvel::String(chosen->string())));
        !error.isEmpty())
        showMessage(this, tr("Import Captions"), error);
}

morvel::String CaptionsPanel::proposedExportName() const {
    // The name comes from the project (or a client): "/" or ".." must not steer the chooser.
    return morvel::String(safeFileName(editor_.sequence.name.toStdString()).toStdString() + ".srt");
}

void CaptionsPanel::exportDialog() {
    // With no captions there is nothing to write, so the chooser does not open.
    if (editor_.sequence.captions.empty())
        return;
    // SubRip is listed first, in line with the .srt ending of the proposed name.
    const auto chosen = morvel::saveFileDialog(std::string(tr("Export Captions")),
                                               {morvel::FileFilter{std::string(tr("SubRip")), {"srt"}},
                                                morvel::FileFilter{std::string(tr("WebVTT")), {"vtt"}}},
                                               editor_.projectFolder().getPath(), proposedExportName().toStdString());
    if (!chosen)
        return;
    if (const morvel::String error = editor_.exportCaptions(morvel::File(morvel::String(chosen->string())));
        !error.isEmpty())
        showMessage(this, tr("Export Captions"), error);
}

// ---- history ----

int HistoryPanel::firstShown() const {
    // n steps make n + 1 positions, 0 to n: position k is the state after k steps, and 0 is the
    // state before the first one.
    const int n = int(editor_.undoStack.size() + editor_.redoStack.size());
    const int current = int(editor_.undoStack.size());
    const int visible = std::max(1, getHeight() / 22);
    // With height 220 (10 rows), 20 undo and 10 redo steps this is min(23, 31) - 10 = 13, so rows
    // 13 to 22 show and the current 20 has two below it. A history that fits starts at 0.
    return std::max(0, std::min(current + 3, n + 1) - visible);
}

void HistoryPanel::paint(morvel::Graphics& g) {
    // Only the visible positions' names are read: undo steps oldest first, then redo steps.
    const int current = int(editor_.undoStack.size());
    const int n = current + int(editor_.redoStack.size());
    const auto nameAt = [&](int k) -> const morvel::String& {
        // Valid for k from 1 to n only. The next step to redo is at the back of redoStack, so that
        // part is read backwards: with 3 undo and 2 redo steps, k = 4 reads redoStack[1] and k = 5
        // reads redoStack[0].
        return k <= current ? editor_.undoStack[std::size_t(k - 1)].name
                            : editor_.redoStack[editor_.redoStack.size() - std::size_t(k - current)].name;
    };
    const int w = getWidth();
    g.fillAll(Colour(0xff1e1e1e));
    const int first = firstShown();
    for (int k = first; k <= n; ++k) {
        const int y = 22 * (k - first);
        if (y > getHeight())
            break;
        // Striped by position, not by screen row, so a step keeps its shade when the list shifts.
        g.setColour(k == current ? Colour(0xff2d4a6e) : rowColour(k));
        g.fillRect(Rectangle<int>{0, y, w, 22});
        g.setFont(theme::font(12, k == current));
        g.setColour(k <= current ? Colour(0xffc8c8c8) : theme::textDim.withAlpha(0.6f));
        // Position 0 has no step and so no name; nameAt(0) would index before the start of
        // undoStack.
        const morvel::String text = k == 0 ? morvel::String(tr("Open")) : tr(nameAt(k));
        g.drawText(text.toStdString(), fl(10, float(y), float(w - 20), 22), Justification::centredLeft);
    }
}

void HistoryPanel::mouseDown(const morvel::MouseEvent& e) {
    const int k = firstShown() + e.y / 22;
    // The check on e.y is needed because -5 / 22 is 0 and would pass as the first row. The upper
    // limit drops clicks below the last position.
    if (e.y >= 0 && k >= 0 && k <= int(editor_.undoStack.size() + editor_.redoStack.size()))
        editor_.jumpToHistory(k);
}

// ---- export queue ----

bool ExportQueuePanel::exportRunning() const {
    // The flag is atomic and can be set from another thread; acquire makes what was written before
    // a matching release store visible here too.
    return editor_.queueJob.running->load(std::memory_order_acquire);
}

void ExportQueuePanel::paint(morvel::Graphics& g) {
    using State = Editor::QueueItem::State;
    const int w = getWidth();
    const std::vector<Editor::QueueItem>& queue = editor_.exportQueue;
    const bool running = exportRunning();
    g.fillAll(Colour(0xff1e1e1e));
    // Counted over the whole queue, not just the rows that fit.
    const auto waiting =
        std::count_if(queue.begin(), queue.end(), [](const auto& q) { return q.state == State::Waiting; });
    g.setFont(theme::font(11, false));
    g.setColour(Colour(0xff8a8a8a));
    g.drawText(trf("{} jobs, {} waiting{}", queue.size(), waiting, running ? tr(", running") : "").toStdString(),
               fl(8, 0, float(w - 140), 30), Justification::centredLeft);
    g.setColour(Colour(0xff2c2c2c));
    g.fillRoundedRectangle(fl(float(w - 120), 5, 112, 20), 3.0f);
    g.setColour(Colour(running ? 0xff8a8a8a : 0xffc8c8c8));
    g.drawText(tr("Clear Finished"), fl(float(w - 120), 5, 112, 20), Justification::centred);
    if (queue.empty()) {
        emptyText(g, "Queue is empty: add jobs with Queue in the Export window", 30, w, getHeight());
        return;
    }
    for (int i = 0; i < int(queue.size()); ++i) {
        const int y = 30 + 40 * i;
        if (y > getHeight())
            break;
        const Editor::QueueItem& item = queue[std::size_t(i)];
        g.setColour(rowColour(i));
        g.fillRect(Rectangle<int>{0, y, w, 40});
        g.setFont(theme::font(12, false));
        g.setColour(Colour(0xffc8c8c8));
        g.drawText(item.label.toStdString(), fl(8, float(y + 3), float(w - 50), 16), Justification::centredLeft);
        Colour colour(0xff8a8a8a);
        std::string state;
        switch (item.state) {
            case State::Waiting:
                state = tr("Waiting");
                break;
            case State::Running:
                state = tr("Running");
                colour = Colour(0xff2d8ceb);
                break;
            case State::Done:
                state = tr("Done");
                colour = Colour(0xff5ad17a);
                break;
            case State::Failed:
                // Failed is the one state that shows the item's message after its name.
                state = std::string(tr("Failed")) + ": " + item.message.toStdString();
                colour = Colour(0xffff6a5a);
                break;
            case State::Cancelled:
                state = tr("Cancelled");
                break;
        }
        const Rectangle<float> track = fl(8, float(y + 24), float(w - 170), 8);
        g.setColour(Colour(0xff111111));
        g.fillRoundedRectangle(track, 2.0f);
        g.setColour(colour);
        // Progress is held in 0 to 1 so the bar cannot leave its track: at w = 400 the track is
        // 230 wide and 0.5 fills 115.
        g.fillRoundedRectangle(fl(track.x, track.y, track.width * float(std::clamp(item.progress, 0.0, 1.0)), 8), 2.0f);
        g.setFont(theme::font(10.5f, false));
        g.drawText(state, fl(float(w - 154), float(y + 19), 110, 18), Justification::centredLeft);
        // The cross marks jobs that have not ended yet.
        if (item.state == State::Waiting || item.state == State::Running) {
            g.setColour(Colour(0xff8a8a8a));
            g.drawLine(float(w - 25), float(y + 15), float(w - 15), float(y + 25), 1.5f);
            g.drawLine(float(w - 15), float(y + 15), float(w - 25), float(y + 25), 1.5f);
        }
    }
}

void ExportQueuePanel::mouseDown(const morvel::MouseEvent& e) {
    const int w = getWidth();
    // The same rectangle that paint draws for Clear Finished, 112 by 20 from (w - 120, 5).
    if (e.x >= w - 120 && e.x < w - 8 && e.y >= 5 && e.y < 25) {
        editor_.clearFinishedExports();
        return;
    }
    if (e.x < w - 34 || e.x >= w - 6)
        return;
    // Each target is 28 pixels square around the cross's centre, (w - 20, 40 * i + 50), so it is
    // larger than the drawn cross. For row 0 that is y 36 to 63.
    for (int i = 0; i < int(editor_.exportQueue.size()); ++i)
        if (40 * i + 36 <= e.y && e.y < 40 * i + 64) {
            editor_.removeFromQueue(i);
            return;
        }
}

}  // namespace ardel
