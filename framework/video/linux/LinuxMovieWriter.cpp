// The rendered movie writer's encoder thread over FFmpeg: the muxer stands in for the asset
// writer, a PixelBufferPool for the adaptor's pool, and a thread of its own for the serial
// sound queue.
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "framework/core/Saturating.h"
#include "framework/system/Thread.h"
#include "framework/video/internal/EncoderFrame.h"
#include "framework/video/internal/NativeVideo.h"
#include "framework/video/internal/RenderedMovieJob.h"
#include "framework/video/linux/internal/MovieMuxer.h"
#include "framework/video/linux/internal/SoundEncoder.h"
#include "framework/video/linux/internal/SoundReader.h"
#include "framework/video/linux/internal/VideoEncoder.h"

namespace morvel::video_detail {

namespace {

constexpr int kMonoAudioBitRate = 160000;
constexpr int kSoundRate = 48000, kCdSoundRate = 44100;

String withReason(const char* prefix, const String& reason) {
    return String(prefix) + (reason.isEmpty() ? String("unknown error") : reason);
}

// A file at the path, but never a folder.
void removeFile(const String& path) {
    const std::filesystem::path file(path.toStdString());
    std::error_code ec;
    if (!std::filesystem::is_directory(file, ec))
        std::filesystem::remove(file, ec);
}

VideoEncoder::Codec codecFor(const RenderedMovieOptions& options, bool mpeg4) {
    // ProRes lives in QuickTime files only, and H.264 has no 10-bit profile here.
    switch (options.codec) {
        case 1:
            return VideoEncoder::Codec::hevc;
        case 2:
            return mpeg4 ? VideoEncoder::Codec::h264 : VideoEncoder::Codec::prores422;
        case 3:
            return mpeg4 ? VideoEncoder::Codec::h264 : VideoEncoder::Codec::prores4444;
        default:
            return options.bitDepth >= 10 ? VideoEncoder::Codec::hevc : VideoEncoder::Codec::h264;
    }
}

// Feeds the sound to its encoder on a thread of its own, whenever the audio input has room,
// until the sound ends or the file is no longer being written.
class SoundPump {
public:
    SoundPump(MovieMuxer& muxer, SoundReader& reader, SoundEncoder& encoder)
        : muxer_(muxer), reader_(reader), encoder_(encoder), thread_([this] { run(); }) {}
    // A pump still running belongs to a job that failed: writing stops, which ends it.
    ~SoundPump() {
        if (thread_.joinable()) {
            muxer_.cancel();
            thread_.join();
        }
    }
    SoundPump(const SoundPump&) = delete;
    SoundPump& operator=(const SoundPump&) = delete;

    // Waits for the sound to end or for writing to stop; whether the sound ended.
    bool finish() {
        thread_.join();
        return finished_;
    }

private:
    void run() {
        Thread::setCurrentThreadName("morvel.movie.sound");
        const int stream = encoder_.streamIndex();
        while (muxer_.waitForRoom(stream)) {
            const SoundReader::Block samples = reader_.next();
            if (samples.frames == 0 || !encoder_.append(samples.channels, samples.frames)) {
                if (samples.frames == 0)
                    encoder_.finish();
                muxer_.finishInput(stream);
                finished_ = true;
                return;
            }
        }
    }

    MovieMuxer& muxer_;
    SoundReader& reader_;
    SoundEncoder& encoder_;
    bool finished_ = false;  // read after the join only
    std::thread thread_;
};

class EncoderJob {
public:
    explicit EncoderJob(RenderedMovieJob job) : job_(std::move(job)) {}

    void run() {
        Thread::setCurrentThreadName("morvel.movie");
        std::optional<String> outcome;
        try {
            outcome = encode();
        } catch (const std::exception& error) {
            // Out of memory, or a callback that threw: still one completion, and no half movie.
            if (muxer_ != nullptr)
                muxer_->cancel();
            outcome = withReason("Encoding the video failed: ", error.what());
        }
        if (outcome && job_.completion)
            report(*outcome);
    }

    void report(const String& outcome) {
        MovieCompletion completion = std::move(job_.completion);
        job_ = {};  // the caller's callbacks are let go before it hears the outcome
        completion(outcome);
    }

private:
    // The completion text, or nothing when the joiner has taken the completion over.
    std::optional<String> encode() {
        const RenderedMovieOptions& options = job_.options;
        const bool mpeg4 = options.container == 1 && options.sound != 0;
        picturesPath_ = job_.joinSound ? job_.outputPath + ".pictures.mov" : job_.outputPath;
        removeFile(picturesPath_);
        auto created = MovieMuxer::create(picturesPath_, mpeg4);
        if (created.failed())
            return withReason("Could not start encoding the video: ", created.getError());
        muxer_ = created.takeValue();

        VideoEncoder::Settings settings;
        settings.codec = codecFor(options, mpeg4);
        settings.width = job_.width;
        settings.height = job_.height;
        settings.fps = job_.fps;
        settings.bitRate = videoBitRateFor(options.videoBitRate, job_.fps, job_.width, job_.height);
        if (settings.codec == VideoEncoder::Codec::hevc)
            settings.bitRate *= 0.6;
        settings.keyFrameInterval = keyFrameInterval(job_.fps);
        settings.input = options.bitDepth >= 10 ? PixelBuffer::rgha : PixelBuffer::bgra;
        if (options.bitDepth >= 10)
            settings.transfer = options.transfer == 0 || options.transfer == 1 ? options.transfer : 2;
        video_ = VideoEncoder::create(settings, *muxer_);
        if (video_ == nullptr)
            return String("Could not encode a video of this size");

        if (job_.encodeSound)
            if (auto refused = setUpSound())
                return refused;
        if (!muxer_->start())
            return withReason("Could not start encoding the video: ", muxer_->error());
        std::unique_ptr<SoundPump> pump;
        if (job_.encodeSound)
            pump = std::make_unique<SoundPump>(*muxer_, *sound_, *soundEncoder_);

        if (auto ended = encodeFrames())
            return ended;

        // Finishing: the pictures end at the duration, the sound reaches its end.
        const std::int64_t end = roundToInt64(job_.duration * VideoEncoder::kTimeScale);
        video_->finish(end);
        muxer_->finishInput(video_->streamIndex());
        if (pump != nullptr && pump->finish() && sound_->failed()) {
            muxer_->cancel();
            return withReason("Reading the sound failed: ", sound_->error());
        }
        if (!muxer_->finish()) {
            muxer_->cancel();  // what is on disk is no movie
            return withReason("Encoding the video failed: ", muxer_->error());
        }
        if (!job_.joinSound)
            return String();
        joinSound();
        return std::nullopt;
    }

    // The audio file's reader and the AAC input; a completion text when either is refused.
    std::optional<String> setUpSound() {
        auto opened = SoundReader::open(job_.audioPath);
        if (opened.failed())
            return String("Could not read the audio file");
        sound_ = opened.takeValue();
        int channels = 2, rate = kSoundRate;
        if (sound_->sourceChannels() > 0 && sound_->sourceRate() > 0) {
            channels = sound_->sourceChannels() < 2 ? 1 : 2;
            rate = sound_->sourceRate() == kCdSoundRate ? kCdSoundRate : kSoundRate;
        }
        if (auto started = sound_->start(rate, channels, job_.duration); started.failed())
            return withReason("Could not read the audio file: ", started.getError());
        const int bitRate =
            channels == 1 ? std::min(job_.options.audioBitRate, kMonoAudioBitRate) : job_.options.audioBitRate;
        soundEncoder_ = SoundEncoder::create(rate, channels, bitRate, *muxer_);
        if (soundEncoder_ == nullptr)
            return String("Could not encode the sound");
        return std::nullopt;
    }

    // The frame loop; a completion text when it ends the job.
    std::optional<String> encodeFrames() {
        const RenderedMovieOptions& options = job_.options;
        const std::int64_t frames = frameCountFor(job_.duration, job_.fps);
        const auto format = options.bitDepth >= 10 ? PixelBuffer::rgha : PixelBuffer::bgra;
        const int stream = video_->streamIndex();
        PixelBufferPool pool;
        bool appended = true;
        for (std::int64_t i = 0; i < frames && appended; ++i) {
            if (options.shouldCancel && options.shouldCancel()) {
                muxer_->cancel();
                removeFile(picturesPath_);
                return String("cancelled");
            }
            const double t = double(i) / job_.fps;
            Image picture;
            if (job_.render)
                picture = job_.render(i, t);
            if (!muxer_->waitForRoom(stream))
                break;
            const std::int64_t stamp = roundToInt64(t * VideoEncoder::kTimeScale);
            // A picture laid out as the encoder reads it goes in where it is, without a copy.
            if (const auto pixels = pixelsOf(picture, format); pixels && i != job_.faults.noBufferAt) {
                appended = i != job_.faults.refuseAppendAt && video_->append(*pixels, stamp);
                if (appended)
                    frameWritten(stream, i, frames, t);
                continue;
            }
            auto buffer = i == job_.faults.noBufferAt ? nullptr : pool.take(format, job_.width, job_.height);
            if (buffer == nullptr) {
                muxer_->cancel();
                return String("Could not encode the video (no frame buffer)");
            }
            buffer->colour = video_->colour();
            if (job_.renderInto) {
                const EncoderFrame frame(*buffer, t);
                if (!job_.renderInto(i, t, frame))
                    fillPixelBuffer(*buffer, Image());
            } else {
                fillPixelBuffer(*buffer, picture);
            }
            appended = i != job_.faults.refuseAppendAt && video_->append(*buffer, stamp);
            if (appended)
                frameWritten(stream, i, frames, t);
        }
        // A frame that could not be appended leaves the movie short: it is never finished as if
        // it were whole.
        if (!appended || !muxer_->writing()) {
            const String reason = muxer_->error();
            muxer_->cancel();
            return withReason("Encoding the video failed: ", reason);
        }
        return std::nullopt;
    }

    // A rendered picture of the movie's size in 8-bit BGRA, as the encoder reads it.
    std::optional<VideoEncoder::BgraPixels> pixelsOf(const Image& picture, PixelBuffer::Format format) const {
        if (format != PixelBuffer::bgra || picture.isNull() || picture.getWidth() != job_.width ||
            picture.getHeight() != job_.height)
            return std::nullopt;
        const Image::BitmapData pixels = picture.getBitmapDataForReading();
        if (pixels.pixelStride != 4 || pixels.data == nullptr)
            return std::nullopt;
        return VideoEncoder::BgraPixels{pixels.data, pixels.lineStride, pixels.width, pixels.height};
    }

    void frameWritten(int stream, std::int64_t i, std::int64_t frames, double t) {
        muxer_->advance(stream, t);
        if (job_.options.progress)
            job_.options.progress(double(i + 1) / double(frames));
    }

    void joinSound() {
        MovieCompletion completion = std::move(job_.completion);
        const String pictures = picturesPath_;
        std::vector<MoviePiece> pieces{{pictures, 0, 0, job_.duration}};
        writeMovieNative(std::move(pieces), job_.audioPath, job_.duration, job_.outputPath,
                         [pictures, completion = std::move(completion)](const String& error) {
                             removeFile(pictures);
                             completion(error);
                         });
    }

    RenderedMovieJob job_;
    String picturesPath_;
    std::unique_ptr<MovieMuxer> muxer_;
    std::unique_ptr<VideoEncoder> video_;
    std::unique_ptr<SoundReader> sound_;
    std::unique_ptr<SoundEncoder> soundEncoder_;
};

}  // namespace

bool canWriteRenderedMovieNative() {
    return true;
}

void writeRenderedMovieNative(RenderedMovieJob job) {
    auto owned = std::make_unique<EncoderJob>(std::move(job));
    EncoderJob* encoder = owned.get();
    try {
        std::thread([encoder] { std::unique_ptr<EncoderJob>(encoder)->run(); }).detach();
        owned.release();  // the thread owns it now
    } catch (const std::system_error& error) {
        owned->report(withReason("Could not start encoding the video: ", error.what()));
    }
}

}  // namespace morvel::video_detail
