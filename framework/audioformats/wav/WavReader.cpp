#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "framework/audioformats/internal/ChunkWalk.h"
#include "framework/audioformats/wav/WavFormat.h"
#include "framework/audioformats/wav/WavMetadata.h"
#include "framework/core/ByteOrder.h"

namespace morvel {

namespace {

constexpr std::uint32_t kTagPcm = 1;
constexpr std::uint32_t kTagFloat = 3;
constexpr std::uint32_t kTagExtensible = 0xFFFE;

struct FormatChunk {
    std::uint32_t tag = 0;
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t blockAlign = 0;
    std::uint32_t bitsPerSample = 0;
    std::uint32_t validBits = 0;
};

FormatChunk parseFormat(const std::vector<std::uint8_t>& body) {
    FormatChunk f;
    f.tag = readLittleEndian16(body.data());
    f.channels = readLittleEndian16(body.data() + 2);
    f.sampleRate = readLittleEndian32(body.data() + 4);
    f.blockAlign = readLittleEndian16(body.data() + 12);
    f.bitsPerSample = readLittleEndian16(body.data() + 14);
    if (f.tag == kTagExtensible && body.size() >= 40) {
        f.validBits = readLittleEndian16(body.data() + 18);
        f.tag = readLittleEndian16(body.data() + 24);  // the SubFormat GUID's first two bytes
    }
    return f;
}

}  // namespace

Result<std::unique_ptr<WavReader>> WavReader::open(std::unique_ptr<formats::InputStream> input) try {
    using R = Result<std::unique_ptr<WavReader>>;
    std::uint8_t header[12];
    if (input == nullptr || !input->readFully(header, sizeof header))
        return R::fail("WAV: too short");
    const std::string_view riff(reinterpret_cast<const char*>(header), 4);
    if ((riff != "RIFF" && riff != "RF64" && riff != "BW64") || std::memcmp(header + 8, "WAVE", 4) != 0)
        return R::fail("WAV: not a RIFF/WAVE file");
    const bool is64 = riff != "RIFF";
    const std::uint64_t fileStart = input->position() - sizeof header;
    const std::uint32_t riffSize = readLittleEndian32(header + 4);

    auto reader = std::unique_ptr<WavReader>(new WavReader());
    FormatChunk format;
    bool haveFormat = false, haveData = false, openEnded = false;
    std::uint64_t dataSize = 0, ds64RiffSize = 0, ds64DataSize = 0, ds64SampleCount = 0;
    std::vector<std::uint8_t> body;

    formats::ChunkWalk walk(*input, false);
    while (walk.next()) {
        const std::string_view id = walk.id();
        const std::uint64_t p = walk.bodyPosition();
        std::uint64_t size = walk.size();
        if (id == "data") {
            if (is64 && size == 0xFFFFFFFF)
                size = ds64DataSize;
            size = walk.held(size);
            reader->dataOffset_ = p;
            dataSize = size;
            haveData = true;
            // An empty data chunk where the RIFF container ends is a recording whose sizes were
            // never patched: its samples run on to the end of the stream.
            const std::uint64_t declaredRiff = is64 && riffSize == 0xFFFFFFFF ? ds64RiffSize : riffSize;
            if (size == 0 && declaredRiff <= p - fileStart - 8) {
                openEnded = true;
                break;
            }
        } else if (const auto read = walk.readBody(body, kMaxChunkBytes); read == formats::ChunkWalk::Body::ended) {
            break;
        } else if (read == formats::ChunkWalk::Body::read) {
            if (id == "ds64" && size >= 24) {
                ds64RiffSize = readLittleEndian64(body.data());
                ds64DataSize = readLittleEndian64(body.data() + 8);
                ds64SampleCount = readLittleEndian64(body.data() + 16);
            } else if (id == "fmt " && size >= 16) {
                format = parseFormat(body);
                haveFormat = true;
            } else {
                formats::wav::parseChunk(id, body, haveFormat ? double(format.sampleRate) : 0.0, reader->metadata);
            }
        }
        if (!walk.advance(size))
            break;
    }

    if (!haveFormat)
        return R::fail("WAV: missing fmt chunk");
    if (!haveData)
        return R::fail("WAV: missing data chunk");
    if (format.channels == 0 || format.blockAlign == 0 || format.sampleRate == 0 ||
        format.channels > std::uint32_t(kMaxChannels))
        return R::fail("WAV: invalid format");
    const std::uint32_t bytes = format.blockAlign / format.channels;
    if (format.blockAlign % format.channels != 0 || bytes > 8)
        return R::fail("WAV: invalid block alignment");
    if (format.tag == kTagPcm) {
        if (bytes < 1 || bytes > 4)
            return R::fail("WAV: unsupported PCM size");
        reader->encoding_ = formats::intEncoding(int(bytes), false, bytes == 1);
    } else if (format.tag == kTagFloat) {
        if (bytes != 4 && bytes != 8)
            return R::fail("WAV: unsupported float size");
        reader->encoding_ = bytes == 4 ? formats::PcmEncoding::float32LE : formats::PcmEncoding::float64LE;
        reader->usesFloatingPointData = true;
    } else {
        return R::fail("WAV: compressed format tag " + std::to_string(format.tag) + " is not supported");
    }

    reader->blockAlign_ = format.blockAlign;
    if (openEnded) {
        reader->dataFrames_ = kToEndOfStream;
        reader->lengthInSamples = 0;
    } else {
        reader->dataFrames_ = dataSize / format.blockAlign;
        if (is64 && ds64SampleCount != 0)
            reader->dataFrames_ = std::min(reader->dataFrames_, ds64SampleCount);
        reader->lengthInSamples = reader->dataFrames_;
    }
    reader->formatName = "WAV";
    reader->sampleRate = double(format.sampleRate);
    reader->numChannels = std::int32_t(format.channels);
    reader->bitsPerSample = std::int32_t(format.validBits != 0 ? format.validBits : format.bitsPerSample);
    reader->lossless = true;
    reader->bitRate =
        std::uint32_t(std::min<std::uint64_t>(std::uint64_t(format.blockAlign) * format.sampleRate * 8, 0xFFFFFFFF));
    reader->channelMask = 0;
    reader->stream_ = std::move(input);
    return R::ok(std::move(reader));
} catch (const std::bad_alloc&) {
    return Result<std::unique_ptr<WavReader>>::fail("WAV: out of memory");
}

}  // namespace morvel
