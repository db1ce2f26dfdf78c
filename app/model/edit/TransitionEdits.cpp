#include "app/model/edit/TransitionEdits.h"

#include <algorithm>

#include "app/model/edit/internal/EditPrimitives.h"
#include "framework/core/Saturating.h"

namespace ardel::edit {

void applyTransition(Sequence& s, std::int32_t clipId, Edge edge, TransitionType type, std::int64_t length) {
    const auto [ref, index] = s.find(clipId);
    if (index < 0)
        return;
    length = std::max<std::int64_t>(length, 1);
    auto& clips = s.track(ref)->clips;
    auto i = std::size_t(index);
    if (edge != Edge::start) {
        if (i + 1 >= clips.size() || clips[i + 1].start != clips[i].end()) {
            clips[i].tout = Transition{type, std::min(length, clips[i].dur), 0, 0};
            return;
        }
        ++i;  // the cut's transition, on the next clip's start edge
    }
    Clip& right = clips[i];
    length = std::min(length, right.dur);
    if (i > 0 && clips[i - 1].end() == right.start) {
        Clip& left = clips[i - 1];
        left.tout.clear();
        length = std::min(length, morvel::addSaturated(left.dur, left.dur));
    }
    right.tin = Transition{type, length, 0, 0};
}

void setTransitionLength(Sequence& s, std::int32_t clipId, Edge edge, std::int64_t length) {
    const auto [ref, index] = s.find(clipId);
    if (index < 0)
        return;
    const auto& clips = s.track(ref)->clips;
    const auto i = std::size_t(index);
    const Clip* before = edge == Edge::start && i > 0 && clips[i - 1].end() == clips[i].start ? &clips[i - 1] : nullptr;
    const std::int64_t most = before != nullptr ? 2 * std::min(clips[i].dur, before->dur) : clips[i].dur;
    Clip& clip = s.track(ref)->clips[i];
    Transition& t = edge == Edge::start ? clip.tin : clip.tout;
    if (t.exists())
        t.dur = std::clamp<std::int64_t>(length, 1, std::max<std::int64_t>(1, most));
}

void removeTransition(Sequence& s, std::int32_t clipId, Edge edge) {
    if (Clip* clip = s.clip(clipId))
        (edge != Edge::start ? clip->tout : clip->tin).clear();
}

}  // namespace ardel::edit
