// Movies: the sound mixed into a private temporary WAV, then the pictures rendered on the
// movie writer's own thread into a hidden sibling of the output.
#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/export/internal/FrameRenderer.h"
#include "app/export/internal/Workers.h"
#include "framework/core/Saturating.h"

namespace ardel::exporting {

namespace {

// Up to the writer's own limit.
constexpr int kMaxMovieSide = 8192;

bool isHdr(const Sequence& sequence) {
    return sequence.colour == Sequence::Colour::hlg || sequence.colour == Sequence::Colour::pq;
}

int hdrTransfer(const Sequence& sequence) {
    return sequence.colour == Sequence::Colour::hlg ? 1 : sequence.colour == Sequence::Colour::pq ? 2 : 0;
}

}  // namespace

int movieSide(int side) {
    const std::int64_t even = std::int64_t(side) + (side & 1);
    return int(std::clamp<std::int64_t>(even, 2, kMaxMovieSide));
}

morvel::RenderedMovieOptions movieOptions(const ExportSettings& settings, const Sequence& sequence) {
    morvel::RenderedMovieOptions options;
    const int format = settings.format;
    options.container = format == ExportSettings::h264Mp4 || format == ExportSettings::hevcMp4 ? 1 : 0;
    switch (format) {
        case ExportSettings::hevcMp4:
        case ExportSettings::hevc10BitHdr:
            options.codec = 1;
            break;
        case ExportSettings::proRes422:
            options.codec = 2;
            break;
        case ExportSettings::proRes4444:
            options.codec = 3;
            break;
        default:
            options.codec = 0;
            break;
    }
    const bool proRes = options.codec >= 2;
    if (format == ExportSettings::hevc10BitHdr) {
        options.bitDepth = 10;
        options.transfer = hdrTransfer(sequence);
    } else if (isHdr(sequence)) {
        options.bitDepth = 10;
        options.transfer = hdrTransfer(sequence);
        if (!proRes)
            options.codec = 1;  // H.264 carries no HDR here: HEVC in the chosen container
    } else if (proRes && sequence.highPrecision) {
        options.bitDepth = 10;
    }
    options.sound = settings.audio ? 1 : 2;
    options.videoBitRate = settings.bitrate;
    options.audioBitRate = settings.audioBitrate;
    return options;
}

void runMovieOutput(const WorkerInput& input, MediaPool& pool) {
    const std::shared_ptr<ExportRun>& run = input.run;
    const ExportSettings& s = input.settings;
    const std::int64_t tick = std::chrono::steady_clock::now().time_since_epoch().count();

    auto mix = std::make_shared<morvel::PendingFile>();
    if (s.audio) {
        run->report(0, tr("Mixing audio..."));
        auto created = morvel::PendingFile::temporary(fmt::format("ardel-mix-{}-", tick), ".wav");
        if (created.failed()) {
            run->finish(trf("Could not write WAV: {}", created.getError().toStringView()));
            return;
        }
        *mix = created.takeValue();
        const morvel::String text =
            ExportJob::mixdownToWav(*input.sequence, pool, s.in, s.out, mix->file().getFullPathName(),
                                    input.library.get(), run->cancel.get(), {}, s.lufs, s.ceiling, run->soundWait());
        if (text.isNotEmpty()) {
            mix->discard();
            run->finish(ExportRun::fromMixdown(text));
            return;
        }
    }

    const morvel::File target(s.path);
    auto output = morvel::PendingFile::beside(target);
    if (output.failed()) {
        mix->discard();
        run->finish(trf("Could not create the movie: {}", output.getError().toStringView()));
        return;
    }
    const morvel::String outputPath = output.getValue().file().getFullPathName();
    run->outputs.push_back(output.takeValue());

    morvel::RenderedMovieOptions options = movieOptions(s, *input.sequence);
    const std::int64_t frameCount = std::max<std::int64_t>(1, morvel::subtractSaturated(s.out, s.in));
    if (run->progress)
        options.progress = [run, frameCount](double fraction) {
            const std::int64_t written = morvel::roundToInt64(fraction * double(frameCount));
            run->report(fraction, trf("Frame {} / {}", written, frameCount));
        };
    options.shouldCancel = [cancel = run->cancel] { return cancel->load(); };

    const int width = movieSide(s.width), height = movieSide(s.height);
    auto frames = std::make_shared<FramesAhead>(std::make_shared<FrameRenderer>(pool, input.library, s.useGpu),
                                                input.sequence, s.in, frameCount, width, height);
    auto render = [frames](std::int64_t n, double) { return frames->frame(n); };
    // The writer may keep its callables after the completion: none of them reaches the pool
    // once the renderer is released.
    auto completion = [run, frames, mix](const morvel::String& error) {
        frames->release();
        mix->discard();
        run->finish(ExportRun::fromMixdown(error));
    };
    const double fps = input.sequence->fps;
    const double duration = (double(s.out) - double(s.in)) / fps;
    morvel::writeRenderedMovie(width, height, fps, duration, std::move(render),
                               s.audio ? mix->file().getFullPathName() : morvel::String(), outputPath,
                               std::move(options), std::move(completion));
}

}  // namespace ardel::exporting
