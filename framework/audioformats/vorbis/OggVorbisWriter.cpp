#include "framework/audioformats/vorbis/internal/OggVorbisWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/audioformats/vorbis/OggPage.h"
#include "framework/audioformats/vorbis/VorbisChannelOrder.h"

namespace morvel {

namespace {

// Mixed into the serial number, which is otherwise a function of the settings, so that files
// written alike are alike.
constexpr std::uint32_t kSerialSalt = 0x4D6F7256;
constexpr std::uint32_t kGolden = 0x9E3779B1;

bool writeHeaderPacket(formats::ogg::PageWriter& pages, const std::vector<std::uint8_t>& packet, bool flush) {
    return pages.addPacket(packet.data(), packet.size(), 0, flush, false);
}

}  // namespace

OggVorbisWriter::OggVorbisWriter(std::unique_ptr<formats::OutputStream> stream, const WriterOptions& options)
    : AudioFormatWriter(options), stream_(std::move(stream)) {
    useFloat = true;
    quality = options.quality < 0 ? 5 : std::min(options.quality, 10);
    const double rate = std::round(options.sampleRate);
    if (!stream_ || numChannels < 1 || numChannels > formats::vorbis::Encoder::kMaxChannels ||
        !(rate >= kMinRate && rate <= kMaxRate)) {
        failed = true;
        return;
    }
    rate_ = std::uint32_t(rate);
    encoder_ = std::make_unique<formats::vorbis::Encoder>(numChannels, rate_, quality);
    serial_ = std::uint32_t(quality) ^ (rate_ * kGolden) ^ (std::uint32_t(numChannels) << 24) ^ kSerialSalt;
    pages_ = std::make_unique<formats::ogg::PageWriter>(*stream_, serial_, kPageTarget);
    dataStart_ = stream_->position();

    const auto inverse = formats::vorbis::channelOrder(numChannels);
    order_.resize(inverse.size());
    for (std::size_t k = 0; k < inverse.size(); ++k)
        order_[std::size_t(inverse[k])] = int(k);
    reordered_.resize(order_.size());

    bool ok =
        writeHeaderPacket(*pages_, encoder_->identificationHeader(std::int32_t(encoder_->estimatedBitrate())), true);
    ok = writeHeaderPacket(*pages_, encoder_->commentHeader(metadata, kVendor), false) && ok;
    ok = writeHeaderPacket(*pages_, encoder_->setupHeader(), true) && ok;
    headerBytes_ = pages_->bytesWritten();
    if (!ok)
        failed = true;
}

OggVorbisWriter::~OggVorbisWriter() {
    finish();
}

bool OggVorbisWriter::drain(bool final) {
    bool ok = true;
    formats::vorbis::EncodedPacket next;
    while (encoder_->nextPacket(next)) {
        if (hasHeld_) {
            // The first packet yields no samples and carries granule position 0; alone on a page
            // it would give that page the position 0, which players take for a broken stream.
            // It shares its page with the packets that follow.
            ok = pages_->addPacket(held_.data.data(), held_.data.size(), held_.granule, false, false) && ok;
            ++audioPackets_;
        }
        std::swap(held_, next);
        hasHeld_ = true;
    }
    if (final) {
        if (hasHeld_) {
            ok = pages_->addPacket(held_.data.data(), held_.data.size(), held_.granule, true, true) && ok;
            ++audioPackets_;
            hasHeld_ = false;
        } else {
            ok = pages_->writeEmptyEos(0) && ok;
        }
    }
    return ok;
}

bool OggVorbisWriter::writePlanarFloat(const float* const* channels, std::size_t numFrames) {
    if (failed || !encoder_)
        return false;
    bool ok = true;
    for (std::size_t done = 0; done < numFrames && ok;) {
        const std::size_t chunk = std::min(numFrames - done, formats::vorbis::Encoder::kChunk);
        for (std::size_t v = 0; v < order_.size(); ++v)
            reordered_[v] = channels[order_[v]] + done;
        encoder_->push(reordered_.data(), chunk);
        ok = drain(false);
        done += chunk;
    }
    return ok;
}

std::int32_t OggVorbisWriter::nominalBitrateField(double bitsPerSecond) {
    return std::int32_t(std::min(std::round(bitsPerSecond), double(std::numeric_limits<std::int32_t>::max())));
}

bool OggVorbisWriter::finalize() {
    // A refused or broken stream is not finished into something that looks whole.
    if (!encoder_ || !stream_ || failed)
        return false;
    encoder_->finish();
    bool ok = drain(true);
    const std::int64_t frames = encoder_->totalSamples();
    if (ok && frames > 0) {
        const double seconds = double(frames) / rate_;
        const auto header = encoder_->identificationHeader(
            nominalBitrateField(double(pages_->bytesWritten() - headerBytes_) * 8 / seconds));
        const auto page = formats::ogg::PageWriter::buildPage(formats::ogg::Page::kFirst, 0, serial_, 0,
                                                              {std::uint8_t(header.size())}, header);
        const std::uint64_t end = stream_->position();
        if (stream_->seek(dataStart_))
            ok = stream_->write(page.data(), page.size()) && stream_->seek(end);
    }
    return stream_->flush() && ok;
}

}  // namespace morvel
