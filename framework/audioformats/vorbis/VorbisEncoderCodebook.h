#pragma once
// A Vorbis I codebook as the encoder builds it: from code lengths, the canonical Vorbis
// codewords in entry order (stored bit-reversed, so that writing them least significant bit
// first emits the code's first bit first), and the setup-header description. Scalar books carry
// entries only; lattice books every combination of equally spaced integers per dimension,
// dimension 0 the least significant digit of the entry.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/audioformats/vorbis/VorbisBitWriter.h"
#include "framework/core/Result.h"

namespace morvel::formats::vorbis {

struct EncoderCodebook {
    int dimensions = 1;
    int entries = 0;
    int lookupType = 0;
    int valuesPerDimension = 0;
    int minimum = 0;
    int delta = 1;
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint32_t> codewords;

    struct Lattice {
        int valuesPerDimension = 0;
        int minimum = 0;
        int delta = 1;
    };

    // One entry per length (1 to 32 bits), a lattice book holding valuesPerDimension^dimensions
    // of them. An error where the lengths do not fill the code exactly (a codeword some stream
    // would need missing, or two codewords sharing a prefix) or their count does not fit.
    static Result<EncoderCodebook> fromLengths(std::vector<std::uint8_t> lengths, int dimensions,
                                               std::optional<Lattice> lattice = {});
    void writeHeader(BitWriter& writer) const;

    void writeEntry(BitWriter& writer, int entry) const {
        writer.write(codewords[std::size_t(entry)], lengths[std::size_t(entry)]);
    }
};

}  // namespace morvel::formats::vorbis
