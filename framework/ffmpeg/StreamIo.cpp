#include "framework/ffmpeg/StreamIo.h"

#include <cstdio>
#include <limits>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
}

namespace morvel::ffmpeg {

namespace {
constexpr int kBufferBytes = 65536;
}

StreamIo::StreamIo(std::int64_t length, ReadAt read) : length_(length), read_(std::move(read)) {}

StreamIo::~StreamIo() {
    freeContext();
}

void StreamIo::freeContext() {
    if (context_ != nullptr) {
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
}

int StreamIo::openInput(FormatContextPtr& format, const AVInputFormat* hint) {
    format.reset();
    freeContext();
    position_ = 0;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
    if (buffer == nullptr)
        return AVERROR(ENOMEM);
    context_ = avio_alloc_context(buffer, kBufferBytes, 0, this, &readPacket, nullptr, &seekPacket);
    if (context_ == nullptr) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr)
        return AVERROR(ENOMEM);
    context->pb = context_;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure the context is freed by FFmpeg and the pointer cleared.
    int r = avformat_open_input(&context, nullptr, hint, nullptr);
    if (r < 0)
        return r;
    format.reset(context);
    r = avformat_find_stream_info(context, nullptr);
    return r < 0 ? r : 0;
}

int StreamIo::readPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto& io = *static_cast<StreamIo*>(opaque);
    if (io.position_ >= std::uint64_t(io.length_))
        return AVERROR_EOF;
    const std::int64_t got = io.read_(io.position_, buffer, std::size_t(size));
    if (got < 0)
        return AVERROR(EIO);
    io.position_ += std::uint64_t(got);
    return got > 0 ? int(got) : AVERROR_EOF;
}

std::int64_t StreamIo::seekPacket(void* opaque, std::int64_t offset, int whence) {
    auto& io = *static_cast<StreamIo*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0)
        return io.length_;
    whence &= ~AVSEEK_FORCE;
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = std::int64_t(io.position_);
    else if (whence == SEEK_END)
        base = io.length_;
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    if ((offset < 0 && base < -offset) || (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset))
        return AVERROR(EINVAL);
    io.position_ = std::uint64_t(base + offset);
    return base + offset;
}

}  // namespace morvel::ffmpeg
