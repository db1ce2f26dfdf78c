// Per-clip state of the active sequence: groups, links, the enabled switch and the effects.
#include <algorithm>
#include <string>

#include "app/analysis/EffectMasks.h"
#include "app/editor/Editor.h"
#include "app/model/edit/LinkEdits.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/model/values/EffectDefs.h"

namespace ardel {

// The clips can come from different groups: each one is moved to a single new number, one above
// the highest used anywhere in the sequence. With groups 0, 2 and 5 in use, the selection becomes
// group 6.
void Editor::groupSelection() {
    const std::vector<std::int32_t> ids = selectedWithLinks();
    if (ids.size() < 2)
        return;
    // Starting at 0 makes the first group 1, so 0 stays free to mean "not grouped", which is what
    // ungroupSelection writes.
    std::int32_t highest = 0;
    forEachClip(sequence, [&](const Clip& c) {
        highest = std::max(highest, c.group);
        return true;
    });
    const std::int32_t group = highest + 1;
    edit("Group", [&](Sequence& s) {
        for (const std::int32_t id : ids)
            if (Clip* c = s.clip(id))
                c->group = group;
    });
}

void Editor::ungroupSelection() {
    const std::vector<std::int32_t> ids = selectedWithLinks();
    // Checked before the edit, so a selection without any group leaves no "Ungroup" step behind.
    const bool anyGrouped = std::any_of(ids.begin(), ids.end(), [&](std::int32_t id) {
        const Clip* c = sequence.clip(id);
        return c != nullptr && c->group != 0;
    });
    if (!anyGrouped)
        return;
    edit("Ungroup", [&](Sequence& s) {
        for (const std::int32_t id : ids)
            if (Clip* c = s.clip(id))
                c->group = 0;
    });
}

void Editor::linkSelection() {
    const std::vector<std::int32_t> ids(selection.begin(), selection.end());
    if (ids.size() < 2)
        return;
    edit("Link", [&](Sequence& s) { edit::link(s, ids); });
}

// Works on the bare selection, as linkSelection does, but a single clip is enough here, while a
// link needs two.
void Editor::unlinkSelection() {
    const std::vector<std::int32_t> ids(selection.begin(), selection.end());
    if (ids.empty())
        return;
    edit("Unlink", [&](Sequence& s) { edit::unlink(s, ids); });
}

// A toggle over the whole selection: any clip on turns them all off.
void Editor::setClipEnabled(bool) {
    if (selection.empty())
        return;
    const std::vector<std::int32_t> ids(selection.begin(), selection.end());
    edit("Enable", [&](Sequence& s) {
        // Decided once before any clip is written, since the loop below changes the very flags it
        // reads. On, off, on gives all off; the next call finds none on and turns all three on.
        const bool anyOn = std::any_of(ids.begin(), ids.end(), [&](std::int32_t id) {
            const Clip* c = s.clip(id);
            return c != nullptr && c->enabled;
        });
        for (const std::int32_t id : ids)
            if (Clip* c = s.clip(id))
                c->enabled = !anyOn;
    });
}

void Editor::addEffect(std::int32_t clipId, EffectType type) {
    const Clip* c = sequence.clip(clipId);
    if (c == nullptr || !effectAppliesTo(type, *c))
        return;
    // The clip is looked up again inside the edit and used without a null test, which relies on
    // the check above.
    edit("Add " + std::string(effectDef(type).name),
         [&](Sequence& s) { s.clip(clipId)->effects.push_back(Effect::make(type)); });
    primaryClip = clipId;
    notify(&Listener::selectionChanged);
    if (type == EffectType::warpStabilizer)
        analyzeStabilizer(clipId);
}

// An effect leaves with the masks that limit it; a mask leaves alone:
// [Blur][Mask>prev][Mask>prev][Mask]  - Blur  ->  [Mask]
void Editor::removeEffect(std::int32_t clipId, int index) {
    const Clip* c = sequence.clip(clipId);
    if (c == nullptr || index < 0 || index >= int(c->effects.size()) ||
        effectDef(c->effects[std::size_t(index)].type).intrinsic)
        return;
    // One past the last effect to erase. For the list above and index 0 it goes from 1 to 3 and
    // stops at the free mask, so effects 0 to 2 go.
    std::size_t end = std::size_t(index) + 1;
    // Without this test, removing the first of two masks on an effect would take the second one
    // too.
    if (!isEffectMask(c->effects[std::size_t(index)]))
        while (end < c->effects.size() && isEffectMask(c->effects[end]))
            ++end;
    const auto first = std::ptrdiff_t(index), last = std::ptrdiff_t(end);
    edit("Remove Effect", [&](Sequence& s) {
        auto& effects = s.clip(clipId)->effects;
        effects.erase(effects.begin() + first, effects.begin() + last);
    });
}

}  // namespace ardel
