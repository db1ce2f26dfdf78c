#include "framework/video/linux/internal/MovieFile.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "framework/core/Saturating.h"
#include "framework/ffmpeg/Logging.h"
#include "framework/ffmpeg/TimeBase.h"
#include "framework/video/linux/internal/FfmpegLibraries.h"

namespace morvel::video_detail {

namespace {

AVStream* firstStream(AVFormatContext& format, AVMediaType type) {
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        AVStream* stream = format.streams[i];
        if (stream->codecpar->codec_type == type && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
            return stream;
    }
    return nullptr;
}

// The movie's own start (its earliest stream's), so that a picture track beginning after the
// sound keeps its place against it.
std::int64_t originOf(const AVFormatContext& format, const AVStream& stream) {
    if (format.start_time != AV_NOPTS_VALUE)
        return av_rescale_q(format.start_time, AV_TIME_BASE_Q, stream.time_base);
    return stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
}

}  // namespace

MovieFile::MovieFile(ffmpeg::FormatContextPtr format, AVStream* stream)
    : format_(std::move(format)), stream_(stream), origin_(originOf(*format_, *stream)) {}

Result<std::unique_ptr<MovieFile>> MovieFile::open(const String& path, AVMediaType type) {
    using Opened = Result<std::unique_ptr<MovieFile>>;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(path.toStdString()), ec))
        return Opened::fail("File not found");
    ffmpeg::routeLogging();

    // Only the file protocol: a playlist or reference file inside the movie cannot make the
    // demuxer fetch from the network, and the "file:" prefix keeps a name such as
    // "concat:a|b" a plain file name.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const std::string url = "file:" + path.toStdString();
    const int opened = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return Opened::fail("Unsupported or unreadable file");
    ffmpeg::FormatContextPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return Opened::fail("Unsupported or unreadable file");

    AVStream* stream = firstStream(*format, type);
    if (stream == nullptr)
        return Opened::fail(type == AVMEDIA_TYPE_AUDIO ? "No audio track" : "No video track");
    // The demuxer may skip the other streams' packets altogether.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i] != stream)
            format->streams[i]->discard = AVDISCARD_ALL;
    return Opened::ok(std::unique_ptr<MovieFile>(new MovieFile(std::move(format), stream)));
}

double MovieFile::secondsOf(std::int64_t stamp) const {
    return ffmpeg::secondsOf(subtractSaturated(stamp, origin_), stream_->time_base);
}

std::int64_t MovieFile::stampOf(double seconds) const {
    return addSaturated(origin_, ffmpeg::stampOf(seconds, stream_->time_base));
}

bool MovieFile::seek(double seconds) {
    // A file not read from yet is at its start already, seekable or not.
    if (untouched_ && seconds <= 0)
        return true;
    untouched_ = false;
    std::int64_t stamp = stampOf(seconds);
    // Before a picture track that starts late there is no key frame to seek back to.
    if (stream_->start_time != AV_NOPTS_VALUE)
        stamp = std::max(stamp, stream_->start_time);
    return av_seek_frame(format_.get(), stream_->index, stamp, AVSEEK_FLAG_BACKWARD) >= 0;
}

double MovieFile::keyFrameBefore(double seconds) const {
    std::int64_t stamp = stampOf(seconds);
    if (stream_->start_time != AV_NOPTS_VALUE)
        stamp = std::max(stamp, stream_->start_time);
    const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(stream_, stamp, AVSEEK_FLAG_BACKWARD);
    return entry != nullptr ? secondsOf(entry->timestamp) : std::numeric_limits<double>::quiet_NaN();
}

int MovieFile::readPacket(AVPacket& packet) {
    untouched_ = false;
    for (;;) {
        av_packet_unref(&packet);
        const int read = av_read_frame(format_.get(), &packet);
        if (read < 0)
            return read;
        if (packet.stream_index == stream_->index)
            return 0;
    }
}

}  // namespace morvel::video_detail
