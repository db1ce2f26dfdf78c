/*
 * Opens an AIFF or AIFC stream by walking its chunks once, then works out the sample layout from
 * what was gathered. COMM, MARK and INST are only stored during the walk, and text goes straight
 * into the reader's metadata; the checks, cue points and loops follow when the walk ends, so the
 * chunks may come in any order. The samples are not read here: the reader gets their offset, frame
 * size, encoding and frame count, and takes over the stream at the end.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "framework/audioformats/aiff/AiffChunks.h"
#include "framework/audioformats/aiff/AiffFormat.h"
#include "framework/audioformats/internal/ChunkWalk.h"
#include "framework/core/ByteOrder.h"

namespace morvel {

namespace {

struct CommonChunk {
    std::uint32_t channels = 0;
    std::uint32_t frames = 0;
    std::uint32_t sampleSize = 0;
    double sampleRate = 0;
};

struct Encoding {
    formats::PcmEncoding encoding;
    std::uint32_t bytes;
    std::int32_t bits;
    bool isFloat;
};

}  // namespace

// The function-level try turns a failed allocation anywhere in the walk into an ordinary error
// result.
Result<std::unique_ptr<AiffReader>> AiffReader::open(std::unique_ptr<formats::InputStream> input) try {
    using R = Result<std::unique_ptr<AiffReader>>;
    std::uint8_t header[12];
    if (input == nullptr || !input->readFully(header, sizeof header))
        return R::fail("AIFF: too short");
    const bool aifc = std::memcmp(header + 8, "AIFC", 4) == 0;
    if (std::memcmp(header, "FORM", 4) != 0 || (!aifc && std::memcmp(header + 8, "AIFF", 4) != 0))
        return R::fail("AIFF: not an AIFF/AIFC file");

    auto reader = std::unique_ptr<AiffReader>(new AiffReader());
    std::string compression = "NONE";
    CommonChunk common;
    bool haveCommon = false, haveSound = false;
    std::uint64_t soundFrameBytes = 0;  // bytes of frames the SSND chunk holds after its offset
    std::vector<formats::aiff::Marker> markers;
    std::vector<std::uint8_t> instrument, body;
    bool haveInstrument = false;

    formats::ChunkWalk walk(*input, true);
    while (walk.next()) {
        const std::string_view id = walk.id();
        const std::uint64_t size = walk.size();
        if (id == "SSND") {
            std::uint8_t fields[8];
            if (!input->readFully(fields, sizeof fields))
                break;
            const std::uint32_t offset = readBigEndian32(fields);
            // The body begins with two 4-byte fields, offset and block size; the frames start
            // behind them and the offset. The samples are left unread.
            reader->dataOffset_ = walk.bodyPosition() + 8 + offset;
            const std::uint64_t held = walk.held(size);
            // With 108 bytes held and an offset of 4, 96 bytes of frames remain. The comparison
            // keeps the unsigned subtraction from wrapping when the offset points past the end.
            soundFrameBytes = held >= 8 + std::uint64_t(offset) ? held - 8 - offset : 0;
            haveSound = true;
        } else if (const auto read = walk.readBody(body, kMaxChunkBytes); read == formats::ChunkWalk::Body::ended) {
            // Chunks found before the data ran out still count; the test after the loop decides
            // whether they suffice.
            break;
        } else if (read == formats::ChunkWalk::Body::read) {
            // 18 bytes reach to the end of the extended rate (8 + 10); AIFC adds a 4-byte
            // compression type behind it.
            if (id == "COMM" && size >= 18) {
                common.channels = readBigEndian16(body.data());
                common.frames = readBigEndian32(body.data() + 2);
                common.sampleSize = readBigEndian16(body.data() + 6);
                common.sampleRate = formats::aiff::readExtended(body.data() + 8);
                if (aifc && size >= 22) {
                    // The type ends at its first zero byte, or after four characters when it has
                    // none.
                    const auto* type = reinterpret_cast<const char*>(body.data() + 18);
                    compression.assign(type, size_t(std::find(type, type + 4, '\0') - type));
                }
                haveCommon = true;
            } else if (id == "MARK") {
                markers = formats::aiff::parseMarkers(body);
            } else if (id == "INST") {
                instrument = body;
                haveInstrument = true;
            } else {
                formats::aiff::parseText(id, body, reader->metadata);
            }
        }
        if (!walk.advance(size))
            break;
    }

    // Both flags are needed: without COMM the frame size is unknown, without SSND there is no data
    // offset.
    if (!haveCommon || !haveSound)
        return R::fail("AIFF: missing COMM or SSND chunk");
    // Written as !(rate > 0) so that NaN is refused too; infinity fails the upper limit.
    if (common.channels < 1 || common.channels > std::uint32_t(kMaxChannels) || !(common.sampleRate > 0) ||
        common.sampleRate > kMaxSampleRate)
        return R::fail("AIFF: invalid format");
    for (const auto& marker : markers)
        reader->metadata.cues.push_back({marker.id, marker.position, marker.name});
    // Loops name their markers by id, so this has to wait until MARK has been parsed, even if INST
    // came first.
    if (haveInstrument)
        formats::aiff::parseInstrument(instrument, markers, reader->metadata);

    using formats::PcmEncoding;
    Encoding e{};
    const auto bits = std::int32_t(common.sampleSize);
    // Samples fill whole bytes: 12 bits take 2 bytes, 20 bits take 3.
    const std::uint32_t intBytes = (common.sampleSize + 7) / 8;
    if (compression == "NONE" || compression == "twos" || compression == "sowt") {
        if (bits < 1 || bits > 32)
            return R::fail("AIFF: unsupported sample size");
        const bool littleEndian = compression == "sowt";
        e = {formats::intEncoding(int(intBytes), !littleEndian, false), intBytes, bits, false};
    } else if (compression == "in24") {
        // For the types from here on, the name alone fixes the width; COMM's sample size is
        // ignored.
        e = {PcmEncoding::int24BE, 3, 24, false};
    } else if (compression == "in32") {
        e = {PcmEncoding::int32BE, 4, 32, false};
    } else if (compression == "fl32" || compression == "FL32") {
        e = {PcmEncoding::float32BE, 4, 32, true};
    } else if (compression == "fl64" || compression == "FL64") {
        e = {PcmEncoding::float64BE, 8, 64, true};
    } else {
        return R::fail("AIFF: unsupported compression '" + compression + "'");
    }

    reader->encoding_ = e.encoding;
    reader->blockAlign_ = e.bytes * common.channels;
    // The divisor is at least 1, as channels and bytes both are. If COMM claims 1000 frames but
    // 3000 bytes of 4-byte frames are held, the length is 750.
    reader->dataFrames_ = std::min<std::uint64_t>(common.frames, soundFrameBytes / reader->blockAlign_);
    reader->lengthInSamples = reader->dataFrames_;
    reader->formatName = "AIFF";
    reader->sampleRate = common.sampleRate;
    reader->numChannels = std::int32_t(common.channels);
    reader->bitsPerSample = e.bits;
    reader->usesFloatingPointData = e.isFloat;
    reader->lossless = true;
    reader->bitRate = 0;
    reader->channelMask = 0;
    // Until this move the stream belongs to the function, so a failing return destroys it.
    reader->stream_ = std::move(input);
    return R::ok(std::move(reader));
} catch (const std::bad_alloc&) {
    return Result<std::unique_ptr<AiffReader>>::fail("AIFF: out of memory");
}

}  // namespace morvel
