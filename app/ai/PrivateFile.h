#pragma once
// Files that hold settings or secrets of the user's: written to a sibling made owner-only
// (0600) from its first byte, synced and renamed over the target, so a failed write leaves
// the old file whole and the text is never readable by others, not even for a moment.
#include <string_view>

#include "framework/system/File.h"

namespace ardel {

// Replaces the file's content through morvel::PendingFile (its folder is made first,
// owner-only when new). False, with the old file untouched, when any step fails or when
// something other than a regular file is at the path; a symbolic link to a file is replaced by
// the file itself.
bool writePrivateFile(const morvel::File& file, std::string_view text);

}  // namespace ardel
