// The range, clip and empty-area menus. Each is built anew on every popup click; each item is
// one Editor operation or dialog, so one named step or none.
#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/TransitionEdits.h"
#include "app/model/values/ModelNames.h"
#include "app/timeline/TimelinePanel.h"
#include "app/timeline/internal/PixelMath.h"
#include "app/ui/Dialogs.h"
#include "app/ui/PropertiesView.h"

namespace ardel {

using namespace timeline;

namespace {

// An item's action runs later, when the panel may be gone.
template <typename F>
std::function<void()> onPanel(TimelinePanel* p, F f) {
    // The action receives the panel as an argument instead of capturing this, so the check here
    // covers every use it makes of the panel. The action itself is copied into the closure, and
    // what it captures must stay valid after the menu function has returned.
    return [panel = morvel::Component::SafePointer<TimelinePanel>(p), f] {
        if (panel != nullptr)
            f(*panel);
    };
}

// Returns at once; the work is done by the action of the chosen item, so no result callback is
// passed.
void show(const morvel::PopupMenu& menu) {
    menu.showMenuAsync(morvel::PopupMenu::Options{}.withMousePosition(), {});
}

}  // namespace

// Without a range the items stay visible but disabled, apart from the render item, which then
// covers the whole sequence.
morvel::PopupMenu TimelinePanel::rangeMenu() {
    const Sequence& s = editor.sequence;
    // In at frame 0 is a valid start, as a negative value stands for unset. In and out on the same
    // frame make no range.
    const bool set = s.in >= 0 && s.out > s.in;
    morvel::PopupMenu m;
    // The commands of the keys the labels name, on the range only.
    for (const auto& [id, label] : {std::pair{"lift", "Lift"}, {"extract", "Extract"}})
        m.addItem(commands->withKey(tr(label), id), set, false,
                  onPanel(this, [id = std::string(id)](TimelinePanel& p) { p.commands->perform(id); }));
    m.addItem(tr("Copy Range"), set, false, onPanel(this, [](TimelinePanel& p) { p.editor.copyRange(); }));
    // The range is lifted only if copyRange reports success, so a failed copy removes nothing.
    m.addItem(tr("Cut Range"), set, false, onPanel(this, [](TimelinePanel& p) {
                  if (p.editor.copyRange())
                      p.editor.liftOrExtract(false);
              }));
    m.addSeparator();
    // Only the label depends on the range here; both cases make the same call.
    m.addItem(set ? tr("Render Range") : tr("Render Entire Sequence"),
              onPanel(this, [](TimelinePanel& p) { p.editor.renderInToOut(); }));
    m.addItem(tr("Play Range"), set, false, onPanel(this, [](TimelinePanel& p) { p.editor.playInToOut(); }));
    m.addItem(tr("Clear In and Out"), set, false, onPanel(this, [](TimelinePanel& p) { p.editor.clearInOut(); }));
    return m;
}

// Gives no menu if the clip no longer exists. The clip decides which items appear and what is
// ticked, but many actions work on the editor's selection; scene detection, transition removal and
// Properties use clipId.
std::optional<morvel::PopupMenu> TimelinePanel::clipMenu(std::int32_t clipId) {
    const Clip* c = editor.sequence.clip(clipId);
    if (c == nullptr)
        return std::nullopt;
    const std::size_t count = editor.selection.size();
    const bool av = c->kind == ClipKind::video || c->kind == ClipKind::audio;
    const bool audio = c->kind == ClipKind::audio;
    // Copied out of the clip along with the flags above, because c points into the sequence, which
    // may have changed when an action runs.
    const std::int32_t media = c->media;
    morvel::PopupMenu m;
    m.addItem(tr("Cut"), onPanel(this, [](TimelinePanel& p) { p.editor.cutSelection(); }));
    m.addItem(tr("Copy"), onPanel(this, [](TimelinePanel& p) { p.editor.copySelection(); }));
    m.addItem(tr("Clear"), onPanel(this, [](TimelinePanel& p) { p.editor.deleteSelection(false); }));
    m.addItem(tr("Ripple Delete"), onPanel(this, [](TimelinePanel& p) { p.editor.deleteSelection(true); }));
    // The two attribute items open the same dialog, and the last argument chooses between pasting
    // and removing.
    m.addItem(tr("Paste Attributes..."), !editor.clipboard.empty(), false,
              onPanel(this, [](TimelinePanel& p) { showAttributesDialog(p.editor, &p, false); }));
    m.addItem(tr("Remove Attributes..."),
              onPanel(this, [](TimelinePanel& p) { showAttributesDialog(p.editor, &p, true); }));
    m.addSeparator();
    m.addItem(tr("Enable"), true, c->enabled, onPanel(this, [](TimelinePanel& p) { p.editor.setClipEnabled(true); }));
    // A link of 0 means unlinked. One of the two items is shown, never both, and linking needs at
    // least two selected clips.
    if (c->link != 0)
        m.addItem(tr("Unlink"), onPanel(this, [](TimelinePanel& p) { p.editor.unlinkSelection(); }));
    else
        m.addItem(tr("Link"), count >= 2, false, onPanel(this, [](TimelinePanel& p) { p.editor.linkSelection(); }));
    m.addItem(tr("Group"), count >= 2, false, onPanel(this, [](TimelinePanel& p) { p.editor.groupSelection(); }));
    // Unlike linking, this can appear next to an enabled Group, since a clip already in a group
    // can be selected together with others.
    if (c->group != 0)
        m.addItem(tr("Ungroup"), onPanel(this, [](TimelinePanel& p) { p.editor.ungroupSelection(); }));
    // Both items make the same call and differ only in the merge flag.
    if (count >= 2)
        for (const bool merge : {false, true}) {
            const morvel::String title = merge ? tr("Merge Clips") : tr("Synchronize by Audio");
            m.addItem(title, onPanel(this, [merge, title](TimelinePanel& p) {
                          // An empty text means there is nothing to tell the user; otherwise it is
                          // shown under the title of the chosen item.
                          if (const morvel::String text = p.editor.synchronizeSelection(merge); !text.isEmpty())
                              showMessage(&p, title, text);
                      }));
        }
    m.addItem(tr("Speed/Duration..."), onPanel(this, [](TimelinePanel& p) { showSpeedDialog(p.editor, &p); }));
    if (c->kind == ClipKind::video) {
        // A clip of video kind may use media that is not video, or media the pool has no info on;
        // scene detection is left out for both, while time interpolation stays.
        if (const auto info = editor.mediaPool.info(media); info && info->kind == MediaKind::video) {
            morvel::PopupMenu scenes;
            using Scene = Editor::SceneAction;
            scenes.addItem(tr("Cut at Scene Changes"), onPanel(this, [clipId](TimelinePanel& p) {
                               p.editor.detectSceneEdits(clipId, Scene::cut);
                           }));
            scenes.addItem(tr("Add Markers at Scene Changes"), onPanel(this, [clipId](TimelinePanel& p) {
                               p.editor.detectSceneEdits(clipId, Scene::addMarkers);
                           }));
            m.addSubMenu(tr("Scene Edit Detection"), std::move(scenes));
        }
        morvel::PopupMenu modes;
        // The tick marks the mode of the clicked clip, so at most one of the three is ticked.
        for (const auto mode :
             {TimeInterpolation::frameSampling, TimeInterpolation::frameBlending, TimeInterpolation::opticalFlow})
            modes.addItem(tr(morvel::String(std::string(timeInterpolationName(mode)))), true, c->interpolation == mode,
                          onPanel(this, [mode](TimelinePanel& p) { p.editor.setTimeInterpolation(mode); }));
        m.addSubMenu(tr("Time Interpolation"), std::move(modes));
    }
    m.addSeparator();
    // The two arguments are opposites: an audio clip passes false and true, a clip of any other
    // kind true and false.
    m.addItem(audio ? tr("Apply Default Audio Transitions") : tr("Apply Default Transitions"),
              onPanel(this, [audio](TimelinePanel& p) { p.editor.applyDefaultTransition(!audio, audio); }));
    // Each end gets its own item, so a clip with transitions at both ends shows two.
    for (const edit::Edge edge : {edit::Edge::start, edit::Edge::end}) {
        const Transition& t = edge == edit::Edge::start ? c->tin : c->tout;
        // A transition shorter than one frame counts as none. The action takes the clip id and the
        // edge, not t, which refers into the clip.
        if (t.type != TransitionType::none && t.dur >= 1)
            m.addItem(edge == edit::Edge::start ? tr("Remove Transition (In)") : tr("Remove Transition (Out)"),
                      onPanel(this, [clipId, edge](TimelinePanel& p) {
                          p.editor.edit("Remove Transition",
                                        [clipId, edge](Sequence& s) { edit::removeTransition(s, clipId, edge); });
                      }));
    }
    // Only video and audio clips get this item, which opens the source by its media id.
    if (av) {
        m.addSeparator();
        m.addItem(tr("Reveal in Project / Open in Source"),
                  onPanel(this, [media](TimelinePanel& p) { p.editor.openInSource(media); }));
    }
    m.addSeparator();
    m.addItem(tr("Properties..."),
              onPanel(this, [clipId](TimelinePanel& p) { showClipProperties(p.editor, clipId, &p); }));
    return m;
}

// The gap stays empty if the point is outside the lanes or gapAt finds none there, and the menu
// then starts with Paste.
morvel::PopupMenu TimelinePanel::emptyMenu(morvel::Point<float> at) {
    std::optional<edit::FrameRange> gap;
    TrackRef track;
    for (const Lane& l : lanes())
        if (int(at.y) >= l.y && int(at.y) < l.y + l.height) {
            track = l.track;
            // Rounds down to the frame under the pointer: at 41.8 that is 41. Rounding to the
            // nearest would ask about 42, which may already belong to the next clip.
            gap = edit::gapAt(editor.sequence, l.track, floorFrame(frameAt(at.x)));
            break;
        }
    morvel::PopupMenu m;
    if (gap) {
        // The gap has to be selected first, since deleteSelection takes no range and works on what
        // is selected. The gap's bounds are those from when the menu was opened.
        m.addItem(tr("Ripple Delete"), onPanel(this, [g = Editor::Gap{track, gap->start, gap->end}](TimelinePanel& p) {
                      p.editor.selectGap(g);
                      p.editor.deleteSelection(true);
                  }));
        m.addSeparator();
    }
    // The flag separates the two ways of pasting: true inserts.
    m.addItem(tr("Paste"), onPanel(this, [](TimelinePanel& p) { p.editor.paste(false); }));
    m.addItem(tr("Paste Insert"), onPanel(this, [](TimelinePanel& p) { p.editor.paste(true); }));
    m.addSeparator();
    m.addItem(tr("Add Video Track"), onPanel(this, [](TimelinePanel& p) { p.editor.addTrack(TrackType::video); }));
    m.addItem(tr("Add Audio Track"), onPanel(this, [](TimelinePanel& p) { p.editor.addTrack(TrackType::audio); }));
    m.addSeparator();
    // Changes only the view, so it goes to the panel and not to the editor.
    m.addItem(tr("Zoom to Sequence"), onPanel(this, [](TimelinePanel& p) { p.zoomToFit(); }));
    return m;
}

void TimelinePanel::showRangeMenu() {
    show(rangeMenu());
}

// A clip that has gone since the click opens no menu at all.
void TimelinePanel::showClipMenu(std::int32_t clipId) {
    if (const auto m = clipMenu(clipId))
        show(*m);
}

// The position chooses the lane and frame for the gap; the menu itself opens at the mouse.
void TimelinePanel::showEmptyMenu(const morvel::MouseEvent& e) {
    show(emptyMenu(e.position));
}

}  // namespace ardel
