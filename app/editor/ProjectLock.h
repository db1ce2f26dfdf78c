#pragma once
// The lock an editor holds beside the project it has open: a hidden ".{name}.lock" sibling
// naming the process and the host, so that a second editor (or `ardel --mcp`) opening or
// saving the same file is told. A lock whose process has ended on this host is stale; one
// from another host cannot be checked and counts as held. A lock file that does not read
// names no holder.
#include <cstdint>
#include <optional>

#include "framework/core/String.h"
#include "framework/system/File.h"

namespace ardel {

struct LockHolder {
    std::int64_t processId = 0;
    morvel::String host;
};

morvel::File lockFileOf(const morvel::File& project);

// The running editor other than this process that holds the project's lock; none when the
// lock is missing, damaged, stale or this process's own.
std::optional<LockHolder> otherLockHolder(const morvel::File& project);

// Writes this process's lock beside the project, replacing whatever lock is there; false
// when it cannot be written (a read-only folder: the project still opens).
bool takeProjectLock(const morvel::File& project);

// Removes the lock when it is this process's own.
void releaseProjectLock(const morvel::File& project);

// "{} is open in another Ardel (process {} on {})", translated, with the project's path.
morvel::String heldElsewhereText(const morvel::File& project, const LockHolder& holder);

}  // namespace ardel
