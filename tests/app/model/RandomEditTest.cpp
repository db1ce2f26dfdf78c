// Seeded random runs of the placing, removing and splitting edits on a default sequence, with
// the model's invariants checked after every step (ModelChecks.h) and each edit's own promise
// checked against the sequence as it was before.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include <fmt/format.h>

#include "ModelChecks.h"
#include "app/model/ClipEdits.h"
#include "app/model/TrackEdits.h"

namespace ardel {
namespace {

using namespace edit;
using test::checkAlignedLinkGroups;

struct Context {
    Sequence& s;
    morvel::Random& random;

    int pick(int n) { return random.nextInt(n); }
    bool chance(int oneIn) { return random.nextInt(oneIn) == 0; }

    // A frame somewhere over the material, or a little past it.
    std::int64_t frame() { return random.nextInt(int(s.duration()) + 120); }

    std::vector<TrackRef> unlocked() const {
        std::vector<TrackRef> refs;
        for (TrackType type : {TrackType::video, TrackType::audio})
            for (std::size_t i = 0; i < s.tracks(type).size(); ++i)
                if (!s.tracks(type)[i].locked)
                    refs.push_back({type, std::int32_t(i)});
        return refs;
    }

    // A clip on an unlocked track whose link group lies on unlocked tracks only, or 0.
    std::int32_t editableClip() {
        std::vector<std::int32_t> ids;
        for (TrackRef ref : unlocked())
            for (const auto& c : s.track(ref)->clips)
                ids.push_back(c.id);
        for (int tries = 0; tries < 8 && !ids.empty(); ++tries) {
            const std::int32_t id = ids[std::size_t(pick(int(ids.size())))];
            bool free = true;
            for (std::int32_t mate : s.linkedClipIds(id))
                free = free && !s.track(s.find(mate).first)->locked;
            if (free)
                return id;
        }
        return 0;
    }

    // A placement on an unlocked track, now and then on a new one.
    std::vector<Placement> placements(std::int64_t start) {
        std::vector<Placement> list;
        const auto refs = unlocked();
        if (refs.empty())
            return list;
        TrackRef ref = refs[std::size_t(pick(int(refs.size())))];
        if (chance(10) && s.tracks(ref.type).size() < 6)
            ref.index = std::int32_t(s.tracks(ref.type).size());
        Clip c = test::makeTestClip(s, ref.isVideo() ? ClipKind::video : ClipKind::audio, start, 1 + pick(120));
        if (chance(3))
            c.tout = Transition{TransitionType::crossDissolve, 1 + pick(40), 0, 0};
        list.emplace_back(ref, std::move(c));
        // A linked partner on the other kind of track, when one is free to take it.
        const TrackType other = ref.isVideo() ? TrackType::audio : TrackType::video;
        const TrackRef partner{other, std::min<std::int32_t>(ref.index, std::int32_t(s.tracks(other).size()) - 1)};
        if (chance(2) && !s.track(partner)->locked) {
            Clip p = test::makeTestClip(s, other == TrackType::video ? ClipKind::video : ClipKind::audio, start,
                                        1 + pick(120));
            p.link = list.front().second.link = 10000 + s.nextId;
            list.emplace_back(partner, std::move(p));
        }
        return list;
    }
};

// splitAllTracks written plainly from its description, one search per clip, as the judge of
// the one-pass version.
void splitAllTracksPlainly(Sequence& s, std::int64_t frame, bool targetedOnly) {
    auto takesPart = [&](TrackRef ref) {
        const Track* t = s.track(ref);
        return !t->locked && (!targetedOnly || t->targeted);
    };
    std::set<std::int32_t> handled;
    for (TrackType type : {TrackType::video, TrackType::audio})
        for (std::size_t i = 0; i < s.tracks(type).size(); ++i) {
            const TrackRef ref{type, std::int32_t(i)};
            const Clip* clip = takesPart(ref) ? s.track(ref)->clipAt(frame) : nullptr;
            if (clip == nullptr || handled.count(clip->id) != 0)
                continue;
            const std::int32_t id = clip->id;
            const auto group = s.linkedClipIds(id);
            const bool together = std::all_of(group.begin(), group.end(),
                                              [&](std::int32_t mate) { return takesPart(s.find(mate).first); });
            if (together) {
                handled.insert(group.begin(), group.end());
                splitLinked(s, id, frame);
            } else {
                handled.insert(id);
                if (const std::int32_t right = splitClip(s, id, frame))
                    s.clip(right)->link = 0;
            }
        }
}

bool allTracksTakePart(const Sequence& s, bool targetedToo = false) {
    for (const auto* list : {&s.video, &s.audio})
        for (const auto& t : *list)
            if (t.locked || !t.syncLock || (targetedToo && !t.targeted))
                return false;
    return true;
}

std::string clipAt(const Sequence& s, std::int32_t id, std::int64_t start, std::int64_t end) {
    const Clip* c = s.clip(id);
    if (c == nullptr)
        return fmt::format("clip {} is missing", id);
    if (c->start != start || c->end() != end)
        return fmt::format("clip {} lies at [{}, {}), not [{}, {})", id, c->start, c->end(), start, end);
    return {};
}

// One random edit: runs it on the context's sequence and returns what broke its promise.
struct RandomOp {
    const char* name;
    int weight;
    std::function<std::string(Context&)> run;
};

const std::vector<RandomOp>& placingOps() {
    static const std::vector<RandomOp> ops = {
        {"overwrite", 4, [](Context& c) -> std::string {
             auto list = c.placements(c.frame());
             const auto placed = list;
             overwriteClips(c.s, std::move(list));
             for (const auto& [ref, clip] : placed)
                 if (auto fault = clipAt(c.s, clip.id, clip.start, clip.end()); !fault.empty())
                     return fault;
             return {};
         }},
        {"insert", 4, [](Context& c) -> std::string {
             const std::int64_t at = c.frame();
             auto list = c.placements(at);
             if (list.empty())
                 return {};
             const Sequence before = c.s;
             std::int64_t length = 0;
             std::vector<TrackRef> affected;
             for (const auto& p : list)
                 length = std::max(length, p.second.dur);
             for (const auto& p : list)
                 if (before.track(p.first) != nullptr)
                     affected.push_back(p.first);
             for (TrackType type : {TrackType::video, TrackType::audio})
                 for (std::size_t i = 0; i < before.tracks(type).size(); ++i)
                     if (!before.tracks(type)[i].locked && before.tracks(type)[i].syncLock)
                         affected.push_back({type, std::int32_t(i)});
             const auto placed = list;
             insertClips(c.s, std::move(list));
             for (const auto& [ref, clip] : placed)
                 if (auto fault = clipAt(c.s, clip.id, at, at + clip.dur); !fault.empty())
                     return fault;
             if (auto fault = test::checkShifted(before, c.s, affected, at, length); !fault.empty())
                 return fault;
             return allTracksTakePart(before) ? checkAlignedLinkGroups(before, c.s) : std::string();
         }},
        {"remove", 3, [](Context& c) -> std::string {
             std::vector<std::int32_t> ids;
             for (int n = 1 + c.pick(3); n > 0; --n)
                 if (const std::int32_t id = c.editableClip()) {
                     const auto group = c.s.linkedClipIds(id);
                     ids.insert(ids.end(), group.begin(), group.end());
                 }
             removeClips(c.s, ids, c.chance(2));
             for (std::int32_t id : ids)
                 if (c.s.clip(id) != nullptr)
                     return fmt::format("clip {} was not removed", id);
             return {};
         }},
        {"clear range", 2, [](Context& c) -> std::string {
             const auto refs = c.unlocked();
             if (refs.empty())
                 return {};
             const TrackRef ref = refs[std::size_t(c.pick(int(refs.size())))];
             const std::int64_t from = c.frame(), to = from + c.pick(150);
             clearRange(c.s, ref, from, to);
             for (const auto& clip : c.s.track(ref)->clips)
                 if (clip.start < to && clip.end() > from)
                     return fmt::format("clip {} still overlaps the cleared [{}, {})", clip.id, from, to);
             return {};
         }},
        {"split", 3, [](Context& c) -> std::string {
             const std::int32_t id = c.editableClip();
             if (id == 0)
                 return {};
             const Clip before = *c.s.clip(id);
             const std::int64_t at = before.start + c.pick(int(before.dur) + 1);
             const std::int32_t right = splitClip(c.s, id, at);
             if ((right != 0) != (before.start < at && at < before.end()))
                 return fmt::format("split of [{}, {}) at {} returned {}", before.start, before.end(), at, right);
             if (right == 0)
                 return {};
             if (auto fault = clipAt(c.s, id, before.start, at); !fault.empty())
                 return fault;
             if (c.s.clip(right)->link != before.link)
                 return "the right part lost its link";
             return clipAt(c.s, right, at, before.end());
         }},
        {"split linked", 3, [](Context& c) -> std::string {
             const std::int32_t id = c.editableClip();
             if (id == 0)
                 return {};
             const Sequence before = c.s;
             const auto group = before.linkedClipIds(id);
             const std::int64_t at = before.clip(id)->start + c.pick(int(before.clip(id)->dur) + 1);
             splitLinked(c.s, id, at);
             std::set<std::int32_t> rightLinks;
             for (std::int32_t mate : group) {
                 const Clip& old = *before.clip(mate);
                 if (!(old.start < at && at < old.end()))
                     continue;
                 if (auto fault = clipAt(c.s, mate, old.start, at); !fault.empty())
                     return fault;
                 const auto [ref, index] = c.s.find(mate);
                 const Clip& right = c.s.track(ref)->clips[std::size_t(index) + 1];
                 if (right.start != at || right.end() != old.end())
                     return fmt::format("the right half of clip {} lies at [{}, {})", mate, right.start, right.end());
                 rightLinks.insert(right.link);
             }
             if (group.size() >= 2 && (rightLinks.size() > 1 || rightLinks.count(before.clip(id)->link) != 0))
                 return "the right halves do not form a link group of their own";
             return checkAlignedLinkGroups(before, c.s);
         }},
        {"split all tracks", 2, [](Context& c) -> std::string {
             const bool targetedOnly = c.chance(2);
             const std::int64_t at = c.frame();
             const Sequence before = c.s;
             splitAllTracks(c.s, at, targetedOnly);
             Sequence plain = before;
             splitAllTracksPlainly(plain, at, targetedOnly);
             if (!(plain == c.s))
                 return "the split differs from the plain algorithm's:\n" + test::describe(plain);
             for (TrackType type : {TrackType::video, TrackType::audio})
                 for (std::size_t i = 0; i < before.tracks(type).size(); ++i) {
                     const Track& was = before.tracks(type)[i];
                     const Track& now = c.s.tracks(type)[i];
                     const bool takesPart = !was.locked && (!targetedOnly || was.targeted);
                     if (!takesPart && now.clips != was.clips)
                         return fmt::format("track {} took no part but changed", was.name.toStringView());
                     if (takesPart)
                         for (const auto& clip : now.clips)
                             if (clip.start < at && at < clip.end())
                                 return fmt::format("clip {} still crosses {}", clip.id, at);
                 }
             return allTracksTakePart(before, targetedOnly) ? checkAlignedLinkGroups(before, c.s) : std::string();
         }},
        {"duplicate", 2, [](Context& c) -> std::string {
             const std::int32_t id = c.editableClip();
             if (id == 0)
                 return {};
             const auto group = c.s.linkedClipIds(id);
             const std::int64_t delta = c.pick(400) - 100;
             const std::int32_t offset = c.pick(3) - 1;
             const Sequence before = c.s;
             const auto copies = duplicateClips(c.s, group, delta, offset, offset);
             if (copies.empty())
                 return {};
             if (copies.size() != group.size())
                 return fmt::format("{} copies of {} clips", copies.size(), group.size());
             // Where starts or track indexes were held at 0, later copies may overwrite earlier ones.
             bool held = false;
             for (std::int32_t member : group) {
                 const auto [ref, index] = before.find(member);
                 held = held || before.clip(member)->start + delta < 0 || ref.index + offset < 0;
             }
             for (std::size_t i = 0; i < group.size() && !held; ++i) {
                 const Clip& from = *before.clip(group[i]);
                 const Clip* copy = c.s.clip(copies[i]);
                 if (copy == nullptr || copy->start != std::max<std::int64_t>(0, from.start + delta) || copy->dur != from.dur)
                     return fmt::format("the copy of clip {} is misplaced", from.id);
                 if (copy->link != (group.size() >= 2 ? c.s.clip(copies[0])->link : 0) ||
                     (group.size() >= 2 && copy->link == from.link))
                     return fmt::format("the copy of clip {} has link {}", from.id, copy->link);
             }
             return {};
         }},
        {"close gap", 2, [](Context& c) -> std::string {
             const auto refs = c.unlocked();
             if (refs.empty())
                 return {};
             const TrackRef ref = refs[std::size_t(c.pick(int(refs.size())))];
             const auto gap = gapAt(c.s, ref, c.frame());
             if (!gap)
                 return {};
             const std::size_t count = c.s.track(ref)->clips.size();
             if (!closeGap(c.s, ref, gap->start, gap->end))
                 return fmt::format("the gap [{}, {}) did not close", gap->start, gap->end);
             const auto& clips = c.s.track(ref)->clips;
             for (std::size_t i = 0; i < clips.size(); ++i)
                 if (clips[i].start == gap->start && (i == 0 ? gap->start == 0 : clips[i - 1].end() == gap->start))
                     return clips.size() == count ? std::string() : "the track lost clips";
             return fmt::format("nothing follows on at {}", gap->start);
         }},
        {"shift later", 1, [](Context& c) -> std::string {
             const Sequence before = c.s;
             const std::int64_t from = c.frame(), delta = c.pick(100);
             shiftAfter(c.s, from, delta);
             return c.unlocked().size() == before.video.size() + before.audio.size()
                        ? test::checkShifted(before, c.s, c.unlocked(), from, delta)
                        : std::string();
         }},
        {"tracks", 1, [](Context& c) -> std::string {
             const TrackType type = c.chance(2) ? TrackType::video : TrackType::audio;
             auto& list = c.s.tracks(type);
             const int index = c.pick(int(list.size()));
             if (list.size() < 6 && c.chance(2))
                 addTrack(c.s, type);
             else if (!list[std::size_t(index)].locked)
                 removeTrack(c.s, {type, index});
             return {};
         }},
        {"flags", 3, [](Context& c) -> std::string {
             auto& list = c.s.tracks(c.chance(2) ? TrackType::video : TrackType::audio);
             Track& t = list[std::size_t(c.pick(int(list.size())))];
             switch (c.pick(3)) {
                 case 0: t.locked = !t.locked && c.chance(2); break;
                 case 1: t.syncLock = !t.syncLock; break;
                 default: t.targeted = !t.targeted; break;
             }
             return {};
         }},
    };
    return ops;
}

TEST(RandomEdits, PlacingRemovingAndSplittingKeepTheInvariants) {
    const auto& ops = placingOps();
    int totalWeight = 0;
    for (const auto& op : ops)
        totalWeight += op.weight;
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        morvel::Random random(seed);
        Sequence s = test::makeRandomSequence(random, 60);
        ASSERT_EQ(test::checkSequence(s), "") << test::describe(s);
        Context context{s, random};
        for (int step = 0; step < 400; ++step) {
            int roll = random.nextInt(totalWeight);
            std::size_t which = 0;
            while (roll >= ops[which].weight)
                roll -= ops[which++].weight;
            const Sequence before = s;
            const std::string fault = ops[which].run(context);
            auto where = [&] {
                return fmt::format("seed {} step {} ({})\nbefore:\n{}after:\n{}", seed, step, ops[which].name,
                                   test::describe(before), test::describe(s));
            };
            ASSERT_EQ(fault, "") << where();
            ASSERT_EQ(test::checkSequence(s), "") << where();
            ASSERT_EQ(test::checkLockedUntouched(before, s), "") << where();
        }
    }
}

}  // namespace
}  // namespace ardel
