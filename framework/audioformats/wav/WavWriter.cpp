#include <algorithm>
#include <cmath>

#include "framework/audioformats/wav/WavFormat.h"
#include "framework/audioformats/wav/WavMetadata.h"
#include "framework/core/ByteOrder.h"

namespace morvel {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMax16 = 0xFFFF;
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint32_t kJunkBodySize = 28;

// Speaker bits of the WAVE extensible format for the usual layouts of 3 to 8 channels.
std::uint32_t channelMaskFor(int channels) {
    switch (channels) {
        case 3:
            return 0x7;
        case 4:
            return 0x33;
        case 5:
            return 0x37;
        case 6:
            return 0x3F;
        case 7:
            return 0x13F;
        case 8:
            return 0x63F;
        default:
            return 0;
    }
}

void appendText(Bytes& out, const char* text) {
    out.insert(out.end(), text, text + 4);
}

}  // namespace

WavWriter::WavWriter(std::unique_ptr<formats::OutputStream> s, const WriterOptions& options)
    : PcmFileWriter(std::move(s), options) {
    int bytes;
    if (useFloat) {
        bitsPerSample = bitsPerSample == 64 ? 64 : 32;
        bytes = bitsPerSample / 8;
        encoding_ = bytes == 8 ? formats::PcmEncoding::float64LE : formats::PcmEncoding::float32LE;
    } else {
        bitsPerSample = std::clamp(bitsPerSample, 8, 32);
        bytes = (bitsPerSample + 7) / 8;
        encoding_ = formats::intEncoding(bytes, false, bitsPerSample == 8);
    }
    if (stream_ == nullptr || numChannels <= 0 || !(sampleRate > 0)) {
        failed = true;
        return;
    }
    // Every header field must hold its value: the rate is stored truncated to 32 bits, the
    // channels and frame size in 16.
    const std::uint64_t channels = std::uint64_t(numChannels);
    const std::uint64_t frameBytes = channels * std::uint64_t(bytes);
    const double rate = std::trunc(sampleRate);
    if (channels > kMax16 || frameBytes > kMax16 || !(rate >= 1.0 && rate <= double(kMax32)) ||
        std::uint64_t(rate) * frameBytes > kMax32) {
        failed = true;
        return;
    }
    blockAlign_ = std::uint32_t(frameBytes);
    const auto storedRate = std::uint32_t(rate);
    const bool extensible = numChannels >= 3;

    fileStart_ = stream_->position();
    Bytes header;
    appendText(header, "RIFF");
    appendLittleEndian32(header, 0);
    appendText(header, "WAVE");
    appendText(header, "JUNK");
    appendLittleEndian32(header, kJunkBodySize);
    header.resize(header.size() + kJunkBodySize, 0);
    appendText(header, "fmt ");
    appendLittleEndian32(header, extensible ? 40 : 16);
    appendLittleEndian16(header, extensible ? 0xFFFE : useFloat ? 3 : 1);
    appendLittleEndian16(header, std::uint32_t(numChannels));
    appendLittleEndian32(header, storedRate);
    appendLittleEndian32(header, storedRate * blockAlign_);
    appendLittleEndian16(header, blockAlign_);
    appendLittleEndian16(header, std::uint32_t(bytes * 8));
    if (extensible) {
        appendLittleEndian16(header, 22);
        appendLittleEndian16(header, std::uint32_t(bitsPerSample));
        appendLittleEndian32(header, channelMaskFor(numChannels));
        static constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        appendLittleEndian16(header, useFloat ? 3 : 1);
        header.insert(header.end(), kGuidTail, kGuidTail + sizeof kGuidTail);
    }
    const Bytes chunks = formats::wav::buildChunks(metadata, sampleRate);
    header.insert(header.end(), chunks.begin(), chunks.end());
    appendText(header, "data");
    dataSizeOffset_ = stream_->position() + header.size();
    appendLittleEndian32(header, 0);
    if (!stream_->write(header.data(), header.size()))
        failed = true;
}

WavWriter::~WavWriter() {
    finish();
}

// Allocates nothing: it also runs from the destructor.
bool WavWriter::finalize() {
    if (failed || stream_ == nullptr)
        return false;
    const std::uint64_t end = padData();
    const std::uint64_t riffSize = end - fileStart_ - 8;
    bool ok;
    std::uint32_t dataSizeField;
    if (riffSize > kMax32 || dataBytes_ > kMax32) {
        std::uint8_t head[8] = {'R', 'F', '6', '4'};
        writeLittleEndian32(head + 4, kMax32);
        std::uint8_t ds64[8 + kJunkBodySize] = {'d', 's', '6', '4'};
        writeLittleEndian32(ds64 + 4, kJunkBodySize);
        writeLittleEndian64(ds64 + 8, riffSize);
        writeLittleEndian64(ds64 + 16, dataBytes_);
        writeLittleEndian64(ds64 + 24, dataBytes_ / blockAlign_);
        writeLittleEndian32(ds64 + 32, 0);  // table length
        ok = writeAt(fileStart_, head, sizeof head);
        ok = writeAt(fileStart_ + kJunkOffset, ds64, sizeof ds64) && ok;
        dataSizeField = kMax32;
    } else {
        std::uint8_t size[4];
        writeLittleEndian32(size, std::uint32_t(riffSize));
        ok = writeAt(fileStart_ + 4, size, sizeof size);
        dataSizeField = std::uint32_t(dataBytes_);
    }
    std::uint8_t field[4];
    writeLittleEndian32(field, dataSizeField);
    ok = writeAt(dataSizeOffset_, field, sizeof field) && ok;
    ok = stream_->seek(end) && ok;
    return stream_->flush() && ok;
}

}  // namespace morvel
