// Seeded random runs over a headless editor, each operation checked against a plain reference
// model of the history: a list of recorded states and names, copied whole at every step. The
// editor moves states instead of copying them, validates the selection lazily and restores a
// failed change; any divergence from the plain model shows here, with its seed.
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/model/edit/CaptionEdits.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/LinkEdits.h"
#include "app/model/edit/MoveEdits.h"
#include "app/model/edit/TransitionEdits.h"
#include "app/model/edit/TrimEdits.h"
#include "app/model/io/ProjectFile.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;
using Ids = std::vector<std::int32_t>;

// A change of the project as the sequence commands make them: the active sequence, and for a
// switch of sequences the others too.
using ProjectChange = std::function<void(Sequence& active, std::vector<Sequence>& others)>;

// What a history step brings back. The primary clip and the linked selection switch are kept
// outside it, so undo and redo leave them alone.
struct State {
    Sequence sequence;
    std::vector<Sequence> sequences;
    std::set<std::int32_t> selection;
};

// In the undo list and in a gesture, `before` is the state ahead of the change. In the redo list
// it holds the state after the change, because that is where redo has to go.
struct Step {
    morvel::String name;
    State before;
};

// The history as the behaviour is described: whole copies, nothing clever.
struct Reference {
    State now;
    std::vector<Step> undo, redo;
    std::optional<Step> gesture;
    bool gestureUpdated = false;
    // RandomRun replaces this with the editor's own limit.
    int limit = 10;
    bool linked = true;
    std::int32_t primary = 0;
    bool ghosts = false;  // a toggle without linked selection named a missing clip

    // Has to follow every change of the active sequence, so that the selection names existing
    // clips again. That also removes ids that a toggle let in, hence the reset of `ghosts`.
    void purge() {
        ghosts = false;
        std::erase_if(now.selection, [&](std::int32_t id) { return now.sequence.clip(id) == nullptr; });
    }
    void trim() {
        while (int(undo.size()) > limit)
            undo.erase(undo.begin());
    }
    // A gesture becomes a step only if it was updated at least once. One that was begun and ended
    // without an update leaves both lists alone, so redo is still possible after it.
    void endGesture() {
        if (gesture && gestureUpdated) {
            undo.push_back(*gesture);
            trim();
            redo.clear();
        }
        gesture.reset();
        gestureUpdated = false;
    }
    // Needs an open gesture. Only the active sequence goes back, as a drag touches nothing else;
    // the selection stays as it is now, less the clips that vanish with the drag.
    void cancelGesture() {
        now.sequence = gesture->before.sequence;
        gesture.reset();
        gestureUpdated = false;
        purge();
    }
    void edit(const morvel::String& name, const ProjectChange& change) {
        // An open gesture is closed before the state is copied, so it gets its own step ahead of
        // this one: a drag followed by an edit gives two steps, and undoing the edit returns to
        // the end of the drag.
        endGesture();
        Step step{name, now};
        change(now.sequence, now.sequences);
        // Recorded even if the change did nothing, which the "Nothing" change of randomChange()
        // relies on.
        undo.push_back(std::move(step));
        trim();
        redo.clear();
        purge();
    }
    // There is no return after the cancel, so one call can do two things: with step A recorded and
    // a drag open, it discards the drag and also undoes A.
    void undoStep() {
        if (gesture)
            cancelGesture();
        if (undo.empty())
            return;
        Step step = undo.back();
        undo.pop_back();
        // The present state is stored before it is overwritten; redoStep() does the same in the
        // other direction.
        redo.push_back({step.name, now});
        now = step.before;
        purge();
    }
    void redoStep() {
        // Closing an updated gesture clears the redo list, so in that case the call records the
        // gesture and then finds nothing to redo.
        endGesture();
        if (redo.empty())
            return;
        Step step = redo.back();
        redo.pop_back();
        undo.push_back({step.name, now});
        now = step.before;
        purge();
    }
    // The index is the number of steps that stay done. With 3 steps to undo and 2 to redo, -2 is
    // clamped to 0 and 7 to 5. If the index equals the present count neither loop runs, and an
    // open gesture stays open.
    void jump(int index) {
        const auto target = std::size_t(std::clamp<long>(index, 0, long(undo.size() + redo.size())));
        while (undo.size() > target)
            undoStep();
        // The test for an empty redo list is needed for ending as well: the first redoStep() may
        // close a gesture and clear the list, after which the target can no longer be reached.
        while (undo.size() < target && !redo.empty())
            redoStep();
    }
    // Oldest step first. The next step to redo is at the back of its list, so that list is read
    // backwards: undo [A, B] and redo [D, C] give A, B, C, D.
    std::vector<morvel::String> names() const {
        std::vector<morvel::String> all;
        for (const Step& s : undo)
            all.push_back(s.name);
        for (auto it = redo.rbegin(); it != redo.rend(); ++it)
            all.push_back(it->name);
        return all;
    }

    // The clips that are selected along with `id`: the clips linked to each member of its group.
    // Without linked selection it is the id itself, whether or not such a clip exists, which is
    // how toggle() can select a missing one.
    std::set<std::int32_t> expansion(std::int32_t id) const {
        if (!linked)
            return {id};
        std::set<std::int32_t> out;
        for (const std::int32_t g : now.sequence.groupedClipIds(id))
            for (const std::int32_t l : now.sequence.linkedClipIds(g))
                out.insert(l);
        return out;
    }
    void select(const Ids& ids, bool add) {
        if (!add)
            now.selection.clear();
        for (const std::int32_t id : ids)
            if (now.sequence.clip(id) != nullptr)
                for (const std::int32_t x : expansion(id))
                    now.selection.insert(x);
        // The first id becomes the primary clip even if no such clip exists. An empty list leaves
        // the primary clip as it was.
        if (!ids.empty())
            primary = ids.front();
    }
    void toggle(std::int32_t id) {
        const auto ex = expansion(id);
        // The clip itself decides the direction, not its partners: if it is unselected the whole
        // expansion is added, else the whole expansion is removed. Removing does not change the
        // primary clip.
        if (now.selection.count(id) == 0) {
            now.selection.insert(ex.begin(), ex.end());
            primary = id;
            ghosts = ghosts || now.sequence.clip(id) == nullptr;
        } else {
            for (const std::int32_t x : ex)
                now.selection.erase(x);
        }
    }
};

std::vector<std::int32_t> clipIds(const Sequence& s) {
    std::vector<std::int32_t> ids;
    for (const auto* list : {&s.video, &s.audio})
        for (const Track& t : *list)
            for (const Clip& c : t.clips)
                ids.push_back(c.id);
    return ids;
}

// The text that would be saved is what gets compared, so a difference counts here if it shows in
// the project file.
morvel::String projectText(const Sequence& active, const std::vector<Sequence>& others) {
    ProjectData data;
    data.sequence = active;
    data.sequences = others;
    return projectToJson(data);
}

class RandomRun {
public:
    explicit RandomRun(unsigned seed) : rng_(seed) {
        e_ = test::editor::headlessEditor();
        e_->undoLevels = 1 + int(seed % 3) * 7;  // 1, 8 or 15: the limit is reached often
        // Taken from the editor after undoLevels is set, so both sides drop old steps at the same
        // length.
        ref_.limit = e_->historyLimit();
        e_->sequence = test::editor::smallProject(1);
        e_->sequences = {test::editor::smallProject(2, 100), test::editor::smallProject(3, 200)};
        // Makes a clip of the last sequence refer to sequence 2, so that switching and saving also
        // meet a nested sequence.
        e_->sequences[1].video[0].clips[0].kind = ClipKind::nest;
        e_->sequences[1].video[0].clips[0].sequence = 2;
        ref_.now = {e_->sequence, e_->sequences, {}};
    }

    // Empty while the editor agrees with the reference, else what differs.
    std::string step(int index) {
        std::ostringstream what;
        // operate() carries out the operation while it returns its name, so this line has to run
        // before compare().
        what << "op " << index << " (" << operate() << "): ";
        const std::string fault = compare();
        return fault.empty() ? std::string() : what.str() + fault;
    }

private:
    // Gives 0 to n - 1, so n must be at least 1. The random choices all come from the one seeded
    // generator, so adding or removing a draw anywhere changes everything that follows for a seed.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::int64_t frames(int lo, int hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_); }
    std::int32_t someClip() {
        const auto ids = clipIds(ref_.now.sequence);
        // About one pick in twelve is 999, used as the id of a clip that is not there, so that
        // operations meet unknown ids too. An empty sequence gives nothing else.
        return ids.empty() || pick(12) == 0 ? 999 : ids[std::size_t(pick(int(ids.size())))];
    }
    // One to three ids; the same clip can come up twice, which the edits have to cope with.
    Ids someClips() {
        Ids ids;
        for (int n = 1 + pick(3); n > 0; --n)
            ids.push_back(someClip());
        return ids;
    }

    // The random values are drawn here and captured by value. The returned change draws nothing
    // itself, so running it on the editor and again on the reference does the same to both.
    ProjectChange randomChange(std::string& name) {
        const Ids ids = someClips();
        const std::int32_t id = ids.front();
        const std::int64_t delta = frames(-20, 20);
        const std::int64_t at = frames(0, 240);
        const std::int32_t trackDelta = pick(3) - 1;
        switch (pick(12)) {
            case 0:
                name = "Move";
                return [=](Sequence& s, auto&) { edit::moveClips(s, ids, delta, trackDelta, 0, at % 2 == 0); };
            case 1:
                name = "Ripple Delete";
                return [=](Sequence& s, auto&) { edit::removeClips(s, ids, true); };
            case 2:
                name = "Razor";
                return [=](Sequence& s, auto&) { edit::splitClip(s, id, at); };
            case 3:
                name = "Add Marker";
                return [=](Sequence& s, auto&) {
                    s.markers.push_back({at, "M", 0xff00ff00, delta < 0 ? 0 : delta, ""});
                };
            case 4:
                name = "Add Caption";
                return [=](Sequence& s, auto&) {
                    // The end is at least one frame after the start: at = 10 and delta = -4 give a
                    // caption from 10 to 15.
                    edit::addCaption(s, {at, at + 1 + (delta < 0 ? -delta : delta), "Cap"});
                };
            case 5:
                name = "Add Transition";
                return [=](Sequence& s, auto&) {
                    edit::applyTransition(s, id, delta < 0 ? edit::Edge::start : edit::Edge::end,
                                          TransitionType::crossDissolve, 1 + (at % 15));
                };
            case 6:
                name = "Link";
                return [=](Sequence& s, auto&) { delta < 0 ? edit::unlink(s, ids) : edit::link(s, ids); };
            case 7:
                name = "Group";
                return [=](Sequence& s, auto&) {
                    for (const std::int32_t x : ids)
                        if (Clip* c = s.clip(x))
                            c->group = delta < 0 ? 0 : 50 + std::int32_t(at % 3);
                };
            case 8:
                name = "Mark In/Out";
                return [=](Sequence& s, auto&) {
                    // Half of `at` cannot lie beyond `at`, so the in point does not pass the out
                    // point.
                    s.in = delta < 0 ? -1 : at / 2;
                    s.out = at;
                };
            case 9:
                name = "Trim";
                return [=](Sequence& s, auto&) {
                    edit::trim(s, ids, at % 2 == 0 ? edit::Edge::start : edit::Edge::end, delta, delta % 2 == 0);
                };
            case 10:
                name = "Open Sequence";
                return [=](Sequence& s, std::vector<Sequence>& others) {
                    // The one change that touches the other sequences. The check also keeps the
                    // remainder from dividing by zero; with two others, at = 7 swaps with index 1.
                    if (!others.empty())
                        std::swap(s, others[std::size_t(at) % others.size()]);
                };
            default:
                name = "Nothing";
                return [](Sequence&, auto&) {};
        }
    }

    // The editor hands a change its active sequence alone, so the others are reached through the
    // editor when the change runs.
    Editor::Change forEditor(const ProjectChange& change) {
        return [this, change](Sequence& s) { change(s, e_->sequences); };
    }

    // Does one random operation to the editor and its plain counterpart to the reference, and
    // returns its name for the failure message. Repeated cases weigh the draw: an edit comes up 3
    // times in 22.
    std::string operate() {
        Editor& e = *e_;
        std::string name;
        switch (pick(22)) {
            case 0:
            case 1:
            case 2: {
                const ProjectChange change = randomChange(name);
                e.edit(morvel::String(name), forEditor(change));
                ref_.edit(morvel::String(name), change);
                changed_ = true;
                return "edit " + name;
            }
            case 3: {
                name = pick(2) == 0 ? "Drag" : "Trim Drag";
                e.beginGesture(morvel::String(name));
                // Beginning a gesture closes one that is still open, and this must happen before
                // the state is copied as the new starting point.
                ref_.endGesture();
                ref_.gesture = Step{morvel::String(name), ref_.now};
                ref_.gestureUpdated = false;
                return "begin " + name;
            }
            case 4:
            case 5: {
                // A drag changes the active sequence only.
                const Ids ids = someClips();
                const std::int64_t delta = frames(-30, 30);
                const auto drag = [=](Sequence& s) { edit::moveClips(s, ids, delta, 0, 0, false); };
                e.updateGesture(drag);
                if (ref_.gesture) {
                    // Each update starts again from the state at the beginning, so updates do not
                    // add up: a move by 10 followed by one by 12 ends 12 frames away, not 22.
                    ref_.now.sequence = ref_.gesture->before.sequence;
                    drag(ref_.now.sequence);
                    ref_.gestureUpdated = true;
                    ref_.purge();
                    changed_ = true;
                }
                return "update";
            }
            case 6:
                e.endGesture();
                ref_.endGesture();
                return "end";
            case 7:
                e.cancelGesture();
                if (ref_.gesture) {
                    ref_.cancelGesture();
                    changed_ = true;
                }
                return "cancel";
            case 8: {
                const std::int32_t track = std::int32_t(pick(3));
                const auto change = [=](Sequence& s) { s.video[std::size_t(track)].height += 7; };
                e.modifyWithoutUndo(change);
                // No step is recorded and older ones are not adjusted: an undo goes back to a copy
                // made earlier, which may lack this height.
                change(ref_.now.sequence);
                ref_.purge();
                changed_ = true;
                return "without undo";
            }
            case 9:
            case 10:
                // Worked out before the undo, which can empty the list or close the gesture that
                // it asks about. Once true, `changed_` stays true.
                changed_ = changed_ || ref_.gesture || !ref_.undo.empty();
                e.undo();
                ref_.undoStep();
                return "undo";
            case 11:
                changed_ = changed_ || !ref_.redo.empty();
                e.redo();
                ref_.redoStep();
                return "redo";
            case 12: {
                // Reaches two past either end: with 5 steps in all it draws -2 to 7, so the
                // clamping is tried on both sides.
                const int index = pick(int(ref_.undo.size() + ref_.redo.size()) + 5) - 2;
                changed_ = changed_ || ref_.gesture || !ref_.undo.empty() || !ref_.redo.empty();
                e.jumpToHistory(index);
                ref_.jump(index);
                return "jump " + std::to_string(index);
            }
            case 13: {
                const Ids ids = someClips();
                const bool add = pick(2) == 0;
                e.select(ids, add);
                ref_.select(ids, add);
                return "select";
            }
            case 14: {
                const std::int32_t id = someClip();
                e.toggleSelect(id);
                ref_.toggle(id);
                return "toggle " + std::to_string(id);
            }
            case 15:
                switch (pick(4)) {
                    case 0:
                        e.selectAll();
                        ref_.now.selection.clear();
                        for (const std::int32_t id : clipIds(ref_.now.sequence))
                            ref_.now.selection.insert(id);
                        return "select all";
                    case 1:
                        e.clearSelection();
                        ref_.now.selection.clear();
                        return "clear";
                    case 2: {
                        const bool on = pick(2) == 0;
                        e.setLinkedSelection(on);
                        ref_.linked = on;
                        return "linked";
                    }
                    default: {
                        const std::int64_t at = frames(0, 240);
                        e.selectTracksFrom(at, pick(2) == 0, std::nullopt, false);
                        // Checked for validity only: the reference does not restate the tool.
                        ref_.now.selection = e.selection;
                        ref_.primary = e.primaryClip;
                        return "track select";
                    }
                }
            case 16: {
                const TrackRef track{TrackType::video, std::int32_t(pick(3))};
                if (const auto gap = edit::gapAt(e.sequence, track, frames(0, 240))) {
                    e.selectGap(Editor::Gap{track, gap->start, gap->end});
                    ref_.now.selection.clear();
                }
                return "gap";
            }
            case 17: {
                const Editor::TransitionSel t{someClip(), pick(2) == 0 ? edit::Edge::start : edit::Edge::end};
                // The clip selection is expected to go only if the transition exists; asking for
                // one that does not must leave it alone.
                if (e.transitionOf(t) != nullptr)
                    ref_.now.selection.clear();
                e.selectTransition(t);
                return "transition";
            }
            case 18:
                e.setPlayhead(frames(-5, 240));
                e.selectClipsAtPlayhead();
                // Taken over from the editor, so after this operation compare() can find a missing
                // clip in the selection but not a wrong choice of clips.
                ref_.now.selection = e.selection;
                ref_.primary = e.primaryClip;
                return "clips at playhead";
            case 19: {
                if (!e.trimMode) {
                    e.setPlayhead(frames(0, 240));
                    // The reference gets no counterpart: entering the mode must leave sequences,
                    // selection and history as they were.
                    e.enterTrimMode();
                    return "enter trim";
                }
                if (pick(3) == 0)
                    e.cycleTrimSide();
                return nudge();
            }
            case 20: {
                // A change that fails half way leaves no trace.
                const ProjectChange change = randomChange(name);
                try {
                    // The change may already have altered the active and the other sequences, and
                    // the selection is emptied too, before the exception leaves. All of it must be
                    // put back.
                    e.edit("Broken", [&](Sequence& s) {
                        change(s, e.sequences);
                        e.selection.clear();
                        throw std::runtime_error("broken");
                    });
                } catch (const std::runtime_error&) {
                    // An open gesture is closed before a change runs, so it stays recorded even
                    // though the edit itself is undone.
                    ref_.endGesture();
                    return "throwing " + name;
                }
                return "throwing: no exception";
            }
            default:
                (void)e.snapshot();
                (void)e.library();
                return "copies";
        }
    }

    // Expects a roll of the cut for side 0, a ripple trim of the outgoing clip's end for side 1,
    // and of the incoming clip's start otherwise. The clips and side are read before the editor
    // acts, as the nudge may alter them.
    std::string nudge() {
        Editor& e = *e_;
        const std::int64_t frames = this->frames(-4, 4);
        const std::int32_t out = e.trimOut, in = e.trimIn;
        const int side = e.trimSide;
        e.trimModeNudge(frames);
        if (frames == 0)
            return "nudge 0";
        Sequence& s = ref_.now.sequence;
        if (side == 0) {
            const std::int64_t d = edit::clampRollDelta(s, out, frames, true);
            // The distance is limited on the reference's sequence, which has not been nudged yet.
            // If nothing is left of it, no step may appear: a nudge of 4 that is limited to 0 must
            // not show in the history.
            if (d != 0)
                ref_.edit("Rolling Edit", [=](Sequence& q, auto&) { edit::roll(q, out, d, true); });
        } else {
            const Ids ids{side == 1 ? out : in};
            const edit::Edge edge = side == 1 ? edit::Edge::end : edit::Edge::start;
            const std::int64_t d = edit::clampTrimDelta(s, ids, edge, frames, true);
            if (d != 0)
                ref_.edit("Ripple Trim", [=](Sequence& q, auto&) { edit::trim(q, ids, edge, d, true); });
        }
        changed_ = changed_ || !ref_.undo.empty();
        return "nudge " + std::to_string(frames);
    }

    // Returns the first difference found, or an empty string. The sequences come first, since a
    // difference there usually causes the later ones.
    std::string compare() {
        Editor& e = *e_;
        const morvel::String text = projectText(e.sequence, e.sequences);
        if (text != projectText(ref_.now.sequence, ref_.now.sequences))
            return "the sequences differ";
        if (e.selection != ref_.now.selection)
            return "the selection differs";
        if (e.primaryClip != ref_.primary)
            return "the primary clip differs";
        // The names run through undo and redo as one list, so they are the same after an undo as
        // before it. The size of the undo stack tells where in the list the editor stands.
        if (e.historyNames() != ref_.names() || e.undoStack.size() != ref_.undo.size())
            return "the history differs";
        if (e.gestureActive != ref_.gesture.has_value())
            return "the gesture state differs";
        // Only a toggle without linked selection may name a missing clip, until the next change.
        for (const std::int32_t id : e.selection)
            if (e.sequence.clip(id) == nullptr && !ref_.ghosts)
                return "the selection names a missing clip";
        if (e.selectedGap) {
            // Looked up afresh from its own start: an edit that moved or resized the gap must also
            // have dropped or updated the selection.
            const auto gap = edit::gapAt(e.sequence, e.selectedGap->track, e.selectedGap->start);
            if (!gap || gap->start != e.selectedGap->start || gap->end != e.selectedGap->end)
                return "the selected gap is gone";
        }
        if (e.selectedTransition && e.transitionOf(*e.selectedTransition) == nullptr)
            return "the selected transition is gone";
        // Tested only while a copy is held; the last case of operate() asks for the copies so that
        // later operations can be caught leaving an old one behind.
        if (e.snapshotCache && *e.snapshotCache != e.sequence)
            return "the sequence copy is stale";
        if (e.libraryCache) {
            // The active sequence is not among the others, so it is entered separately.
            SequenceMap expected{{e.sequence.id, e.sequence}};
            for (const Sequence& s : e.sequences)
                expected[s.id] = s;
            if (*e.libraryCache != expected)
                return "the library copy is stale";
        }
        // Checked in one direction only: an editor that is marked as modified without need is not
        // reported.
        if (changed_ && !e.modified)
            return "modified is not set";
        // Both clips must exist, share a track and touch at the cut. The indexes are tested first
        // because the clips are dereferenced after them. An open gesture may part the clips for a
        // while, so the check waits until it is over.
        if (e.trimMode && !e.gestureActive) {
            const auto [a, ai] = e.sequence.find(e.trimOut);
            const auto [b, bi] = e.sequence.find(e.trimIn);
            if (ai < 0 || bi < 0 || !(a == b) || e.sequence.clip(e.trimOut)->end() != e.sequence.clip(e.trimIn)->start)
                return "trim mode outlived its cut";
        }
        // Whatever the operations produce must load, and saving it again must give the same text,
        // so a value lost or altered by loading shows up here.
        const auto loaded = projectFromJson(text.toStdString());
        if (loaded.failed())
            return "the project does not load: " + loaded.getError().toStdString();
        if (projectToJson(loaded.getValue()) != text)
            return "the project does not load back equal";
        return {};
    }

    std::mt19937 rng_;
    std::unique_ptr<Editor> e_;
    Reference ref_;
    bool changed_ = false;
};

// Twelve seeds of 300 operations each, which gives each of the three history limits four runs.
TEST(EditorRandomRun, AgreesWithAPlainHistory) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        RandomRun run(seed);
        for (int i = 0; i < 300; ++i) {
            const std::string fault = run.step(i);
            if (!fault.empty()) {
                ADD_FAILURE() << "seed " << seed << ", " << fault;
                // Later operations would start from states that already differ, so their faults
                // would say nothing new; the next seed starts afresh.
                break;
            }
        }
    }
}

}  // namespace
