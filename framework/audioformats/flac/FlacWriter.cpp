/*
 * Encodes planar integer samples into a FLAC stream. The constructor writes the metadata with a
 * zeroed STREAMINFO; writePlanarInt() then gathers samples in pending_ and passes each full block
 * to encodeFrame(), which hashes it, plans the subframes, picks a stereo form and writes the
 * frame. finalize() encodes the remainder as a shorter last block, then seeks back to fill in
 * STREAMINFO from the digest, frame sizes and total, so the stream must be seekable. The hash,
 * frame number and frame sizes build up across frames, which must therefore be encoded in playing
 * order.
 */
#include "framework/audioformats/flac/internal/FlacWriter.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "framework/audioformats/Crc.h"
#include "framework/audioformats/vorbis/VorbisComment.h"
#include "framework/audioformats/wav/WavMetadata.h"
#include "framework/core/ByteOrder.h"

namespace morvel {

namespace {

using formats::flac::EncoderSettings;
using formats::flac::SubframePlan;

// Values of the 4-bit channel assignment. Independent channels are coded as their count minus one,
// so plain stereo is 1.
constexpr std::uint32_t kIndependentStereo = 1, kLeftSide = 8, kRightSide = 9, kMidSide = 10;

// One row per quality level. A maxLpcOrder of 0 leaves only the fixed predictors.
struct Level {
    std::uint32_t blockSize, maxLpcOrder, maxPartitionOrder;
    bool midSide, exhaustive;
};

// clang-format off
constexpr Level kLevels[FlacWriter::kMaxLevel + 1] = {
    {1152,  0, 3, false, false},
    {1152,  0, 3, true,  false},
    {1152,  0, 3, true,  false},
    {4096,  6, 4, false, false},
    {4096,  8, 4, true,  false},
    {4096,  8, 5, true,  false},
    {4096,  8, 6, true,  false},
    {4096, 12, 6, true,  false},
    {4096, 12, 6, true,  true},
};
// clang-format on

enum BlockType : std::uint8_t { kStreamInfo = 0, kApplication = 2, kVorbisComment = 4 };
constexpr std::size_t kStreamInfoSize = 34;

// Float input is stored as 24-bit integers; other depths are held to 4..32.
std::uint32_t bitsFor(const WriterOptions& options) {
    return options.useFloat ? 24 : std::uint32_t(std::clamp(options.bitsPerSample, 4, 32));
}

// Writes a 4-byte header, the type with its top bit marking the last block and then a 24-bit
// length, followed by a and b as one body. Two spans let a prefix go in front of data without
// joining them first. The length is not checked here; writeHeader() does that beforehand.
void metadataBlock(std::vector<std::uint8_t>& out, std::uint8_t type, bool last, std::span<const std::uint8_t> a,
                   std::span<const std::uint8_t> b = {}) {
    const std::size_t length = a.size() + b.size();
    out.push_back(std::uint8_t(type | (last ? 0x80 : 0)));
    out.push_back(std::uint8_t(length >> 16));
    appendBigEndian16(out, std::uint32_t(length));
    out.insert(out.end(), a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
}

struct Code {
    std::uint32_t value, code;
};

// clang-format off
constexpr Code kBlockSizeCodes[] = {
    {192, 1}, {576, 2}, {1152, 3}, {2304, 4}, {4608, 5}, {256, 8}, {512, 9}, {1024, 10},
    {2048, 11}, {4096, 12}, {8192, 13}, {16384, 14}, {32768, 15},
};
constexpr Code kSampleRateCodes[] = {
    {88200, 1}, {176400, 2}, {192000, 3}, {8000, 4}, {16000, 5}, {22050, 6}, {24000, 7},
    {32000, 8}, {44100, 9}, {48000, 10}, {96000, 11},
};
constexpr Code kSampleSizeCodes[] = {{8, 1}, {12, 2}, {16, 4}, {20, 5}, {24, 6}, {32, 7}};
// clang-format on

template <std::size_t N>
std::optional<std::uint32_t> codeOf(const Code (&table)[N], std::uint32_t value) {
    for (const Code& entry : table)
        if (entry.value == value)
            return entry.code;
    return std::nullopt;
}

// A size without its own code is appended to the header: 8 bits up to 256, else 16.
std::uint32_t blockSizeCode(std::uint32_t n) {
    // 200 gives 6 and 1000 gives 7; writeFrameHeader() tests for these two codes to append the
    // size.
    return codeOf(kBlockSizeCodes, n).value_or(n <= 256 ? 6 : 7);
}

// A rate without its own code is appended in kHz, Hz or tens of Hz, as it fits; else the
// frame refers to STREAMINFO (code 0).
std::uint32_t sampleRateCode(std::uint32_t rate) {
    // The order matters, as the shortest exact form comes first: 12000 is sent as 12 kHz in 8
    // bits, 11025 in Hz, and 384000 as 38400 tens of Hz. 705600 fits none of them and gives 0.
    if (const auto code = codeOf(kSampleRateCodes, rate))
        return *code;
    if (rate % 1000 == 0 && rate < 256000)
        return 12;
    if (rate <= 65535)
        return 13;
    if (rate % 10 == 0 && rate / 10 <= 65535)
        return 14;
    return 0;
}

// Other widths (28 among them) refer to STREAMINFO.
std::uint32_t sampleSizeCode(std::uint32_t bits) {
    return codeOf(kSampleSizeCodes, bits).value_or(0);
}

}  // namespace

EncoderSettings FlacWriter::settingsFor(int quality) {
    // A negative quality selects the default level, and one above the top is lowered to it.
    const Level& level = kLevels[quality < 0 ? kDefaultLevel : std::min(quality, kMaxLevel)];
    EncoderSettings settings;
    settings.blockSize = level.blockSize;
    settings.maxLpcOrder = level.maxLpcOrder;
    settings.maxFixedOrder = quality == 0 ? 2 : 4;
    settings.maxPartitionOrder = level.maxPartitionOrder;
    settings.midSide = level.midSide;
    settings.exhaustive = level.exhaustive;
    return settings;
}

FlacWriter::FlacWriter(std::unique_ptr<formats::OutputStream> stream, const WriterOptions& options)
    : AudioFormatWriter(options), stream_(std::move(stream)), encoder_(settingsFor(options.quality)) {
    bits_ = bitsFor(options);
    bitsPerSample = int(bits_);
    useFloat = false;  // FLAC holds integers
    // A rate below 1 Hz would be stored as 0, which no reader accepts.
    if (stream_ == nullptr || numChannels < 1 || numChannels > kMaxChannels || !(sampleRate >= 1) ||
        !(sampleRate < kMaxSampleRate)) {
        // The negated comparisons above also refuse a NaN rate. With this flag set,
        // writePlanarInt() and finalize() return before touching the buffers that are sized below.
        failed = true;
        return;
    }
    channels_ = std::uint32_t(numChannels);
    blockSize_ = encoder_.settings().blockSize;
    md5_.reset();
    for (std::uint32_t c = 0; c < channels_; ++c)
        pending_[c].resize(blockSize_);
    mid_.resize(blockSize_);
    side_.resize(blockSize_);
    // Two spare plans: with stereo, slots 2 and 3 hold mid and side.
    plans_.resize(channels_ + 2);
    // 4 bytes is the widest a sample can be, since bits_ is at most 32.
    md5Bytes_.resize(std::size_t(blockSize_) * channels_ * 4);
    if (!writeHeader())
        failed = true;
}

FlacWriter::~FlacWriter() {
    // Done in this body because the stream, buffers and encoder that finishing needs are destroyed
    // right after it.
    finish();
}

bool FlacWriter::writeHeader() {
    const std::vector<std::uint8_t> comments = formats::vorbiscomment::build(metadata, kVendor);

    // Loops, sampler data and cues travel as RIFF chunks; the tags are in the comments.
    AudioMetadata riff = metadata;
    // Removed from a copy, so that the metadata itself keeps its tags.
    riff.tags.clear();
    riff.wavetableCycle = 0;
    riff.hasWavetableCycle = false;
    const std::vector<std::uint8_t> chunks = formats::wav::buildChunks(riff, sampleRate);
    std::vector<std::span<const std::uint8_t>> pieces;
    // Cuts the buffer into chunks: 8 bytes of id and size, the data, and a pad byte when the size
    // is odd, so a size of 5 spans 14 bytes. The 64-bit sum cannot overflow, and the cap at what
    // remains keeps the subtraction in the loop condition from wrapping. The pieces point into
    // `chunks`, which must outlive them.
    for (std::size_t at = 0; chunks.size() - at >= 8;) {
        const std::uint64_t size = readLittleEndian32(chunks.data() + at + 4);
        const std::size_t length = std::size_t(std::min<std::uint64_t>(8 + size + (size & 1), chunks.size() - at));
        pieces.emplace_back(chunks.data() + at, length);
        at += length;
    }
    // A block longer than its 24-bit length field is refused rather than cut.
    if (comments.size() > kMaxBlockBytes)
        return false;
    // The 4 extra bytes are the application id that goes in front of each chunk.
    for (const auto& piece : pieces)
        if (piece.size() + 4 > kMaxBlockBytes)
            return false;

    std::vector<std::uint8_t> out = {'f', 'L', 'a', 'C'};
    const std::uint8_t zeros[kStreamInfoSize] = {};
    // A placeholder of the final size, so that finalize() can overwrite it without moving what
    // follows.
    metadataBlock(out, kStreamInfo, false, zeros);
    // Exactly one block may carry the last flag: this one if there are no chunks, otherwise the
    // final chunk's.
    metadataBlock(out, kVorbisComment, pieces.empty(), comments);
    static constexpr std::uint8_t kRiff[4] = {'r', 'i', 'f', 'f'};
    for (std::size_t i = 0; i < pieces.size(); ++i)
        metadataBlock(out, kApplication, i + 1 == pieces.size(), kRiff, pieces[i]);
    // Past the 4-byte marker and the 4-byte block header. Taken before the write, and relative to
    // wherever the stream already stands.
    streamInfoOffset_ = stream_->position() + 8;
    return stream_->write(out.data(), out.size());
}

bool FlacWriter::writePlanarInt(const std::int32_t* const* channels, std::size_t numFrames) {
    if (failed || stream_ == nullptr)
        return false;
    // Input samples are aligned to the top of 32 bits, so the shift brings the wanted bits down
    // and keeps the sign: at 16 bits, 0x12345678 becomes 0x1234.
    const unsigned shift = 32 - bits_;
    for (std::size_t done = 0; done < numFrames;) {
        // Takes no more than the block has room for. With 4000 of 4096 pending, 200 frames go in
        // as 96, then a frame is encoded, then the other 104.
        const std::size_t n = std::min<std::size_t>(blockSize_ - pendingCount_, numFrames - done);
        for (std::uint32_t c = 0; c < channels_; ++c) {
            std::int64_t* out = pending_[c].data() + pendingCount_;
            const std::int32_t* in = channels != nullptr ? channels[c] : nullptr;
            // A missing channel, or no channel array at all, is encoded as silence.
            if (in == nullptr)
                std::fill(out, out + n, 0);
            else
                for (std::size_t i = 0; i < n; ++i)
                    out[i] = in[done + i] >> shift;
        }
        pendingCount_ += std::uint32_t(n);
        done += n;
        if (pendingCount_ == blockSize_) {
            // Reset before encoding, so that a block whose write fails is not encoded again by
            // finalize().
            pendingCount_ = 0;
            if (!encodeFrame(blockSize_))
                return false;
        }
    }
    return true;
}

void FlacWriter::updateMd5(std::uint32_t samples) {
    // Interleaved, each sample in its whole bytes, little-endian two's complement.
    const std::uint32_t width = (bits_ + 7) / 8;
    // A 20-bit sample takes 3 bytes, the top one filled by its sign. The buffer was sized for a
    // full block at 4 bytes a sample, so `samples` must not exceed blockSize_.
    std::uint8_t* out = md5Bytes_.data();
    for (std::uint32_t i = 0; i < samples; ++i)
        for (std::uint32_t c = 0; c < channels_; ++c) {
            const auto v = std::uint32_t(pending_[c][i]);
            for (std::uint32_t b = 0; b < width; ++b)
                *out++ = std::uint8_t(v >> (8 * b));
        }
    md5_.update(md5Bytes_.data(), std::size_t(out - md5Bytes_.data()));
}

// Expects frame_ to be empty, because the checksum at the end covers everything from its first
// byte. The fixed fields add up to 32 bits and the later ones are whole bytes, so that checksum
// starts on a byte boundary.
void FlacWriter::writeFrameHeader(std::uint32_t samples, std::uint32_t assignment) {
    const std::uint32_t rate = std::uint32_t(sampleRate);
    const std::uint32_t blockCode = blockSizeCode(samples), rateCode = sampleRateCode(rate);
    frame_.write(0xFFF8, 16);  // sync, reserved 0, fixed blocking
    frame_.write(blockCode, 4);
    frame_.write(rateCode, 4);
    frame_.write(assignment, 4);
    frame_.write(sampleSizeCode(bits_), 3);
    frame_.write(0, 1);
    // The frame number in the UTF-8-like form: 7 bits in one byte, then 5, 4, ... bits in the
    // lead byte of 2 to 7 bytes and 6 in each continuation.
    const std::uint64_t number = frameNumber_;
    if (number < 0x80) {
        frame_.write(std::uint32_t(number), 8);
    } else {
        std::uint32_t bytes = 2;
        // A form of n bytes carries 5n + 1 bits: 11 in two bytes, 16 in three.
        while (bytes < 7 && number >> (5 * bytes + 1) != 0)
            ++bytes;
        // As many leading ones as there are bytes, so 0xC0 for two. Frame 300 becomes 0xC4 0xAC:
        // 300 >> 6 is 4, and the low six bits are 0x2C.
        const std::uint32_t lead = (0xFF00u >> bytes) & 0xFF;
        frame_.write(lead | std::uint32_t(number >> (6 * (bytes - 1))), 8);
        for (std::uint32_t i = bytes - 1; i-- > 0;)
            frame_.write(0x80 | std::uint32_t(number >> (6 * i) & 0x3F), 8);
    }
    // Stored less one, which lets 256 fit in 8 bits.
    if (blockCode == 6)
        frame_.write(samples - 1, 8);
    else if (blockCode == 7)
        frame_.write(samples - 1, 16);
    if (rateCode == 12)
        frame_.write(rate / 1000, 8);
    else if (rateCode == 13)
        frame_.write(rate, 16);
    else if (rateCode == 14)
        frame_.write(rate / 10, 16);
    // bytes() moves the complete bytes out of the accumulator, so it has to come before the
    // checksum reads the buffer.
    const std::uint8_t* bytes = frame_.bytes();
    frame_.write(formats::crc::crc8(bytes, frame_.byteCount(), 0), 8);
}

bool FlacWriter::encodeFrame(std::uint32_t samples) {
    updateMd5(samples);
    std::uint32_t assignment = channels_ - 1;
    // The side signal needs one bit more than the input, so 32-bit stereo is coded as independent
    // channels.
    if (channels_ == 2 && encoder_.settings().midSide && bits_ < 32) {
        const std::int64_t* left = pending_[0].data();
        const std::int64_t* right = pending_[1].data();
        for (std::uint32_t i = 0; i < samples; ++i) {
            // The halving drops a bit, but the sum and the difference have the same parity, so the
            // side's low bit restores it. Left 5 and right 2 give mid 3 and side 3; the sum is 2 *
            // 3 + 1 = 7, and (7 + 3) / 2 is 5 again.
            mid_[i] = (left[i] + right[i]) >> 1;
            side_[i] = left[i] - right[i];
        }
        encoder_.plan(left, samples, bits_, plans_[0]);
        encoder_.plan(right, samples, bits_, plans_[1]);
        encoder_.plan(mid_.data(), samples, bits_, plans_[2]);
        encoder_.plan(side_.data(), samples, bits_ + 1, plans_[3]);
        // Four plans cover the four pairings, since each pairing's size is just the sum of two of
        // them.
        const std::uint64_t l = plans_[0].bits, r = plans_[1].bits, m = plans_[2].bits, s = plans_[3].bits;
        // The first of equal candidates wins.
        std::uint64_t best = l + r;
        assignment = kIndependentStereo;
        if (l + s < best)
            best = l + s, assignment = kLeftSide;
        if (s + r < best)
            best = s + r, assignment = kRightSide;
        if (m + s < best)
            assignment = kMidSide;
    } else {
        for (std::uint32_t c = 0; c < channels_; ++c)
            encoder_.plan(pending_[c].data(), samples, bits_, plans_[c]);
    }

    frame_.clear();
    writeFrameHeader(samples, assignment);
    using Encoder = formats::flac::SubframeEncoder;
    // The subframe order follows the assignment, with the side first for kRightSide. The side is
    // written at bits_ + 1, the width it was planned with.
    switch (assignment) {
        case kLeftSide:
            Encoder::write(frame_, plans_[0], samples, bits_);
            Encoder::write(frame_, plans_[3], samples, bits_ + 1);
            break;
        case kRightSide:
            Encoder::write(frame_, plans_[3], samples, bits_ + 1);
            Encoder::write(frame_, plans_[1], samples, bits_);
            break;
        case kMidSide:
            Encoder::write(frame_, plans_[2], samples, bits_);
            Encoder::write(frame_, plans_[3], samples, bits_ + 1);
            break;
        default:
            for (std::uint32_t c = 0; c < channels_; ++c)
                Encoder::write(frame_, plans_[c], samples, bits_);
            break;
    }
    // The closing checksum covers whole bytes from the start of the frame, header checksum
    // included, so the padding must come first.
    frame_.alignToByte();
    frame_.write(formats::crc::crc16(frame_.bytes(), frame_.byteCount(), 0), 16);

    const std::uint8_t* bytes = frame_.bytes();
    const auto size = std::uint32_t(frame_.byteCount());
    smallestFrame_ = std::min(smallestFrame_, size);
    largestFrame_ = std::max(largestFrame_, size);
    ++frameNumber_;
    return stream_->write(bytes, size);
}

bool FlacWriter::finalize() {
    if (failed || stream_ == nullptr)
        return false;
    // The remainder becomes a shorter frame, whose header carries its actual size.
    if (pendingCount_ != 0) {
        const std::uint32_t samples = pendingCount_;
        pendingCount_ = 0;
        if (!encodeFrame(samples))
            return false;
    }
    // Only now has the last block been hashed; taking the digest any earlier would leave it out.
    const Md5::Digest digest = md5_.finish();

    std::vector<std::uint8_t> info;
    info.reserve(kStreamInfoSize);
    // Smallest and largest block size. They are equal because the blocking is fixed, and the
    // shorter last block does not count.
    appendBigEndian16(info, blockSize_);
    appendBigEndian16(info, blockSize_);
    // Without a frame there is no smallest size to report, so 0 is stored.
    const std::uint32_t smallest = frameNumber_ == 0 ? 0 : smallestFrame_;
    for (const std::uint32_t size : {smallest, largestFrame_}) {
        info.push_back(std::uint8_t(size >> 16));
        appendBigEndian16(info, size);
    }
    // A total beyond the 36-bit field is stored as 0, "not known", rather than cut.
    const std::uint64_t total = framesWritten >> 36 == 0 ? framesWritten : 0;
    // Packs 20 bits of rate, 3 of channels less one, 5 of depth less one and 36 of total. With 4
    // bytes of block sizes, 6 of frame sizes and the 16-byte digest, this makes the 34 bytes
    // reserved by writeHeader().
    appendBigEndian64(info, std::uint64_t(std::uint32_t(sampleRate)) << 44 | std::uint64_t(channels_ - 1) << 41 |
                                std::uint64_t(bits_ - 1) << 36 | total);
    info.insert(info.end(), digest.begin(), digest.end());

    const std::uint64_t end = stream_->position();
    // Each step runs only if the one before it succeeded. The position returns to the end so that
    // the stream is not left standing inside the header.
    return stream_->seek(streamInfoOffset_) && stream_->write(info.data(), info.size()) && stream_->seek(end) &&
           stream_->flush();
}

}  // namespace morvel
