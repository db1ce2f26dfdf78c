#pragma once
// What the export tests share: media made by ffmpeg and imported into a pool, sequences of a
// tone and a picture, an export run to its end on this (the message) thread, ffprobe's view of
// a file, and a limit on file sizes that makes writes fail.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/export/ExportJob.h"
#include "tests/framework/system/LoopPump.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::exporting {

// A stereo sine (f Hz, left at `amplitude`, right at half of it) as 24-bit WAV made by ffmpeg.
std::string makeTone(const TempDir& dir, const std::string& name, double seconds, double amplitude, int rate = 48000,
                     double frequency = 997.0);
// An ffmpeg test source (testsrc2 unless named) at that size and rate, as lossless H.264 in MP4.
std::string makeMovie(const TempDir& dir, const std::string& name, double seconds, int width, int height, double fps,
                      const std::string& source = "testsrc2");
// Imported and, for sound, decoded; the id.
std::int32_t importMedia(MediaPool& pool, const std::string& path);

// A sequence of that size and rate with the audio media on A1 and the video media (or a blue
// colour matte when 0) on V1, both `frames` long.
Sequence sequenceWith(int width, int height, double fps, std::int32_t audioMedia, std::int32_t videoMedia,
                      std::int64_t frames);

struct Outcome {
    std::string text;
    int doneCalls = 0;
    bool runningAtDone = true;
    std::vector<std::pair<double, std::string>> progress;
};
// Starts the export and runs the message loop until its done call, then until the job has
// ended and everything it posted is dispatched (to see that no second one comes). onProgress,
// when given, runs inside each progress report.
Outcome exportAndWait(ExportJob& job, const Sequence& sequence, const ExportSettings& settings,
                      std::shared_ptr<const SequenceMap> library = {},
                      const std::function<void(double)>& onProgress = {});
// Runs the message loop until the predicate holds (or the patience runs out); dispatches what
// was posted, as after a job has ended.
using ardel::test::dispatchPosted;
using ardel::test::pumpUntil;

// ffprobe -show_entries of the first stream of that type, as "key=value" lines.
std::string probe(const std::string& path, const std::string& entries, const std::string& stream = "v:0");

// Writes past `bytes` fail (EFBIG, SIGXFSZ ignored) while the object lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uint64_t soft_ = 0, hard_ = 0;
};

}  // namespace ardel::test::exporting
