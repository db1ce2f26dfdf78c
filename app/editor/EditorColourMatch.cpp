// Colour match: the clip under the playhead graded with RGB Curves so that its frame takes the
// reference frame's per-channel tones. Synchronous, on small CPU renders.
#include <algorithm>

#include "app/editor/Editor.h"
#include "app/editor/internal/BackgroundJobs.h"
#include "app/render/PoolMedia.h"
#include "app/render/colour/ColourMatch.h"
#include "app/render/cpu/Compositor.h"

namespace ardel {

namespace {

// The preview flags: only the one handed on to nested renders.
constexpr Compositor::Options kPreviewOptions{Compositor::Options::kPreview};

void removeCurves(Clip& clip) {
    std::erase_if(clip.effects.edit(), [](const Effect& e) { return e.type == EffectType::rgbCurves; });
}

// The primary selected clip when it is under the playhead and not sound, else the topmost
// enabled clip under it on a shown video track.
const Clip* colourMatchTarget(const Sequence& s, const Clip* primary, std::int64_t playhead) {
    if (primary != nullptr && primary->kind != ClipKind::audio && primary->start <= playhead &&
        playhead < primary->end())
        return primary;
    for (auto track = s.video.rbegin(); track != s.video.rend(); ++track) {
        if (track->muted)
            continue;
        const Clip* under = track->clipAt(playhead);
        if (under != nullptr && under->enabled)
            return under;
    }
    return nullptr;
}

}  // namespace

bool Editor::colorMatchToReference() {
    if (referenceFrame < 0)
        return false;
    const Clip* target = colourMatchTarget(sequence, primarySelectedClip(), playhead);
    if (target == nullptr)
        return false;
    const std::int32_t clipId = target->id;
    // The clip's own curves must not take part in the fit.
    Sequence ungraded = sequence;
    removeCurves(*ungraded.clip(clipId));

    PoolMedia media(mediaPool);
    Compositor compositor(media);
    compositor.library = library();
    const int width = jobs::kColourMatchWidth;
    const int height =
        std::max(jobs::kColourMatchMinHeight, int(std::int64_t(sequence.height) * width / std::max(sequence.width, 1)));
    const morvel::Image current = compositor.render(ungraded, playhead, width, height, kPreviewOptions).createCopy();
    const morvel::Image reference = compositor.render(sequence, referenceFrame, width, height, kPreviewOptions);
    if (current.isNull() || reference.isNull())
        return false;
    const CurveSet curves = matchCurves(current, reference);
    edit("Color Match", [&](Sequence& s) {
        Clip& clip = *s.clip(clipId);
        removeCurves(clip);
        Effect graded = Effect::make(EffectType::rgbCurves);
        graded.data = curves.toData();
        clip.effects.push_back(std::move(graded));
    });
    return true;
}

}  // namespace ardel
