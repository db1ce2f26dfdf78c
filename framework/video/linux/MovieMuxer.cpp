#include "framework/video/linux/internal/MovieMuxer.h"

#include <filesystem>

#include "framework/ffmpeg/Errors.h"
#include "framework/ffmpeg/Logging.h"
#include "framework/video/linux/internal/FfmpegLibraries.h"

namespace morvel::video_detail {

namespace {

// The file protocol alone: the output path is a file name, whatever it looks like.
std::string fileUrl(const String& path) {
    return "file:" + path.toStdString();
}

}  // namespace

MovieMuxer::MovieMuxer(ffmpeg::OutputFormatPtr format, String path)
    : format_(std::move(format)), path_(std::move(path)) {}

MovieMuxer::~MovieMuxer() {
    cancel();
}

Result<std::unique_ptr<MovieMuxer>> MovieMuxer::create(const String& path, bool mpeg4) {
    using Created = Result<std::unique_ptr<MovieMuxer>>;
    ffmpeg::routeLogging();
    AVFormatContext* raw = nullptr;
    const int made = avformat_alloc_output_context2(&raw, nullptr, mpeg4 ? "mp4" : "mov", fileUrl(path).c_str());
    if (made < 0 || raw == nullptr)
        return Created::fail(ffmpeg::describeError(made < 0 ? made : AVERROR(ENOMEM)));
    ffmpeg::OutputFormatPtr format(raw);
    try {
        return Created::ok(std::unique_ptr<MovieMuxer>(new MovieMuxer(std::move(format), path)));
    } catch (const std::bad_alloc&) {
        return Created::fail("out of memory");
    }
}

AVStream* MovieMuxer::addStream() {
    std::lock_guard lock(mutex_);
    if (status_ != Status::setUp)
        return nullptr;
    AVStream* stream = avformat_new_stream(format_.get(), nullptr);
    if (stream != nullptr)
        inputs_.resize(format_->nb_streams);
    return stream;
}

AVStream* MovieMuxer::addEncoder(AVCodecContext& encoder) {
    if ((format_->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(&encoder, nullptr, nullptr) < 0)
        return nullptr;
    AVStream* stream = addStream();
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, &encoder) < 0)
        return nullptr;
    stream->time_base = encoder.time_base;
    return stream;
}

bool MovieMuxer::start() {
    std::lock_guard lock(mutex_);
    if (status_ != Status::setUp)
        return false;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avio_open2(&format_->pb, fileUrl(path_).c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        failLocked(ffmpeg::describeError(opened));
        return false;
    }
    fileOpen_ = created_ = true;
    status_ = Status::writing;
    const int header = avformat_write_header(format_.get(), nullptr);
    if (header < 0) {
        failLocked(ffmpeg::describeError(header));
        return false;
    }
    return true;
}

MovieMuxer::Status MovieMuxer::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

String MovieMuxer::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void MovieMuxer::fail(const String& reason) {
    std::lock_guard lock(mutex_);
    failLocked(reason);
}

void MovieMuxer::failLocked(String reason) {
    if (status_ != Status::setUp && status_ != Status::writing)
        return;
    status_ = Status::failed;
    error_ = std::move(reason);
    changed_.notify_all();
}

void MovieMuxer::advance(int stream, double seconds) {
    std::lock_guard lock(mutex_);
    if (stream >= 0 && std::size_t(stream) < inputs_.size())
        inputs_[std::size_t(stream)].seconds = seconds;
    changed_.notify_all();
}

void MovieMuxer::finishInput(int stream) {
    std::lock_guard lock(mutex_);
    if (stream >= 0 && std::size_t(stream) < inputs_.size())
        inputs_[std::size_t(stream)].finished = true;
    changed_.notify_all();
}

bool MovieMuxer::hasRoom(int stream) const {
    const Input& self = inputs_[std::size_t(stream)];
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        if (int(i) != stream && !inputs_[i].finished && self.seconds > inputs_[i].seconds + kInterleaveSeconds)
            return false;
    return true;
}

bool MovieMuxer::waitForRoom(int stream) {
    std::unique_lock lock(mutex_);
    if (stream < 0 || std::size_t(stream) >= inputs_.size())
        return status_ == Status::writing;
    changed_.wait(lock, [&] { return status_ != Status::writing || hasRoom(stream); });
    return status_ == Status::writing;
}

bool MovieMuxer::write(AVPacket& packet) {
    std::lock_guard lock(mutex_);
    if (status_ != Status::writing) {
        av_packet_unref(&packet);
        return false;
    }
    const int written = av_interleaved_write_frame(format_.get(), &packet);
    if (written < 0) {
        failLocked(ffmpeg::describeError(written));
        return false;
    }
    return true;
}

bool MovieMuxer::finish() {
    std::lock_guard lock(mutex_);
    if (status_ != Status::writing)
        return false;
    const int trailer = av_write_trailer(format_.get());
    const int closed = avio_closep(&format_->pb);
    fileOpen_ = false;
    if (trailer < 0 || closed < 0) {
        failLocked(ffmpeg::describeError(trailer < 0 ? trailer : closed));
        return false;
    }
    status_ = Status::completed;
    changed_.notify_all();
    return true;
}

void MovieMuxer::cancel() {
    std::lock_guard lock(mutex_);
    if (status_ == Status::completed || status_ == Status::cancelled)
        return;
    if (status_ != Status::failed)
        status_ = Status::cancelled;
    removeLocked();
    changed_.notify_all();
}

void MovieMuxer::removeLocked() {
    if (fileOpen_)
        avio_closep(&format_->pb);
    fileOpen_ = false;
    if (!created_)
        return;
    created_ = false;
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(path_.toStdString()), ec);
}

}  // namespace morvel::video_detail
