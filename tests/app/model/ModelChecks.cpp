#include "ModelChecks.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <type_traits>

#include <fmt/format.h>

#include "app/model/values/ClipFactory.h"
#include "framework/core/Saturating.h"

namespace ardel::test {

namespace {

std::string trackName(TrackRef ref) {
    return fmt::format("{}{}", ref.isVideo() ? "V" : "A", ref.index + 1);
}

template <typename Visit>
void forEachTrack(const Sequence& s, Visit&& visit) {
    for (TrackType type : {TrackType::video, TrackType::audio})
        for (std::size_t i = 0; i < s.tracks(type).size(); ++i)
            visit(TrackRef{type, std::int32_t(i)}, s.tracks(type)[i]);
}

std::map<std::int32_t, const Clip*> clipsById(const Sequence& s) {
    std::map<std::int32_t, const Clip*> byId;
    forEachTrack(s, [&](TrackRef, const Track& t) {
        for (const auto& c : t.clips)
            byId.emplace(c.id, &c);
    });
    return byId;
}

}  // namespace

std::string checkSequence(const Sequence& s) {
    std::string fault;
    std::set<std::int32_t> ids;
    auto claim = [&](std::int32_t id, const std::string& what) {
        if (!fault.empty())
            return;
        if (id <= 0 || id >= s.nextId)
            fault = fmt::format("{} has id {} outside 1 .. nextId {}", what, id, s.nextId);
        else if (!ids.insert(id).second)
            fault = fmt::format("{} repeats id {}", what, id);
    };
    forEachTrack(s, [&](TrackRef ref, const Track& t) {
        claim(t.id, "track " + trackName(ref));
        for (std::size_t i = 0; i < t.clips.size() && fault.empty(); ++i) {
            const Clip& c = t.clips[i];
            const std::string where = fmt::format("clip {} on {}", c.id, trackName(ref));
            claim(c.id, where);
            if (!fault.empty())
                break;
            if (c.dur < 0)
                fault = fmt::format("{} has length {}", where, c.dur);
            else if (c.start > std::numeric_limits<std::int64_t>::max() - c.dur)
                fault = fmt::format("{} at {} ends past the last frame number ({} frames)", where, c.start, c.dur);
            else if (c.tin.exists() && c.tin.dur > c.dur)
                fault = fmt::format("{} has a start transition of {} frames over {}", where, c.tin.dur, c.dur);
            else if (c.tout.exists() && c.tout.dur > c.dur)
                fault = fmt::format("{} has an end transition of {} frames over {}", where, c.tout.dur, c.dur);
            else if (i > 0 && t.clips[i - 1].start > c.start)
                fault = fmt::format("{} starts at {}, before the clip ahead of it ({})", where, c.start,
                                    t.clips[i - 1].start);
            else if (i > 0 && t.clips[i - 1].end() > c.start)
                fault = fmt::format("{} at {} overlaps clip {} ending at {}", where, c.start, t.clips[i - 1].id,
                                    t.clips[i - 1].end());
        }
    });
    return fault;
}

std::string checkLockedUntouched(const Sequence& before, const Sequence& after) {
    std::string fault;
    forEachTrack(before, [&](TrackRef ref, const Track& t) {
        if (!t.locked || !fault.empty())
            return;
        const Track* now = nullptr;
        forEachTrack(after, [&](TrackRef, const Track& other) {
            if (other.id == t.id)
                now = &other;
        });
        if (now == nullptr)
            fault = fmt::format("locked track {} is gone", trackName(ref));
        else if (now->clips != t.clips)
            fault = fmt::format("locked track {} changed", trackName(ref));
    });
    return fault;
}

std::string checkAlignedLinkGroups(const Sequence& before, const Sequence& after) {
    std::map<std::int32_t, std::vector<const Clip*>> groups;
    forEachTrack(before, [&](TrackRef, const Track& t) {
        for (const auto& c : t.clips)
            if (c.link != 0)
                groups[c.link].push_back(&c);
    });
    const auto now = clipsById(after);
    for (const auto& [link, members] : groups) {
        const bool aligned = std::all_of(members.begin(), members.end(),
                                         [&](const Clip* c) { return c->start == members.front()->start; });
        if (!aligned)
            continue;
        std::set<std::int64_t> starts;
        for (const Clip* c : members)
            if (auto it = now.find(c->id); it != now.end())
                starts.insert(it->second->start);
        if (starts.size() > 1)
            return fmt::format("link group {} no longer starts on one frame ({} starts)", link, starts.size());
    }
    return {};
}

std::string checkShifted(const Sequence& before, const Sequence& after, const std::vector<TrackRef>& tracks,
                         std::int64_t from, std::int64_t delta) {
    const auto now = clipsById(after);
    for (TrackRef ref : tracks) {
        const Track* t = before.track(ref);
        if (t == nullptr)
            continue;
        for (const auto& c : t->clips) {
            auto it = now.find(c.id);
            if (it == now.end())
                return fmt::format("clip {} on {} is gone", c.id, trackName(ref));
            const std::int64_t expected = c.start >= from ? c.start + delta : c.start;
            if (it->second->start != expected)
                return fmt::format("clip {} on {} starts at {}, expected {}", c.id, trackName(ref), it->second->start,
                                   expected);
        }
    }
    return {};
}

namespace {

std::string clipDifference(const Clip& was, const Clip& now) {
    auto field = [](const char* name, const auto& a, const auto& b) -> std::string {
        if (a == b)
            return {};
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(a)>>)
            return fmt::format("{} {}, was {}", name, b, a);
        else
            return fmt::format("{} changed", name);
    };
    for (const std::string& d :
         {field("id", was.id, now.id), field("start", was.start, now.start), field("length", was.dur, now.dur),
          field("in point", was.in, now.in), field("speed", was.speed, now.speed), field("hold", was.hold, now.hold),
          field("source length", was.srcLen, now.srcLen), field("link", was.link, now.link),
          field("group", was.group, now.group), field("start transition", was.tin, now.tin),
          field("end transition", was.tout, now.tout), field("effects", was.effects, now.effects)})
        if (!d.empty())
            return d;
    return was == now ? std::string() : "another field changed";
}

}  // namespace

std::string checkUnchanged(const Sequence& before, const Sequence& after) {
    if (before == after)
        return {};
    for (TrackType type : {TrackType::video, TrackType::audio}) {
        const auto& was = before.tracks(type);
        const auto& now = after.tracks(type);
        const char* letter = type == TrackType::video ? "video" : "audio";
        if (was.size() != now.size())
            return fmt::format("{} tracks: {}, were {}", letter, now.size(), was.size());
        for (std::size_t i = 0; i < was.size(); ++i) {
            const std::string name = trackName(TrackRef{type, std::int32_t(i)});
            if (was[i].clips.size() != now[i].clips.size())
                return fmt::format("{}: {} clips, were {}", name, now[i].clips.size(), was[i].clips.size());
            for (std::size_t k = 0; k < was[i].clips.size(); ++k)
                if (auto d = clipDifference(was[i].clips[k], now[i].clips[k]); !d.empty())
                    return fmt::format("clip {} on {}: {}", was[i].clips[k].id, name, d);
            if (!(was[i] == now[i]))
                return fmt::format("track {} changed", name);
        }
    }
    if (before.nextId != after.nextId)
        return fmt::format("nextId {}, was {}", after.nextId, before.nextId);
    if (before.captions != after.captions)
        return "the captions changed";
    return "a sequence field changed";
}

std::string checkCaptions(const Sequence& s) {
    for (std::size_t i = 0; i < s.captions.size(); ++i) {
        const Caption& c = s.captions[i];
        if (c.end - c.start < 1)
            return fmt::format("caption {} lasts [{}, {})", i, c.start, c.end);
        if (i > 0 && s.captions[i - 1].end > c.start)
            return fmt::format("caption {} at {} overlaps or precedes the one before it, ending at {}", i, c.start,
                               s.captions[i - 1].end);
    }
    return {};
}

Sequence at25fps() {
    Sequence s = Sequence::makeDefault();
    s.fps = 25.0;
    return s;
}

std::int32_t placeTestClip(Sequence& s, TrackRef ref, std::int64_t start, std::int64_t dur, std::int32_t link) {
    Clip c = makeTestClip(s, ref.isVideo() ? ClipKind::video : ClipKind::audio, start, dur);
    c.link = link;
    const std::int32_t id = c.id;
    s.track(ref)->clips.push_back(std::move(c));
    s.track(ref)->sortClips();
    return id;
}

Clip& appendFactoryClip(Sequence& s, TrackRef ref, ClipKind kind, std::int64_t start, std::int64_t dur,
                        std::int32_t media) {
    Clip c = makeClip(s, kind);
    c.start = start;
    c.dur = dur;
    c.media = media;
    auto& clips = s.track(ref)->clips;
    clips.push_back(std::move(c));
    return clips.back();
}

Ranges trackRanges(const Sequence& s, TrackRef ref) {
    Ranges out;
    for (const auto& c : s.track(ref)->clips)
        out.emplace_back(c.start, c.end());
    return out;
}

std::string describe(const Sequence& s) {
    std::string text;
    forEachTrack(s, [&](TrackRef ref, const Track& t) {
        text += trackName(ref) + (t.locked ? " (locked)" : "") + (t.syncLock ? "" : " (no sync)") + ":";
        for (const auto& c : t.clips)
            text += fmt::format(" {}[{},{}){}", c.id, c.start, morvel::addSaturated(c.start, c.dur),
                                c.link != 0 ? fmt::format("L{}", c.link) : "");
        text += "\n";
    });
    return text;
}

Clip makeTestClip(Sequence& s, ClipKind kind, std::int64_t start, std::int64_t dur) {
    Clip c = makeClip(s, kind);
    c.start = start;
    c.dur = dur;
    c.media = kind == ClipKind::audio ? 2 : 1;
    c.srcLen = 600.0;
    return c;
}

Sequence makeRandomSequence(morvel::Random& random, int clips) {
    Sequence s = Sequence::makeDefault();
    std::vector<std::int64_t> ends(6, 0);  // where each track's material ends so far
    int made = 0;
    std::int32_t nextLink = 1, nextGroup = 1;
    while (made < clips) {
        const int track = random.nextInt(3);
        const bool linked = random.nextInt(3) != 0;
        const std::int64_t start =
            std::max(ends[std::size_t(track)], linked ? ends[std::size_t(track + 3)] : 0) + random.nextInt(4) * 7;
        const std::int64_t dur = 1 + random.nextInt(90);
        Clip v = makeTestClip(s, ClipKind::video, start, dur);
        v.in = random.nextInt(100) * 0.5;
        if (random.nextInt(4) == 0) {
            v.tin = Transition{TransitionType::crossDissolve, 1 + random.nextInt(int(dur)), 0, 0};
        }
        if (random.nextInt(6) == 0)
            v.group = nextGroup++;
        if (linked) {
            Clip a = makeTestClip(s, ClipKind::audio, start, std::max<std::int64_t>(1, dur - random.nextInt(10)));
            a.in = v.in;
            a.link = v.link = nextLink++;
            ends[std::size_t(track + 3)] = a.end();
            s.audio[std::size_t(track)].clips.push_back(std::move(a));
            ++made;
        }
        ends[std::size_t(track)] = v.end();
        s.video[std::size_t(track)].clips.push_back(std::move(v));
        ++made;
    }
    return s;
}

}  // namespace ardel::test
