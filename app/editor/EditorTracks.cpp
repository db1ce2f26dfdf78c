/*
 * Changes the tracks of a sequence, their groups, the audio buses and the sequence format. Nearly
 * all changes run as a named step on the Sequence handed to a lambda, often after a check on the
 * live one that avoids an empty step; track heights go through modifyWithoutUndo instead. Groups
 * are tied by id: a track stores its group's number, 0 for none, and the sequence stores the list
 * of groups, so both sides change in one step. Buses are tied by position: entry i of an audio
 * track's sends belongs to bus i.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/model/edit/TrackEdits.h"
#include "app/model/io/FileFrames.h"
#include "app/model/values/EffectDefs.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

// clang-format off
constexpr std::array<std::uint32_t, 6> kGroupColours{
    0xFF5B8DEF, 0xFFE07B39, 0xFF4FB37A, 0xFFB86AD6, 0xFFD6B94A, 0xFF4CC2C4,
};
// clang-format on

Track* trackOf(Sequence& s, TrackRef ref) {
    // Gives null for an index outside the list. The pointer leads into the track vector and goes
    // stale when tracks are added or removed, so the steps look the track up again in their own
    // sequence.
    auto& tracks = s.tracks(ref.type);
    return ref.index >= 0 && ref.index < static_cast<std::int32_t>(tracks.size())
               ? &tracks[static_cast<std::size_t>(ref.index)]
               : nullptr;
}

// The visitor is passed by value, so a result has to leave it through a captured reference, as
// removeFromTrackGroup does with used.
template <typename Visit>
void forEachTrack(Sequence& s, Visit visit) {
    for (auto* tracks : {&s.video, &s.audio})
        for (Track& track : *tracks)
            visit(track);
}

}  // namespace

void Editor::addTrack(TrackType type) {
    edit("Add Track", [type](Sequence& s) { edit::addTrack(s, type); });
}

void Editor::renameTrack(TrackRef ref, const morvel::String& name) {
    const Track* track = trackOf(sequence, ref);
    if (track == nullptr || track->name == name)
        return;
    // The ref was resolved in the live sequence above, so it is used here without a null test.
    edit("Rename Track", [&](Sequence& s) { trackOf(s, ref)->name = name; });
}

int Editor::deleteEmptyTracks() {
    int removable = 0;
    for (const auto* tracks : {&sequence.video, &sequence.audio}) {
        const auto empty =
            std::count_if(tracks->begin(), tracks->end(), [](const Track& t) { return t.clips.empty(); });
        // One track of each kind stays even if all are empty: of three empty tracks two count, of
        // three with one empty that one counts. The sum is returned, so it has to agree with what
        // the loop below removes.
        removable += static_cast<int>(std::min<std::ptrdiff_t>(empty, std::ssize(*tracks) - 1));
    }
    if (removable == 0)
        return 0;
    edit("Delete Empty Tracks", [](Sequence& s) {
        // Runs from the highest index down, because a removal renumbers only the tracks above it,
        // which are already done. The size is read again for each track, so the last one left of a
        // kind is kept.
        for (const TrackType type : {TrackType::video, TrackType::audio})
            for (auto index = static_cast<std::int32_t>(s.tracks(type).size()) - 1; index >= 0; --index)
                if (s.tracks(type).size() > 1 && s.tracks(type)[static_cast<std::size_t>(index)].clips.empty())
                    edit::removeTrack(s, TrackRef{type, index});
    });
    return removable;
}

void Editor::resizeTracks(int direction, std::optional<TrackType> type) {
    using namespace editor;
    modifyWithoutUndo([&](Sequence& s) {
        for (const TrackType kind : {TrackType::video, TrackType::audio}) {
            if (type && *type != kind)
                continue;
            for (Track& track : s.tracks(kind)) {
                // A stored height of 0 or less stands for the default height.
                const int h = track.height > 0 ? track.height : kDefaultTrackHeight;
                // Growing a track that is below the default first brings it to the default, then
                // adds a step each time up to the maximum. Shrinking takes two moves at most: from
                // above the default to the default, then to the minimum.
                if (direction > 0)
                    track.height =
                        std::min(kMaxTrackHeight, h < kDefaultTrackHeight ? kDefaultTrackHeight : h + kTrackHeightStep);
                else
                    track.height = h > kDefaultTrackHeight ? kDefaultTrackHeight : kMinTrackHeight;
            }
        }
    });
}

void Editor::toggleTrackFlag(TrackRef ref, const morvel::String& stepName, bool Track::*flag, bool audioOnly) {
    const Track* track = trackOf(sequence, ref);
    if (track == nullptr)
        return;
    // The new value comes from the given track alone and goes to its whole group, so a mixed group
    // ends up uniform: toggling the one track that is on turns the others off too.
    const bool value = !(track->*flag);
    const std::vector<TrackRef> mates = sequence.groupMates(ref);
    edit(stepName, [&](Sequence& s) {
        // With audioOnly set, video tracks in the group keep their flag.
        for (const TrackRef mate : mates)
            if (Track* t = trackOf(s, mate); t != nullptr && !(audioOnly && mate.isVideo()))
                t->*flag = value;
    });
}

void Editor::setTrackAudio(int index, const std::vector<Effect>& effects, const std::vector<double>& sends) {
    if (index < 0 || index >= static_cast<int>(sequence.audio.size()))
        return;
    // Only sends at the end of the list that are off, give or take 0.05, are dropped. One in the
    // middle has to stay, since removing it would move the later sends to other buses.
    std::vector<double> kept = sends;
    while (!kept.empty() && kept.back() <= kSendOff + 0.05)
        kept.pop_back();
    edit("Track Effects", [&](Sequence& s) {
        Track& track = s.audio[static_cast<std::size_t>(index)];
        track.effects = effects;
        track.sends = kept;
    });
}

std::int32_t Editor::newTrackGroup(const std::vector<TrackRef>& tracks, const morvel::String& name) {
    if (tracks.empty())
        return 0;
    TrackGroup group;
    // The new id is one above the highest in use: groups 1 and 4 give 5, and the first group gets
    // 1, which leaves 0 free to mean no group.
    for (const TrackGroup& existing : sequence.trackGroups)
        group.id = std::max(group.id, existing.id);
    ++group.id;
    group.name = name.isEmpty() ? morvel::String(fmt::format(fmt::runtime(tr("Group {}")), group.id)) : name;
    // The colours repeat after six groups: id 6 takes the last one, and id 7 gives 6 % 6 = 0, the
    // first again.
    group.colour = kGroupColours[static_cast<std::size_t>(group.id - 1) % kGroupColours.size()];
    edit("Group Tracks", [&](Sequence& s) {
        s.trackGroups.push_back(group);
        // Refs that match no track are skipped. A track already in another group moves to this
        // one, as it stores a single group number.
        for (const TrackRef ref : tracks)
            if (Track* track = trackOf(s, ref))
                track->group = group.id;
    });
    return group.id;
}

void Editor::addToTrackGroup(TrackRef ref, std::int32_t groupId) {
    if (sequence.trackGroup(groupId) == nullptr)
        return;
    edit("Group Tracks", [&](Sequence& s) {
        if (Track* track = trackOf(s, ref))
            track->group = groupId;
    });
}

void Editor::removeFromTrackGroup(TrackRef ref) {
    const Track* track = trackOf(sequence, ref);
    if (track == nullptr || track->group == 0)
        return;
    // Kept aside because the step sets the track's own number to 0 before it searches for other
    // members.
    const std::int32_t groupId = track->group;
    edit("Remove from Group", [&](Sequence& s) {
        trackOf(s, ref)->group = 0;
        // A group goes away with its last member: once no track of either kind carries the id, its
        // entry is erased.
        bool used = false;
        forEachTrack(s, [&](Track& t) { used = used || t.group == groupId; });
        if (!used)
            std::erase_if(s.trackGroups, [groupId](const TrackGroup& g) { return g.id == groupId; });
    });
}

void Editor::setTrackGroupCollapsed(std::int32_t groupId, bool collapsed) {
    edit(collapsed ? "Collapse Group" : "Expand Group", [&](Sequence& s) {
        for (TrackGroup& group : s.trackGroups)
            if (group.id == groupId)
                group.collapsed = collapsed;
    });
}

void Editor::renameTrackGroup(std::int32_t groupId, const morvel::String& name) {
    if (name.isEmpty())
        return;
    edit("Rename Group", [&](Sequence& s) {
        for (TrackGroup& group : s.trackGroups)
            if (group.id == groupId)
                group.name = name;
    });
}

void Editor::ungroupTracks(std::int32_t groupId) {
    edit("Ungroup Tracks", [&](Sequence& s) {
        // The members are released in the same step that erases the group, so no track is left
        // pointing at an id without an entry.
        forEachTrack(s, [&](Track& t) {
            if (t.group == groupId)
                t.group = 0;
        });
        std::erase_if(s.trackGroups, [groupId](const TrackGroup& g) { return g.id == groupId; });
    });
}

int Editor::addBus(EffectType effect) {
    const EffectDef& def = effectDef(effect);
    AudioBus bus;
    bus.name = tr(morvel::String(def.name));
    Effect made = Effect::make(effect);
    // Definitions and values are matched by index, so the name is looked for in def and the value
    // is set in made. An effect without a Mix parameter keeps the values it was made with.
    for (std::size_t i = 0; i < def.params.size() && i < made.params.size(); ++i)
        if (def.params[i].name == "Mix")
            made.params[i].value = 100.0;
    bus.effects = {std::move(made)};
    // The size before the push is the index of the new bus: with two buses present, it is 2.
    const int index = static_cast<int>(sequence.buses.size());
    edit("Add Bus", [&](Sequence& s) { s.buses.push_back(bus); });
    return index;
}

void Editor::setBus(int index, const AudioBus& bus) {
    if (index < 0 || index >= static_cast<int>(sequence.buses.size()))
        return;
    edit("Audio Bus", [&](Sequence& s) { s.buses[static_cast<std::size_t>(index)] = bus; });
}

void Editor::removeBus(int index) {
    if (index < 0 || index >= static_cast<int>(sequence.buses.size()))
        return;
    edit("Delete Bus", [index](Sequence& s) {
        s.buses.erase(s.buses.begin() + index);
        // Removes the matching send so the later ones still line up: deleting bus 1 of three turns
        // sends a, b, c into a, c, with c now at index 1. A track may hold fewer sends than there
        // are buses, hence the size test.
        for (Track& track : s.audio)
            if (index < static_cast<int>(track.sends.size()))
                track.sends.erase(track.sends.begin() + index);
    });
}

void Editor::setSequenceColour(Sequence::Colour colour, bool highPrecision) {
    if (colour == sequence.colour && highPrecision == sequence.highPrecision)
        return;
    edit("Sequence Color", [&](Sequence& s) {
        s.colour = colour;
        // Any colour other than sdr turns high precision on, whatever was asked; the argument
        // counts for sdr only.
        s.highPrecision = colour != Sequence::Colour::sdr || highPrecision;
    });
}

bool Editor::setSequenceSettings(const morvel::String& name, int width, int height, double fps) {
    // A rate of 0, below or not finite would divide every frame number by nothing; one far
    // above the present rate may move frames past what the project file holds.
    // Nor one the project reader would refuse on the next open.
    if (!(fps > 0.0 && fps <= kMaxFileRate) || !edit::rateFits(sequence, fps))
        return false;
    // Read before the step, which replaces the rate.
    const double oldFps = sequence.fps;
    edit("Sequence Settings", [&](Sequence& s) {
        s.name = name;
        s.width = std::clamp(width, editor::kMinSequenceSize, int(kMaxFileSide));
        s.height = std::clamp(height, editor::kMinSequenceSize, int(kMaxFileSide));
        edit::changeRate(s, fps);
    });
    // The playhead is a frame number, so it is scaled to keep its time: frame 50 at 25 fps becomes
    // 30 * 50 / 25 = 60 at 30 fps.
    if (oldFps > 0.0)
        setPlayhead(morvel::roundToInt64(fps * static_cast<double>(playhead) / oldFps));
    return true;
}

}  // namespace ardel
