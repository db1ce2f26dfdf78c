// Lining the selected clips up by their sound, and merging them into one linked group.
#include <algorithm>

#include "app/audio/AudioSync.h"
#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/editor/Editor.h"
#include "app/model/edit/LinkEdits.h"

namespace ardel {

namespace {

// Every linked clip of the id is audio; a clip that no longer exists counts as audio.
bool onlyAudio(const Sequence& s, std::int32_t id) {
    for (const std::int32_t linked : s.linkedClipIds(id))
        if (const Clip* clip = s.clip(linked); clip != nullptr && clip->kind != ClipKind::audio)
            return false;
    return true;
}

// The merge: with a separate sound recording among the group, the cameras' own sound goes
// quiet; then the whole group is linked as one.
void mergeGroup(Sequence& s, const sync::Plan& plan) {
    std::vector<std::int32_t> group{plan.reference};
    for (const auto& move : plan.moves)
        group.push_back(move.clip);
    if (std::any_of(group.begin(), group.end(), [&](std::int32_t id) { return onlyAudio(s, id); }))
        for (const std::int32_t id : group)
            if (Clip* clip = s.clip(id); clip != nullptr && !onlyAudio(s, id))
                clip->enabled = false;
    std::vector<std::int32_t> linked;
    for (const std::int32_t id : group)
        for (const std::int32_t member : s.linkedClipIds(id))
            if (std::find(linked.begin(), linked.end(), member) == linked.end())
                linked.push_back(member);
    edit::link(s, linked);
}

}  // namespace

morvel::String Editor::synchronizeSelection(bool merge, std::int32_t* moved) {
    const sync::Plan plan = sync::plan(sequence, mediaPool, selectedWithLinks());
    if (moved != nullptr)
        *moved = 0;
    std::string report;
    for (const morvel::String& reason : plan.skipped)
        report += reason.toStdString() + "\n";
    if (plan.reference == 0 || plan.moves.empty())
        return report.empty() ? morvel::String(tr("Select at least two clips with audio on different tracks."))
                              : morvel::String(report);

    const char* name = merge ? "Merge Clips" : "Synchronize";
    int count = 0;
    edit(name, [&](Sequence& s) {
        count = sync::apply(s, plan);
        if (merge)
            mergeGroup(s, plan);
    });
    if (moved != nullptr)
        *moved = count;
    log::info("{}: reference clip {}, {} moved, {} skipped", name, plan.reference, count, plan.skipped.size());
    return morvel::String(report);
}

}  // namespace ardel
