#pragma once
// The code lengths of a deflate block's Huffman codes: Huffman's lengths for the counts, then
// limited to a longest length and repaired so that the code stays complete.
#include <cstdint>

#include "framework/compression/DeflateTables.h"

namespace morvel::detail::deflate {

// Fills lengths[0..symbolCount) for the counts (symbolCount at most kNumLitLenSymbols): 0 for
// an unused symbol, 1 for a lone used one, and otherwise lengths of at most maxLength whose
// code is complete when 2^maxLength can hold the used symbols.
void buildCodeLengths(const uint32_t* counts, int symbolCount, int maxLength, uint8_t* lengths);

}  // namespace morvel::detail::deflate
