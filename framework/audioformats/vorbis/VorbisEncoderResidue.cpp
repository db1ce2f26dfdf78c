#include "framework/audioformats/vorbis/VorbisEncoderResidue.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace morvel::formats::vorbis {

namespace {

constexpr int kSteps5[] = {9, 1};
constexpr int kSteps6[] = {81, 9, 1};
constexpr int kSteps7[] = {729, 81, 9, 1};

const int* stepsOf(int cls) {
    return cls == 5 ? kSteps5 : cls == 6 ? kSteps6 : kSteps7;
}

// Cascade classes 5, 6 and 7 take 2, 3 and 4 passes.
int passesOf(int cls) {
    return cls < 1 || cls >= EncoderResidue::kClasses ? 0 : cls <= 4 ? 1 : cls - 3;
}

// v / step rounded to the nearest integer, halves away from zero.
int roundedQuotient(int v, int step) {
    return v >= 0 ? (v + step / 2) / step : -((-v + step / 2) / step);
}

// Per cascade class (5 to 7) and pass, the lattice index (digit + 4) of each value from
// -kMaxValue to kMaxValue: the digits once, rather than for every class tried on every value.
// None for the single classes, whose books step by 1.
const std::uint8_t* digitIndices(int cls, int pass) {
    if (cls <= 4)
        return nullptr;
    static const auto table = [] {
        constexpr int kValues = 2 * EncoderResidue::kMaxValue + 1;
        std::vector<std::uint8_t> indices(std::size_t(3 * 4 * kValues));
        for (int c = 5; c <= 7; ++c)
            for (int q = 0; q < passesOf(c); ++q)
                for (int v = -EncoderResidue::kMaxValue; v <= EncoderResidue::kMaxValue; ++v)
                    indices[std::size_t(((c - 5) * 4 + q) * kValues + v + EncoderResidue::kMaxValue)] =
                        std::uint8_t(EncoderResidue::passValue(c, q, v) / stepsOf(c)[q] + 4);
        return indices;
    }();
    return table.data() + ((cls - 5) * 4 + pass) * (2 * EncoderResidue::kMaxValue + 1) + EncoderResidue::kMaxValue;
}

// The entry of `book` for the book's dimensions of values from `values`, through `digits` where
// the pass codes digits.
int entryOf(const EncoderCodebook& book, const std::uint8_t* digits, const int* values) {
    int entry = 0, scale = 1;
    for (int d = 0; d < book.dimensions; ++d, scale *= book.valuesPerDimension)
        entry += (digits != nullptr ? int(digits[values[d]]) : values[d] - book.minimum) * scale;
    return entry;
}

}  // namespace

int EncoderResidue::partitionSizeFor(int channels) {
    const int unit = std::lcm(std::max(channels, 1), 4);
    const int below = std::max(kPartitionSize / unit, 1) * unit, above = below + unit;
    return kPartitionSize - below <= above - kPartitionSize ? below : above;
}

void EncoderResidue::init(int end, const Books& books, int partitionSize) {
    partitionSize_ = partitionSize;
    end_ = end / partitionSize * partitionSize;
    books_ = books;
    partitionClasses_.assign(std::size_t(end_ / partitionSize), 0);
    partitionLeast_.assign(partitionClasses_.size(), 0);
    partitionCosts_.assign(partitionClasses_.size() * kCandidates, 0);
}

int EncoderResidue::classFor(int m) {
    if (m <= 2)
        return m;
    if (m <= 4)
        return 3;
    if (m <= 8)
        return 4;
    if (m <= 40)
        return 5;
    return m <= 364 ? 6 : 7;
}

int EncoderResidue::bookFor(int cls, int pass) const {
    if (pass < 0 || pass >= passesOf(cls))
        return -1;
    if (cls <= 4)
        return books_.single[cls];
    // The last pass takes step 1, cascade[0].
    return books_.cascade[passesOf(cls) - 1 - pass];
}

int EncoderResidue::passValue(int cls, int pass, int v) {
    if (cls <= 4)
        return v;
    const int* steps = stepsOf(cls);
    int r = v, digit = 0;
    for (int q = 0; q <= pass; ++q) {
        digit = std::clamp(roundedQuotient(r, steps[q]), -4, 4);
        r -= digit * steps[q];
    }
    return digit * steps[pass];
}

void EncoderResidue::writeHeader(BitWriter& writer) const {
    writer.write(2, 16);
    writer.write(0, 24);
    writer.write(std::uint32_t(end_), 24);
    writer.write(std::uint32_t(partitionSize_ - 1), 24);
    writer.write(kClasses - 1, 6);
    writer.write(std::uint32_t(books_.classbook), 8);
    for (int cls = 0; cls < kClasses; ++cls) {
        std::uint32_t bitmap = 0;
        for (int pass = 0; pass < 8; ++pass)
            if (bookFor(cls, pass) >= 0)
                bitmap |= 1u << pass;
        writer.write(bitmap & 7, 3);
        writer.write(bitmap > 7 ? 1 : 0, 1);
        if (bitmap > 7)
            writer.write(bitmap >> 3, 5);
    }
    for (int cls = 0; cls < kClasses; ++cls)
        for (int pass = 0; pass < 8; ++pass)
            if (const int book = bookFor(cls, pass); book >= 0)
                writer.write(std::uint32_t(book), 8);
}

int EncoderResidue::partitionBits(int cls, const int* values, const std::vector<EncoderCodebook>& books) const {
    int bits = 0;
    for (int pass = 0; pass < passesOf(cls); ++pass) {
        const EncoderCodebook& book = books[std::size_t(bookFor(cls, pass))];
        const std::uint8_t* digits = digitIndices(cls, pass);
        for (int v = 0; v < partitionSize_; v += book.dimensions)
            bits += book.lengths[std::size_t(entryOf(book, digits, values + v))];
    }
    return bits;
}

const std::vector<int>& EncoderResidue::classes(const int* residue, const std::vector<EncoderCodebook>& books) const {
    const int size = partitionSize_;
    const int partitions = end_ / size;
    for (int p = 0; p < partitions; ++p) {
        const int* values = residue + p * size;
        int m = 0;
        for (int i = 0; i < size; ++i)
            m = std::max(m, std::abs(values[i]));
        const int least = classFor(m);
        partitionLeast_[std::size_t(p)] = least;
        for (int k = 0; k < kCandidates && least + k < kClasses; ++k)
            partitionCosts_[std::size_t(p * kCandidates + k)] = partitionBits(least + k, values, books);
    }
    // Each group takes the entry of the fewest bits, the lowest such entry on a tie.
    static_assert(kClassesPerWord == 2);
    const EncoderCodebook& classbook = books[std::size_t(books_.classbook)];
    static constexpr int kNoBits[1] = {0};
    struct Slot {
        int least = 0, count = 1;  // past the last partition: class 0, no bits
        const int* costs = kNoBits;
    };
    for (int group = 0; group < partitions; group += kClassesPerWord) {
        Slot slots[kClassesPerWord];
        for (int j = 0; j < kClassesPerWord; ++j) {
            if (const int p = group + j; p < partitions) {
                slots[j].least = partitionLeast_[std::size_t(p)];
                slots[j].count = std::min(kCandidates, kClasses - slots[j].least);
                slots[j].costs = partitionCosts_.data() + p * kCandidates;
            }
        }
        int best = 0, bestBits = std::numeric_limits<int>::max();
        for (int a = 0; a < slots[0].count; ++a)
            for (int b = 0; b < slots[1].count; ++b) {
                const int entry = (slots[0].least + a) * kClasses + slots[1].least + b;
                const int bits = classbook.lengths[std::size_t(entry)] + slots[0].costs[a] + slots[1].costs[b];
                if (bits < bestBits) {
                    best = entry;
                    bestBits = bits;
                }
            }
        partitionClasses_[std::size_t(group)] = best / kClasses;
        if (group + 1 < partitions)
            partitionClasses_[std::size_t(group + 1)] = best % kClasses;
    }
    return partitionClasses_;
}

void EncoderResidue::write(BitWriter& writer, const int* residue, const std::vector<EncoderCodebook>& books) const {
    const int size = partitionSize_;
    const int partitions = end_ / size;
    if (partitions == 0)
        return;
    classes(residue, books);
    const EncoderCodebook& classbook = books[std::size_t(books_.classbook)];
    for (int pass = 0; pass < 8; ++pass) {
        for (int group = 0; group < partitions; group += kClassesPerWord) {
            if (pass == 0) {
                int entry = 0;
                for (int j = 0; j < kClassesPerWord; ++j)
                    entry = entry * kClasses + (group + j < partitions ? partitionClasses_[std::size_t(group + j)] : 0);
                classbook.writeEntry(writer, entry);
            }
            for (int p = group; p < std::min(group + kClassesPerWord, partitions); ++p) {
                const int cls = partitionClasses_[std::size_t(p)];
                const int bookNumber = bookFor(cls, pass);
                if (bookNumber < 0)
                    continue;
                const EncoderCodebook& book = books[std::size_t(bookNumber)];
                const std::uint8_t* digits = digitIndices(cls, pass);
                const int* values = residue + p * size;
                for (int v = 0; v < size; v += book.dimensions)
                    book.writeEntry(writer, entryOf(book, digits, values + v));
            }
        }
    }
}

}  // namespace morvel::formats::vorbis
