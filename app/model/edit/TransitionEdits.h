#pragma once
// Putting transitions on clip edges and taking them off. Conventions as in ClipEdits.h. A
// transition on the cut between two touching clips lives on the right clip's start edge (the
// left clip's end transition is then cleared); on an edge without a touching neighbour it fades
// the clip in or out alone. Ids that name no clip change nothing.
#include <cstdint>

#include "app/model/edit/Edge.h"
#include "app/model/values/Clip.h"
#include "app/model/values/Sequence.h"

namespace ardel::edit {

// Puts a transition of that type on the edge, at least 1 frame and at most the clip's length
// long; on a cut also at most twice the left clip's length. An end edge with a touching clip
// after it means that clip's start edge. Any value but Edge::start is the end edge.
//   | A | B |  ->  | A /B |     (A's end edge, stored on B's start edge)
void applyTransition(Sequence& s, std::int32_t clipId, Edge edge, TransitionType type, std::int64_t length);

// Gives the transition stored on the clip's edge that length: at least 1 frame, at most the
// clip's length, on a start edge that meets a clip before it at most twice the shorter clip's.
// An edge without a transition stays as it is.
void setTransitionLength(Sequence& s, std::int32_t clipId, Edge edge, std::int64_t length);

// Clears the edge's transition (a cut's transition is the right clip's start transition).
void removeTransition(Sequence& s, std::int32_t clipId, Edge edge);

}  // namespace ardel::edit
