/*
 * Builds the media and sequences that export tests feed to an ExportJob, and runs that job to its
 * end. makeTone and makeMovie write files with ffmpeg, importMedia turns a path into a pool id,
 * and sequenceWith puts such ids on tracks. exportAndWait then starts the job, pumps messages
 * until the done callback has run, and returns a copy of what the callbacks recorded. Problems on
 * the way are reported as gtest expectations, so a helper still returns and the test goes on with
 * what it got.
 */
#include "tests/app/export/ExportTestSupport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <fmt/format.h>

#include "framework/system/MessageLoop.h"
#include "tests/app/render/cpu/CompositorTestSupport.h"

// x265 3.5 keeps a little memory from every encoder it opens; the leak is the library's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}

namespace ardel::test::exporting {

std::string makeTone(const TempDir& dir, const std::string& name, double seconds, double amplitude, int rate,
                     double frequency) {
    const std::string path = (dir / name).string();
    // aevalsrc takes one expression per channel, split by '|'. At amplitude 0.5 the left channel
    // peaks at 0.5 and the right at 0.25, so swapped channels can be told apart.
    const std::string expression =
        fmt::format("{0}*sin(2*PI*{1}*t)|{2}*sin(2*PI*{1}*t)", amplitude, frequency, amplitude / 2);
    const auto made = run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                           fmt::format("aevalsrc={}:s={}:d={}", expression, rate, seconds), "-c:a", "pcm_s24le", path});
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return path;
}

std::string makeMovie(const TempDir& dir, const std::string& name, double seconds, int width, int height, double fps,
                      const std::string& source) {
    const std::string path = (dir / name).string();
    // x264 at qp 0 is lossless and yuv444p keeps chroma at full size, so the encode itself adds no
    // error to the source's frames.
    const auto made = run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                           fmt::format("{}=s={}x{}:r={}:d={}", source, width, height, fps, seconds), "-c:v", "libx264",
                           "-qp", "0", "-pix_fmt", "yuv444p", path});
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return path;
}

std::int32_t importMedia(MediaPool& pool, const std::string& path) {
    morvel::String error;
    const std::int32_t id = pool.importFile(morvel::String(path), error);
    EXPECT_GT(id, 0) << error.toStdString();
    // The sound may still be pending when importFile returns; pumping here keeps callers from
    // exporting before it is ready.
    EXPECT_TRUE(pumpUntil([&] { return !pool.audioPending(id); }));
    return id;
}

Sequence sequenceWith(int width, int height, double fps, std::int32_t audioMedia, std::int32_t videoMedia,
                      std::int64_t frames) {
    Sequence s = sequenceOf(width, height);
    s.fps = fps;
    // Ids of 0 or less count as no media: the picture becomes a matte, while the audio tracks stay
    // as sequenceOf made them.
    if (videoMedia > 0) {
        s.video[0].clips = {clipOf(1, ClipKind::video, 0, frames, videoMedia)};
    } else {
        Clip matte = clipOf(1, ClipKind::colour, 0, frames);
        matte.colour = 0xff2060c0;
        s.video[0].clips = {matte};
    }
    if (audioMedia > 0) {
        Track a;
        a.id = 200;
        a.type = TrackType::audio;
        Clip c;
        c.id = 2;
        c.kind = ClipKind::audio;
        c.media = audioMedia;
        c.dur = frames;
        a.clips = {c};
        s.audio = {a};
    }
    return s;
}

Outcome exportAndWait(ExportJob& job, const Sequence& sequence, const ExportSettings& settings,
                      std::shared_ptr<const SequenceMap> library, const std::function<void(double)>& onProgress) {
    // The callbacks hold a share of this, so one dispatched late still writes to live memory.
    auto outcome = std::make_shared<Outcome>();
    // With onProgress, the export waits after each report until onProgress has run for it, so
    // that what onProgress does (a cancel, a look at the files) meets the export where it was.
    const auto handled = std::make_shared<std::atomic<int>>(0);
    if (onProgress)
        job.afterReportForTests = [handled, posted = std::make_shared<std::atomic<int>>(0)] {
            // The two counters pair a report with its own callback: the third report waits until
            // handled reaches 3, so an earlier callback cannot let it go.
            const int report = ++*posted;
            EXPECT_TRUE(waitUntil([&] { return handled->load() >= report; }));
        };
    job.start(
        sequence, std::move(library), settings,
        [outcome, onProgress, handled](double fraction, const morvel::String& text) {
            outcome->progress.emplace_back(fraction, text.toStdString());
            if (onProgress)
                onProgress(fraction);
            // Raised after onProgress has returned; raised before it, the export would move on
            // while onProgress was still looking.
            ++*handled;
        },
        [outcome, running = job.running](const morvel::String& text) {
            outcome->text = text.toStdString();
            // Sampled inside the done call itself, since by the time the test looks at the outcome
            // the job has ended.
            outcome->runningAtDone = running->load();
            ++outcome->doneCalls;
        });
    EXPECT_TRUE(pumpUntil([&] { return outcome->doneCalls > 0; }));
    // Done may be reported before the job has ended. Dispatching after this wait lets a second
    // done call show up in doneCalls.
    job.waitUntilFinished();
    // Cleared once the job has ended, so a later run of the same job does not wait on this call's
    // counters.
    job.afterReportForTests = nullptr;
    dispatchPosted();
    return *outcome;
}

std::string probe(const std::string& path, const std::string& entries, const std::string& stream) {
    return run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", entries, "-of",
                "default=noprint_wrappers=1", path})
        .output;
}

// RLIMIT_FSIZE holds for the whole process, so writes by other threads are limited too. The old
// pair is kept for the destructor, and the hard limit is left alone because an unprivileged
// process could not raise it again.
FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG. It stays
    // ignored after the object is gone.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    soft_ = limit.rlim_cur;
    hard_ = limit.rlim_max;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    limit.rlim_cur = soft_;
    limit.rlim_max = hard_;
    setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace ardel::test::exporting
