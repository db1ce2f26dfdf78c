#pragma once
// Counts that the About window and the diagnostic report both give of a sequence.
#include <cstddef>

#include "app/model/values/Sequence.h"

namespace ardel::detail {

// The clips on all video and audio tracks.
inline std::size_t clipCount(const Sequence& sequence) {
    std::size_t n = 0;
    for (const auto* tracks : {&sequence.video, &sequence.audio})
        for (const Track& track : *tracks)
            n += track.clips.size();
    return n;
}

}  // namespace ardel::detail
