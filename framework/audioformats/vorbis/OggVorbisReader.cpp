#include "framework/audioformats/vorbis/internal/OggVorbisReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/audioformats/vorbis/VorbisChannelOrder.h"
#include "framework/audioformats/vorbis/VorbisLimits.h"

namespace morvel {

namespace {

using formats::ogg::Page;
using formats::vorbis::kMaxUnplacedSamples;

bool startsVorbisStream(const Page& page) {
    return page.body.size() >= 7 && page.body[0] == 1 && std::memcmp(page.body.data() + 1, "vorbis", 6) == 0;
}

}  // namespace

OggVorbisReader::OggVorbisReader(std::unique_ptr<formats::InputStream> stream,
                                 std::unique_ptr<formats::vorbis::Setup> setup,
                                 std::unique_ptr<formats::ogg::PacketReader> packets)
    : stream_(std::move(stream)), setup_(std::move(setup)), packets_(std::move(packets)) {
    firstAudioPage_ = packets_->position();
    decoder_ = std::make_unique<formats::vorbis::Decoder>(*setup_);
    formatName = "Ogg Vorbis";
    sampleRate = double(setup_->sampleRate);
    numChannels = setup_->channels;
    bitsPerSample = 0;
    usesFloatingPointData = true;
    lossless = false;
    bitRate = setup_->nominalBitrate > 0 ? std::uint32_t(setup_->nominalBitrate) : 0;
    metadata = setup_->metadata;
    channelOrder_ = formats::vorbis::channelOrder(numChannels);
    totalLength_ = findLastGranule();
    lengthInSamples = totalLength_;
    buffers_.resize(std::size_t(numChannels));
    restart();
}

OggVorbisReader::~OggVorbisReader() = default;

Result<std::unique_ptr<OggVorbisReader>> OggVorbisReader::open(std::unique_ptr<formats::InputStream> stream) try {
    using R = Result<std::unique_ptr<OggVorbisReader>>;
    if (stream == nullptr)
        return R::fail("Ogg: no stream");
    const std::uint64_t start = stream->position();
    Page page;
    bool found = false;
    for (int i = 0; i < formats::ogg::kMaxOpeningPages && !found; ++i) {
        if (!formats::ogg::readPageAt(*stream, page) || !page.first())
            break;
        found = startsVorbisStream(page);
    }
    if (!found)
        return R::fail("Ogg: no Vorbis stream");

    auto packets = std::make_unique<formats::ogg::PacketReader>(*stream, page.serial);
    packets->seekToPage(start);
    auto setup = std::make_unique<formats::vorbis::Setup>();
    formats::ogg::Packet packet;
    std::string error;
    if (!packets->next(packet))
        return R::fail("Vorbis: missing identification header");
    if (!setup->parseIdentification(packet.data.data(), packet.data.size(), error))
        return R::fail(error);
    if (!packets->next(packet) || !setup->parseComment(packet.data.data(), packet.data.size()))
        return R::fail("Vorbis: bad comment header");
    if (!packets->next(packet))
        return R::fail("Vorbis: missing setup header");
    if (!setup->parseSetup(packet.data.data(), packet.data.size(), error))
        return R::fail(error);
    return R::ok(
        std::unique_ptr<OggVorbisReader>(new OggVorbisReader(std::move(stream), std::move(setup), std::move(packets))));
} catch (const std::bad_alloc&) {
    return Result<std::unique_ptr<OggVorbisReader>>::fail("Ogg Vorbis: out of memory");
}

std::uint64_t OggVorbisReader::findLastGranule() {
    const std::int64_t length = stream_->length();
    if (length < 0)
        return 0;
    const auto end = std::uint64_t(length);
    for (std::uint64_t window = formats::vorbis::kLengthScanWindow;; window *= 4) {
        const std::uint64_t start = window < end && end - window > firstAudioPage_ ? end - window : firstAudioPage_;
        std::int64_t last = -1;
        for (std::uint64_t at = start; formats::ogg::findNextPage(*stream_, at, end, page_);
             at = page_.offset + page_.size)
            // A position past the longest length is damage, not the stream's end.
            if (page_.serial == serial() && page_.granule >= 0 && std::uint64_t(page_.granule) <= kMaxLengthInSamples)
                last = std::max(last, page_.granule);
        if (last >= 0)
            return std::uint64_t(last);
        if (start == firstAudioPage_)
            return 0;
    }
}

void OggVorbisReader::restart() {
    packets_->seekToPage(firstAudioPage_);
    decoder_->reset();
    bufferStart_ = bufferOffset_ = bufferCount_ = pending_ = granuleOrigin_ = 0;
    positionKnown_ = atStart_ = true;
    endOfStream_ = false;
}

void OggVorbisReader::dropFront(std::uint64_t count) {
    const std::uint64_t m = std::min(bufferCount_, count);
    const bool all = count >= bufferCount_;
    bufferOffset_ += m;
    bufferCount_ -= m;
    bufferStart_ += m;
    if (all)
        bufferOffset_ = 0;
}

void OggVorbisReader::append(int count) {
    const auto n = std::size_t(count);
    for (int c = 0; c < numChannels; ++c) {
        auto& buffer = buffers_[std::size_t(c)];
        if (bufferOffset_ != 0)
            std::memmove(buffer.data(), buffer.data() + bufferOffset_, std::size_t(bufferCount_) * sizeof(float));
        if (buffer.size() < bufferCount_ + n)
            buffer.resize(std::size_t(bufferCount_) + n);
        std::memcpy(buffer.data() + bufferCount_, decoder_->output(c), n * sizeof(float));
    }
    bufferOffset_ = 0;
    bufferCount_ += n;
}

void OggVorbisReader::insertSilence(std::uint64_t at, std::uint64_t count) {
    for (auto& buffer : buffers_) {
        const std::size_t from = std::size_t(bufferOffset_ + at);
        const std::size_t moved = std::size_t(bufferCount_ - at);
        if (buffer.size() < std::size_t(bufferOffset_ + bufferCount_ + count))
            buffer.resize(std::size_t(bufferOffset_ + bufferCount_ + count));
        std::memmove(buffer.data() + from + count, buffer.data() + from, moved * sizeof(float));
        std::fill_n(buffer.data() + from, std::size_t(count), 0.0f);
    }
    bufferCount_ += count;
}

void OggVorbisReader::placeByGranule(std::int64_t granule, bool endOfPackets) {
    const auto g = std::uint64_t(granule);
    const std::uint64_t end = bufferStart_ + bufferCount_;
    if (!positionKnown_) {
        // After a seek: what was decoded ends at the granule position.
        if (bufferCount_ <= g) {
            bufferStart_ = g - bufferCount_;
        } else {
            bufferOffset_ = g == 0 ? 0 : bufferOffset_ + (bufferCount_ - g);
            bufferCount_ = g;
            bufferStart_ = 0;
        }
        positionKnown_ = true;
        granuleOrigin_ = 0;
    } else if (atStart_) {
        if (!endOfPackets && end > g) {
            // The first granule position says where the stream begins: what lies before is cut.
            dropFront(end - g);
            bufferStart_ = g - bufferCount_;
        }
        granuleOrigin_ = g > end ? g - end : 0;  // a stream whose positions do not start at 0
    } else if (g > end + granuleOrigin_ &&
               (g - end - granuleOrigin_) * std::uint64_t(numChannels) <= kMaxUnplacedSamples) {
        // Pages were lost before this one: its samples move to where it says they belong, the
        // gap left silent, so that the rest of the stream keeps its place.
        insertSilence(bufferCount_ - std::min(pending_, bufferCount_), g - end - granuleOrigin_);
    }
    atStart_ = false;
    pending_ = 0;
    if (endOfPackets) {
        if (g < bufferStart_ + bufferCount_)
            bufferCount_ = g < bufferStart_ ? 0 : g - bufferStart_;
        endOfStream_ = true;
    }
}

bool OggVorbisReader::decodeMore() {
    if (endOfStream_)
        return bufferCount_ != 0;
    const std::uint64_t largestPacket = std::uint64_t(setup_->blockSize1 / 2) * std::uint64_t(numChannels);
    for (;;) {
        if (positionKnown_ && bufferCount_ != 0 &&
            bufferCount_ * std::uint64_t(numChannels) + largestPacket > kMaxUnplacedSamples) {
            atStart_ = false;  // too many wait for a granule position: they go as they are
            return true;
        }
        if (!packets_->next(packet_)) {
            endOfStream_ = true;
            atStart_ = false;
            return positionKnown_ && bufferCount_ != 0;
        }
        const int count = decoder_->decodePacket(packet_.data.data(), packet_.data.size());
        if (!positionKnown_ &&
            (bufferCount_ + std::uint64_t(count)) * std::uint64_t(numChannels) > kMaxUnplacedSamples) {
            // No granule position has come for too long: decode forward from the start instead.
            restart();
            continue;
        }
        if (count > 0) {
            append(count);
            pending_ += std::uint64_t(count);
        }
        const bool placed = packet_.granule >= 0;
        if (placed)
            placeByGranule(packet_.granule, packet_.eos);
        else if (packet_.eos)
            endOfStream_ = true;
        // A page's samples are held until its granule position, which may move or cut them.
        if (positionKnown_ && bufferCount_ != 0 && (placed || endOfStream_))
            return true;
        if (endOfStream_)
            return bufferCount_ != 0;
    }
}

std::uint64_t OggVorbisReader::bisect(std::uint64_t target) {
    std::uint64_t lo = firstAudioPage_, hi = std::uint64_t(stream_->length());
    while (hi - lo > formats::vorbis::kBisectionStopBytes) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (findGranulePage(mid, hi) && std::uint64_t(page_.granule) <= target)
            lo = page_.offset;
        else
            hi = mid;
    }
    return lo;
}

bool OggVorbisReader::findGranulePage(std::uint64_t from, std::uint64_t limit) {
    for (std::uint64_t at = from; formats::ogg::findNextPage(*stream_, at, limit, page_);
         at = page_.offset + page_.size)
        if (page_.serial == serial() && page_.granule >= 0)
            return true;
    return false;
}

void OggVorbisReader::seekTo(std::uint64_t frame) {
    const std::uint64_t margin = 2 * std::uint64_t(setup_->blockSize1);
    const std::int64_t length = stream_->length();
    if (frame < margin || length < 0) {
        restart();
        return;
    }
    const auto end = std::uint64_t(length);
    std::uint64_t lo = bisect(frame - margin);
    if (lo == firstAudioPage_ || !formats::ogg::findNextPage(*stream_, lo, end, page_)) {
        restart();
        return;
    }
    // The samples decoded after the page at lo are placed by the next granule position. The last
    // page's says where the stream ends once its last packet is cut short, not where the decoded
    // samples end: decoding then starts a page earlier, so that an earlier position places them.
    std::uint64_t after = page_.offset + page_.size;
    const std::int64_t granule = page_.granule;
    if (findGranulePage(after, end) && page_.last()) {
        lo = granule > 0 ? bisect(std::uint64_t(granule) - 1) : firstAudioPage_;
        if (lo == firstAudioPage_ || !formats::ogg::findNextPage(*stream_, lo, end, page_)) {
            restart();
            return;
        }
        after = page_.offset + page_.size;
    }
    packets_->seekToPage(after);
    decoder_->reset();
    positionKnown_ = atStart_ = endOfStream_ = false;
    bufferOffset_ = bufferCount_ = pending_ = 0;
}

std::size_t OggVorbisReader::readPlanarFloat(float* const* dest, std::uint64_t startFrame, std::size_t numFrames) {
    std::size_t done = 0;
    try {
        read(dest, startFrame, numFrames, done);
    } catch (const std::bad_alloc&) {
        restart();  // a packet may be half appended
    }
    return done;
}

void OggVorbisReader::read(float* const* dest, std::uint64_t startFrame, std::size_t numFrames, std::size_t& done) {
    while (done < numFrames) {
        const std::uint64_t p = startFrame + done;
        if (holds(p)) {
            const std::uint64_t k = p - bufferStart_;
            const std::size_t n = std::size_t(std::min<std::uint64_t>(bufferCount_ - k, numFrames - done));
            for (int c = 0; c < numChannels; ++c) {
                float* out = dest != nullptr ? dest[c] : nullptr;
                if (out != nullptr)
                    std::memcpy(out + done,
                                buffers_[std::size_t(channelOrder_[std::size_t(c)])].data() + bufferOffset_ + k,
                                n * sizeof(float));
            }
            dropFront(k + n);
            done += n;
            continue;
        }
        const std::uint64_t near = 8 * std::uint64_t(setup_->blockSize1);
        if (!positionKnown_ || p < bufferStart_ || p >= bufferStart_ + bufferCount_ + near)
            seekTo(p);
        while (!holds(p)) {
            if (positionKnown_ && bufferStart_ + bufferCount_ <= p) {
                bufferStart_ += bufferCount_;
                bufferOffset_ = bufferCount_ = 0;
            }
            if (positionKnown_ && p < bufferStart_)
                restart();  // a seek that landed too late
            if (!decodeMore())
                return;
        }
    }
}

}  // namespace morvel
