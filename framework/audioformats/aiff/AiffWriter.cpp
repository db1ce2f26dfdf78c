/*
 * Writes an AIFF or AIFC file in two stages. The constructor settles the sample layout and writes
 * a complete header with provisional sizes, remembering where the frame count and the sound size
 * lie; finalize() patches them, with the FORM size, once the amount of sample data is known.
 * Metadata chunks go in front of the samples, so they have to be known when the writer is made.
 */
#include <algorithm>
#include <cmath>

#include "framework/audioformats/aiff/AiffChunks.h"
#include "framework/audioformats/aiff/AiffFormat.h"
#include "framework/core/ByteOrder.h"

namespace morvel {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kAifcVersion = 0xA2805140;
constexpr std::uint64_t kMaxFormSize = 0xFFFFFFFF;

void appendText(Bytes& out, const char* text) {
    out.insert(out.end(), text, text + 4);
}

}  // namespace

AiffWriter::AiffWriter(std::unique_ptr<formats::OutputStream> s, const WriterOptions& options)
    : PcmFileWriter(std::move(s), options) {
    std::uint32_t bytes;
    if (useFloat) {
        // Any floating-point depth other than 64 becomes 32.
        bitsPerSample = bitsPerSample == 64 ? 64 : 32;
        bytes = std::uint32_t(bitsPerSample / 8);
        encoding_ = bytes == 8 ? formats::PcmEncoding::float64BE : formats::PcmEncoding::float32BE;
    } else {
        bitsPerSample = std::clamp(bitsPerSample, 8, 32);
        // Rounds up to whole bytes: 20 bits give 27 / 8 = 3.
        bytes = std::uint32_t(bitsPerSample + 7) / 8;
        encoding_ = formats::intEncoding(int(bytes), true, false);
    }
    if (stream_ == nullptr || numChannels <= 0 || numChannels > 0xFFFF || !(sampleRate > 0) ||
        !std::isfinite(sampleRate)) {
        failed = true;
        return;
    }
    blockAlign_ = std::uint32_t(numChannels) * bytes;
    // The stream may already hold data, so the patch offsets count from here and not from zero.
    fileStart_ = stream_->position();

    Bytes header;
    appendText(header, "FORM");
    appendBigEndian32(header, 0);
    appendText(header, useFloat ? "AIFC" : "AIFF");
    if (useFloat) {
        appendText(header, "FVER");
        appendBigEndian32(header, 4);
        appendBigEndian32(header, kAifcVersion);
    }
    appendText(header, "COMM");
    // The extra 6 bytes are the compression type (4), an empty name's length byte and its pad
    // byte.
    appendBigEndian32(header, useFloat ? 24 : 18);
    appendBigEndian16(header, std::uint32_t(numChannels));
    framesOffset_ = fileStart_ + header.size();
    appendBigEndian32(header, 0);
    appendBigEndian16(header, std::uint32_t(bitsPerSample));
    formats::aiff::appendExtended(header, sampleRate);
    if (useFloat) {
        appendText(header, bytes == 8 ? "fl64" : "fl32");
        header.push_back(0);  // an empty compression name
        header.push_back(0);  // and its pad byte
    }
    const Bytes chunks = formats::aiff::buildChunks(metadata);
    header.insert(header.end(), chunks.begin(), chunks.end());
    appendText(header, "SSND");
    dataSizeOffset_ = fileStart_ + header.size();
    // Just the two fields below; finalize() adds the sample bytes.
    appendBigEndian32(header, 8);
    appendBigEndian32(header, 0);  // offset
    appendBigEndian32(header, 0);  // block size
    if (!stream_->write(header.data(), header.size()))
        failed = true;
}

AiffWriter::~AiffWriter() {
    // Called here because virtual calls from the base destructor no longer reach this class's
    // finalize().
    finish();
}

// Allocates nothing: it also runs from the destructor.
bool AiffWriter::finalize() {
    if (failed || stream_ == nullptr)
        return false;
    const std::uint64_t end = padData();
    // The FORM size leaves out its own identifier and size field, 8 bytes.
    const std::uint64_t formSize = end - fileStart_ - 8;
    if (formSize > kMaxFormSize)
        return false;
    auto patch = [&](std::uint64_t at, std::uint64_t value) {
        std::uint8_t field[4];
        writeBigEndian32(field, std::uint32_t(value));
        return writeAt(at, field, sizeof field);
    };
    bool ok = patch(fileStart_ + 4, formSize);
    // The patch stands left of && so that it is tried even after an earlier one failed.
    ok = patch(framesOffset_, dataBytes_ / blockAlign_) && ok;
    ok = patch(dataSizeOffset_, dataBytes_ + 8) && ok;
    // Leaves the stream at the end of the file, not at the last patched field.
    ok = stream_->seek(end) && ok;
    return stream_->flush() && ok;
}

}  // namespace morvel
