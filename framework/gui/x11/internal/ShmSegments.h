#pragma once
// The connection's MIT-SHM segments for window images. A released segment stays attached to
// the server and is kept for the next window: making one costs a round trip, and a fresh
// segment's pages all fault in again on the first frame.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "framework/gui/x11/internal/Xlib.h"
// After Xlib, whose types it uses.
#include <X11/extensions/XShm.h>

namespace morvel::x11 {

// At most this many segments, of this many bytes in all, wait for reuse.
inline constexpr std::size_t kMaxSpareShmSegments = 4;
inline constexpr std::size_t kMaxSpareShmBytes = std::size_t(32) << 20;

struct ShmSegment {
    XShmSegmentInfo info{};
    std::size_t bytes = 0;
    std::uint64_t connection = 0;  // the Display's openings() when attached
};

// Whether the server offers MIT-SHM (asked once a connection).
bool serverHasShm(::Display* d);
// An attached segment of at least the bytes asked for: a kept one of at most twice the size,
// else a new one; nothing when the server refuses it.
std::optional<ShmSegment> takeShmSegment(::Display* d, std::size_t bytes);
// A segment the server no longer reads: kept within the limits (the oldest go first), or
// detached.
void giveBackShmSegment(::Display* d, const ShmSegment& segment);
// The connection closes: our side of every kept segment goes (the server's goes with it).
void dropSpareShmSegments();

}  // namespace morvel::x11
