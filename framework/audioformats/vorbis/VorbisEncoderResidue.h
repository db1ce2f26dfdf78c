#pragma once
// The encoder's residue of type 2: all channels interleaved, partitions of about 32 values,
// eight classes. Classes 1 to 4 take one pass with a single book; classes 5 to 7 split each
// value into base-9 digits of the steps 729, 81, 9 and 1, one cascade pass per digit. A class
// can code every partition whose peak magnitude is within its range (classFor gives the least
// such class); each group of partitions that one class word names takes, of the least class and
// the one above it for each partition, the classes that code it in the fewest bits, the class
// word included.
#include <cstdint>
#include <vector>

#include "framework/audioformats/vorbis/VorbisBitWriter.h"
#include "framework/audioformats/vorbis/VorbisEncoderCodebook.h"

namespace morvel::formats::vorbis {

class EncoderResidue {
public:
    static constexpr int kPartitionSize = 32;
    // libvorbis reads an interleaved partition as starting on channel 0, so a partition must
    // hold whole frames of all channels (and whole vectors of the 4-dimensional book): 32
    // values for 1, 2, 4 and 8 channels, the nearest such multiple of the channel count
    // otherwise (36 for 3 and 6, 40 for 5, 28 for 7).
    static int partitionSizeFor(int channels);
    static constexpr int kClasses = 8;
    // The partitions one class word names, the first as its most significant digit.
    static constexpr int kClassesPerWord = 2;
    // Residue values are clamped to this before they are coded: four digits of -4 to 4.
    static constexpr int kMaxValue = 3280;

    struct Books {
        int classbook = -1;
        int single[5] = {-1, -1, -1, -1, -1};  // classes 0 to 4 (class 0 is not coded)
        int cascade[4] = {-1, -1, -1, -1};     // steps 1, 9, 81, 729
    };

    // end: rounded down to a multiple of the partition size.
    void init(int end, const Books& books, int partitionSize = kPartitionSize);
    int end() const noexcept { return end_; }
    int partitionSize() const noexcept { return partitionSize_; }
    int classbook() const noexcept { return books_.classbook; }
    // The least class that can code a partition whose largest magnitude is m.
    static int classFor(int m);
    // The bits the books of class cls spend on a partition's values (class 0: none); the class
    // must be able to code them.
    int partitionBits(int cls, const int* values, const std::vector<EncoderCodebook>& books) const;
    // The classes write gives the partitions of `residue`.
    const std::vector<int>& classes(const int* residue, const std::vector<EncoderCodebook>& books) const;
    // The book of a class and pass, -1 where there is none.
    int bookFor(int cls, int pass) const;
    // The digit a pass codes for the value v of a cascade class, times the pass's step.
    static int passValue(int cls, int pass, int v);
    void writeHeader(BitWriter& writer) const;
    // residue[i * channels + c]: value i of channel c.
    void write(BitWriter& writer, const int* residue, const std::vector<EncoderCodebook>& books) const;

private:
    int end_ = 0;
    int partitionSize_ = kPartitionSize;
    Books books_;
    // The classes tried for a partition: its least class and the one above it. Trying every
    // class saved 0.1 % more on the table of signals, for 4 to 9 % more encode time.
    static constexpr int kCandidates = 2;
    mutable std::vector<int> partitionClasses_;
    mutable std::vector<int> partitionLeast_;  // each partition's least class
    mutable std::vector<int> partitionCosts_;  // kCandidates per partition: its least class's bits, then the next's
};

}  // namespace morvel::formats::vorbis
