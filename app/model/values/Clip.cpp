#include "app/model/values/Clip.h"

#include <utility>

namespace ardel {

const Effect* Clip::findEffect(EffectType type) const noexcept {
    for (const Effect& e : effects)
        if (e.type == type)
            return &e;
    return nullptr;
}

Effect* Clip::findEffect(EffectType type) {
    // Found on the shared list, so that a search that finds nothing copies nothing.
    const Effect* found = std::as_const(*this).findEffect(type);
    return found != nullptr ? &effects[std::size_t(found - std::as_const(effects).data())] : nullptr;
}

}  // namespace ardel
