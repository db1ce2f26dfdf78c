#include "app/model/edit/AttributeEdits.h"

#include <cmath>

#include "app/model/edit/internal/EditLists.h"
#include "app/model/values/EffectDefs.h"
#include "framework/core/Saturating.h"

namespace ardel::edit {

namespace {

bool isChosen(const Effect& effect, const Attributes& chosen) noexcept {
    switch (effect.type) {
        case EffectType::motion:
            return chosen.motion;
        case EffectType::opacity:
            return chosen.opacity;
        case EffectType::volume:
            return chosen.volume;
        case EffectType::timeRemapping:
            return chosen.timeRemapping;
        default:
            return effectDef(effect.type).video ? chosen.videoEffects : chosen.audioEffects;
    }
}

// A type the table marks as built in (a number without a row of its own is not).
bool isBuiltIn(EffectType type) noexcept {
    const EffectDef& def = effectDef(type);
    return def.type == type && def.intrinsic;
}

// Scales the keys' frames, to the nearest frame (halves away from 0); where several keys land on
// one frame the last one's value and flags remain.
void scaleKeyTimes(Effect& effect, double scale) {
    for (auto& param : effect.params) {
        for (Keyframe& key : param.keys)
            key.frame = morvel::floorToInt64(std::round(scale * double(key.frame)));
        ardel::detail::keepLastKeyOfEachFrame(param.keys);
    }
}

// Pastes one chosen effect; true when the target took it.
bool pasteEffect(Clip& target, Effect effect) {
    if (isBuiltIn(effect.type)) {
        Effect* own = target.findEffect(effect.type);
        if (own == nullptr)
            return false;
        *own = std::move(effect);
        return true;
    }
    if (effect.type == EffectType::timeRemapping) {
        if (target.kind != ClipKind::video)
            return false;
        if (Effect* own = target.findEffect(EffectType::timeRemapping))
            *own = std::move(effect);
        else
            target.effects.push_back(std::move(effect));
        return true;
    }
    if (!effectAppliesTo(effect.type, target))
        return false;
    target.effects.push_back(std::move(effect));
    return true;
}

}  // namespace

int pasteAttributes(Sequence& s, const std::vector<Clip>& copied, const std::vector<std::int32_t>& targetIds,
                    const Attributes& chosen) {
    const Clip* audioSource = nullptr;
    const Clip* visualSource = nullptr;
    for (const Clip& c : copied) {
        const Clip*& source = c.kind == ClipKind::audio ? audioSource : visualSource;
        if (source == nullptr)
            source = &c;
    }
    int count = 0;
    for (const auto& t : detail::locateDistinct(s, targetIds)) {
        Clip& target = s.track(t.where.ref)->clips[t.where.index];
        const Clip* source = target.kind == ClipKind::audio ? audioSource : visualSource;
        if (source == nullptr)
            continue;
        const double scale =
            chosen.scaleAttributeTimes && source->dur >= 1 ? double(target.dur) / double(source->dur) : 1.0;
        // Copied first: `copied` may be the target's own track list.
        const std::vector<Effect> effects = source->effects;
        bool took = false;
        for (const Effect& effect : effects) {
            if (!isChosen(effect, chosen))
                continue;
            Effect copy = effect;
            if (scale != 1.0)
                scaleKeyTimes(copy, scale);
            took = pasteEffect(target, std::move(copy)) || took;
        }
        count += took ? 1 : 0;
    }
    return count;
}

int removeAttributes(Sequence& s, const std::vector<std::int32_t>& ids, const Attributes& chosen) {
    int count = 0;
    for (const auto& c : detail::locateDistinct(s, ids)) {
        auto& effects = s.track(c.where.ref)->clips[c.where.index].effects;
        bool found = false;
        std::size_t write = 0;
        for (std::size_t read = 0; read < effects.size(); ++read) {
            Effect& effect = effects[read];
            bool keep = true;
            if (isChosen(effect, chosen)) {
                found = true;
                if (isBuiltIn(effect.type))
                    effect = Effect::make(effect.type);
                else
                    keep = false;
            }
            if (keep) {
                if (write != read)
                    effects[write] = std::move(effect);
                ++write;
            }
        }
        effects.resize(write);
        count += found ? 1 : 0;
    }
    return count;
}

}  // namespace ardel::edit
