#pragma once
// What the editing tools share: the limits a client's numbers may reach, and the clip lookups
// and steps several tools take. The lookups fail by throwing ToolError with the message the
// agent sees.
#include <cstdint>
#include <vector>

#include "app/mcp/protocol/Errors.h"
#include "app/model/values/Clip.h"
#include "framework/core/Var.h"
#include "framework/video/FrameSides.h"

namespace ardel {
class Editor;
}

namespace ardel::mcp {

// The smallest frame side a client may ask a sequence or an export for; the largest is
// morvel::kMaxMovieSide (the export job allocates frames this big).
inline constexpr int kMinFrameSide = 16;

// What the editing tools let a client's numbers reach: the sequence sizes of the settings
// schemas (kMinFrameSide to morvel::kMaxMovieSide) and their rates (a rate of 0 would divide every
// frame number by nothing), the track levels (the mix applies 10^(dB/20)), and how far past
// its last track of a kind add_clip may name a track (each added track is a step holding a
// copy of the project).
inline constexpr double kMaxSequenceFps = 240.0;
inline constexpr double kMinTrackVolumeDb = -96.0;
inline constexpr double kMaxTrackVolumeDb = 12.0;
inline constexpr double kMaxTrackPan = 100.0;
inline constexpr int kMaxTracksAddedByClip = 32;

// The clip of that id in the active sequence; throws ToolError when it has none.
const Clip& needClip(const Editor& editor, std::int32_t clipId);
// The ids, and with includeLinked every clip of the active sequence linked to one of them;
// ascending, each once.
std::vector<std::int32_t> withLinks(const Editor& editor, const std::vector<std::int32_t>& ids, bool includeLinked);
// With duration_frames present: gives the clip just made that many frames (150 when it is no
// number), at least 1 and at most up to the next clip on its track, inside the creating step.
void applyDuration(Editor& editor, std::int32_t clipId, const morvel::Var& args);
// The index of one of the clip's effects: a number rounded to the nearest index, else the
// first effect whose definition has the same name. Throws ToolError when none is.
int resolveEffect(const Clip& clip, const morvel::Var& value);

}  // namespace ardel::mcp
