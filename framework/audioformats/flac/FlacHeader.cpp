/*
 * Reads the metadata at the front of a FLAC stream and leaves the stream at the first audio frame.
 * readHeader steps over a leading ID3 tag, checks the marker, then walks the metadata blocks in
 * stream order, handing the bytes of the kept kinds to helpers that fill one Header. Block order
 * matters twice: RIFF chunks get the sample rate only if STREAMINFO came before them, and labels
 * attach to cues already gathered. Failures, running out of memory included, come back as a failed
 * Result.
 */
#include <cstring>
#include <new>
#include <span>

#include "framework/audioformats/flac/internal/FlacHeader.h"
#include "framework/audioformats/vorbis/VorbisComment.h"
#include "framework/audioformats/wav/WavMetadata.h"
#include "framework/core/ByteOrder.h"

namespace morvel::formats::flac {

namespace {

enum BlockType : std::uint8_t {
    kStreamInfo = 0,
    kApplication = 2,
    kSeekTable = 3,
    kVorbisComment = 4,
    kInvalid = 127,
};

constexpr std::size_t kStreamInfoSize = 34;
constexpr std::size_t kSeekPointSize = 18;
// A seek point whose sample number is all ones is an unused slot in the table.
constexpr std::uint64_t kPlaceholder = ~std::uint64_t(0);

// Needs kStreamInfoSize readable bytes at b; readHeader checks the length before the call. The two
// frame sizes are 24-bit values, put together from one byte and a 16-bit read.
StreamInfo parseStreamInfo(const std::uint8_t* b) {
    StreamInfo info;
    info.minBlockSize = readBigEndian16(b);
    info.maxBlockSize = readBigEndian16(b + 2);
    info.minFrameSize = std::uint32_t(b[4]) << 16 | readBigEndian16(b + 5);
    info.maxFrameSize = std::uint32_t(b[7]) << 16 | readBigEndian16(b + 8);
    // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of total samples.
    const std::uint64_t packed = readBigEndian64(b + 10);
    // For 44100 Hz, stereo, 16 bits the fields hold 44100, 1 and 15. The last two get their 1 back
    // here, so channels is 1 to 8 and bitsPerSample 1 to 32.
    info.sampleRate = std::uint32_t(packed >> 44);
    info.channels = std::uint32_t(packed >> 41 & 7) + 1;
    info.bitsPerSample = std::uint32_t(packed >> 36 & 31) + 1;
    info.totalSamples = packed & 0xFFFFFFFFFull;
    std::memcpy(info.md5.data(), b + 18, 16);
    return info;
}

// Appends, so several SEEKTABLE blocks share one list and kMaxSeekPoints bounds the whole of it.
// Trailing bytes short of a full point are ignored: a 40-byte body gives at most two.
void addSeekPoints(std::span<const std::uint8_t> body, std::vector<SeekPoint>& points) {
    for (std::size_t at = 0; at + kSeekPointSize <= body.size() && points.size() < kMaxSeekPoints;
         at += kSeekPointSize) {
        SeekPoint point;
        point.sampleNumber = readBigEndian64(body.data() + at);
        if (point.sampleNumber == kPlaceholder)
            continue;
        point.streamOffset = readBigEndian64(body.data() + at + 8);
        point.sampleCount = std::uint16_t(readBigEndian16(body.data() + at + 16));
        points.push_back(point);
    }
}

// An APPLICATION "riff" block holds one RIFF chunk: its id, its little-endian size, its data.
void mergeRiffChunk(std::span<const std::uint8_t> body, double sampleRate, AudioMetadata& metadata) {
    if (body.size() < 12 || std::memcmp(body.data(), "riff", 4) != 0)
        return;
    const std::uint64_t size = readLittleEndian32(body.data() + 8);
    // body.size() is at least 12 here, so the subtraction can't wrap. A chunk that claims more
    // data than the block holds is dropped whole.
    if (body.size() - 12 < size)
        return;
    const std::string_view id(reinterpret_cast<const char*>(body.data() + 4), 4);
    // Parsed into a separate AudioMetadata, so that only what this chunk carries replaces or
    // extends what earlier blocks gave.
    AudioMetadata chunk;
    // A LIST chunk's labels name the cues of an earlier chunk, so it is read against them.
    const bool labels = id == "LIST";
    if (labels)
        chunk.cues = std::move(metadata.cues);
    wav::parseChunk(id, body.subspan(12, std::size_t(size)), sampleRate, chunk);
    if (labels)
        metadata.cues = std::move(chunk.cues);
    if (!chunk.loops.empty())
        metadata.loops = std::move(chunk.loops);
    if (chunk.hasInstrument) {
        metadata.unityNote = chunk.unityNote;
        metadata.fineTune = chunk.fineTune;
        metadata.gain = chunk.gain;
        metadata.lowNote = chunk.lowNote;
        metadata.highNote = chunk.highNote;
        metadata.lowVel = chunk.lowVel;
        metadata.highVel = chunk.highVel;
        metadata.hasInstrument = true;
    }
    if (!labels)
        metadata.cues.insert(metadata.cues.end(), chunk.cues.begin(), chunk.cues.end());
    for (auto& [key, value] : chunk.tags)
        metadata.set(std::move(key), std::move(value));
    if (chunk.hasWavetableCycle) {
        metadata.wavetableCycle = chunk.wavetableCycle;
        metadata.hasWavetableCycle = true;
    }
}

}  // namespace

Result<Header> readHeader(InputStream& stream) try {
    using R = Result<Header>;
    const std::uint64_t start = stream.position();
    std::uint8_t marker[10];
    if (!stream.readFully(marker, 4))
        return R::fail("FLAC: too short");
    if (std::memcmp(marker, "ID3", 3) == 0) {
        if (!stream.readFully(marker + 4, 6))
            return R::fail("FLAC: bad ID3 tag");
        // Seeks from start, since ten bytes have been read by now, then reads the four marker
        // bytes again from behind the tag.
        if (!stream.seek(start + id3TagBytes(marker)) || !stream.readFully(marker, 4))
            return R::fail("FLAC: truncated after ID3");
    }
    if (std::memcmp(marker, "fLaC", 4) != 0)
        return R::fail("FLAC: missing fLaC marker");

    Header header;
    bool haveStreamInfo = false;
    std::vector<std::uint8_t> body;
    for (bool last = false; !last;) {
        std::uint8_t blockHeader[4];
        if (!stream.readFully(blockHeader, 4))
            return R::fail("FLAC: truncated metadata");
        // The first byte packs the last-block flag above a 7-bit type, and a 24-bit length
        // follows: 84 00 00 28 is a final Vorbis comment of 40 bytes.
        last = (blockHeader[0] & 0x80) != 0;
        const std::uint8_t type = blockHeader[0] & 0x7F;
        const std::uint32_t length = std::uint32_t(blockHeader[1]) << 16 | readBigEndian16(blockHeader + 2);
        if (type == kInvalid)
            return R::fail("FLAC: invalid metadata block");
        if (type != kStreamInfo && type != kApplication && type != kSeekTable && type != kVorbisComment) {
            if (!stream.seek(stream.position() + length))
                return R::fail("FLAC: truncated metadata block");
            continue;
        }
        body.resize(length);
        if (!stream.readFully(body.data(), length))
            return R::fail("FLAC: truncated metadata block");
        switch (type) {
            case kStreamInfo:
                if (length < kStreamInfoSize)
                    return R::fail("FLAC: bad STREAMINFO");
                header.info = parseStreamInfo(body.data());
                haveStreamInfo = true;
                break;
            case kSeekTable:
                addSeekPoints(body, header.seekPoints);
                break;
            case kVorbisComment:
                vorbiscomment::parse(body, header.metadata);  // a list cut short keeps what it gave
                break;
            default:
                mergeRiffChunk(body, haveStreamInfo ? double(header.info.sampleRate) : 0.0, header.metadata);
                break;
        }
    }
    if (!haveStreamInfo)
        return R::fail("FLAC: missing STREAMINFO");
    const StreamInfo& info = header.info;
    // FlacReader divides by sampleRate to get the duration, so a zero has to be stopped here.
    if (info.channels == 0 || info.bitsPerSample < 4 || info.bitsPerSample > 32 || info.sampleRate == 0)
        return R::fail("FLAC: unsupported stream parameters");
    // Seek point offsets count from this position, the first byte after the last metadata block.
    header.audioOffset = stream.position();
    return R::ok(std::move(header));
} catch (const std::bad_alloc&) {
    return Result<Header>::fail("FLAC: out of memory");
}

}  // namespace morvel::formats::flac
