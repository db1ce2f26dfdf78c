// Movie joining over FFmpeg, in place of a composition exported with the pass-through preset:
// the pieces' video packets and the audio file's packets are copied, re-timed only, into a
// QuickTime file on a thread of the joiner's own.
//
// A piece is copied from the key frame at or before its in point. Its lead-in (the frames
// before the in point) falls before its start: before 0 for a piece at the output's start,
// where the muxer's edit list hides it as ffmpeg's stream copy does, otherwise in the gap before
// the piece, which it must fit. A piece is read on in decode order until a frame decodes at or
// after its end; frames shown after the end that later frames of the piece need are kept.
#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/display.h>
}

#include "framework/core/Saturating.h"
#include "framework/ffmpeg/Errors.h"
#include "framework/system/Thread.h"
#include "framework/video/internal/NativeVideo.h"
#include "framework/video/linux/internal/FfmpegLibraries.h"
#include "framework/video/linux/internal/MovieDescription.h"
#include "framework/video/linux/internal/MovieFile.h"
#include "framework/video/linux/internal/MovieMuxer.h"

namespace morvel::video_detail {

namespace {

// How far a stamp may lie off a key frame and still count as on it.
constexpr double kKeyFrameSlack = 0.0005;

struct Placed {
    String path;
    std::unique_ptr<MovieFile> file;
    double start = 0, inPoint = 0, usable = 0;
    double leadIn = 0;  // seconds from the key frame to the in point
};

bool sameEncoding(const AVCodecParameters& a, const AVCodecParameters& b) {
    return a.codec_id == b.codec_id && a.width == b.width && a.height == b.height && a.format == b.format &&
           a.extradata_size == b.extradata_size &&
           (a.extradata_size == 0 || std::memcmp(a.extradata, b.extradata, std::size_t(a.extradata_size)) == 0);
}

// The source's tag where the muxer knows it for that codec, as ffmpeg's stream copy keeps it.
unsigned tagFor(const AVOutputFormat& output, const AVCodecParameters& source) {
    unsigned tag = 0;
    const AVCodecTag* const* tables = output.codec_tag;
    if (tables == nullptr || av_codec_get_id(tables, source.codec_tag) == source.codec_id ||
        !av_codec_get_tag2(tables, source.codec_id, &tag))
        return source.codec_tag;
    return 0;
}

// Why a QuickTime file cannot carry the stream, found by writing a header for it alone into
// memory; nothing when it can.
std::optional<String> refusedCodec(const AVStream& source) {
    const String refused = String("a QuickTime movie cannot hold ") + avcodec_get_name(source.codecpar->codec_id);
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "mov", nullptr) < 0 || raw == nullptr)
        return refused;
    ffmpeg::OutputFormatPtr trial(raw);
    AVStream* stream = avformat_new_stream(trial.get(), nullptr);
    if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, source.codecpar) < 0 ||
        avio_open_dyn_buf(&trial->pb) < 0)
        return refused;
    trial->pb->seekable = AVIO_SEEKABLE_NORMAL;  // memory seeks as a file does, as the muxer needs
    stream->codecpar->codec_tag = tagFor(*trial->oformat, *source.codecpar);
    stream->time_base = source.time_base;
    const bool taken = avformat_write_header(trial.get(), nullptr) >= 0;
    std::uint8_t* bytes = nullptr;
    avio_close_dyn_buf(trial->pb, &bytes);
    trial->pb = nullptr;
    av_free(bytes);
    if (taken)
        return std::nullopt;
    return refused;
}

// A stamp of the source as a stamp of the output, shifted by `offset` output stamps.
std::int64_t retimed(std::int64_t stamp, const MovieFile& file, AVRational into, std::int64_t offset) {
    if (stamp == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return addSaturated(av_rescale_q(subtractSaturated(stamp, file.origin()), file.stream().time_base, into), offset);
}

std::int64_t stampsOf(double seconds, AVRational base) {
    return roundToInt64(seconds * base.den / base.num);
}

// The video packets of the pieces one after another, re-timed for the output stream.
class PieceCopier {
public:
    PieceCopier(std::vector<Placed> pieces, AVStream& out) : pieces_(std::move(pieces)), out_(out) {}

    // The next packet in decode order; false at the end, or on a failure that error() tells.
    bool next(AVPacket& packet) {
        for (;;) {
            if (!ready_.empty()) {
                av_packet_move_ref(&packet, ready_.front().get());
                ready_.pop_front();
                return true;
            }
            if (current_ >= pieces_.size() || !error_.isEmpty())
                return false;
            if (!started_ && !startPiece())
                return false;
            if (!readPiece()) {
                held_.clear();  // shown after the end, and needed by nothing kept
                pieces_[current_].file.reset();
                ++current_;
                started_ = false;
            }
        }
    }

    const String& error() const { return error_; }

private:
    bool startPiece() {
        Placed& piece = pieces_[current_];
        started_ = true;
        if (!piece.file->seek(piece.inPoint)) {
            error_ = piece.path + " cannot be read from its in point";
            return false;
        }
        offset_ = stampsOf(piece.start - piece.inPoint, out_.time_base);
        end_ = piece.inPoint + piece.usable - kKeyFrameSlack;
        return true;
    }

    // Reads the piece's next packet into the queues; false when the piece is done.
    bool readPiece() {
        MovieFile& file = *pieces_[current_].file;
        if (const int read = file.readPacket(*packet_); read < 0) {
            // Damage is no end: the piece would come out short.
            if (read != AVERROR_EOF)
                error_ = pieces_[current_].path + ": " + ffmpeg::describeError(read);
            return false;
        }
        AVPacket& packet = *packet_;
        const std::int64_t decodeStamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
        if (decodeStamp == AV_NOPTS_VALUE)
            return true;  // a packet without a time has no place
        if (file.secondsOf(decodeStamp) >= end_)
            return false;
        const bool shownAfterEnd = packet.pts != AV_NOPTS_VALUE && file.secondsOf(packet.pts) >= end_;
        packet.pts = retimed(packet.pts, file, out_.time_base, offset_);
        packet.dts = retimed(packet.dts, file, out_.time_base, offset_);
        packet.duration = av_rescale_q(packet.duration, file.stream().time_base, out_.time_base);
        packet.stream_index = out_.index;
        packet.pos = -1;
        ffmpeg::PacketPtr copy(av_packet_alloc());
        if (copy == nullptr) {
            error_ = "out of memory";
            return false;
        }
        av_packet_move_ref(copy.get(), &packet);
        if (shownAfterEnd) {
            held_.push_back(std::move(copy));
            return true;
        }
        // Frames held so far are references of this one: they go first.
        for (ffmpeg::PacketPtr& reference : held_)
            ready_.push_back(std::move(reference));
        held_.clear();
        ready_.push_back(std::move(copy));
        return true;
    }

    std::vector<Placed> pieces_;
    AVStream& out_;
    ffmpeg::PacketPtr packet_{av_packet_alloc()};
    std::size_t current_ = 0;
    bool started_ = false;
    std::int64_t offset_ = 0;
    double end_ = 0;
    std::deque<ffmpeg::PacketPtr> ready_;
    std::vector<ffmpeg::PacketPtr> held_;  // shown after the piece's end; kept once a later frame needs them
    String error_;
};

// The audio file's packets from 0, cut at the duration: PCM to the sample, other codecs by
// whole packets that begin before it.
class SoundCopier {
public:
    SoundCopier(std::unique_ptr<MovieFile> file, AVStream& out, double duration)
        : file_(std::move(file)), out_(out), duration_(duration) {
        const AVCodecParameters& parameters = *file_->stream().codecpar;
        const int bits = av_get_exact_bits_per_sample(parameters.codec_id);
        const int channels = parameters.ch_layout.nb_channels;
        if (bits > 0 && channels > 0 && parameters.sample_rate > 0) {
            frameBytes_ = parameters.block_align > 0 ? parameters.block_align : channels * bits / 8;
            rate_ = {1, parameters.sample_rate};
        }
    }

    // The next packet; false at the end, or on a failure that error() tells.
    bool next(AVPacket& packet) {
        // The muxer settles the stream's time base when it starts, so the end is found here.
        const std::int64_t end = stampsOf(duration_, out_.time_base);
        for (;;) {
            if (const int read = file_->readPacket(packet); read < 0) {
                if (read != AVERROR_EOF)
                    error_ = "the sound: " + ffmpeg::describeError(read);
                return false;
            }
            const std::int64_t stamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
            const std::int64_t start = stamp != AV_NOPTS_VALUE ? retimed(stamp, *file_, out_.time_base, 0) : nextStart_;
            if (start >= end)
                return false;
            packet.duration = av_rescale_q(packet.duration, file_->stream().time_base, out_.time_base);
            if (frameBytes_ > 0) {
                const std::int64_t samples = packet.size / frameBytes_;
                const std::int64_t first = av_rescale_q(start, out_.time_base, rate_);
                const std::int64_t kept = std::clamp<std::int64_t>(stampsOf(duration_, rate_) - first, 0, samples);
                packet.size = int(kept * frameBytes_);
                packet.duration = av_rescale_q(kept, rate_, out_.time_base);
            }
            packet.dts = packet.dts != AV_NOPTS_VALUE && stamp == packet.pts
                             ? retimed(packet.dts, *file_, out_.time_base, 0)
                             : start;
            packet.pts = start;
            packet.stream_index = out_.index;
            packet.pos = -1;
            nextStart_ = start + std::max<std::int64_t>(packet.duration, 0);
            if (packet.size > 0)
                return true;
        }
    }

    const String& error() const { return error_; }

private:
    std::unique_ptr<MovieFile> file_;
    AVStream& out_;
    double duration_;
    int frameBytes_ = 0;     // bytes of one sample on every channel, for PCM
    AVRational rate_{0, 1};  // one sample, for PCM
    std::int64_t nextStart_ = 0;
    String error_;
};

// A packet waiting to be written, and whether there is one.
struct Pending {
    ffmpeg::PacketPtr packet{av_packet_alloc()};
    bool ready = false;
};

class MovieJoin {
public:
    // The joining steps that come before copying; a completion text when one fails.
    std::optional<String> prepare(std::vector<MoviePiece> pieces, const String& audioPath, double duration,
                                  const String& outputPath) {
        std::vector<Placed> placed;
        const AVCodecParameters* first = nullptr;
        double previousEnd = 0;
        for (MoviePiece& piece : pieces) {
            auto opened = MovieFile::open(piece.path);
            if (opened.failed())
                return "Could not read the video " + piece.path;
            Placed next;
            next.path = piece.path;
            next.file = opened.takeValue();
            const double trackEnd = describeMovie(*next.file).info.duration;
            next.start = piece.start;
            next.inPoint = piece.inPoint;
            next.usable = std::min(trackEnd - piece.inPoint, piece.length);
            if (!(next.usable > 0))
                continue;
            const AVCodecParameters& parameters = *next.file->stream().codecpar;
            if (first == nullptr) {
                if (auto refused = refusedCodec(next.file->stream()))
                    return "Could not place the video: " + *refused;
            } else if (!sameEncoding(*first, parameters)) {
                return "Could not place the video: " + piece.path + " is not encoded as the first piece is";
            }
            const auto keyFrame = keyFrameBefore(*next.file, piece.inPoint);
            if (!keyFrame)
                return "Could not place the video: " + piece.path + " cannot be read from its in point";
            next.leadIn = std::max(0.0, piece.inPoint - *keyFrame);
            if (first != nullptr && next.leadIn > kKeyFrameSlack && piece.start - next.leadIn < previousEnd)
                return "Could not place the video: " + piece.path + " does not begin on a key frame";
            first = next.file->stream().codecpar;
            previousEnd = next.start + next.usable;
            placed.push_back(std::move(next));
        }

        auto sound = MovieFile::open(audioPath, AVMEDIA_TYPE_AUDIO);
        if (sound.failed())
            return String("Could not read the audio file");
        if (auto refused = refusedCodec(sound.getValue()->stream()))
            return "Could not add the audio: " + *refused;

        removeOutput(outputPath);
        auto muxer = MovieMuxer::create(outputPath, false);
        if (muxer.failed())
            return String("Could not start writing the video");
        muxer_ = muxer.takeValue();
        if (!placed.empty()) {
            video_ = addStreamLike(placed.front().file->stream());
            if (video_ == nullptr)
                return String("Could not start writing the video");
            pieces_.emplace(std::move(placed), *video_);
        }
        audio_ = addStreamLike(sound.getValue()->stream());
        if (audio_ == nullptr)
            return String("Could not start writing the video");
        sound_.emplace(sound.takeValue(), *audio_, duration);
        return std::nullopt;
    }

    // Copies everything; the completion text.
    String run() {
        Thread::setCurrentThreadName("morvel.movie.join");
        if (!muxer_->start())
            return fail(muxer_->error());
        Pending video, audio;
        if (video.packet == nullptr || audio.packet == nullptr)
            return fail("out of memory");
        std::int64_t lastDts = AV_NOPTS_VALUE;
        for (;;) {
            if (!video.ready && pieces_)
                video.ready = pieces_->next(*video.packet);
            if (!audio.ready)
                audio.ready = sound_->next(*audio.packet);
            if (pieces_ && !pieces_->error().isEmpty())
                return fail(pieces_->error());
            if (!sound_->error().isEmpty())
                return fail(sound_->error());
            if (!video.ready && !audio.ready)
                break;
            // The earlier of the two goes first, so the muxer's interleaving stays short.
            const bool videoFirst =
                video.ready && (!audio.ready || av_compare_ts(video.packet->dts, video_->time_base, audio.packet->dts,
                                                              audio_->time_base) <= 0);
            Pending& chosen = videoFirst ? video : audio;
            if (videoFirst && !keepRising(*chosen.packet, lastDts))
                return fail("the pieces' frames overlap");
            chosen.ready = false;
            if (!muxer_->write(*chosen.packet))
                return fail(muxer_->error());
        }
        if (!muxer_->finish())
            return fail(muxer_->error());
        return String();
    }

    MovieMuxer& muxer() { return *muxer_; }

private:
    static void removeOutput(const String& path) {
        std::error_code ec;
        const std::filesystem::path file(path.toStdString());
        if (!std::filesystem::is_directory(file, ec))
            std::filesystem::remove(file, ec);
    }

    // The time of the key frame a seek to `seconds` lands on.
    static std::optional<double> keyFrameBefore(MovieFile& file, double seconds) {
        ffmpeg::PacketPtr packet(av_packet_alloc());
        if (packet == nullptr || !file.seek(seconds) || file.readPacket(*packet) < 0)
            return std::nullopt;
        const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // Read again from there when copying.
        return stamp == AV_NOPTS_VALUE ? seconds : file.secondsOf(stamp);
    }

    AVStream* addStreamLike(const AVStream& source) {
        AVStream* stream = muxer_->addStream();
        if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, source.codecpar) < 0)
            return nullptr;
        stream->codecpar->codec_tag = tagFor(*muxer_->format().oformat, *source.codecpar);
        stream->time_base = source.time_base;
        stream->avg_frame_rate = source.avg_frame_rate;
        // The first piece's orientation holds for the whole movie.
        std::size_t size = 0;
        const std::uint8_t* matrix = av_stream_get_side_data(&source, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (matrix != nullptr && size >= 9 * sizeof(std::int32_t)) {
            std::uint8_t* copy = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, size);
            if (copy == nullptr)
                return nullptr;
            std::memcpy(copy, matrix, size);
        }
        return stream;
    }

    // Decode stamps rise across the pieces; a frame decoded no later than the one before it is
    // moved on by one stamp where its presentation allows.
    static bool keepRising(AVPacket& packet, std::int64_t& lastDts) {
        if (packet.dts == AV_NOPTS_VALUE)
            packet.dts = packet.pts;
        if (lastDts != AV_NOPTS_VALUE && packet.dts <= lastDts) {
            packet.dts = lastDts + 1;
            if (packet.pts != AV_NOPTS_VALUE && packet.pts < packet.dts)
                return false;
        }
        lastDts = packet.dts;
        return true;
    }

    String fail(const String& reason) {
        muxer_->cancel();
        return "Writing the video failed: " + (reason.isEmpty() ? String("unknown error") : reason);
    }

    std::unique_ptr<MovieMuxer> muxer_;
    AVStream* video_ = nullptr;
    AVStream* audio_ = nullptr;
    std::optional<PieceCopier> pieces_;
    std::optional<SoundCopier> sound_;
};

}  // namespace

bool canWriteMovieNative() {
    return true;
}

void writeMovieNative(std::vector<MoviePiece> pieces, String audioPath, double duration, String outputPath,
                      MovieCompletion completion) {
    if (!completion)
        completion = [](const String&) {};
    auto join = std::make_unique<MovieJoin>();
    try {
        if (auto refused = join->prepare(std::move(pieces), audioPath, duration, outputPath)) {
            completion(*refused);
            return;
        }
    } catch (const std::bad_alloc&) {
        completion("Could not start writing the video");
        return;
    }
    MovieJoin* running = join.get();
    auto shared = std::make_shared<MovieCompletion>(std::move(completion));
    try {
        std::thread([running, shared] {
            String outcome;
            {
                std::unique_ptr<MovieJoin> mine(running);
                outcome = mine->run();
            }
            (*shared)(outcome);
        }).detach();
        join.release();  // the thread owns it now
    } catch (const std::system_error& error) {
        join->muxer().cancel();
        (*shared)(String("Writing the video failed: ") + error.what());
    }
}

}  // namespace morvel::video_detail
