#pragma once
// AIFF and AIFC: uncompressed big-endian integers ("NONE", "twos", "in24", "in32"),
// little-endian ones ("sowt") and floats ("fl32", "fl64"), with markers, instrument and text
// chunks. The writer makes integer AIFF or floating-point AIFC files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/audioformats/AudioFormat.h"
#include "framework/audioformats/PcmFileReader.h"
#include "framework/audioformats/PcmFileWriter.h"

namespace morvel {

class AiffFormat : public AudioFormat {
public:
    std::string name() const override { return "AIFF"; }
    std::vector<std::string> extensions() const override { return {"aif", "aiff", "aifc"}; }
    // "FORM", then "AIFF" or "AIFC" at byte 8.
    bool canRead(const std::uint8_t* header, std::size_t size) const override;
    AudioReaderResult createReader(std::unique_ptr<formats::InputStream> stream) const override;
    bool canWrite() const override { return true; }
    std::vector<int> possibleBitDepths() const override { return {8, 16, 24, 32}; }
    bool canWriteFloat() const override { return true; }
    // Fails with "AIFF: cannot write header" when the options cannot be stored or the header
    // cannot be written.
    AudioWriterResult createWriter(std::unique_ptr<formats::OutputStream> stream,
                                   const WriterOptions& options) const override;
};

class AiffReader : public formats::PcmFileReader {
public:
    // Chunk bodies other than the sound data larger than this are skipped unread.
    static constexpr std::uint64_t kMaxChunkBytes = 0x1000000;
    static constexpr std::int32_t kMaxChannels = 1024;
    static constexpr double kMaxSampleRate = 10'000'000.0;

    // The length is the COMM frame count, limited to the frames the SSND chunk holds.
    static Result<std::unique_ptr<AiffReader>> open(std::unique_ptr<formats::InputStream> stream);
};

class AiffWriter : public formats::PcmFileWriter {
public:
    // Integers are signed big-endian of 8 to 32 bits (AIFF); floats 32 or 64 bits (AIFC).
    // `failed` is set for no stream, no channels or more than 16 bits hold, a rate that is not
    // a positive finite number, or a failed header write.
    AiffWriter(std::unique_ptr<formats::OutputStream> stream, const WriterOptions& options);
    ~AiffWriter() override;

    // Patches the sizes and the frame count; a file of 4 GiB or more cannot be finished.
    bool finalize() override;

private:
    std::uint64_t fileStart_ = 0;
    std::uint64_t framesOffset_ = 0;    // the COMM chunk's frame count
    std::uint64_t dataSizeOffset_ = 0;  // the SSND chunk's size
};

}  // namespace morvel
