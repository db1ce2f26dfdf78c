#pragma once
// The clips that lay a freshly recorded file (a screen recording, a voice-over take) onto
// the timeline: the whole file from one frame, its picture and its sound linked.
#include <cstdint>
#include <vector>

#include "app/model/edit/ClipEdits.h"
#include "app/model/values/MediaInfo.h"
#include "app/model/values/Sequence.h"

namespace ardel::timeline {

// Places the parts the file has whose track is not negative, overwriting what lies under
// them, and links them when both are placed; the new ids, picture first.
std::vector<std::int32_t> placeRecording(Sequence& s, const MediaInfo& media, bool hasSound, std::int64_t frame,
                                         std::int32_t videoTrack, std::int32_t audioTrack);

}  // namespace ardel::timeline
