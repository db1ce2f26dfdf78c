#pragma once
// Code lengths of the encoder's books, one letter per entry ('a' for 1 bit): the floor's, and
// the residue's for each quality index.
#include <cstdint>
#include <string_view>
#include <vector>

namespace morvel::formats::vorbis::tables {

struct FloorLengths {
    const char* master;       // subclasses of three values, the first least significant (base 4)
    const char* subclass[3];  // values 0 to 7, 0 to 31 and 0 to 127 (the lower ones cannot occur)
};
struct ResidueLengths {
    const char* classbook;   // 8 x class of the first partition + class of the second
    const char* single[4];   // classes 1 to 4: four values of -1 to 1, pairs of -2 to 2, -4 to 4, -8 to 8
    const char* cascade[4];  // pairs of digits -4 to 4 of the steps 1, 9, 81 and 729
};
extern const FloorLengths kFloorLengths;
extern const ResidueLengths kResidueLengths[11];

// The code lengths, in bits, of a table's letters.
std::vector<std::uint8_t> lengthsOf(std::string_view letters);

}  // namespace morvel::formats::vorbis::tables
