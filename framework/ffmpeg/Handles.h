#pragma once
// Owning pointers for the FFmpeg objects, each freed by its own library call.
#include <memory>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFilterGraph;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace morvel::ffmpeg {

struct Deleter {
    void operator()(AVFormatContext* p) const noexcept;  // an opened input: closed
    void operator()(AVCodecContext* p) const noexcept;
    void operator()(AVFrame* p) const noexcept;
    void operator()(AVPacket* p) const noexcept;
    void operator()(SwsContext* p) const noexcept;
    void operator()(AVFilterGraph* p) const noexcept;
    void operator()(SwrContext* p) const noexcept;
    void operator()(AVAudioFifo* p) const noexcept;
};

// A context made for writing, which is freed without closing an input.
struct OutputFormatDeleter {
    void operator()(AVFormatContext* p) const noexcept;
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, Deleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, Deleter>;
using FramePtr = std::unique_ptr<AVFrame, Deleter>;
using PacketPtr = std::unique_ptr<AVPacket, Deleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, Deleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, Deleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, Deleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, Deleter>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatDeleter>;

}  // namespace morvel::ffmpeg
