// Movies: the sound mixed into a private temporary WAV while the first pictures are composed
// ahead, then the pictures handed to the movie writer's own thread, which encodes them into a
// hidden sibling of the output.
#include <algorithm>
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/export/internal/FrameRenderer.h"
#include "app/export/internal/Workers.h"
#include "framework/core/Saturating.h"
#include "framework/video/FrameSides.h"

namespace ardel::exporting {

namespace {

// Only the HLG and PQ colours count as HDR; the sequence's highPrecision flag plays no part here
// and is looked at separately for ProRes.
bool isHdr(const Sequence& sequence) {
    return sequence.colour == Sequence::Colour::hlg || sequence.colour == Sequence::Colour::pq;
}

// A sequence that is neither HLG nor PQ gets bt709, so the 10-bit HDR format can also be chosen
// for an ordinary sequence: 10 bits, bt709 transfer.
int hdrTransfer(const Sequence& sequence) {
    return sequence.colour == Sequence::Colour::hlg  ? morvel::MovieTransfer::hlg
           : sequence.colour == Sequence::Colour::pq ? morvel::MovieTransfer::pq
                                                     : morvel::MovieTransfer::bt709;
}

}  // namespace

// The format number picks container and codec first; the sequence's colour may then raise the
// depth and change the codec. An HLG sequence exported as h264Mp4 starts as H.264 in MPEG-4 and
// leaves as 10-bit HEVC with the hlg transfer, still in MPEG-4.
morvel::RenderedMovieOptions movieOptions(const ExportSettings& settings, const Sequence& sequence) {
    morvel::RenderedMovieOptions options;
    const int format = settings.format;
    options.container = format == ExportSettings::h264Mp4 || format == ExportSettings::hevcMp4
                            ? morvel::MovieContainer::mpeg4
                            : morvel::MovieContainer::quickTime;
    switch (format) {
        case ExportSettings::hevcMp4:
        case ExportSettings::hevc10BitHdr:
            options.codec = morvel::MovieCodec::hevc;
            break;
        case ExportSettings::proRes422:
            options.codec = morvel::MovieCodec::proRes422;
            break;
        case ExportSettings::proRes4444:
            options.codec = morvel::MovieCodec::proRes4444;
            break;
        // h264Mp4, h264Mov and any number without a case of its own end here; an unknown number
        // has already been given the QuickTime container above.
        default:
            options.codec = morvel::MovieCodec::h264;
            break;
    }
    const bool proRes =
        options.codec == morvel::MovieCodec::proRes422 || options.codec == morvel::MovieCodec::proRes4444;
    if (format == ExportSettings::hevc10BitHdr) {
        options.bitDepth = 10;
        options.transfer = hdrTransfer(sequence);
    } else if (isHdr(sequence)) {
        // ProRes keeps its codec for an HDR sequence and takes only the depth and the transfer.
        options.bitDepth = 10;
        options.transfer = hdrTransfer(sequence);
        if (!proRes)
            options.codec = morvel::MovieCodec::hevc;  // H.264 carries no HDR here: HEVC in the chosen container
    } else if (proRes && sequence.highPrecision) {
        options.bitDepth = 10;
    }
    options.sound = settings.audio ? morvel::MovieSound::encoded : morvel::MovieSound::none;
    options.videoBitRate = settings.bitrate;
    options.audioBitRate = settings.audioBitrate;
    return options;
}

void runMovieOutput(const WorkerInput& input, MediaPool& pool) {
    const std::shared_ptr<ExportRun>& run = input.run;
    const ExportSettings& s = input.settings;
    const std::int64_t tick = std::chrono::steady_clock::now().time_since_epoch().count();

    // The pictures are composed from the start, beside the mix and while the writer starts.
    const int width = morvel::movieSide(s.width), height = morvel::movieSide(s.height);
    // An empty or reversed range still counts as one picture: in 100 and out 100 give 1, not 0.
    const std::int64_t frameCount = std::max<std::int64_t>(1, morvel::subtractSaturated(s.out, s.in));
    auto renderer = std::make_shared<FrameRenderer>(pool, input.library, s.useGpu);
    auto frames = std::make_shared<FramesAhead>(
        [renderer, sequence = input.sequence, first = s.in, width, height](std::int64_t n) {
            return renderer->render(*sequence, morvel::addSaturated(first, n), width, height);
        },
        frameCount, FramesAhead::aheadFor(width, height));
    // From here only the render callable holds the renderer, so FramesAhead::release(), which
    // drops that callable, also destroys the compositor.
    renderer.reset();
    try {
        frames->start();
    } catch (const std::system_error&) {
        // Tried again on the writer's thread, which reports it.
    }

    // Shared because the writer's completion holds a copy of fail(), and the WAV has to stay until
    // the movie has been written.
    auto mix = std::make_shared<morvel::PendingFile>();
    // The worker stops before the export ends: the pool may go once it has.
    const auto fail = [run, frames, mix](ExportOutcome outcome) {
        // Releasing joins the worker, so nothing is being composed any more when finish() wakes
        // whoever waits for the export. Success comes through here too: the completion passes the
        // writer's text, which is empty for a finished movie.
        frames->release();
        mix->discard();
        run->finish(std::move(outcome));
    };
    if (s.audio) {
        run->report(0, tr("Mixing audio..."));
        auto created = morvel::PendingFile::temporary(fmt::format("ardel-mix-{}-", tick), ".wav");
        if (created.failed()) {
            fail(ExportOutcome::failed(trf("Could not write WAV: {}", created.getError().toStringView())));
            return;
        }
        *mix = created.takeValue();
        // The whole mix is on disk before the writer gets its path. The empty argument is the
        // progress callback's place, so the fraction stays at 0 during the mix and only
        // soundWait() changes the text.
        const morvel::String text =
            ExportJob::mixdownToWav(*input.sequence, pool, s.in, s.out, mix->file().getFullPathName(),
                                    input.library.get(), run->cancel.get(), {}, s.lufs, s.ceiling, run->soundWait());
        if (text.isNotEmpty()) {
            fail(ExportRun::fromWriter(text));
            return;
        }
    }

    const morvel::File target(s.path);
    auto output = morvel::PendingFile::beside(target);
    if (output.failed()) {
        fail(ExportOutcome::failed(trf("Could not create the movie: {}", output.getError().toStringView())));
        return;
    }
    // The path is read before takeValue() moves the pending file into the run, whose finish() then
    // commits or removes it.
    const morvel::String outputPath = output.getValue().file().getFullPathName();
    run->outputs.push_back(output.takeValue());

    morvel::RenderedMovieOptions options = movieOptions(s, *input.sequence);
    if (run->progress)
        options.progress = [run, frameCount](double fraction) {
            // A fraction of 0.25 in a movie of 240 frames is shown as frame 60 / 240.
            const std::int64_t written = morvel::roundToInt64(fraction * double(frameCount));
            run->report(fraction, trf("Frame {} / {}", written, frameCount));
        };
    options.shouldCancel = [cancel = run->cancel] { return cancel->load(); };

    // Pictures are chosen by number alone; the writer's second argument is ignored.
    auto render = [frames](std::int64_t n, double) { return frames->frame(n); };
    // The writer may keep its callables after the completion: none of them reaches the pool
    // once the renderer is released.
    auto completion = [fail](const morvel::String& error) { fail(ExportRun::fromWriter(error)); };
    const double fps = input.sequence->fps;
    // Each end becomes a double before the subtraction, which therefore cannot overflow an
    // integer. A range of 240 frames at 24 fps lasts 10 seconds.
    const double duration = (double(s.out) - double(s.in)) / fps;
    // The callables own shared pointers and copies, and none refers to `input` or to a local of
    // this function, because the writer calls them from its own thread after this call may have
    // returned.
    morvel::writeRenderedMovie(width, height, fps, duration, std::move(render),
                               s.audio ? mix->file().getFullPathName() : morvel::String(), outputPath,
                               std::move(options), std::move(completion));
}

}  // namespace ardel::exporting
