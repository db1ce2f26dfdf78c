#pragma once
// FLAC (RFC 9639): lossless integer audio of 4 to 32 bits and 1 to 8 channels. The reader seeks
// through the seek table and by interpolation and skips damaged frames; the writer encodes at
// the levels 0 (fastest) to 8 (smallest) and stores the metadata as Vorbis comments and RIFF
// chunks in APPLICATION "riff" blocks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/audioformats/AudioFormat.h"

namespace morvel {

class FlacFormat : public AudioFormat {
public:
    std::string name() const override { return "FLAC"; }
    std::vector<std::string> extensions() const override { return {"flac", "fla"}; }
    // "fLaC", also behind an ID3v2 tag when the bytes reach past it.
    bool canRead(const std::uint8_t* header, std::size_t size) const override;
    AudioReaderResult createReader(std::unique_ptr<formats::InputStream> stream) const override;
    bool canWrite() const override { return true; }
    std::vector<int> possibleBitDepths() const override { return {8, 12, 16, 20, 24, 32}; }
    bool canWriteFloat() const override { return false; }
    std::vector<std::string> qualityOptions() const override;
    int defaultQuality() const override { return 5; }
    // Fails with "FLAC: unsupported settings or cannot write header" for no stream, channels
    // outside 1 to 8, a rate outside 1 to 1048575 Hz, metadata too large for its block, or a
    // failed header write. Floats are written as 24-bit integers; other widths are held to 4
    // to 32 bits.
    AudioWriterResult createWriter(std::unique_ptr<formats::OutputStream> stream,
                                   const WriterOptions& options) const override;
};

}  // namespace morvel
