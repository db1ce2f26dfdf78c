// The system audio decoder over FFmpeg: the container is parsed from the format layer's byte
// stream through a custom I/O context and decoded to planar floats at the file's own rate.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "framework/audioformats/CoreAudioFormat.h"
#include "framework/audioformats/linux/FfmpegAudio.h"
#include "framework/core/AsciiCase.h"
#include "framework/core/Saturating.h"
#include "framework/ffmpeg/AudioDecoder.h"
#include "framework/ffmpeg/Errors.h"
#include "framework/ffmpeg/Logging.h"
#include "framework/ffmpeg/StreamIo.h"
#include "framework/ffmpeg/TimeBase.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

namespace morvel {

namespace {

using namespace morvel::ffmpeg;

constexpr int kMaxChannels = 64;
constexpr std::size_t kHintBytes = 64;
// Decoded before a reposition's target, so that the decoder's overlap has settled there.
constexpr std::uint64_t kPreRollFrames = 8192;

struct TagKey {
    const char* ffmpegKey;
    const char* key;  // null: dropped
};
// FFmpeg's generic keys as the metadata's; keys FFmpeg makes of the container's structure are
// dropped, any other key is kept under its own name.
// clang-format off
constexpr TagKey kTagKeys[] = {
    {"title", "title"}, {"artist", "artist"}, {"album", "album"}, {"comment", "comment"},
    {"date", "date"}, {"creation_date", "date"}, {"genre", "genre"}, {"track", "tracknumber"},
    {"copyright", "copyright"}, {"encoder", "encoder"}, {"composer", "composer"},
    {"lyricist", "lyricist"}, {"bpm", "bpm"}, {"key", "key"}, {"subtitle", "subtitle"},
    {"major_brand", nullptr}, {"minor_version", nullptr}, {"compatible_brands", nullptr},
    {"handler_name", nullptr}, {"vendor_id", nullptr}, {"language", nullptr},
};
// clang-format on

std::string containerName(const AVInputFormat* format) {
    const std::string_view name = format != nullptr ? format->name : "";
    if (name == "mp3")
        return "MPEG";
    if (name == "wav")
        return "WAV";
    if (name == "aac")
        return "ADTS";
    if (name == "caf")
        return "CAF";
    if (name == "aiff")
        return "AIFF";
    return "MPEG-4";
}

bool isPcm(AVCodecID id) {
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

std::string codecName(const AVCodecParameters& p) {
    switch (p.codec_id) {
        case AV_CODEC_ID_MP3:
            return "MP3";
        case AV_CODEC_ID_AAC:
            switch (p.profile) {
                case FF_PROFILE_AAC_HE:
                    return "HE-AAC";
                case FF_PROFILE_AAC_HE_V2:
                    return "HE-AAC v2";
                case FF_PROFILE_AAC_LD:
                    return "AAC-LD";
                case FF_PROFILE_AAC_ELD:
                    return "AAC-ELD";
                default:
                    return "AAC";
            }
        case AV_CODEC_ID_AC3:
            return "AC-3";
        case AV_CODEC_ID_ALAC:
            return "ALAC";
        case AV_CODEC_ID_FLAC:
            return "FLAC";
        case AV_CODEC_ID_ADPCM_IMA_QT:
            return "IMA4";
        case AV_CODEC_ID_OPUS:
            return "Opus";
        default:
            break;
    }
    if (isPcm(p.codec_id))
        return "PCM";
    return avcodec_get_name(p.codec_id);
}

bool isFloatPcm(AVCodecID id) {
    return id == AV_CODEC_ID_PCM_F32BE || id == AV_CODEC_ID_PCM_F32LE || id == AV_CODEC_ID_PCM_F64BE ||
           id == AV_CODEC_ID_PCM_F64LE || id == AV_CODEC_ID_PCM_F16LE || id == AV_CODEC_ID_PCM_F24LE;
}

class CoreAudioReader : public AudioFormatReader {
public:
    explicit CoreAudioReader(std::unique_ptr<formats::InputStream> stream)
        : stream_(std::move(stream)),
          io_(stream_->length(),
              [this](std::uint64_t at, std::uint8_t* buffer, std::size_t size) { return readAt(at, buffer, size); }) {}
    ~CoreAudioReader() override {
        format_.reset();  // before the I/O context it reads through
        av_channel_layout_uninit(&layout_);
    }

    // An empty text on success, else the step's text.
    std::string open(formats::ContainerHint hint);
    std::size_t readPlanarFloat(float* const* dest, std::uint64_t startFrame, std::size_t numFrames) override;

private:
    std::int64_t readAt(std::uint64_t position, std::uint8_t* buffer, std::size_t size);
    int openContainer(const AVInputFormat* hint) { return io_.openInput(format_, hint); }
    // The container and decoder opened afresh, as for the first read: the one way to meet the
    // start exactly as a sequential decode did, whatever the demuxer's seeking makes of it.
    int reopen();
    void readTags(const AVDictionary* dictionary);
    // The decoded frames the container holds, as the decoder will deliver them.
    int countFrames(std::uint64_t& total);
    // The next chunk, placed on the time line; 0, AVERROR_EOF or an error.
    int nextChunk();
    // Positions the decoder so that the pending chunk holds `target`; false on failure.
    bool seekTo(std::uint64_t target);
    std::size_t unread() const noexcept { return chunk_.frames - chunkHead_; }

    std::unique_ptr<formats::InputStream> stream_;
    StreamIo io_;
    FormatContextPtr format_;
    AudioStreamDecoder decoder_;
    const AVInputFormat* openedAs_ = nullptr;
    int streamIndex_ = -1;
    AVChannelLayout layout_{};  // every chunk's, whatever a frame of the stream says
    int rate_ = 0;
    AVRational timeBase_{1, 1};
    std::int64_t originSamples_ = 0;  // the first delivered sample's timestamp, in samples
    bool placeByTimestamp_ = false;   // after a seek: the next chunk's place comes from its timestamp
    AudioStreamDecoder::Chunk chunk_;
    std::size_t chunkHead_ = 0;
    std::uint64_t chunkPosition_ = 0;  // of the chunk's first frame
    std::uint64_t decodePosition_ = 0;
    bool readFailed_ = false;
};

std::int64_t CoreAudioReader::readAt(std::uint64_t position, std::uint8_t* buffer, std::size_t size) {
    if (stream_->position() != position && !stream_->seek(position))
        return -1;
    std::size_t total = 0;
    while (total < size) {
        const std::size_t got = stream_->read(buffer + total, size - total);
        if (got == 0)
            break;
        total += got;
    }
    return std::int64_t(total);
}

void CoreAudioReader::readTags(const AVDictionary* dictionary) {
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        if (entry->value == nullptr || entry->value[0] == 0)
            continue;
        const std::string_view ffmpegKey = entry->key;
        const TagKey* known = nullptr;
        for (const auto& k : kTagKeys)
            if (equalsIgnoringAsciiCase(ffmpegKey, k.ffmpegKey))
                known = &k;
        if (known == nullptr)
            metadata.set(std::string(ffmpegKey), entry->value);
        else if (known->key != nullptr && metadata.find(known->key) == nullptr)
            metadata.set(known->key, entry->value);  // the first of two names for one key wins
    }
}

int CoreAudioReader::countFrames(std::uint64_t& total) {
    // Each packet's samples with the trims that the decoder applies: packets flagged for discard
    // and the skip-samples side data at the start and end.
    total = 0;
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return AVERROR(ENOMEM);
    const AVStream* stream = decoder_.stream();
    bool durationsKnown = true;
    std::int64_t priming = 0, padding = 0;
    while (av_read_frame(format_.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream->index) {
            // What the codec makes of the packet (a fixed frame size), else the packet's duration,
            // which a container may cut short where the decoder still delivers a whole frame.
            std::int64_t frames = av_get_audio_frame_duration2(stream->codecpar, packet->size);
            if (frames <= 0)
                frames = packet->duration > 0 ? toSamples(packet->duration, stream->time_base, rate_) : 0;
            if (frames <= 0)
                durationsKnown = false;
            std::int64_t atStart = 0, atEnd = 0;
            std::size_t size = 0;
            if (const std::uint8_t* skip = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
                skip != nullptr && size >= 8) {
                atStart = AV_RL32(skip);
                atEnd = AV_RL32(skip + 4);
            }
            const bool discarded = (packet->flags & AV_PKT_FLAG_DISCARD) != 0;
            const std::int64_t kept = discarded ? 0 : std::max<std::int64_t>(frames - atStart - atEnd, 0);
            // The container's priming and padding trims, where the codec's parameters name none.
            if (total == 0)
                priming += discarded ? frames : atStart;
            padding = atEnd;
            total += std::uint64_t(kept);
        }
        av_packet_unref(packet.get());
    }
    if (metadata.encoderDelay == 0)
        metadata.encoderDelay = clampToInt(double(priming), 0);
    if (metadata.encoderPadding == 0)
        metadata.encoderPadding = clampToInt(double(padding), 0);
    int r = reopen();
    if (r < 0 || durationsKnown)
        return r;
    // Without durations only decoding tells.
    total = 0;
    AudioStreamDecoder::Chunk chunk;
    while ((r = decoder_.next(chunk)) == 0)
        total += chunk.frames;
    if (r != AVERROR_EOF)
        return r;
    return reopen();
}

int CoreAudioReader::reopen() {
    int r = openContainer(openedAs_);
    if (r == 0)
        r = decoder_.open(format_.get(), streamIndex_, layout_, 0);
    return r;
}

std::string CoreAudioReader::open(formats::ContainerHint hint) {
    if (stream_->length() <= 0)
        return "the stream's length must be known";
    routeLogging();

    const char* hintName = hint == formats::ContainerHint::mpeg4             ? "mov"
                           : hint == formats::ContainerHint::coreAudioFormat ? "caf"
                           : hint == formats::ContainerHint::adts            ? "aac"
                                                                             : nullptr;
    const AVInputFormat* hinted = hintName != nullptr ? av_find_input_format(hintName) : nullptr;
    int r = openContainer(hinted);
    if (r < 0 && hinted != nullptr)
        r = openContainer(hinted = nullptr);
    openedAs_ = hinted;
    if (r < 0)
        return "cannot open audio file " + statusText(r);

    const int index = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return "no data format " + statusText(index);
    const AVStream* stream = format_->streams[index];
    const AVCodecParameters& p = *stream->codecpar;
    if (p.ch_layout.nb_channels < 1 || p.ch_layout.nb_channels > kMaxChannels || p.sample_rate <= 0)
        return "unsupported channel count or sample rate";

    rate_ = p.sample_rate;
    timeBase_ = stream->time_base;
    sampleRate = p.sample_rate;
    numChannels = p.ch_layout.nb_channels;
    usesFloatingPointData = isFloatPcm(p.codec_id);
    lossless = p.codec_id == AV_CODEC_ID_ALAC || p.codec_id == AV_CODEC_ID_FLAC || isPcm(p.codec_id);
    if (isPcm(p.codec_id))
        bitsPerSample = p.bits_per_coded_sample;
    else if (p.codec_id == AV_CODEC_ID_ALAC || p.codec_id == AV_CODEC_ID_FLAC)
        bitsPerSample = (p.bits_per_raw_sample == 16 || p.bits_per_raw_sample == 20 || p.bits_per_raw_sample == 24 ||
                         p.bits_per_raw_sample == 32)
                            ? p.bits_per_raw_sample
                            : 0;
    else
        bitsPerSample = 0;
    formatName = containerName(format_->iformat) + " " + codecName(p);
    const std::int64_t bits = p.bit_rate > 0 ? p.bit_rate : format_->bit_rate;
    bitRate = bits > 0 ? std::uint32_t(std::min<std::int64_t>(bits, std::numeric_limits<std::uint32_t>::max())) : 0;
    metadata.encoderDelay = std::max(p.initial_padding, 0);
    metadata.encoderPadding = std::max(p.trailing_padding, 0);
    channelMask = formats::ffmpeg::channelMask(p.ch_layout, numChannels);
    readTags(format_->metadata);
    readTags(stream->metadata);

    streamIndex_ = index;
    if (p.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout_, numChannels);
    else if ((r = av_channel_layout_copy(&layout_, &p.ch_layout)) < 0)
        return "no decoder for this format " + statusText(r);
    if ((r = decoder_.open(format_.get(), index, layout_, 0)) < 0)
        return "no decoder for this format " + statusText(r);
    std::uint64_t frames = 0;
    if ((r = countFrames(frames)) < 0)
        return "unknown length " + statusText(r);
    if (frames == 0)
        return "no audio frames";
    lengthInSamples = frames;

    // The first chunk stays pending, so that reading from the start needs no seek; its
    // timestamp is where the time line begins.
    if ((r = decoder_.next(chunk_)) < 0)
        return "cannot decode audio " + statusText(r);
    if (chunk_.timestamp != AV_NOPTS_VALUE)
        originSamples_ = toSamples(chunk_.timestamp, timeBase_, rate_);
    chunkHead_ = 0;
    chunkPosition_ = decodePosition_ = 0;
    return {};
}

int CoreAudioReader::nextChunk() {
    const std::uint64_t following = chunkPosition_ + chunk_.frames;
    const int r = decoder_.next(chunk_);
    chunkHead_ = 0;
    if (r < 0) {
        chunk_.frames = 0;
        return r;
    }
    chunkPosition_ = following;
    if (placeByTimestamp_ && chunk_.timestamp != AV_NOPTS_VALUE) {
        const std::int64_t at = toSamples(chunk_.timestamp, timeBase_, rate_) - originSamples_;
        chunkPosition_ = at > 0 ? std::uint64_t(at) : 0;
    }
    placeByTimestamp_ = false;
    return 0;
}

bool CoreAudioReader::seekTo(std::uint64_t target) {
    // Near the start, or when a seek landed past the target, decoding starts afresh.
    for (bool fromStart = target <= kPreRollFrames;; fromStart = true) {
        if (fromStart) {
            if (reopen() < 0)
                return false;
        } else {
            const std::int64_t from = std::int64_t(target - kPreRollFrames) + originSamples_;
            if (decoder_.seek(fromSamples(from, rate_, timeBase_)) < 0)
                return false;
        }
        chunk_.frames = 0;
        chunkHead_ = 0;
        chunkPosition_ = 0;
        placeByTimestamp_ = !fromStart;
        for (bool first = true;; first = false) {
            if (nextChunk() < 0)
                return false;
            if (first && chunkPosition_ > target && !fromStart)
                break;
            if (chunkPosition_ + chunk_.frames > target) {
                chunkHead_ = std::size_t(target - chunkPosition_);
                decodePosition_ = target;
                return true;
            }
        }
    }
}

std::size_t CoreAudioReader::readPlanarFloat(float* const* dest, std::uint64_t start, std::size_t n) try {
    if (readFailed_)
        return 0;
    if (start != decodePosition_ && !seekTo(start)) {
        readFailed_ = true;
        return 0;
    }
    std::size_t done = 0;
    while (done < n) {
        if (unread() == 0) {
            const int r = nextChunk();
            if (r == AVERROR_EOF)
                break;
            if (r < 0) {
                readFailed_ = true;
                decodePosition_ = ~std::uint64_t(0);
                return done;
            }
            continue;
        }
        const std::size_t count = std::min(unread(), n - done);
        for (int c = 0; c < numChannels; ++c)
            if (dest != nullptr && dest[c] != nullptr)
                std::memcpy(dest[c] + done, chunk_.channels[c] + chunkHead_, count * sizeof(float));
        chunkHead_ += count;
        done += count;
        decodePosition_ += count;
    }
    return done;
} catch (const std::bad_alloc&) {
    readFailed_ = true;
    return 0;
}

}  // namespace

AudioReaderResult CoreAudioFormat::createReader(std::unique_ptr<formats::InputStream> stream) const try {
    if (stream == nullptr)
        return AudioReaderResult::fail("CoreAudio: no stream");
    std::uint8_t header[kHintBytes];
    const std::uint64_t start = stream->position();
    const std::size_t n = stream->read(header, sizeof header);
    stream->seek(start);
    const auto hint = formats::containerHint(header, n);

    auto reader = std::make_unique<CoreAudioReader>(std::move(stream));
    if (std::string error = reader->open(hint); !error.empty())
        return AudioReaderResult::fail("CoreAudio: " + error);
    return AudioReaderResult::ok(std::move(reader));
} catch (const std::bad_alloc&) {
    return AudioReaderResult::fail("CoreAudio: out of memory");
}

}  // namespace morvel
