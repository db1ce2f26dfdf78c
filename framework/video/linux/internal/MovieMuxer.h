#pragma once
// The movie file being written, in place of the platform's asset writer: libavformat's
// QuickTime or MPEG-4 muxer with the streams its encoders add. Each encoder runs on its own
// caller's thread and hands its packets over here, where one mutex guards the muxer and
// av_interleaved_write_frame interleaves them. An input has room for more media while it is at
// most kInterleaveSeconds ahead of every other input that has not finished, so that neither
// stream's packets pile up in the muxer waiting for the other's.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/ffmpeg/Handles.h"

namespace morvel::video_detail {

class MovieMuxer {
public:
    enum class Status { setUp, writing, completed, failed, cancelled };

    static constexpr double kInterleaveSeconds = 1.0;

    // The muxer for a QuickTime or (mpeg4) MPEG-4 file at path; nothing is written until start.
    static Result<std::unique_ptr<MovieMuxer>> create(const String& path, bool mpeg4);
    // A file still being written is cancelled.
    ~MovieMuxer();
    MovieMuxer(const MovieMuxer&) = delete;
    MovieMuxer& operator=(const MovieMuxer&) = delete;

    // Before start only: a new stream, or null.
    AVStream* addStream();
    // Before start only: opens the encoder as the container wants it (headers up front for
    // QuickTime and MPEG-4) and adds its stream, in the encoder's time base; null when either fails.
    AVStream* addEncoder(AVCodecContext& encoder);
    const AVFormatContext& format() const { return *format_; }

    // Creates the file and writes its header; false with error() set when it cannot.
    bool start();
    Status status() const;
    bool writing() const { return status() == Status::writing; }
    // Why writing failed; empty when nothing said.
    String error() const;
    // Ends writing with that reason, when it is still going on.
    void fail(const String& reason);

    // The input of `stream` has been given media up to `seconds`.
    void advance(int stream, double seconds);
    // The input of `stream` takes no more media.
    void finishInput(int stream);
    // Blocks until the input has room or the file is no longer being written; whether it is.
    bool waitForRoom(int stream);

    // One packet of a stream, its stamps in the stream's time base; the muxer takes its data.
    // False when the file is not being written or the muxer refuses it (which fails writing).
    bool write(AVPacket& packet);

    // Writes what is left and the index and closes the file; false (status failed) on an error.
    bool finish();
    // Stops writing and removes the file, unless it was completed.
    void cancel();

private:
    struct Input {
        double seconds = 0;
        bool finished = false;
    };

    MovieMuxer(ffmpeg::OutputFormatPtr format, String path);
    bool hasRoom(int stream) const;
    void failLocked(String reason);
    void removeLocked();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    ffmpeg::OutputFormatPtr format_;
    String path_;
    Status status_ = Status::setUp;
    String error_;
    std::vector<Input> inputs_;
    bool fileOpen_ = false;
    bool created_ = false;
};

// Gives the encoder a frame (null: the end) and hands each packet it has ready to `take`, which
// returns false to stop; 0, or the first error of the encoder or the AVERROR(EPIPE) of a stop.
template <typename Take>
int encodeFrame(AVCodecContext& encoder, const AVFrame* frame, AVPacket& packet, Take&& take) {
    if (const int sent = avcodec_send_frame(&encoder, frame); sent < 0)
        return sent;
    for (;;) {
        const int received = avcodec_receive_packet(&encoder, &packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return 0;
        if (received < 0)
            return received;
        if (!take(packet))
            return AVERROR(EPIPE);
    }
}

}  // namespace morvel::video_detail
