// Exports against the command-line tools doing the same work, each in one run.
//   Movie1080p: one minute of 1080p at 25 fps (two seconds in the quick pass; a video, a title
//     over it, music) to H.264 or
//     ProRes 422 with AAC on the CPU path, against ffmpeg decoding the same file, overlaying
//     the title picture and encoding with libx264 (preset fast, the same bit rate, key-frame
//     interval and threads) or prores_ks.
//   Mixdown10min16: the sound of a ten-minute sequence (two in the quick pass) of 16 tracks, each holding the same
//     music, mixed to a 24-bit stereo WAV, against `sox -m` and ffmpeg's amix writing the same.
// The peers are separate processes started for each iteration, as a user would run them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/export/ExportJob.h"
#include "bench/app/export/ExportBenchSupport.h"
#include "bench/support/QuickPass.h"
#include "bench/support/RunCommand.h"
#include "framework/system/MessageLoop.h"

namespace {

// The quick pass exports a thirtieth of the minute and a fifth of the mix: both sides get the
// same input either way.
int movieSeconds() {
    return benchpeer::quickPass() ? 2 : 60;
}
// A double, as the sequence's frame rate is one and the same constant goes into ffmpeg's filter
// text. Lengths in frames come from it: 60 s * 25 = 1500 frames for the movie, 50 in the quick
// pass.
constexpr double kFps = 25;
constexpr int kWidth = 1920, kHeight = 1080;
// Bits per second. Both sides get it for H.264; on the ffmpeg side the ProRes arguments leave it
// out, as the profile governs the size there.
constexpr double kBitRate = 10e6;
constexpr int kTracks = 16;
int mixSeconds() {
    // At kFps this makes 15000 frames of sequence for the long mix and 3000 for the quick one.
    return benchpeer::quickPass() ? 120 : 600;
}

// Never destroyed, so that the exit handler still finds it.
const std::filesystem::path& workFolder() {
    // The process id in the name keeps two runs at the same time out of each other's files. The
    // lambda runs once, on the first call, so the folder exists before any caller builds a path in
    // it.
    static const std::filesystem::path* folder = [] {
        auto* p = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            fmt::format("ardel-export-bench-{}", getpid()));
        std::filesystem::create_directories(*p);
        // std::atexit takes a plain function pointer, so the handler can capture nothing and asks
        // workFolder() for the path again. By then the static is set, and the call just returns
        // it.
        std::atexit([] { std::filesystem::remove_all(workFolder()); });
        return p;
    }();
    return *folder;
}

// Makes an input with ffmpeg once and hands out the same path afterwards. The name is the only
// key, so whatever changes the content has to be part of it: video2.mp4 and video60.mp4 differ by
// their length. A failed run is reported on standard error and the path is returned all the same.
std::string made(const std::string& name, const std::vector<std::string>& ffmpegArgs) {
    const std::string path = (workFolder() / name).string();
    if (!std::filesystem::exists(path)) {
        std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y"};
        args.insert(args.end(), ffmpegArgs.begin(), ffmpegArgs.end());
        // The output path has to come last, since ffmpeg applies the options before a file name to
        // that file.
        args.push_back(path);
        if (!benchpeer::runCommand(args))
            std::fprintf(stderr, "could not make %s\n", name.c_str());
    }
    return path;
}

// The length in the name keeps the quick and the long source apart. The pixel format is fixed to
// 4:2:0, so that the encoder does not choose one by what the test source offers.
std::string videoSource() {
    return made(fmt::format("video{}.mp4", movieSeconds()),
                {"-f", "lavfi", "-i", fmt::format("testsrc2=s={}x{}:r={}:d={}", kWidth, kHeight, kFps, movieSeconds()),
                 "-c:v", "libx264", "-preset", "veryfast", "-b:v", "8M", "-pix_fmt", "yuv420p"});
}

// Two mono sines, 220 Hz and 330 Hz, joined as the left and right channels, so the two sides of
// the file differ. The movie and the mixdown ask for different lengths, 60 s and 600 s in the long
// pass, and so get separate files.
std::string music(int seconds) {
    return made(fmt::format("music{}.wav", seconds),
                {"-f", "lavfi", "-i", fmt::format("sine=f=220:r=48000:d={}", seconds), "-f", "lavfi", "-i",
                 fmt::format("sine=f=330:r=48000:d={}", seconds), "-filter_complex",
                 "[0:a][1:a]join=inputs=2:channel_layout=stereo", "-c:a", "pcm_s24le"});
}

// As large as the frame and transparent outside the letters, so that ffmpeg's overlay can lay it
// at its default corner without any placing. Only the ffmpeg side uses it; the sequence draws its
// title from the clip's text.
std::string titlePicture() {
    const std::string path = (workFolder() / "title.png").string();
    if (!std::filesystem::exists(path))
        benchpeer::runCommand({"convert", "-size", fmt::format("{}x{}", kWidth, kHeight), "xc:none", "-fill", "white",
                               "-pointsize", "96", "-gravity", "center", "-annotate", "0", "Title", path});
    return path;
}

// Imports a file and returns only when its sound is no longer pending, so that this preparation
// stays out of the timed loop. The message loop is pumped by hand meanwhile, with a sleep of 1 ms
// whenever it had nothing to dispatch, to avoid spinning.
std::int32_t imported(ardel::MediaPool& pool, const std::string& path) {
    morvel::String error;
    const std::int32_t id = pool.importFile(morvel::String(path), error);
    while (pool.audioPending(id))
        if (morvel::MessageLoop::getInstance().dispatchPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return id;
}

ardel::Track track(std::int32_t id, ardel::TrackType type, ardel::Clip clip) {
    ardel::Track t;
    t.id = id;
    t.type = type;
    t.clips = {std::move(clip)};
    return t;
}

// The length is in sequence frames, and the clip keeps the default start. Motion and opacity are
// added whatever the kind, so the callers that make sound clips clear the effects afterwards.
ardel::Clip clip(std::int32_t id, ardel::ClipKind kind, std::int32_t media, std::int64_t frames) {
    ardel::Clip c;
    c.id = id;
    c.kind = kind;
    c.media = media;
    c.dur = frames;
    c.effects = {ardel::Effect::make(ardel::EffectType::motion), ardel::Effect::make(ardel::EffectType::opacity)};
    return c;
}

// Builds the sequence, the settings and the job before the loop, so that making and importing the
// media is not timed, only the export itself.
void movieOurs(benchmark::State& state, int format) {
    ardel::MediaPool pool;
    const std::int64_t frames = std::int64_t(movieSeconds() * kFps);
    ardel::Sequence s;
    s.width = kWidth;
    s.height = kHeight;
    s.fps = kFps;
    // Media 0, as a title has no file behind it; its picture comes from the text set below.
    ardel::Clip title = clip(2, ardel::ClipKind::text, 0, frames);
    title.text.text = "Title";
    // The later track lies over the earlier one, which puts the title above the video.
    s.video = {
        track(1, ardel::TrackType::video, clip(1, ardel::ClipKind::video, imported(pool, videoSource()), frames)),
        track(2, ardel::TrackType::video, title)};
    ardel::Clip sound = clip(3, ardel::ClipKind::audio, imported(pool, music(movieSeconds())), frames);
    sound.effects.clear();
    s.audio = {track(3, ardel::TrackType::audio, sound)};
    ardel::ExportSettings settings;
    settings.path =
        morvel::String((workFolder() / fmt::format("ours.{}", ardel::exportFormatExtension(format))).string());
    settings.format = format;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.bitrate = kBitRate;
    // Keeps the compositing on the CPU, where ffmpeg's overlay filter does its work too.
    settings.useGpu = false;
    // The range is counted in frames and spans the clips' whole length, 0 to 1500 in the long
    // pass.
    settings.in = 0;
    settings.out = frames;
    ardel::ExportJob job(pool);
    for (auto _ : state)
        if (!benchpeer::exportOnce(job, s, settings)) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand, or it
            // would go on to further iterations.
            state.SkipWithError("export failed");
            break;
        }
}

void movieFfmpeg(benchmark::State& state, int format) {
    const bool proRes = format == ardel::ExportSettings::proRes422;
    // The order of the inputs matters: 0 is the video, 1 the title and 2 the music, and the filter
    // and the maps below refer to them by these numbers. Building the list here also makes the
    // source files before the timing starts.
    std::vector<std::string> args = {"ffmpeg",
                                     "-v",
                                     "error",
                                     "-y",
                                     "-i",
                                     videoSource(),
                                     "-i",
                                     titlePicture(),
                                     "-i",
                                     music(movieSeconds()),
                                     "-filter_complex",
                                     "[0:v][1:v]overlay=format=auto[v]",
                                     "-map",
                                     "[v]",
                                     "-map",
                                     "2:a",
                                     "-threads",
                                     "0"};
    // The key-frame interval is two seconds, 25 * 2 = 50 frames. It is cast to int so that the
    // option gets a whole number.
    if (proRes)
        args.insert(args.end(), {"-c:v", "prores_ks", "-profile:v", "2"});
    else
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "fast", "-b:v", fmt::format("{}", kBitRate), "-g",
                                 fmt::format("{}", int(kFps * 2))});
    // The audio options are common to both formats, and the extension alone tells ffmpeg which
    // container to write.
    args.insert(args.end(),
                {"-c:a", "aac", "-b:a", "256k", (workFolder() / (proRes ? "peer.mov" : "peer.mp4")).string()});
    for (auto _ : state)
        if (!benchpeer::runCommand(args)) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    state.SetLabel(proRes ? "prores_ks profile 2, ffmpeg's threads"
                          : "libx264 preset fast, same bit rate, ffmpeg's threads");
}

void mixdownOurs(benchmark::State& state) {
    ardel::MediaPool pool;
    // One import serves all the tracks: the clips share this media id and differ only in their own
    // ids, 10 to 25, on tracks 100 to 115.
    const std::int32_t media = imported(pool, music(mixSeconds()));
    const std::int64_t frames = std::int64_t(mixSeconds() * kFps);
    ardel::Sequence s;
    s.fps = kFps;
    for (int i = 0; i < kTracks; ++i) {
        ardel::Clip c = clip(10 + i, ardel::ClipKind::audio, media, frames);
        c.effects.clear();
        s.audio.push_back(track(100 + i, ardel::TrackType::audio, c));
    }
    const morvel::String out((workFolder() / "mix-ours.wav").string());
    // The call returns an error text, so an empty string means success. It works synchronously
    // here, without a job or a wait on the message loop.
    for (auto _ : state)
        if (ardel::ExportJob::mixdownToWav(s, pool, 0, frames, out, nullptr, nullptr, {}, 0, -1).isNotEmpty()) {
            state.SkipWithError("mixdown failed");
            break;
        }
}

// One function for both tools, chosen by the flag given at registration. Either way the same file
// is named once per track, so the tool opens sixteen inputs, as a mix of sixteen different files
// would need.
void mixdownPeer(benchmark::State& state, bool sox) {
    const std::string file = music(mixSeconds());
    std::vector<std::string> args;
    if (sox) {
        args = {"sox", "-V1", "-m"};
        for (int i = 0; i < kTracks; ++i)
            args.push_back(file);
        args.insert(args.end(), {"-b", "24", (workFolder() / "mix-sox.wav").string()});
    } else {
        args = {"ffmpeg", "-v", "error", "-y"};
        for (int i = 0; i < kTracks; ++i)
            args.insert(args.end(), {"-i", file});
        // normalize=0 makes amix add the inputs at full level instead of scaling them down by
        // their number. The output is 24-bit, like the file sox is asked for above.
        args.insert(args.end(), {"-filter_complex", fmt::format("amix=inputs={}:normalize=0", kTracks), "-c:a",
                                 "pcm_s24le", (workFolder() / "mix-ffmpeg.wav").string()});
    }
    for (auto _ : state)
        if (!benchpeer::runCommand(args)) {
            state.SkipWithError("peer failed");
            break;
        }
}

// Registration is a side effect of initialising this constant, which happens before main runs the
// benchmarks; the value itself is not read. Arguments after the function, such as format, are
// passed on to it behind the state.
const bool kRegistered = [] {
    for (const auto& [name, format] : {std::pair{"Movie1080pH264", ardel::ExportSettings::h264Mp4},
                                       std::pair{"Movie1080pProRes", ardel::ExportSettings::proRes422}}) {
        // Wall time is what counts, as the work is done in a child process or may be spread over
        // threads whose CPU time the benchmark's own thread does not show. One iteration is fixed
        // because a single export is long enough to measure.
        benchmark::RegisterBenchmark((std::string(name) + ":ardel").c_str(), movieOurs, format)
            ->Unit(benchmark::kSecond)
            ->UseRealTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string(name) + ":ffmpeg").c_str(), movieFfmpeg, format)
            ->Unit(benchmark::kSecond)
            ->UseRealTime()
            ->Iterations(1);
    }
    // No iteration count is fixed here, so the library chooses one from the measured wall time.
    benchmark::RegisterBenchmark("Mixdown10min16:ardel", mixdownOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Mixdown10min16:sox", mixdownPeer, true)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Mixdown10min16:ffmpeg", mixdownPeer, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

}  // namespace
