#pragma once
// RIFF WAVE and its 64-bit forms RF64 and BW64: uncompressed integer and floating-point
// samples with their metadata chunks. The writer reserves room for a "ds64" chunk and turns
// the file into RF64 when it outgrows 32-bit sizes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/audioformats/AudioFormat.h"
#include "framework/audioformats/PcmFileReader.h"
#include "framework/audioformats/PcmFileWriter.h"

namespace morvel {

class WavFormat : public AudioFormat {
public:
    std::string name() const override { return "WAV"; }
    std::vector<std::string> extensions() const override { return {"wav", "wave", "bwf", "rf64"}; }
    // "RIFF", "RF64" or "BW64", then "WAVE" at byte 8.
    bool canRead(const std::uint8_t* header, std::size_t size) const override;
    AudioReaderResult createReader(std::unique_ptr<formats::InputStream> stream) const override;
    bool canWrite() const override { return true; }
    std::vector<int> possibleBitDepths() const override { return {8, 16, 24, 32}; }
    bool canWriteFloat() const override { return true; }
    // Fails with "WAV: cannot write header" when the options cannot be stored or the header
    // cannot be written.
    AudioWriterResult createWriter(std::unique_ptr<formats::OutputStream> stream,
                                   const WriterOptions& options) const override;
};

class WavReader : public formats::PcmFileReader {
public:
    // Chunk bodies other than the data larger than this are skipped unread.
    static constexpr std::uint64_t kMaxChunkBytes = 0x4000000;
    static constexpr std::int32_t kMaxChannels = 1024;

    // Walks every chunk (also those after the data) and takes the stream on success. An empty
    // data chunk that ends the file (an unfinished recording, whose sizes are still 0) reads on
    // to the end of the stream, with a length of 0.
    static Result<std::unique_ptr<WavReader>> open(std::unique_ptr<formats::InputStream> stream);
};

class WavWriter : public formats::PcmFileWriter {
public:
    // 8-bit files are unsigned, wider ones signed; bits are limited to 8 to 32 (floats: 32 or
    // 64). `failed` is set when the settings cannot be stored in the header (no channels, a
    // rate below 1 Hz or not a number, a field too wide for its 16 or 32 bits) or the header
    // cannot be written.
    WavWriter(std::unique_ptr<formats::OutputStream> stream, const WriterOptions& options);
    ~WavWriter() override;

    // Patches the sizes; beyond 32-bit sizes the reserved chunk becomes "ds64" and the file RF64.
    bool finalize() override;

private:
    static constexpr std::uint64_t kJunkOffset = 12;  // the reserved chunk, from the file's start
    std::uint64_t fileStart_ = 0;                     // where the stream stood when the header was written
    std::uint64_t dataSizeOffset_ = 0;
};

}  // namespace morvel
