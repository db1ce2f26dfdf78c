#pragma once
// What the main window tells the user after lining clips up by their sound.
#include <cstdint>

#include "framework/core/String.h"

namespace ardel {

// The message for the Editor's text about the clips it skipped and the number it aligned:
// empty when there is nothing to say; with clips aligned, their count, an empty line, "Not
// aligned:" and the text; else the text alone.
morvel::String synchronizeReport(const morvel::String& skipped, std::int32_t aligned);

}  // namespace ardel
