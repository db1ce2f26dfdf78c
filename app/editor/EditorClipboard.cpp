// The editor's own clipboard of timeline clips: copy and cut of the selection or the In-Out
// range, paste and paste insert at the playhead, and pasting or removing attributes.
#include <algorithm>
#include <limits>
#include <map>

#include "app/editor/Editor.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/model/edit/TrackEdits.h"

namespace ardel {

namespace {

// Packs track type and index into one signed number: video 0 and 2 become 1 and 3, audio 0 and 1
// become -1 and -2. Zero is never produced, so the sign alone tells the type.
std::int32_t trackCode(TrackRef ref) {
    return ref.isVideo() ? ref.index + 1 : -(ref.index + 1);
}

// Inverse of trackCode: -2 gives audio 1 and 3 gives video 2. A code of 0 is read as video 0
// instead of index -1.
TrackRef trackOfCode(std::int32_t code) {
    if (code < 0)
        return {TrackType::audio, -(code + 1)};
    return {TrackType::video, std::max(code, 1) - 1};
}

bool validRange(const Sequence& s) {
    return s.in >= 0 && s.in < s.out;
}

// Old link or group ids mapped to fresh ones above the highest in use; 0 stays 0.
class Renumbering {
public:
    explicit Renumbering(std::int32_t highest) : next_(highest) {}
    // Equal old ids get equal new ones, so clips that belonged together still do. With 7 as the
    // highest, the ids 3, 5, 3 become 8, 9, 8.
    std::int32_t operator()(std::int32_t old) {
        if (old == 0)
            return 0;
        const auto [it, added] = fresh_.try_emplace(old, 0);
        if (added)
            it->second = ++next_;
        return it->second;
    }

private:
    // The last number handed out, not the next one: it is incremented before use.
    std::int32_t next_;
    std::map<std::int32_t, std::int32_t> fresh_;
};

}  // namespace

// The range is used only when nothing is selected. If it holds no clips, copyRange leaves the
// earlier clipboard as it was.
void Editor::copySelection() {
    if (selection.empty() && validRange(sequence)) {
        copyRange();
        return;
    }
    clipboard.clear();
    clipboardOrigin = std::numeric_limits<std::int64_t>::max();
    for (const std::int32_t id : selectedWithLinks()) {
        const Clip* c = sequence.clip(id);
        if (c == nullptr)
            continue;
        clipboard.push_back(*c);
        // In the clipboard the id field holds the track code, not a clip id; paste decodes it and
        // gives the clip a new id.
        clipboard.back().id = trackCode(sequence.find(id).first);
        // The earliest start becomes the origin, so spacing survives: clips at 120 and 200 pasted
        // at 500 land at 500 and 580.
        clipboardOrigin = std::min(clipboardOrigin, c->start);
    }
}

// Only the parts inside the range are kept:
// | A    |  B   |  In..Out across the cut  ->  clipboard  |A'|B'|
bool Editor::copyRange() {
    if (!validRange(sequence))
        return false;
    // The trimming below is done on a copy; the sequence itself stays unchanged.
    Sequence scratch = sequence;
    const std::int64_t end = std::max(sequence.duration(), sequence.out);
    std::vector<Clip> collected;
    for (const TrackType type : {TrackType::video, TrackType::audio}) {
        for (std::size_t i = 0; i < scratch.tracks(type).size(); ++i) {
            const TrackRef ref{type, std::int32_t(i)};
            if (scratch.track(ref)->locked)
                continue;
            if (scratch.in > 0)
                edit::clearRange(scratch, ref, 0, scratch.in);
            // The extra frame keeps this span from being empty when Out lies at or past the end of
            // the last clip.
            edit::clearRange(scratch, ref, scratch.out, end + 1);
            for (const Clip& c : scratch.track(ref)->clips) {
                collected.push_back(c);
                collected.back().id = trackCode(ref);
            }
        }
    }
    // Returning before the clipboard is touched keeps its earlier content, and tells cutSelection
    // to remove nothing.
    if (collected.empty())
        return false;
    clipboard = std::move(collected);
    // The origin is In, not the first clip, so a leading gap is kept: with In at 100 and a clip at
    // 130, pasting at 0 puts it at 30.
    clipboardOrigin = sequence.in;
    return true;
}

void Editor::cutSelection() {
    if (selection.empty() && validRange(sequence)) {
        if (copyRange())
            liftOrExtract(false);
        return;
    }
    copySelection();
    deleteSelection(false);
}

// Paste insert at P: unlocked tracks open by the pasted length, then the clips overwrite.
// | A     | B |  ->  | A | new | A' | B |
//     ^P
void Editor::paste(bool insert) {
    if (clipboard.empty())
        return;
    const std::int64_t p = playhead;
    std::vector<std::int32_t> newIds;
    std::int64_t reach = 0;  // from the playhead to the end of the pasted clips
    edit(insert ? "Paste Insert" : "Paste", [&](Sequence& s) {
        std::int32_t highestLink = 0, highestGroup = 0;
        forEachClip(s, [&](const Clip& c) {
            highestLink = std::max(highestLink, c.link);
            highestGroup = std::max(highestGroup, c.group);
            return true;
        });
        // Made anew for each paste, so two pastes of the same clips do not end up linked or
        // grouped with each other.
        Renumbering links(highestLink), groups(highestGroup);
        std::vector<edit::Placement> placements;
        std::int64_t length = 0;
        for (const Clip& entry : clipboard) {
            Clip c = entry;
            c.id = detail::takeId(s);
            c.start = entry.start + p - clipboardOrigin;
            // Measured from the playhead to the furthest end, gaps included: clips of 100 to 150
            // and 180 to 220 with origin 100 give 120.
            length = std::max(length, c.end() - p);
            c.link = links(entry.link);
            c.group = groups(entry.group);
            newIds.push_back(c.id);
            // The track is read from the clipboard entry because the copy's id has already been
            // replaced.
            placements.emplace_back(trackOfCode(entry.id), std::move(c));
        }
        if (insert) {
            for (const TrackType type : {TrackType::video, TrackType::audio})
                for (Track& track : s.tracks(type)) {
                    if (track.locked)
                        continue;
                    // A clip that straddles the playhead is cut first so that only its right part
                    // moves. With P at 40 and a length of 30, a clip of 0 to 100 becomes 0 to 40
                    // and 70 to 130. One starting exactly at P needs no cut.
                    if (const Clip* under = track.clipAt(p); under != nullptr && under->start < p)
                        edit::splitClip(s, under->id, p);
                }
            edit::shiftAfter(s, p, length);
        }
        // The placing operation adds at most one track per call; the clipboard may name more.
        for (const auto& [ref, clip] : placements)
            edit::addTracksThrough(s, ref.type, ref.index);
        reach = length;
        // Comes last because it gives the placements away, and the loop above still reads them.
        edit::overwriteClips(s, std::move(placements));
    });
    select(newIds, false);
    // Leaves the playhead at the end of the pasted clips, so repeated pastes follow one another.
    setPlayhead(p + reach);
}

// Any kind other than audio counts as video here; an empty clipboard has neither.
bool Editor::clipboardHas(bool video) const {
    return std::any_of(clipboard.begin(), clipboard.end(),
                       [&](const Clip& c) { return (c.kind != ClipKind::audio) == video; });
}

namespace {

bool anyChosen(const edit::Attributes& a) {
    return a.motion || a.opacity || a.timeRemapping || a.videoEffects || a.volume || a.audioEffects;
}

}  // namespace

int Editor::pasteAttributes(const edit::Attributes& chosen) {
    const std::vector<std::int32_t> ids = selectedWithLinks();
    if (clipboard.empty() || ids.empty() || !anyChosen(chosen))
        return 0;
    // A trial run on a copy yields the count first, so that pasting attributes that change nothing
    // makes no edit.
    Sequence scratch = sequence;
    const int changed = edit::pasteAttributes(scratch, clipboard, ids, chosen);
    if (changed > 0)
        edit("Paste Attributes", [&](Sequence& s) { edit::pasteAttributes(s, clipboard, ids, chosen); });
    return changed;
}

int Editor::removeAttributes(const edit::Attributes& chosen) {
    const std::vector<std::int32_t> ids = selectedWithLinks();
    if (ids.empty() || !anyChosen(chosen))
        return 0;
    edit("Remove Attributes", [&](Sequence& s) { edit::removeAttributes(s, ids, chosen); });
    // Counts the clips addressed, not those that had something to remove, unlike the result of
    // pasteAttributes.
    return int(ids.size());
}

}  // namespace ardel
