#include "framework/audioformats/vorbis/VorbisEncoderCodebook.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "framework/audioformats/vorbis/VorbisCodebook.h"

namespace morvel::formats::vorbis {

namespace {

constexpr std::uint32_t kSync = 0x564342;
// Vorbis I float of an integer below 2^21: the exponent field 788 makes it exact.
constexpr std::uint32_t kExactExponent = 788;

std::uint32_t packFloat(int value) {
    const std::uint32_t magnitude = std::uint32_t(value < 0 ? -value : value);
    return magnitude | (kExactExponent << 21) | (value < 0 ? 0x80000000u : 0u);
}

// The canonical codewords of a complete code, bit-reversed.
std::vector<std::uint32_t> codewordsOf(const std::vector<std::uint8_t>& lengths) {
    std::uint32_t marker[33] = {};
    std::vector<std::uint32_t> codewords(lengths.size(), 0);
    for (std::size_t e = 0; e < lengths.size(); ++e) {
        const int length = lengths[e];
        int j = length;
        while (j > 0 && marker[j] == 0)
            --j;
        const std::uint32_t code = j > 0 ? marker[j] : 0;
        if (j > 0)
            marker[j] = 0;
        for (int k = length; k > j; --k)
            marker[k] = code + std::uint32_t(std::uint64_t(1) << (32 - k));
        std::uint32_t value = std::uint32_t(std::uint64_t(code) >> (32 - length));
        std::uint32_t reversed = 0;
        for (int b = 0; b < length; ++b, value >>= 1)
            reversed = (reversed << 1) | (value & 1);
        codewords[e] = reversed;
    }
    return codewords;
}

}  // namespace

Result<EncoderCodebook> EncoderCodebook::fromLengths(std::vector<std::uint8_t> lengths, int dimensions,
                                                     std::optional<Lattice> lattice) {
    EncoderCodebook book;
    book.dimensions = dimensions;
    book.entries = int(lengths.size());
    if (lattice) {
        book.lookupType = 1;
        book.valuesPerDimension = lattice->valuesPerDimension;
        book.minimum = lattice->minimum;
        book.delta = lattice->delta;
        std::uint64_t combinations = 1;
        for (int d = 0; d < dimensions && combinations <= lengths.size(); ++d)
            combinations *= std::uint64_t(std::max(lattice->valuesPerDimension, 0));
        if (combinations != lengths.size())
            return Result<EncoderCodebook>::fail(fmt::format("a lattice of {} values in {} dimensions, but {} lengths",
                                                             lattice->valuesPerDimension, dimensions, lengths.size()));
    }
    // Each codeword of length l takes 2^(32 - l) of the 2^32 codes of 32 bits.
    std::uint64_t taken = 0;
    for (const std::uint8_t length : lengths) {
        if (length < 1 || length > 32)
            return Result<EncoderCodebook>::fail(fmt::format("a code length of {} bits", int(length)));
        taken += std::uint64_t(1) << (32 - length);
    }
    if (taken != std::uint64_t(1) << 32)
        return Result<EncoderCodebook>::fail(
            fmt::format("code lengths that {} the code", taken < std::uint64_t(1) << 32 ? "under-fill" : "over-fill"));
    book.codewords = codewordsOf(lengths);
    book.lengths = std::move(lengths);
    return Result<EncoderCodebook>::ok(std::move(book));
}

void EncoderCodebook::writeHeader(BitWriter& writer) const {
    writer.write(kSync, 24);
    writer.write(std::uint32_t(dimensions), 16);
    writer.write(std::uint32_t(entries), 24);
    writer.write(0, 1);  // not ordered
    writer.write(0, 1);  // not sparse
    for (const std::uint8_t length : lengths)
        writer.write(std::uint32_t(length) - 1, 5);
    writer.write(std::uint32_t(lookupType), 4);
    if (lookupType != 1)
        return;
    writer.write(packFloat(minimum), 32);
    writer.write(packFloat(delta), 32);
    const int width = valuesPerDimension > 1 ? ilog(std::uint64_t(valuesPerDimension - 1)) : 1;
    writer.write(std::uint32_t(width - 1), 4);
    writer.write(0, 1);  // no sequence
    for (int v = 0; v < valuesPerDimension; ++v)
        writer.write(std::uint32_t(v), width);
}

}  // namespace morvel::formats::vorbis
