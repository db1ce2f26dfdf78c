// The track header: its switches, the lane's height handle, group collapse, the header menu
// and the two rename dialogs. Every change is one Editor operation, so one named step.
#include "app/base/Language.h"
#include "app/dialogs/AudioChainWindow.h"
#include "app/model/edit/TrackEdits.h"
#include "app/timeline/TimelinePanel.h"
#include "app/timeline/internal/PopupClick.h"
#include "framework/gui/KeyPress.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "framework/widgets/windows/AlertWindow.h"

namespace ardel {

using namespace timeline;

namespace {

// Decides what a press in the track header does, and builds the menu and dialogs that follow from
// it. The tests in headerClick run from the height handle through the group strip and the popup to
// the switches, and the first match ends the search. Menu actions and dialog callbacks run after
// the function that made them has returned, so they carry a TrackRef or a group id instead of
// pointers into the sequence, and check that the panel still exists. A new track name passes from
// renameTrackDialog to applyTrackName, which also handles the empty name.
constexpr int kHeightHandle = 4;
// Exclusive right edge of the strip at the left of the header that toggles a track's group.
constexpr int kGroupToggleRight = 7;
// Least lane height after a track was given a name of its own, see applyTrackName.
constexpr int kNamedLaneHeight = 62;

// The index counts from zero and the name from one: video index 0 gives "V1", audio index 2 gives
// "A3".
morvel::String defaultTrackName(TrackRef ref) {
    return morvel::String(fmt::format("{}{}", ref.isVideo() ? "V" : "A", ref.index + 1));
}

}  // namespace

// False means only that the press lies right of the header. True means the press is used up, even
// where it hit no lane or no switch.
bool TimelinePanel::headerClick(const morvel::MouseEvent& e) {
    if (e.x >= kHeaderWidth)
        return false;
    std::optional<Lane> lane;
    // A lane's lower bound is exclusive, so a press on the border of two touching lanes belongs to
    // the lower one alone.
    for (const Lane& l : lanes())
        if (e.y >= l.y && e.y < l.y + l.height) {
            lane = l;
            break;
        }
    if (!lane)
        return true;
    const Track* track = editor.sequence.track(lane->track);
    if (track == nullptr)
        return true;
    // With a lane at y 100 and height 40 the handle covers rows 137 to 139. It is tested before
    // the group and the switches, which reach down into the same rows.
    if (e.y > lane->y + lane->height - kHeightHandle) {
        dragMode = timeline::trackHeight;
        // Only the starting state of the drag is stored here; the sequence is not changed by the
        // press itself.
        heightTrack = lane->track;
        heightAtPress = lane->height;
        return true;
    }
    const float x = e.position.x;
    const bool popup = isPopupClick(e);
    // A popup click skips the group handling, so it opens the menu without folding or unfolding
    // anything.
    if (const TrackGroup* group = track->group != 0 ? editor.sequence.trackGroup(track->group) : nullptr;
        group != nullptr && !popup) {
        // The strip toggles the group both ways. A collapsed group opens on a press anywhere else
        // in its header too, so its switches cannot be reached until then. In an open group,
        // clearing the pointer lets the press go on to the switches.
        if (x < kGroupToggleRight)
            editor.setTrackGroupCollapsed(group->id, !group->collapsed);
        else if (group->collapsed)
            editor.setTrackGroupCollapsed(group->id, false);
        else
            group = nullptr;
        if (group != nullptr)
            return true;
    }
    if (popup) {
        headerMenu(lane->track).showMenuAsync(morvel::PopupMenu::Options{}.withMousePosition(), {});
        return true;
    }
    const TrackRef ref = lane->track;
    // The flag comes as a member pointer, so one lambda serves several switches. The track is
    // looked up again in the sequence the edit passes in, because the pointer found above is const
    // and belongs to the lookup before the edit.
    const auto flip = [this, ref](const char* name, bool Track::*flag) {
        editor.edit(name, [ref, flag](Sequence& s) {
            if (Track* t = s.track(ref))
                t->*flag = !(t->*flag);
        });
    };
    // The switch ranges leave gaps: x 24 or 47, for example, matches none and changes nothing.
    if (x >= 4 && x < 24) {
        editor.toggleTrackFlag(ref, "Toggle Track Lock", &Track::locked, false);
    } else if (x >= 26 && x < 46) {
        flip("Toggle Sync Lock", &Track::syncLock);
    } else if (x >= 50 && x < 78) {
        // Each track kind has one patched index, with -1 for none. With srcA at 2, a press on
        // audio index 2 sets -1, while a press on index 0 moves the patch there.
        editor.edit("Source Patching", [ref](Sequence& s) {
            std::int32_t& patch = ref.isVideo() ? s.srcV : s.srcA;
            patch = patch == ref.index ? -1 : ref.index;
        });
    } else if (x >= 82 && x < 112) {
        flip("Track Targeting", &Track::targeted);
    } else if (x >= 116 && x < 138) {
        // Video output and audio mute share the muted flag; only the step's name differs.
        editor.toggleTrackFlag(ref, ref.isVideo() ? "Toggle Track Output" : "Mute Track", &Track::muted, false);
    } else if (x >= 141 && x < 163 && !ref.isVideo()) {
        editor.toggleTrackFlag(ref, "Solo Track", &Track::solo, true);
    }
    return true;
}

// A ref whose track no longer exists is treated like a track without a group, so the menu can
// still be built.
morvel::PopupMenu TimelinePanel::headerMenu(TrackRef ref) {
    const Sequence& s = editor.sequence;
    const Track* track = s.track(ref);
    const TrackGroup* group = track != nullptr && track->group != 0 ? s.trackGroup(track->group) : nullptr;
    auto panel = SafePointer<TimelinePanel>(this);
    // Each action runs later, when the panel may be gone.
    const auto act = [panel](auto f) {
        return [panel, f] {
            if (panel != nullptr)
                f(*panel);
        };
    };
    morvel::PopupMenu groups;
    groups.addItem(tr("New Group with This Track"),
                   act([ref](TimelinePanel& p) { p.editor.newTrackGroup({ref}, {}); }));
    // With a single track this would do the same as the item above it, so it appears from two
    // tracks on.
    if (const auto count = std::int32_t(s.tracks(ref.type).size()); count >= 2) {
        const char* kind = ref.isVideo() ? "Video" : "Audio";
        groups.addItem(trf("New Group: All {} Tracks", kind), act([ref, count](TimelinePanel& p) {
                           std::vector<TrackRef> all;
                           for (std::int32_t i = 0; i < count; ++i)
                               all.push_back({ref.type, i});
                           p.editor.newTrackGroup(all, {});
                       }));
    }
    if (!s.trackGroups.empty())
        groups.addSeparator();
    // The track's own group is left out. The id is copied, since the reference into trackGroups
    // may not hold by the time the item is chosen.
    for (const TrackGroup& g : s.trackGroups)
        if (group == nullptr || g.id != group->id)
            groups.addItem(trf("Add to '{}'", g.name.toStdString()),
                           act([ref, id = g.id](TimelinePanel& p) { p.editor.addToTrackGroup(ref, id); }));
    if (group != nullptr) {
        const std::int32_t id = group->id;
        const bool collapsed = group->collapsed;
        groups.addSeparator();
        groups.addItem(tr("Remove from Group"), act([ref](TimelinePanel& p) { p.editor.removeFromTrackGroup(ref); }));
        // The action asks for the opposite of the state the label was built from, so it does what
        // the label says even if the group has changed meanwhile.
        groups.addItem(collapsed ? tr("Expand Group") : tr("Collapse Group"),
                       act([id, collapsed](TimelinePanel& p) { p.editor.setTrackGroupCollapsed(id, !collapsed); }));
        groups.addItem(tr("Rename Group..."), act([id](TimelinePanel& p) { p.renameGroupDialog(id); }));
        groups.addItem(tr("Ungroup All"), act([id](TimelinePanel& p) { p.editor.ungroupTracks(id); }));
    }

    morvel::PopupMenu menu;
    menu.addItem(tr("Rename Track..."), act([ref](TimelinePanel& p) { p.renameTrackDialog(ref); }));
    menu.addSubMenu(tr("Track Group"), std::move(groups));
    if (!ref.isVideo())
        menu.addItem(tr("Track Effects and Sends..."),
                     act([ref](TimelinePanel& p) { showAudioChain(p.editor, &p, false, ref.index); }));
    menu.addSeparator();
    menu.addItem(tr("Add Video Track"), act([](TimelinePanel& p) { p.editor.addTrack(TrackType::video); }));
    menu.addItem(tr("Add Audio Track"), act([](TimelinePanel& p) { p.editor.addTrack(TrackType::audio); }));
    menu.addItem(tr("Delete Track"), act([ref](TimelinePanel& p) {
                     p.editor.edit("Delete Track", [ref](Sequence& seq) { edit::removeTrack(seq, ref); });
                 }));
    menu.addItem(tr("Delete Empty Tracks"), act([](TimelinePanel& p) { p.editor.deleteEmptyTracks(); }));
    menu.addSeparator();
    // The commands of the keys the labels name.
    for (const auto& [id, label] :
         {std::pair{"tracksExpand", "Expand All Tracks"}, {"tracksMinimize", "Minimize All Tracks"}}) {
        // A command without a key shows its plain label, without empty brackets.
        const morvel::String key = commands->keyText(id);
        menu.addItem(key.isEmpty() ? morvel::String(tr(label)) : morvel::String(tr(label)) + "  (" + key + ")",
                     act([id = std::string(id)](TimelinePanel& p) { p.commands->perform(id); }));
    }
    menu.addSeparator();
    // Returns an action for act to wrap. Type and index are both compared: for audio index 1,
    // "only this" clears video index 1 as well. Both lists change inside one edit, so undo has one
    // step to handle.
    const auto target = [ref](bool onlyThis) {
        return [ref, onlyThis](TimelinePanel& p) {
            p.editor.edit("Track Targeting", [ref, onlyThis](Sequence& seq) {
                for (const TrackType type : {TrackType::video, TrackType::audio}) {
                    auto& list = seq.tracks(type);
                    for (std::size_t i = 0; i < list.size(); ++i)
                        list[i].targeted = !onlyThis || TrackRef{type, std::int32_t(i)} == ref;
                }
            });
        };
    };
    menu.addItem(tr("Target Only This Track"), act(target(true)));
    menu.addItem(tr("Target All Tracks"), act(target(false)));
    return menu;
}

void TimelinePanel::renameTrackDialog(TrackRef ref) {
    const Track* track = editor.sequence.track(ref);
    if (track == nullptr)
        return;
    auto* window = new morvel::AlertWindow(tr("Rename Track"), tr("Track name (empty: default):"),
                                           morvel::AlertWindow::NoIcon, this);
    // A default name is shown as an empty field, so pressing OK without typing keeps the track on
    // a default name.
    window->addTextEditor("name", edit::isDefaultTrackName(track->name.toStdString()) ? morvel::String() : track->name);
    window->addButton(tr("OK"), 1, morvel::KeyPress(morvel::KeyPress::returnKey));
    window->addButton(tr("Cancel"), 0, morvel::KeyPress(morvel::KeyPress::escapeKey));
    // The result is the number given to the button, so only OK changes anything. The text comes
    // from the window, the target from the captured ref.
    window->enterModalStateAsync([window, panel = SafePointer<TimelinePanel>(this), ref](int result) {
        const morvel::String text = window->getTextEditorContents("name");
        if (result == 1 && panel != nullptr)
            panel->applyTrackName(ref, text);
    });
}

// Works like renameTrackDialog, but the entered text is passed on as it is, with no default for an
// empty one.
void TimelinePanel::renameGroupDialog(std::int32_t groupId) {
    const TrackGroup* group = editor.sequence.trackGroup(groupId);
    if (group == nullptr)
        return;
    auto* window = new morvel::AlertWindow(tr("Rename Group"), tr("Group name:"), morvel::AlertWindow::NoIcon, this);
    window->addTextEditor("name", group->name);
    window->addButton(tr("OK"), 1, morvel::KeyPress(morvel::KeyPress::returnKey));
    window->addButton(tr("Cancel"), 0, morvel::KeyPress(morvel::KeyPress::escapeKey));
    window->enterModalStateAsync([window, panel = SafePointer<TimelinePanel>(this), groupId](int result) {
        const morvel::String text = window->getTextEditorContents("name");
        if (result == 1 && panel != nullptr)
            panel->editor.renameTrackGroup(groupId, text);
    });
}

// Empty text restores the default name for the track's present position and leaves the height
// alone.
void TimelinePanel::applyTrackName(TrackRef ref, const morvel::String& text) {
    editor.renameTrack(ref, text.isEmpty() ? defaultTrackName(ref) : text);
    if (text.isEmpty())
        return;
    // The lane only grows: height 40 becomes 62, while 80 stays. This runs apart from the rename
    // operation above.
    editor.modifyWithoutUndo([ref](Sequence& s) {
        if (Track* t = s.track(ref); t != nullptr && t->height < kNamedLaneHeight)
            t->height = kNamedLaneHeight;
    });
}

}  // namespace ardel
