#pragma once
// Overwriting many clips at once: one pass over each track they land on in place of a clear
// and an insert per clip. Not for use outside the editing operations.
#include <vector>

#include "app/model/edit/ClipEdits.h"
#include "app/model/values/Sequence.h"

namespace ardel::edit::detail {

// Overwrites the clips (see overwriteClips) with the result, ids of split parts included, of
// placing them one by one, on tracks whose clips lie apart in start order, each a frame long at
// least. False, with nothing changed but the starts brought into range, when a track must be
// added first, or a track or the clips aimed at it are not laid out so (overlapping one another,
// shorter than a frame).
bool overwriteInOnePass(Sequence& s, std::vector<Placement>& clips);

// The same, one clip at a time in list order: clears its range, then puts it in.
void overwriteInTurn(Sequence& s, std::vector<Placement> clips);

}  // namespace ardel::edit::detail
