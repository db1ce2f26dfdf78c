// The outputs the job writes itself: WAV, animated GIF and PNG sequences.
#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/export/internal/FrameRenderer.h"
#include "app/export/internal/Workers.h"
#include "framework/core/Saturating.h"
#include "framework/imageformats/GifWriter.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "framework/system/PendingFile.h"

namespace ardel::exporting {

namespace {

// Added before rounding down, so that a product that should be whole but comes out a hair below,
// such as 2.9999999, still gives 3 and not 2.
constexpr double kFrameEpsilon = 0.000001;

// The lower limit of 1 means that a zero or negative size still gives a picture with pixels.
int stillSide(int side) {
    return std::clamp(side, 1, ExportJob::kMaxStillSide);
}

// Zero, negative, infinite and NaN rates all become 30, which keeps the GIF's divisions by the
// rate finite; NaN fails the comparison with 0.
double sequenceRate(const Sequence& sequence) {
    return sequence.fps > 0 && std::isfinite(sequence.fps) ? sequence.fps : 30.0;
}

// The mix goes straight to the output path and not through run.outputs. Its text, empty when done,
// becomes the outcome.
void writeWav(const WorkerInput& input, MediaPool& pool) {
    ExportRun& run = *input.run;
    const ExportSettings& s = input.settings;
    run.report(0, tr("Mixing audio..."));
    const morvel::String audioText = tr("Audio");
    const morvel::String text = ExportJob::mixdownToWav(
        *input.sequence, pool, s.in, s.out, s.path, input.library.get(), run.cancel.get(),
        [&](double fraction) { run.report(fraction, audioText); }, s.lufs, s.ceiling, run.soundWait());
    run.finish(ExportRun::fromMixdown(text));
}

// The frame replaces a file of its name only once it is written whole.
bool writePng(const morvel::Image& picture, const morvel::File& file) {
    const morvel::ImageFileFormat* png = morvel::ImageFileFormat::findFormatForFileExtension("png");
    // A missing PNG format and a failed encode both leave the bytes empty, so one check covers
    // them and an existing file is not replaced by an empty one.
    const std::vector<std::uint8_t> bytes = png != nullptr ? png->encode(picture) : std::vector<std::uint8_t>();
    if (bytes.empty())
        return false;
    return morvel::replaceFileContent(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}).succeeded();
}

void writePngSequence(const WorkerInput& input, FrameRenderer& renderer) {
    ExportRun& run = *input.run;
    const ExportSettings& s = input.settings;
    // An empty range ends the export at once without writing a file.
    if (s.in >= s.out) {
        run.finish({});
        return;
    }
    const std::int64_t total = morvel::subtractSaturated(s.out, s.in);
    const morvel::File output(s.path);
    const morvel::File folder = output.getParentDirectory();
    const std::string stem = output.getFileNameWithoutExtension().toStdString();
    const int width = stillSide(s.width), height = stillSide(s.height);
    for (std::int64_t i = 1; i <= total; ++i) {
        // Checked before each frame. The pictures already written stay in the folder, as they are
        // not among the run's outputs.
        if (run.cancelled()) {
            run.finish(tr("Cancelled"));
            return;
        }
        // Files count from 1 whatever the range: with in = 100 and an output named clip.png, frame
        // 100 becomes clip_00001.png. Beyond 99999 the number simply grows a digit.
        const morvel::File file = folder.getChildFile(fmt::format("{}_{:05}.png", stem, i));
        const morvel::Image picture = renderer.render(*input.sequence, s.in + i - 1, width, height);
        if (!writePng(picture, file)) {
            run.finish(trf("Could not write PNG: {}", file.getFullPathName().toStringView()));
            return;
        }
        run.report(double(i) / double(total), trf("Frame {} / {}", i, total));
    }
    run.finish({});
}

// Hundredths of a second from frame e to e + 1, so that the delays add up over a second.
int gifDelay(std::int64_t e, double fps) {
    // Both ends are rounded on the running total, so errors do not pile up. At 15 fps the delays
    // go 7, 6, 7 (totals 7, 13, 20), and 15 frames make exactly 100.
    return int(morvel::roundToInt64(double(e + 1) * 100.0 / fps) - morvel::roundToInt64(double(e) * 100.0 / fps));
}

void writeGif(const WorkerInput& input, FrameRenderer& renderer) {
    ExportRun& run = *input.run;
    const ExportSettings& s = input.settings;
    const morvel::File target(s.path);
    auto pending = morvel::PendingFile::beside(target);
    if (pending.failed()) {
        run.finish(trf("Could not open GIF: {}", pending.getError().toStringView()));
        return;
    }
    const int width = stillSide(s.width), height = stillSide(s.height);
    morvel::GifWriter writer;
    morvel::String error;
    if (!writer.open(pending.getValue().file(), width, height, 0, &error)) {
        // The file is not in run.outputs yet, so finish() would not remove it; it has to be
        // discarded here.
        pending.getValue().discard();
        run.finish(trf("Could not open GIF: {}", error.toStringView()));
        return;
    }
    // From here the finish commits the file, or removes it on a cancel or failure.
    run.outputs.push_back(pending.takeValue());
    // NaN is replaced first because std::clamp would let it through: its comparisons with both
    // limits are false.
    const double fps = std::clamp(std::isnan(s.gifFps) ? ExportJob::kMinGifFps : s.gifFps, ExportJob::kMinGifFps,
                                  ExportJob::kMaxGifFps);
    const double rate = sequenceRate(*input.sequence);
    const double seconds = (double(s.out) - double(s.in)) / rate;
    // 90 frames at 30 fps last 3 seconds and give 45 pictures at 15 fps; a range too short for one
    // still gives one.
    const std::int64_t count = std::max<std::int64_t>(1, morvel::floorToInt64(seconds * fps + kFrameEpsilon));
    for (std::int64_t e = 0; e < count; ++e) {
        if (run.cancelled()) {
            // The writer ends its file before finish() discards it.
            writer.finish();
            run.finish(tr("Cancelled"));
            return;
        }
        // The picture's time is turned back into a sequence frame. At 10 fps from a 24 fps
        // sequence, pictures 0, 1 and 2 show frames 0, 2 and 4 of the range (0, 2.4 and 4.8
        // rounded down).
        const std::int64_t frame =
            morvel::addSaturated(s.in, morvel::floorToInt64(double(e) / fps * rate + kFrameEpsilon));
        writer.addFrame(renderer.render(*input.sequence, frame, width, height), gifDelay(e, fps));
        run.report(double(e + 1) / double(count), trf("GIF frame {} / {}", e + 1, count));
    }
    // The argument is evaluated first, so the GIF is complete before the run commits it; a false
    // result becomes an error and the output is removed.
    run.finish(writer.finish() ? morvel::String() : morvel::String(tr("Could not write GIF")));
}

}  // namespace

void runStillOutput(const WorkerInput& input, MediaPool& pool) {
    // Sound alone needs no compositor, so this branch returns before one is built. Below, whatever
    // is not a PNG sequence is written as a GIF.
    if (input.settings.format == ExportSettings::audioWav) {
        writeWav(input, pool);
        return;
    }
    FrameRenderer renderer(pool, input.library, input.settings.useGpu);
    if (input.settings.format == ExportSettings::pngSequence)
        writePngSequence(input, renderer);
    else
        writeGif(input, renderer);
}

}  // namespace ardel::exporting
