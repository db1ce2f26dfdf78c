// The fast inflate loop compiled with BMI2, whose shifts by a register (SHRX) and masks (BZHI)
// shorten the chain from one table entry to the next lookup.
#include "framework/compression/internal/InflateFastLoop.h"

namespace morvel::detail::inflate {

const FastLoops kBmi2Loops{fastLoop<RingSink>, fastLoop<DirectSink>};

}  // namespace morvel::detail::inflate
