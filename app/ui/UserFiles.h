#pragma once
// Files the interface proposes to or shows the user.
#include <string_view>

#include "framework/core/String.h"
#include "framework/system/File.h"

namespace ardel {

// One file-name component made from a name the user gave (a sequence name proposed to a
// chooser): File::createLegalFileName, without leading dots and blanks (no hidden file, no
// ".."), "Untitled" when nothing is left.
morvel::String safeFileName(std::string_view name);

// Shows the file selected in the desktop's file manager, on a worker thread: asking the
// file manager may take seconds and its answer changes nothing here.
void revealInFileManager(const morvel::File& file);

}  // namespace ardel
