/*
 * Opens an MPEG audio stream, maps its frames and serves trimmed planar samples from any position.
 * Compressed bytes pass through a sliding window (load) to the frame decoder, whose output
 * appendDecoded trims and queues per channel; readPlanarFloat drains that queue and calls
 * decodeNextFrame or seekTo when it runs dry. Untrimmed positions count every decoded sample,
 * trimmed ones start after skipSamples_, and decodePosition_ is of the first kind,
 * pendingPosition_ of the second. The object holds one stream position, window and queue, so each
 * read changes shared state.
 */
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "framework/audioformats/mp3/ApeTag.h"
#include "framework/audioformats/mp3/Id3Tags.h"
#include "framework/audioformats/mp3/Mp3Format.h"
#include "framework/core/Saturating.h"

namespace morvel {

using formats::mp3::FrameDecoder;
using formats::mp3::FrameHeader;

namespace {
// Stops at the largest value instead of wrapping, so a huge offset or target still compares as far
// away.
constexpr std::uint64_t addClamped(std::uint64_t a, std::uint64_t b) noexcept {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}
}  // namespace

// The order matters: tags bound the audio, the first frame fixes the format, and the index and
// trim values must be final before the closing seekTo uses them. The reader owns the stream from
// the start, so a failed open releases it as well.
Result<std::unique_ptr<Mp3Reader>> Mp3Reader::open(std::unique_ptr<formats::InputStream> input) try {
    using R = Result<std::unique_ptr<Mp3Reader>>;
    if (input == nullptr)
        return R::fail("MP3: no stream");
    auto reader = std::unique_ptr<Mp3Reader>(new Mp3Reader());
    Mp3Reader& r = *reader;
    r.stream_ = std::move(input);
    formats::InputStream& stream = *r.stream_;

    AudioMetadata tags;
    // The search begins at the stream's current position, which need not be 0.
    std::uint64_t searchStart = stream.position();
    for (int i = 0; i < kMaxLeadingTags; ++i) {
        const std::uint64_t length = formats::mp3::readId3v2(stream, searchStart, tags);
        if (length == 0)
            break;
        searchStart += length;
    }
    if (const std::int64_t length = stream.length(); length >= 0) {
        // The tags are peeled off from the outside in: an APE tag is looked for where the ID3v1
        // tag begins, or at the end of the stream without one. A stream of unknown length skips
        // this and keeps kUnknownEnd.
        std::uint64_t end = std::uint64_t(length) - formats::mp3::readId3v1(stream, tags);
        end -= formats::apeTagLength(stream, searchStart, end);
        r.audioEnd_ = end;
    }

    r.window_.resize(kWindowBytes);
    const auto first = r.findFirstFrame(searchStart);
    if (!first)
        return R::fail("MP3: no MPEG audio frames found");
    r.header_ = first->header;
    r.samplesPerFrame_ = std::uint64_t(r.header_.samplesPerFrame);
    r.firstFrameOffset_ = first->position;

    formats::mp3::VbrInfo vbr;
    // Only a header frame that is completely available is examined. When it turns out to hold
    // encoder information, the audio starts one frame later, and header_ still describes the
    // stream.
    if (r.header_.frameBytes >= 1) {
        const auto frameBytes = std::size_t(r.header_.frameBytes);
        if (r.load(r.firstFrameOffset_, frameBytes) == frameBytes)
            vbr = formats::mp3::parseVbrHeader(r.windowAt(r.firstFrameOffset_), frameBytes, r.header_);
        if (vbr.found)
            r.firstFrameOffset_ += frameBytes;  // a header frame, no audio
    }

    r.formatName = "MP3";
    r.sampleRate = r.header_.sampleRate;
    r.numChannels = r.header_.channels;
    r.bitsPerSample = 0;
    r.usesFloatingPointData = true;
    r.lossless = false;
    r.channelMask = 0;
    // The tags are moved in before the encoder values are set below, which the assignment would
    // otherwise overwrite.
    r.metadata = std::move(tags);

    // Free-format streams have no frame length to step by, so they get no index and keep a length
    // of 0.
    std::uint64_t total = 0;
    if (r.header_.frameBytes > 0) {
        r.buildIndex(r.firstFrameOffset_);
        total = r.frameOffsets_.size() * r.samplesPerFrame_;
    }
    // The decoder's own 529 samples shift the audio later, so the start loses delay + 529 and the
    // end padding - 529. With a delay of 576, a padding of 1105 and 100 frames of 1152, 1105
    // samples go at the start and 576 at the end, leaving 113519. Raising the padding to at least
    // 529 keeps the end trim from going negative.
    if (vbr.hasLameTag) {
        const auto delay = std::uint64_t(vbr.encoderDelay);
        const auto padding = std::max<std::uint64_t>(std::uint64_t(vbr.encoderPadding), kLameDecoderDelay);
        r.skipSamples_ = delay + kLameDecoderDelay;
        r.metadata.encoderDelay = vbr.encoderDelay;
        r.metadata.encoderPadding = vbr.encoderPadding;
        total = total > delay + padding ? total - (delay + padding) : 0;
    }
    r.lengthInSamples = total;

    // The average over the audio bytes; a LAME tag can trim the length to a few samples, so the
    // quotient is held to the field's range.
    const double seconds = r.sampleRate > 0 ? double(total) / r.sampleRate : 0;
    if (seconds > 0 && r.audioEnd_ != kUnknownEnd && r.audioEnd_ > r.firstFrameOffset_)
        r.bitRate = convertSaturating<std::uint32_t>(double(r.audioEnd_ - r.firstFrameOffset_) * 8 / seconds);
    else
        r.bitRate = std::uint32_t(r.header_.bitrate) * 1000;

    // One queue per channel, with room for more than one frame; appendDecoded enlarges them if
    // needed. pcm_ has to hold the decoder's largest output, since decode writes straight into it.
    r.pending_.assign(std::size_t(r.numChannels), std::vector<float>(2 * FrameDecoder::kMaxSamples));
    r.pcm_.assign(FrameDecoder::kMaxSamples, 0.0f);
    r.seekTo(0);
    return R::ok(std::move(reader));
} catch (const std::bad_alloc&) {
    return Result<std::unique_ptr<Mp3Reader>>::fail("MP3: out of memory");
}

// Callers may use windowAt only for the bytes this returns, and must fetch the pointer again after
// another load, which can refill or reallocate the window. The cut at audioEnd_ keeps trailing
// tags away from the decoder.
std::size_t Mp3Reader::load(std::uint64_t offset, std::size_t n) {
    if (offset >= audioEnd_)
        return 0;
    n = std::size_t(std::min<std::uint64_t>(n, audioEnd_ - offset));
    if (offset >= windowStart_ && offset - windowStart_ + n <= windowLength_)
        return n;
    // A refill reads at least kWindowBytes from the offset on, so the short steps of a header walk
    // mostly stay in memory.
    const std::size_t size = std::max<std::size_t>(kWindowBytes, n);
    if (window_.size() < size)
        window_.resize(size);
    // Cleared before the seek so that a failure cannot leave old bytes passing for those at the
    // new offset.
    windowLength_ = 0;
    if (!stream_->seek(offset))
        return 0;
    const auto wanted = std::size_t(std::min<std::uint64_t>(size, audioEnd_ - offset));
    windowStart_ = offset;
    windowLength_ = stream_->read(window_.data(), wanted);
    return std::min<std::size_t>(n, std::size_t(windowLength_));
}

// Moves the stream position, which is harmless because load seeks before each of its reads.
bool Mp3Reader::readHeaderBytes(std::uint64_t offset, std::uint8_t* out) {
    if (offset >= windowStart_ && offset - windowStart_ + 4 <= windowLength_) {
        std::memcpy(out, windowAt(offset), 4);
        return true;
    }
    // Straight from the stream, so that the window a scan is walking stays in place.
    return stream_->seek(offset) && stream_->readFully(out, 4);
}

// Accepts a header when a second one of the same stream follows exactly one frame length later.
// Free-format headers and frames reaching the end of the audio have no successor to compare and
// are accepted alone.
std::optional<Mp3Reader::FoundFrame> Mp3Reader::findFirstFrame(std::uint64_t from) {
    const std::uint64_t searchEnd = std::min(addClamped(from, kSearchBytes), audioEnd_);
    std::uint64_t pos = from;
    while (pos < searchEnd && searchEnd - pos >= 4) {
        const std::size_t available = load(pos, kWindowBytes);
        if (available < 4)
            return std::nullopt;
        const std::uint8_t* bytes = windowAt(pos);
        // The last start that still has four header bytes, both in the window and before
        // searchEnd.
        const std::size_t last = std::size_t(std::min<std::uint64_t>(available - 4, searchEnd - pos - 4));
        for (std::size_t i = 0; i <= last; ++i) {
            FrameHeader candidate;
            if (bytes[i] != 0xFF || !candidate.parse(bytes + i))
                continue;
            const std::uint64_t at = pos + i;
            if (candidate.frameBytes == 0)
                return FoundFrame{at, candidate};  // free format: no length to check by
            const std::uint64_t next = at + std::uint64_t(candidate.frameBytes);
            if (audioEnd_ != kUnknownEnd && next + 4 > audioEnd_)
                return FoundFrame{at, candidate};
            std::uint8_t following[4];
            FrameHeader second;
            const bool agrees =
                readHeaderBytes(next, following) && second.parse(following) && second.sameStream(candidate);
            // The stream may have moved the window; find this scan's bytes again.
            if (load(pos, available) < available)
                return std::nullopt;
            bytes = windowAt(pos);
            if (agrees)
                return FoundFrame{at, candidate};
        }
        if (available < 4 + 3 || available < kWindowBytes)
            break;  // the end of the data
        // Keeps three bytes of overlap so that a header split between two windows is found: with
        // 65536 bytes, starts 0 to 65532 were tried and the next is 65533.
        pos += available - 3;
    }
    return std::nullopt;
}

// Walks from header to header without decoding. Entry k then stands for untrimmed sample k *
// samplesPerFrame_, which seekTo depends on; sameStream holds that frame size constant while the
// bit rate may vary.
void Mp3Reader::buildIndex(std::uint64_t first) {
    std::uint64_t pos = first;
    while (audioEnd_ == kUnknownEnd || (pos <= audioEnd_ && audioEnd_ - pos >= 4)) {
        if (load(pos, 4) < 4)
            return;  // a short or failed read ends the index
        FrameHeader h;
        if (h.parse(windowAt(pos)) && h.sameStream(header_) && h.frameBytes > 0) {
            frameOffsets_.push_back(pos);
            pos += std::uint64_t(h.frameBytes);
            continue;
        }
        // Searching from pos + 1 guarantees progress. Bytes stepped over take no time: the frames
        // on both sides of the gap become neighbours in the index.
        const auto found = findFirstFrame(pos + 1);
        if (!found || found->position - pos > kMaxResyncGap || !found->header.sameStream(header_))
            return;
        pos = found->position;
    }
}

// Leaves the decoder at or before the target; readPlanarFloat decodes and drops the rest. The
// reset loses the history that Layer III frames borrow from, and the pre-roll rebuilds it.
void Mp3Reader::seekTo(std::uint64_t target) {
    ++repositions_;
    decoder_.reset();
    endOfStream_ = false;
    dropPending();
    if (!isIndexed()) {
        nextOffset_ = firstFrameOffset_;
        decodePosition_ = 0;
    } else {
        // For target 48000 with 1105 skipped samples, 49105 / 1152 is frame 42, less the pre-roll
        // 32, so decoding resumes at untrimmed sample 36864.
        std::uint64_t k = addClamped(target, skipSamples_) / samplesPerFrame_;
        k = k >= kPreRollFrames ? k - kPreRollFrames : 0;
        // A target past the end lands on the index size, where decodeNextFrame reports the end of
        // the stream.
        k = std::min<std::uint64_t>(k, frameOffsets_.size());
        nextFrame_ = k;
        decodePosition_ = k * samplesPerFrame_;
    }
    pendingPosition_ = decoderTrimmedPosition();
}

// A true result means the position advanced, not that samples were queued: a frame can fall
// entirely into the trimmed part. False persists until seekTo clears endOfStream_.
bool Mp3Reader::decodeNextFrame() {
    if (endOfStream_)
        return false;
    FrameDecoder::FrameInfo info;
    if (isIndexed()) {
        if (nextFrame_ < frameOffsets_.size()) {
            const std::uint64_t offset = frameOffsets_[nextFrame_];
            const std::size_t available = load(offset, kFrameLoadBytes);
            const int samples = available > 0 ? decoder_.decode(windowAt(offset), available, pcm_.data(), info) : 0;
            // A frame that does not decode where the index says keeps its place as silence.
            const bool good =
                std::uint64_t(samples) == samplesPerFrame_ && info.frameOffset == 0 && info.channels == numChannels;
            // Every indexed frame advances the timeline by the same amount, decoded or not, so
            // later positions stay aligned with the index.
            appendDecoded(good ? pcm_.data() : nullptr, numChannels, samplesPerFrame_, decodePosition_);
            decodePosition_ += samplesPerFrame_;
            ++nextFrame_;
            return true;
        }
    } else {
        for (int attempt = 0; attempt < kMaxDecodeAttempts; ++attempt) {
            const std::size_t available = load(nextOffset_, kFrameLoadBytes);
            if (available < 4)
                break;
            const int samples = decoder_.decode(windowAt(nextOffset_), available, pcm_.data(), info);
            // No bytes consumed means another attempt would see the same input, so this counts as
            // the end.
            if (info.frameBytes <= 0)
                break;
            nextOffset_ += std::uint64_t(info.frameBytes);
            if (samples > 0) {
                // A frame of another channel count keeps its length as silence.
                const bool fits = info.channels == numChannels;
                appendDecoded(fits ? pcm_.data() : nullptr, numChannels, std::size_t(samples), decodePosition_);
                decodePosition_ += std::uint64_t(samples);
                return true;
            }
        }
    }
    endOfStream_ = true;
    return false;
}

// Expects frames in stream order, since samples are joined to the queue without checking that
// their position follows on.
void Mp3Reader::appendDecoded(const float* samples, int channels, std::size_t count, std::uint64_t untrimmed) {
    std::size_t from = 0;
    std::uint64_t position = 0;
    // With 1105 samples to skip, the first frame of 1152 keeps its last 47, and they become
    // trimmed positions 0 to 46.
    if (untrimmed < skipSamples_) {
        const std::uint64_t drop = skipSamples_ - untrimmed;
        if (drop >= count)
            return;
        from = std::size_t(drop);
    } else {
        position = untrimmed - skipSamples_;
    }
    std::size_t kept = count - from;
    // A length of 0, as with free format, sets no limit; otherwise this cut removes the padding at
    // the end.
    if (lengthInSamples != 0) {
        if (position >= lengthInSamples)
            return;
        kept = std::size_t(std::min<std::uint64_t>(kept, lengthInSamples - position));
    }
    if (kept == 0)
        return;
    if (pendingCount_ == 0) {
        pendingPosition_ = position;
        pendingHead_ = 0;
    }
    const std::size_t needed = pendingCount_ + kept;
    // Unread samples move to the front before appending, so the queue does not grow with the
    // amount consumed. The forward copy suits the overlap because its destination lies before its
    // source.
    for (auto& channel : pending_) {
        if (pendingHead_ > 0)
            std::copy(channel.begin() + std::ptrdiff_t(pendingHead_),
                      channel.begin() + std::ptrdiff_t(pendingHead_ + pendingCount_), channel.begin());
        if (channel.size() < needed)
            channel.resize(needed);
    }
    pendingHead_ = 0;
    for (int c = 0; c < numChannels; ++c) {
        float* out = pending_[std::size_t(c)].data() + pendingCount_;
        if (samples == nullptr) {
            std::fill(out, out + kept, 0.0f);
            continue;
        }
        const float* in = samples + from * std::size_t(channels) + std::size_t(c);
        for (std::size_t i = 0; i < kept; ++i)
            out[i] = in[i * std::size_t(channels)];
    }
    pendingCount_ = needed;
}

// Alternates between draining the queue and decoding until the sample wanted next is in it. A
// result below n means decoding could not supply the next sample.
std::size_t Mp3Reader::readPlanarFloat(float* const* dest, std::uint64_t start, std::size_t n) try {
    std::size_t delivered = 0;
    while (delivered < n) {
        const std::uint64_t d = start + delivered;
        if (pendingCount_ > 0 && d >= pendingPosition_ && d - pendingPosition_ < pendingCount_) {
            const auto offset = std::size_t(d - pendingPosition_);
            const std::size_t count = std::min(pendingCount_ - offset, n - delivered);
            for (int c = 0; c < numChannels; ++c)
                if (dest != nullptr && dest[c] != nullptr)
                    std::memcpy(dest[c] + delivered, pending_[std::size_t(c)].data() + pendingHead_ + offset,
                                count * sizeof(float));
            // Samples queued before d are discarded along with those copied. A null channel
            // pointer skips the copy but not the advance, so the remaining channels stay in step.
            const std::size_t consumed = offset + count;
            pendingHead_ += consumed;
            pendingCount_ -= consumed;
            pendingPosition_ += consumed;
            delivered += count;
            continue;
        }
        // The queue covers e up to but not including f; when it is empty, both are the decoder's
        // position.
        const std::uint64_t e = pendingCount_ > 0 ? pendingPosition_ : decoderTrimmedPosition();
        const std::uint64_t f = e + pendingCount_;
        // Without an index a reposition restarts from the first frame, so only a target behind
        // the decoder is worth one; ahead of it, decoding forward is never slower.
        const bool farAhead = isIndexed() && d >= f + kSkimFrames * samplesPerFrame_;
        // With an index, a target 16 frames or more past f (18432 samples at 1152 each) is worth a
        // reposition; nearer ones are reached by decoding on.
        if (d < e || farAhead)
            seekTo(d);
        for (;;) {
            // Frames that end at or before d, pre-roll included, are decoded for their effect on
            // the decoder state and thrown away here.
            if (pendingCount_ > 0 && pendingPosition_ + pendingCount_ <= d)
                dropPending();
            if (pendingCount_ > 0 && d >= pendingPosition_)
                break;
            if (pendingCount_ > 0)
                return delivered;  // the decoder is past the target: nothing to give there
            if (!decodeNextFrame())
                return delivered;
        }
    }
    return delivered;
} catch (const std::bad_alloc&) {
    return 0;
}

}  // namespace morvel
