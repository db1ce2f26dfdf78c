#pragma once
// A libavcodec video encoder for one stream of a MovieMuxer, fed PixelBuffers: libx264
// (yuv420p), libx265 (yuv420p, or yuv420p10le Main10 from 'RGhA' buffers; tagged 'hvc1'), or
// prores_ks (standard 'apcn' from yuv422p10le, 4444 'ap4h' from yuva444p10le). libswscale
// turns the buffers ('RGhA' first made 16-bit RGBA) into limited-range YCbCr with the output's
// matrix; primaries, transfer and matrix are set on the codec context, so that the bitstream
// and the container both carry them. Stamps are in units of 1/kTimeScale s.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "framework/ffmpeg/Handles.h"
#include "framework/video/PixelBuffer.h"

namespace morvel::video_detail {

class MovieMuxer;

class VideoEncoder {
public:
    enum class Codec { h264, hevc, prores422, prores4444 };

    struct Settings {
        Codec codec = Codec::h264;
        int width = 0, height = 0;
        double fps = 30;
        double bitRate = 0;  // average bits a second; ProRes has its own
        int keyFrameInterval = 60;
        PixelBuffer::Format input = PixelBuffer::bgra;  // 'RGhA' makes HEVC 10-bit
        int transfer = 0;                               // 0 BT.709, 1 BT.2020 HLG, else BT.2020 PQ
    };

    static constexpr int kTimeScale = 60000;

    // The encoder with its stream added to the muxer (before the muxer starts); null when the
    // codec refuses the settings.
    static std::unique_ptr<VideoEncoder> create(const Settings& settings, MovieMuxer& muxer);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    int streamIndex() const { return stream_->index; }
    // The colour that buffers given to append are taken to be in.
    ColourTags colour() const;

    // Opaque BGRA pixels lent for a call.
    struct BgraPixels {
        const std::uint8_t* data = nullptr;
        std::ptrdiff_t stride = 0;
        int width = 0, height = 0;
    };

    // Encodes the buffer (of the settings' size and input format) as the frame shown from
    // `stamp`, after the frames before it. False when it fails; the muxer then fails with the
    // reason, unless it had stopped already.
    bool append(const PixelBuffer& buffer, std::int64_t stamp);
    // The same for the pixels of a picture of the settings' size, read where they are, for an
    // encoder whose input is 'BGRA'.
    bool append(const BgraPixels& pixels, std::int64_t stamp);
    // Encodes what the encoder still holds, the last frame lasting until `end`.
    bool finish(std::int64_t end);

private:
    VideoEncoder(MovieMuxer& muxer, ffmpeg::CodecContextPtr context, AVStream* stream, const Settings& settings);
    bool convert(const PixelBuffer& buffer);
    bool convert(const BgraPixels& pixels);
    bool encodeConverted(std::int64_t stamp);
    bool encode(const AVFrame* frame);
    bool writeReady();
    bool failWith(int code);

    MovieMuxer& muxer_;
    ffmpeg::CodecContextPtr context_;
    AVStream* stream_;
    PixelBuffer::Format input_;
    bool ownSplit_ = false;  // BGRA into BT.709 4:2:0 without libswscale
    ffmpeg::SwsContextPtr scaler_;
    ffmpeg::FramePtr frame_;
    ffmpeg::PacketPtr packet_;
    std::vector<std::uint16_t> band_;  // 'RGhA' rows as 16-bit RGBA, a band at a time

    // A packet's duration is its frame's distance to the next frame, known only once that frame
    // (or the end) is there; packets wait here in decode order until theirs is known.
    std::map<std::int64_t, std::int64_t> durations_;  // by stamp; -1 while unknown
    std::deque<ffmpeg::PacketPtr> waiting_;
    std::int64_t lastStamp_ = -1;
};

}  // namespace morvel::video_detail
