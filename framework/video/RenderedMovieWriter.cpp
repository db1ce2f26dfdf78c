#include "framework/video/RenderedMovieWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/core/Saturating.h"
#include "framework/video/FrameSides.h"
#include "framework/video/internal/NativeVideo.h"
#include "framework/video/internal/RenderedMovieJob.h"

namespace morvel {

namespace {

constexpr int kMinAudioBitRate = 32000, kMaxAudioBitRate = 320000;

void start(int width, int height, double fps, double duration, RenderFrame render, RenderFrameInto renderInto,
           String audioPath, String outputPath, RenderedMovieOptions options, MovieCompletion completion) {
    if (!render && !renderInto) {
        if (completion)
            completion("Nothing to write");
        return;
    }
    video_detail::RenderedMovieJob job;
    job.width = width;
    job.height = height;
    job.fps = fps;
    job.duration = duration;
    job.render = std::move(render);
    job.renderInto = std::move(renderInto);
    job.audioPath = std::move(audioPath);
    job.outputPath = std::move(outputPath);
    job.options = std::move(options);
    job.completion = std::move(completion);
    video_detail::startRendered(std::move(job));
}

}  // namespace

bool canWriteRenderedMovie() {
    return video_detail::canWriteRenderedMovieNative();
}

void writeRenderedMovie(int width, int height, double fps, double duration, RenderFrame render, String audioPath,
                        String outputPath, MovieCompletion completion) {
    start(width, height, fps, duration, std::move(render), {}, std::move(audioPath), std::move(outputPath), {},
          std::move(completion));
}

void writeRenderedMovie(int width, int height, double fps, double duration, RenderFrame render, String audioPath,
                        String outputPath, RenderedMovieOptions options, MovieCompletion completion) {
    start(width, height, fps, duration, std::move(render), {}, std::move(audioPath), std::move(outputPath),
          std::move(options), std::move(completion));
}

void writeRenderedMovieInto(int width, int height, double fps, double duration, RenderFrameInto render,
                            String audioPath, String outputPath, RenderedMovieOptions options,
                            MovieCompletion completion) {
    start(width, height, fps, duration, {}, std::move(render), std::move(audioPath), std::move(outputPath),
          std::move(options), std::move(completion));
}

namespace video_detail {

void startRendered(RenderedMovieJob job) {
    if (!job.completion)
        job.completion = [](const String&) {};
    if (!canWriteRenderedMovieNative()) {
        job.completion("Encoding video is not supported on this platform yet");
        return;
    }
    // An endless movie could never finish, so a duration that is not finite counts as none.
    if (!(job.duration > 0) || !std::isfinite(job.duration) || (!job.render && !job.renderInto)) {
        job.completion("Nothing to write");
        return;
    }
    job.width = movieSide(job.width);
    job.height = movieSide(job.height);
    if (!(job.fps > 0) || !std::isfinite(job.fps))
        job.fps = 30;
    RenderedMovieOptions& options = job.options;
    if (options.container == MovieContainer::mpeg4 && options.sound == MovieSound::joined)
        options.sound = MovieSound::encoded;  // an MPEG-4 movie always gets its sound while encoding
    if (options.sound != MovieSound::none && job.audioPath.isEmpty()) {
        job.completion("No audio file for the sound");
        return;
    }
    options.audioBitRate = std::clamp(options.audioBitRate, kMinAudioBitRate, kMaxAudioBitRate);
    job.joinSound = options.sound == MovieSound::joined;
    job.encodeSound = options.sound == MovieSound::encoded;
    writeRenderedMovieNative(std::move(job));
}

int keyFrameInterval(double fps) {
    return int(std::clamp<std::int64_t>(roundToInt64(fps * 2), 1, std::numeric_limits<int>::max()));
}

double videoBitRateFor(double requested, double fps, int width, int height) {
    if (requested > 0)
        return std::clamp(requested, 200000.0, 200000000.0);
    return std::clamp(fps * width * height * 0.2, 1000000.0, 80000000.0);
}

std::int64_t frameCountFor(double duration, double fps) {
    const double frames = std::ceil(duration * fps - 0.000001);
    return std::max<std::int64_t>(1, convertSaturating<std::int64_t>(frames));
}

}  // namespace video_detail

}  // namespace morvel
