#pragma once
// The base of every audio file reader. A concrete reader sets the public fields before it is
// handed out and delivers planar frames from any start frame, in floats or in left-justified
// 32-bit integers (full scale 2^31); the base supplies the other sample type, reads into
// several kinds of destination, clamping to the file's length and filling the rest with
// silence, reads a whole file and measures levels. A reader serves one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/audioformats/AudioBuffer.h"
#include "framework/audioformats/AudioMetadata.h"

namespace morvel {

class AudioFormatReader {
public:
    // Frames per conversion and level-scan block; scratch holds this many per channel.
    static constexpr std::size_t kBlockFrames = 4096;
    // The longest length a header may claim (about 198 hours at 48 kHz): a reader that finds a
    // longer one takes what the stream holds instead, or its callers refuse the file as damaged.
    static constexpr std::uint64_t kMaxLengthInSamples = std::uint64_t(1) << 35;

    virtual ~AudioFormatReader();

    std::string formatName;  // "WAV", "MP3", or container and codec of a system decoder
    double sampleRate = 0;
    std::int32_t numChannels = 0;
    std::int32_t bitsPerSample = 0;  // of the stored samples; 0 where the codec has none
    bool usesFloatingPointData = false;
    bool lossless = true;
    std::uint64_t lengthInSamples = 0;  // frames; 0 when empty or not known
    std::uint32_t bitRate = 0;          // bits per second where known
    std::uint32_t channelMask = 0;      // speaker bits of the WAVE extensible format; 0 when not known
    AudioMetadata metadata;

    // Frames startFrame onwards of every channel whose pointer is not null (dest itself may be
    // null when no channel is wanted). The count delivered; fewer only at the end of the data or
    // after a failure, 0 at or beyond the end. A concrete reader overrides at least one; each
    // base version converts through the other.
    virtual std::size_t readPlanarFloat(float* const* dest, std::uint64_t startFrame, std::size_t numFrames);
    virtual std::size_t readPlanarInt(std::int32_t* const* dest, std::uint64_t startFrame, std::size_t numFrames);

    // numFrames frames into each of numDestChannels destinations (null ones skipped), limited to
    // the file's length: what lies past the end, and every destination beyond the file's
    // channels, comes back as zeros. The frames read.
    std::size_t read(float* const* dest, int numDestChannels, std::uint64_t startFrame, std::size_t numFrames);
    std::size_t readInt(std::int32_t* const* dest, int numDestChannels, std::uint64_t startFrame,
                        std::size_t numFrames);
    // Into every channel of the buffer from destStart, limited to the buffer's length.
    std::size_t read(AudioBuffer<float>& buffer, std::size_t destStart, std::size_t numFrames,
                     std::uint64_t readerStart);
    // Into channels 0 and 1 of the buffer (as chosen), a mono file into both; samples before
    // the file's start and channels from 2 on come back as zeros. The request is limited to the
    // buffer; a negative destStart asks for nothing. True when the request was empty, lay
    // wholly before the file's start, or read at least one frame.
    bool read(AudioBuffer<float>* buffer, int destStart, int numSamples, std::int64_t readerStart, bool useLeft,
              bool useRight);
    // The whole file, one vector per channel, grown block by block (a length field does not
    // decide how much is allocated). Throws std::bad_alloc when the samples do not fit in memory.
    std::vector<std::vector<float>> readAll();
    // The smallest and largest sample of each channel over the range (0 and 0 past the end).
    void readMaxLevels(std::uint64_t startFrame, std::uint64_t numFrames, float* mins, float* maxes);

private:
    template <typename To, typename From, typename ReadOther, typename Convert>
    std::size_t readConverted(To* const* dest, std::uint64_t startFrame, std::size_t numFrames,
                              std::vector<From>& scratch, std::vector<From*>& pointers, ReadOther readOther,
                              Convert convert);
    template <typename Sample>
    std::size_t readClamped(Sample* const* dest, int numDestChannels, std::uint64_t startFrame, std::size_t numFrames,
                            std::vector<Sample*>& pointers);

    std::vector<float> floatScratch_;
    std::vector<std::int32_t> intScratch_;
    std::vector<float*> floatPointers_, blockFloatPointers_, bufferPointers_;
    std::vector<std::int32_t*> intPointers_, blockIntPointers_;  // the block ones point into scratch
    bool busy_ = false;
};

}  // namespace morvel
