#pragma once
// Adding and removing tracks.
#include <string_view>

#include "app/model/values/Sequence.h"

namespace ardel::edit {

// The most tracks of one kind a command adds to reach a target track.
inline constexpr int kMaxTracksPerKind = 256;

// Appends a track of that type, named V{n} or A{n} after its position, with the next id,
// targeted and sync-locked, everything else at its zero value.
void addTrack(Sequence& s, TrackType type);

// Erases the track with its clips, unless it is the only one of its type; the default names of
// the tracks left in its list are renumbered to their new positions, and the source patch of
// its kind follows its track (off when that track was removed).
void removeTrack(Sequence& s, TrackRef ref);

// "V" or "A" followed by one or more decimal digits.
bool isDefaultTrackName(std::string_view name) noexcept;

}  // namespace ardel::edit
