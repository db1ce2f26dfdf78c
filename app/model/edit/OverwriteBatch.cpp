#include "app/model/edit/internal/OverwriteBatch.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

#include "app/model/edit/internal/EditPrimitives.h"

namespace ardel::edit::detail {

namespace {

// The placements aimed at one track, as indexes into the list, in list order.
struct TrackPlan {
    TrackRef ref;
    std::vector<std::size_t> placed;
};

// A split part waiting for its id: where it lies and the placement that cut it off.
struct PendingId {
    TrackRef ref;
    std::size_t index = 0;
    std::size_t placement = 0;
};

// A clip of the rebuilt track and, for a part split off, the placement that cut it off: the
// parts wait for their ids until every track is done.
struct Piece {
    Clip clip;
    std::optional<std::size_t> splitBy;
};

std::vector<TrackPlan> plansOf(const Sequence& s, const std::vector<Placement>& clips) {
    std::vector<TrackPlan> plans;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const TrackRef ref = clips[i].first;
        if (s.track(ref) == nullptr)
            continue;
        auto plan = std::find_if(plans.begin(), plans.end(), [&](const TrackPlan& p) { return p.ref == ref; });
        if (plan == plans.end())
            plan = plans.insert(plans.end(), TrackPlan{ref, {}});
        plan->placed.push_back(i);
    }
    return plans;
}

// The track's placements in start order, or nothing when two of them overlap or one is shorter
// than a frame: then a later one would cut an earlier one, which the one-pass walk leaves out.
std::optional<std::vector<std::size_t>> apartInStartOrder(const TrackPlan& plan, const std::vector<Placement>& clips) {
    std::vector<std::size_t> order = plan.placed;
    auto clipOf = [&](std::size_t i) -> const Clip& { return clips[i].second; };
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return clipOf(a).start < clipOf(b).start; });
    if (!liesApart(order.size(), [&](std::size_t i) -> const Clip& { return clipOf(order[i]); }))
        return std::nullopt;
    return order;
}

// Cuts one clip by the ranges of the placements over it, in list order, as clearing each range
// in turn does: the pieces stay in start order, a right part directly after its left part.
std::vector<Piece> cutByPlacements(Clip clip, const std::vector<std::size_t>& over, const std::vector<Placement>& clips,
                                   double fps) {
    std::vector<Piece> pieces;
    pieces.push_back({std::move(clip), std::nullopt});
    for (const std::size_t p : over) {
        const Clip& placed = clips[p].second;
        std::vector<Piece> next;
        next.reserve(pieces.size() + 1);
        for (Piece& piece : pieces) {
            std::optional<Clip> right;
            if (!cutOutRange(piece.clip, placed.start, placed.end(), fps, right))
                continue;
            next.push_back(std::move(piece));
            if (right)
                next.push_back({std::move(*right), p});
        }
        pieces = std::move(next);
    }
    return pieces;
}

// Rebuilds one track: from the first clip a placement reaches, the clips the placements
// overlap are cut into their pieces and the placed clips merged in by start. Split parts are
// listed in `pending`.
void rebuildTrack(Sequence& s, const TrackPlan& plan, const std::vector<std::size_t>& byStart,
                  std::vector<Placement>& clips, std::vector<PendingId>& pending) {
    auto& track = s.track(plan.ref)->clips;
    // For each clip, the placements overlapping it, in list order.
    std::vector<std::pair<std::size_t, std::size_t>> cuts;  // (clip index, placement)
    std::size_t from = track.size();
    for (const std::size_t p : plan.placed) {
        const Clip& placed = clips[p].second;
        const auto first = std::size_t(
            std::partition_point(track.begin(), track.end(), [&](const Clip& c) { return c.end() <= placed.start; }) -
            track.begin());
        from = std::min(from, first);
        for (std::size_t i = first; i < track.size() && track[i].start < placed.end(); ++i)
            cuts.emplace_back(i, p);
    }
    std::stable_sort(cuts.begin(), cuts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // Each clip moves once: the untouched ones before `from` into the new list first.
    std::vector<Clip> rebuilt;
    rebuilt.reserve(track.size() + 2 * byStart.size());
    rebuilt.insert(rebuilt.end(), std::make_move_iterator(track.begin()),
                   std::make_move_iterator(track.begin() + std::ptrdiff_t(from)));
    std::size_t nextPlaced = 0;
    auto addPlacedBefore = [&](std::int64_t frame) {
        while (nextPlaced < byStart.size() && clips[byStart[nextPlaced]].second.start < frame) {
            Clip& placed = clips[byStart[nextPlaced++]].second;
            fitTransitions(placed);
            rebuilt.push_back(std::move(placed));
        }
    };
    std::size_t cut = 0;
    std::vector<std::size_t> over;
    for (std::size_t i = from; i < track.size(); ++i) {
        over.clear();
        for (; cut < cuts.size() && cuts[cut].first == i; ++cut)
            over.push_back(cuts[cut].second);
        if (over.empty()) {
            addPlacedBefore(track[i].start);
            rebuilt.push_back(std::move(track[i]));
            continue;
        }
        for (Piece& piece : cutByPlacements(std::move(track[i]), over, clips, s.fps)) {
            addPlacedBefore(piece.clip.start);
            if (piece.splitBy)
                pending.push_back({plan.ref, rebuilt.size(), *piece.splitBy});
            rebuilt.push_back(std::move(piece.clip));
        }
    }
    addPlacedBefore(std::numeric_limits<std::int64_t>::max());
    track = std::move(rebuilt);
}

}  // namespace

bool overwriteInOnePass(Sequence& s, std::vector<Placement>& clips) {
    const TrackLimit limit(s);
    for (Placement& p : clips) {
        if (limit.allows(p.first) && s.track(p.first) == nullptr)
            return false;  // the track an earlier clip's turn would add
        p.second.start = shiftedStart(p.second, 0);
    }
    const std::vector<TrackPlan> plans = plansOf(s, clips);
    std::vector<std::vector<std::size_t>> byStart;
    for (const TrackPlan& plan : plans) {
        auto order = apartInStartOrder(plan, clips);
        if (!order || !liesApart(s.track(plan.ref)->clips))
            return false;
        byStart.push_back(std::move(*order));
    }
    std::vector<PendingId> pending;
    for (std::size_t i = 0; i < plans.size(); ++i)
        rebuildTrack(s, plans[i], byStart[i], clips, pending);
    // Each placement cuts at most one clip in two; the parts take their ids in list order.
    std::sort(pending.begin(), pending.end(),
              [](const PendingId& a, const PendingId& b) { return a.placement < b.placement; });
    for (const PendingId& part : pending)
        s.track(part.ref)->clips[part.index].id = ardel::detail::takeId(s);
    return true;
}

void overwriteInTurn(Sequence& s, std::vector<Placement> clips) {
    const TrackLimit limit(s);
    for (auto& [ref, clip] : clips)
        if (limit.ensure(s, ref)) {
            clip.start = shiftedStart(clip, 0);
            clearRange(s, ref, clip.start, clip.end());
            putClip(s, ref, std::move(clip));
        }
}

}  // namespace ardel::edit::detail
