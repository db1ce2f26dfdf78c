/*
 * Delivers FLAC audio as planar integers from a requested sample position, over a byte stream
 * whose length may be unknown. deliver copies from the one decoded frame held in frame_, decodes
 * onward while the wanted sample is near, and calls seekTo when it lies behind or far ahead.
 * decodeNext and findFrameFrom get their bytes through load, which keeps a sliding window of the
 * stream. nextOffset_ and nextSample_ place the next frame in bytes and in samples, so they have
 * to be moved together.
 */
#include "framework/audioformats/flac/internal/FlacReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/core/Saturating.h"

namespace morvel {

using formats::flac::FrameDecoder;
using formats::flac::FrameHeader;

FlacReader::FlacReader(std::unique_ptr<formats::InputStream> stream, formats::flac::Header header)
    : stream_(std::move(stream)), header_(std::move(header)), decoder_(header_.info) {
    const auto& info = header_.info;
    formatName = "FLAC";
    sampleRate = double(info.sampleRate);
    numChannels = std::int32_t(info.channels);
    bitsPerSample = std::int32_t(info.bitsPerSample);
    lengthInSamples = info.totalSamples;
    lossless = true;
    metadata = std::move(header_.metadata);  // the header keeps only what reading needs

    streamLength_ = stream_->length();
    // The first request should hold a whole frame: the header's largest frame size if given, else
    // roughly the raw size with some room. 16-bit stereo in blocks of 4096 gives 4096 * 2 * 3 + 64
    // = 24640 bytes. decodeNext doubles the request when it proves too small.
    const std::uint64_t firstAsk = info.maxFrameSize != 0
                                       ? std::uint64_t(info.maxFrameSize) + 64
                                       : std::uint64_t(std::max<std::uint32_t>(info.maxBlockSize, 4096)) *
                                                 info.channels * ((info.bitsPerSample + 8) / 8) +
                                             64;
    windowSize_ = std::size_t(std::min<std::uint64_t>(firstAsk, kMaxFirstAsk));

    if (streamLength_ >= 0 && info.totalSamples != 0) {
        // A few samples over many bytes would pass 32 bits: the rate is held at its largest.
        const double bytes = double(std::max<std::int64_t>(streamLength_ - std::int64_t(header_.audioOffset), 0));
        const double seconds = double(info.totalSamples) / double(info.sampleRate);
        bitRate = convertSaturating<std::uint32_t>(bytes * 8.0 / seconds);
    }
    nextOffset_ = header_.audioOffset;
}

Result<std::unique_ptr<FlacReader>> FlacReader::open(std::unique_ptr<formats::InputStream> stream) try {
    using R = Result<std::unique_ptr<FlacReader>>;
    if (stream == nullptr)
        return R::fail("FLAC: no stream");
    auto header = formats::flac::readHeader(*stream);
    if (header.failed())
        return R::fail(header.error());
    auto reader = std::unique_ptr<FlacReader>(new FlacReader(std::move(stream), header.takeValue()));
    // No total, or one past the longest length: the frames themselves say how long it is.
    if (reader->lengthInSamples == 0 || reader->lengthInSamples > kMaxLengthInSamples)
        reader->scanTotalSamples();
    return R::ok(std::move(reader));
} catch (const std::bad_alloc&) {
    return Result<std::unique_ptr<FlacReader>>::fail("FLAC: out of memory");
}

// Decodes the whole stream once, so opening takes time in proportion to its length, then goes back
// to the first frame. The length ends up 0 if no frame decodes.
void FlacReader::scanTotalSamples() {
    std::uint64_t end = 0;
    while (decodeNext())
        end = frameStart_ + frameSamples_;
    lengthInSamples = end;
    rewind();
}

void FlacReader::rewind() {
    nextOffset_ = header_.audioOffset;
    nextSample_ = 0;
    // Zero marks that no frame is held, so deliver won't copy the old contents of frame_.
    frameSamples_ = 0;
    atEnd_ = false;
    positionFromHeader_ = false;
}

// Brings the bytes at offset into the window and returns how many are there, at most size. Moving
// the window makes pointers from an earlier windowAt stale. If it covers 1000 to 1500, a request
// for 300 bytes at 1400 moves the last 100 to the front and reads on from 1500.
std::size_t FlacReader::load(std::uint64_t offset, std::size_t size) {
    const std::uint64_t windowEnd = windowStart_ + windowCount_;
    if (offset >= windowStart_ && offset <= windowEnd && size <= windowEnd - offset)
        return size;
    if (window_.size() < std::max(size, kMinWindowBytes))
        window_.resize(std::max(size, kMinWindowBytes));
    std::size_t kept = 0;
    if (offset >= windowStart_ && offset < windowEnd) {
        kept = std::size_t(windowEnd - offset);
        std::memmove(window_.data(), window_.data() + (offset - windowStart_), kept);
    }
    windowStart_ = offset;
    windowCount_ = kept;
    if (stream_->seek(offset + kept))
        windowCount_ += stream_->read(window_.data() + kept, window_.size() - kept);
    return std::min(windowCount_, size);
}

// With fixed blocks the header carries a frame number: frame 10 of 4096 starts at sample 40960.
// The stream's block size is preferred to the frame's own, since the last frame may be shorter.
std::uint64_t FlacReader::firstSampleOf(const FrameHeader& frame) const {
    if (frame.variableBlockSize)
        return frame.number;
    const std::uint32_t fixed = header_.info.fixedBlockSize();
    return frame.number * (fixed != 0 ? fixed : frame.blockSize);
}

// Puts the next frame that decodes into frame_, stepping past damage for up to kMaxAttempts tries.
// Where it returns false with atEnd_ set, the frame held before stays held, which deliver relies
// on.
bool FlacReader::decodeNext() {
    if (atEnd_)
        return false;
    if (lengthInSamples != 0 && nextSample_ >= lengthInSamples) {
        atEnd_ = true;
        return false;
    }
    bool found = false;
    for (int attempt = 0; attempt < kMaxAttempts && !found; ++attempt) {
        std::size_t ask = windowSize_;
        bool resync = false;
        for (int doublings = 0;;) {
            const std::size_t got = load(nextOffset_, ask);
            if (got == 0) {
                atEnd_ = true;
                return false;
            }
            const FrameDecoder::Status status = decoder_.decode(windowAt(nextOffset_), got);
            if (status == FrameDecoder::decoded) {
                found = true;
                break;
            }
            const bool streamEnds =
                got < ask || (streamLength_ >= 0 && nextOffset_ + got >= std::uint64_t(streamLength_));
            // A larger request helps only a frame that was cut short. An invalid frame, the end of
            // the stream or too many doublings leads to a search for another frame.
            if (status == FrameDecoder::invalid || streamEnds || doublings == kMaxAskDoublings) {
                resync = true;
                break;
            }
            ask *= 2;
            ++doublings;
        }
        if (!resync)
            continue;
        const std::uint64_t limit =
            streamLength_ >= 0 ? std::uint64_t(streamLength_) : nextOffset_ + 1 + kSearchWithoutLength;
        // Starts one byte further on, or the search could find the same bad frame again.
        const auto next = findFrameFrom(nextOffset_ + 1, limit);
        if (!next) {
            atEnd_ = true;
            return false;
        }
        nextOffset_ = next->offset;
        if (positionFromHeader_)
            nextSample_ = next->firstSample;
    }
    if (!found) {
        atEnd_ = true;
        return false;
    }

    const FrameHeader& frame = decoder_.header();
    // Counting on from the previous frame: a frame lost in mid-stream moves the later audio
    // earlier by its length rather than leaving a gap.
    const std::uint64_t first = positionFromHeader_ ? firstSampleOf(frame) : nextSample_;
    positionFromHeader_ = false;
    std::size_t delivered = frame.blockSize;
    // The last frame may run past the stated total: with 10000 samples in all and a frame at 8192,
    // 1808 are delivered. nextSample_ still advances by the whole block.
    if (lengthInSamples != 0)
        delivered =
            first >= lengthInSamples ? 0 : std::size_t(std::min<std::uint64_t>(delivered, lengthInSamples - first));
    for (std::uint32_t c = 0; c < frame.channels; ++c)
        decoder_.swapOutput(c, frame_[c]);
    // Moves samples to the top of 32 bits: the shift is 16 for 16-bit audio, so 1 becomes 65536.
    frameShift_ = 32 - frame.bitsPerSample;
    frameStart_ = first;
    frameSamples_ = delivered;
    nextOffset_ += decoder_.frameBytes();
    nextSample_ = first + frame.blockSize;
    return delivered != 0;
}

std::optional<FlacReader::FoundFrame> FlacReader::findFrameFrom(std::uint64_t start, std::uint64_t limit) {
    const std::uint32_t fixed = header_.info.fixedBlockSize();
    FrameHeader frame;
    while (start + 16 < limit) {
        const std::size_t got = load(start, kSearchWindowBytes);
        if (got < 18)
            return std::nullopt;
        // Positions with 17 bytes after them, and below the limit.
        const std::size_t examined = std::size_t(std::min<std::uint64_t>(got - 17, limit - start));
        const std::uint8_t* bytes = windowAt(start);
        for (std::size_t i = 0; i < examined; ++i) {
            const void* sync = std::memchr(bytes + i, 0xFF, examined - i);
            if (sync == nullptr)
                break;
            i = std::size_t(static_cast<const std::uint8_t*>(sync) - bytes);
            // A frame starts with FF F8 for fixed blocks or FF F9 for variable ones. Audio data
            // can hold these bytes by chance, so the header must parse as well.
            if ((bytes[i + 1] & 0xFE) != 0xF8 ||
                !formats::flac::parseFrameHeader(bytes + i, got - i, header_.info, frame))
                continue;
            if (fixed == 0 && !frame.variableBlockSize)
                continue;
            return FoundFrame{start + i, frame.number * (frame.variableBlockSize ? 1 : fixed)};
        }
        // Bytes not examined open the next window, so a header across the boundary is still seen
        // whole. With got at 18 or more, examined is at least 1 and the loop advances.
        start += examined;
    }
    return std::nullopt;
}

// Chooses where decoding toward target should begin, without decoding anything. offset and sample
// start at the first frame, move to the last usable seek point not past target, then to whatever
// frames the probes find at or before it.
void FlacReader::seekTo(std::uint64_t target) {
    atEnd_ = false;
    std::uint64_t offset = header_.audioOffset, sample = 0;
    for (const auto& point : header_.seekPoints) {
        if (point.sampleNumber > target)
            break;
        // A point that leads outside the stream is damaged and passed over.
        std::uint64_t at;
        if (__builtin_add_overflow(header_.audioOffset, point.streamOffset, &at) ||
            (streamLength_ >= 0 && at >= std::uint64_t(streamLength_)))
            continue;
        offset = at;
        sample = point.sampleNumber;
    }

    if (streamLength_ >= 0 && lengthInSamples != 0) {
        std::uint64_t hi = std::uint64_t(streamLength_);
        for (int probes = 0; probes < kMaxProbes && hi > offset && hi - offset > 2 * windowSize_ + 4096; ++probes) {
            const double span = double(lengthInSamples) - double(sample);
            // Guesses by proportion: with 100000 samples in 1000000 bytes, target 25000 is first
            // tried at byte 250000. The clamp keeps a probe at least a twentieth of the range from
            // either end, so each pass narrows it.
            const double fraction = std::clamp(double(target - sample) / (span <= 1 ? 1.0 : span), 0.05, 0.95);
            const std::uint64_t probe = offset + std::uint64_t(fraction * double(hi - offset));
            const auto frame = findFrameFrom(probe, hi);
            if (frame && frame->firstSample <= target) {
                offset = frame->offset;
                sample = frame->firstSample;
            } else {
                hi = probe;
            }
        }
    }
    nextOffset_ = offset;
    nextSample_ = sample;
    frameSamples_ = 0;
    // Away from the first frame, the number in the next decoded frame's header settles the sample
    // position, and not the value set above.
    positionFromHeader_ = offset != header_.audioOffset;
}

std::size_t FlacReader::readPlanarInt(std::int32_t* const* dest, std::uint64_t startFrame, std::size_t numFrames) {
    std::size_t delivered = 0;
    try {
        // delivered is passed by reference, so samples copied before memory ran out still count.
        deliver(dest, startFrame, numFrames, delivered);
    } catch (const std::bad_alloc&) {
        // a reader reports trouble as a short count
    }
    return delivered;
}

void FlacReader::deliver(std::int32_t* const* dest, std::uint64_t startFrame, std::size_t numFrames,
                         std::size_t& delivered) {
    const std::uint64_t farAhead = 4 * std::uint64_t(std::max<std::uint32_t>(header_.info.maxBlockSize, 4096));
    std::optional<std::uint64_t> lastTarget;
    bool rewound = false;
    while (delivered < numFrames) {
        const std::uint64_t wanted = startFrame + delivered;
        if (frameSamples_ != 0 && wanted >= frameStart_ && wanted - frameStart_ < frameSamples_) {
            const std::size_t from = std::size_t(wanted - frameStart_);
            const std::size_t n = std::min(frameSamples_ - from, numFrames - delivered);
            for (std::int32_t c = 0; c < numChannels; ++c) {
                // A null channel is skipped, yet its samples count as delivered.
                if (dest == nullptr || dest[c] == nullptr)
                    continue;
                const std::int32_t* in = frame_[c].data() + from;
                std::int32_t* out = dest[c] + delivered;
                for (std::size_t i = 0; i < n; ++i)
                    out[i] = std::int32_t(std::uint32_t(in[i]) << frameShift_);
            }
            delivered += n;
            continue;
        }
        // Past the last frame, return before a seek clears atEnd_ and lets go of the held frame.
        if (atEnd_ && frameSamples_ != 0 && wanted >= nextSample_ && wanted >= frameStart_ + frameSamples_)
            return;
        const bool ahead = wanted >= nextSample_;
        // lastTarget stops a second seek in a row to the same sample. With blocks of 4096 farAhead
        // is 16384: if a seek to 50000 lands at 20000, the gap is still larger than that, and the
        // loop would seek again without end rather than decode forward.
        if ((!ahead || wanted - nextSample_ >= farAhead) && lastTarget != wanted) {
            seekTo(wanted);
            lastTarget = wanted;
        }
        if (!decodeNext())
            return;
        if (frameStart_ > wanted) {
            // The seek overshot (a frame before it was damaged, or a misleading seek point):
            // once per call, start again from the first frame.
            if (rewound)
                return;
            rewound = true;
            rewind();
            if (!decodeNext() || frameStart_ > wanted)
                return;
        }
    }
}

}  // namespace morvel
