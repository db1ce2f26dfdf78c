// An export against the encoder's own floor: a 1080p30 timeline made of ffmpeg's testsrc2 and
// sine (two clips with a cross dissolve, a scaled picture-in-picture over them, a title, the
// clips' sound mixed with a music bed), ten seconds of it (two in the quick pass) exported to
// H.264 with AAC on the CPU compositor, against plain `ffmpeg` encoding the same frames,
// pre-rendered by the compositor to raw YUV in memory, and the same mix with the same x264 and
// AAC settings. In the long pass, MLT's melt rendering the same timeline from its own XML is a
// second peer when Debian's melt is installed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/export/ExportJob.h"
#include "app/model/values/EffectParams.h"
#include "app/render/PoolMedia.h"
#include "app/render/cpu/Compositor.h"
#include "bench/app/export/ExportBenchSupport.h"
#include "bench/support/QuickPass.h"
#include "bench/support/RunCommand.h"
#include "bench/support/SharedFixtures.h"
#include "framework/system/MessageLoop.h"

namespace {

namespace fs = std::filesystem;
using namespace ardel;

// The rate is a whole number, so frame counts and cut points below are exact integers: 10 s * 30 =
// 300 frames, 60 in the quick pass.
constexpr int kWidth = 1920, kHeight = 1080, kFps = 30;
constexpr double kBitRate = 10e6;
// Bits per second, given alike to the export, to ffmpeg and to melt, so that the three encode AAC
// at the same rate.
constexpr int kAudioBitRate = 256000;

int rangeSeconds() {
    return benchpeer::quickPass() ? 2 : 10;
}
std::int64_t rangeFrames() {
    return std::int64_t(rangeSeconds()) * kFps;
}

// Never destroyed, so that the exit handler still finds it; in memory, so that the raw frames
// the floor reads cost no disk time.
const fs::path& workFolder() {
    static const fs::path* folder = [] {
        // /dev/shm is Linux's memory-backed file system. Without it the usual temporary folder
        // serves, and the raw frames may then be read from a disk.
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        auto* p = new fs::path(base / fmt::format("ardel-export-floor-{}", getpid()));
        fs::create_directories(*p);
        // The handler finds the folder by calling workFolder() again, as a function pointer for
        // std::atexit cannot carry a capture. The raw frames take memory, so removing the folder
        // at exit also gives that back.
        std::atexit([] { fs::remove_all(workFolder()); });
        return p;
    }();
    return *folder;
}

// A testsrc2 movie with a sine of its own, a bit longer than the range so that the dissolve
// has handles.
std::string movie(const std::string& name, const std::string& look, int hertz) {
    // 12 s for the 10 s range, 4 s for the quick one. The length is part of the file's name, so a
    // file made for one pass is not taken for the other's.
    const int seconds = rangeSeconds() + 2;
    // The look is appended to the source's filter text as it stands, so it must be empty or begin
    // with a comma, as in ",hue=h=120". It is not part of the file's name: a new look needs a new
    // name too, or the key stays the same. Timeline takes an empty path as a failure.
    return benchpeer::sharedFile(
               fmt::format("floor-{}-{}.mp4", name, seconds),
               [&](const fs::path& out) {
                   return benchpeer::runCommand(
                       {"ffmpeg",
                        "-nostdin",
                        "-v",
                        "error",
                        "-y",
                        "-f",
                        "lavfi",
                        "-i",
                        fmt::format("testsrc2=s={}x{}:r={}:d={}{}", kWidth, kHeight, kFps, seconds, look),
                        "-f",
                        "lavfi",
                        "-i",
                        fmt::format("sine=f={}:r=48000:d={}", hertz, seconds),
                        "-c:v",
                        "libx264",
                        "-preset",
                        "veryfast",
                        "-b:v",
                        "8M",
                        "-g",
                        "30",
                        "-pix_fmt",
                        "yuv420p",
                        "-c:a",
                        "aac",
                        "-shortest",
                        out.string()});
               })
        .string();
}

std::string musicBed() {
    // A mono 330 Hz sine spread over two channels by -ac 2. Its pitch lies between the 220 Hz and
    // 440 Hz of the two movies, so the three sounds can be told apart in the mix.
    const int seconds = rangeSeconds() + 2;
    return benchpeer::sharedFile(
               fmt::format("floor-music-{}.wav", seconds),
               [&](const fs::path& out) {
                   return benchpeer::runCommand({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                 fmt::format("sine=f=330:r=48000:d={}", seconds), "-ac", "2", "-c:a",
                                                 "pcm_s16le", out.string()});
               })
        .string();
}

// Start and length are in sequence frames.
Clip clipOf(std::int32_t id, ClipKind kind, std::int32_t media, std::int64_t start, std::int64_t frames) {
    Clip c;
    c.id = id;
    c.kind = kind;
    c.media = media;
    c.start = start;
    c.dur = frames;
    // Sound clips carry no picture effects; the others get both, and Timeline relies on finding
    // motion on the inset.
    if (kind != ClipKind::audio)
        c.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
    return c;
}

// The clips are taken by value and moved in, in the order given; the callers list them by start.
Track trackOf(std::int32_t id, TrackType type, std::vector<Clip> clips) {
    Track t;
    t.id = id;
    t.type = type;
    t.clips = std::move(clips);
    return t;
}

// The timeline of the range: clip A, a one-second cross dissolve at the middle into clip B,
// clip A again at a third of the size in the top right corner, a title, and the sound of both
// clips under a music bed.
struct Timeline {
    // Owns the imported media that the clips refer to by id, so it has to live as long as the
    // sequence is used. The export job and the compositor work on this same pool.
    MediaPool pool;
    Sequence sequence;
    // Path of the music bed, kept for the MLT version of the timeline.
    std::string music;
    // Set as the constructor's last step, so an early return leaves it false and the benchmarks
    // that check it skip themselves.
    bool ok = false;

    Timeline() {
        const std::string a = movie("a", "", 220), b = movie("b", ",hue=h=120", 440);
        music = musicBed();
        if (a.empty() || b.empty() || music.empty())
            return;
        // The first movie is imported once, though three clips use it: the opening clip, the inset
        // and the opening sound.
        const std::int32_t ma = imported(a), mb = imported(b), mm = imported(music);
        // 300 frames are cut at 150, 60 at 30. The second part is frames - half rather than half
        // again, so that the two parts fill the range for an odd count as well.
        const std::int64_t frames = rangeFrames(), half = frames / 2;
        sequence.width = kWidth;
        sequence.height = kHeight;
        sequence.fps = kFps;
        Clip from = clipOf(1, ClipKind::video, ma, 0, half);
        Clip to = clipOf(2, ClipKind::video, mb, half, frames - half);
        // The second clip starts one second into its file, which leaves a second of earlier
        // pictures for the dissolve to draw on. The first clip ends well before its file does, at
        // 5 s of 12.
        to.in = 1.0;
        // The length of the dissolve is in frames, so kFps stands for one second.
        to.tin = {TransitionType::crossDissolve, kFps};
        Clip inset = clipOf(3, ClipKind::video, ma, 0, frames);
        // The pointer is used unchecked, which holds because clipOf gives video clips a motion
        // effect. The scale is a percentage: 33 makes the inset about 634 pixels wide on the
        // 1920-pixel frame. X moves it right and the negative Y moves it up.
        auto& motion = inset.findEffect(EffectType::motion)->params;
        motion[MotionParam::scale].value = 33;
        motion[MotionParam::positionX].value = 560;
        motion[MotionParam::positionY].value = -300;
        // Media 0, since the title is drawn from its text. It covers the whole range, so each
        // frame has text with a shadow to composite.
        Clip title = clipOf(4, ClipKind::text, 0, 0, frames);
        title.text.text = "Ardel";
        title.text.size = 120;
        title.text.shadow = true;
        // The sounds are cut where the pictures are. They have no transition of their own, so the
        // sound changes at the cut while the pictures dissolve.
        Clip soundA = clipOf(5, ClipKind::audio, ma, 0, half),
             soundB = clipOf(6, ClipKind::audio, mb, half, frames - half);
        // The same offset as the picture's, so that sound and picture of the second clip stay in
        // step.
        soundB.in = 1.0;
        // Tracks are listed from the bottom up: the inset lies over the two clips and the title
        // over both.
        sequence.video = {trackOf(1, TrackType::video, {from, to}), trackOf(2, TrackType::video, {inset}),
                          trackOf(3, TrackType::video, {title})};
        sequence.audio = {trackOf(4, TrackType::audio, {soundA, soundB}),
                          trackOf(5, TrackType::audio, {clipOf(7, ClipKind::audio, mm, 0, frames)})};
        sequence.audio[1].volume = -6;
        ok = true;
    }

    // Blocks until the pool has the file's sound, so that no benchmark that uses the timeline pays
    // for that inside its timed loop.
    std::int32_t imported(const std::string& path) {
        morvel::String error;
        const std::int32_t id = pool.importFile(morvel::String(path), error);
        pool.waitForAudio(id, nullptr);
        return id;
    }

    // One source of settings for the timed export and for the floor's sound, so that both cover
    // the same range. The range runs from frame 0 to rangeFrames(), and only the path differs
    // between callers.
    ExportSettings settings(const fs::path& path) const {
        ExportSettings s;
        s.path = morvel::String(path.string());
        s.format = ExportSettings::h264Mp4;
        s.width = kWidth;
        s.height = kHeight;
        s.bitrate = kBitRate;
        s.audioBitrate = kAudioBitRate;
        s.useGpu = false;
        s.in = 0;
        s.out = rangeFrames();
        return s;
    }
};

Timeline& timeline() {
    static Timeline* t = new Timeline;  // never destroyed: the pool's workers outlive main's return
    return *t;
}

// The first call of timeline() makes and imports the media, which takes long; it stands before the
// loop for that reason. The job is kept across iterations, and exportOnce returns only when the
// export has reported its end.
void ours(benchmark::State& state) {
    Timeline& t = timeline();
    if (!t.ok) {
        state.SkipWithError("ffmpeg could not make the media");
        return;
    }
    ExportJob job(t.pool);
    for (auto _ : state)
        if (!benchpeer::exportOnce(job, t.sequence, t.settings(workFolder() / "ours.mp4"))) {
            state.SkipWithError("export failed");
            break;
        }
    state.SetLabel("CPU compositor");
}

// The range's pictures as the compositor makes them, as raw 4:2:0 (ffmpeg converts them once,
// with the movie writer's BT.709 limited range), and its sound as the export mixes it.
struct RawInput {
    // Paths of the two files in the work folder, read by the floor's ffmpeg.
    std::string frames, sound;
    bool ok = false;

    // Three steps, none of them timed: render the range with the compositor, convert the pictures
    // to the encoder's format, and mix the sound. What is left for the timed ffmpeg is reading,
    // encoding and writing the movie.
    RawInput() {
        Timeline& t = timeline();
        if (!t.ok)
            return;
        const fs::path bgra = workFolder() / "frames.bgra";
        {
            // The inner block ends before ffmpeg is started, so that the stream is flushed and
            // closed by then; the last frame could otherwise be cut short.
            PoolMedia media(t.pool);
            Compositor compositor(media);
            std::ofstream out(bgra, std::ios::binary);
            // A frame takes 1920 * 1080 * 4 = 8,294,400 bytes, so the 300 frames of the long pass
            // need about 2.5 GB in the work folder.
            for (std::int64_t f = 0; f < rangeFrames(); ++f) {
                const morvel::Image picture = compositor.render(t.sequence, f, kWidth, kHeight, 257);
                const morvel::Image::BitmapData pixels = picture.getBitmapData();
                // Written line by line, 1920 * 4 = 7680 bytes each, because ffmpeg's rawvideo
                // expects rows without gaps, while a bitmap's lines may be padded.
                for (int y = 0; y < kHeight; ++y)
                    out.write(reinterpret_cast<const char*>(pixels.getLinePointer(y)), kWidth * 4);
            }
        }
        frames = (workFolder() / "frames.yuv").string();
        // Raw video has no header, so the format and size before -i describe the input; the second
        // -pix_fmt and rawvideo belong to the output. The conversion is done once here, and so its
        // cost is not in the floor's time.
        const bool converted = benchpeer::runCommand({"ffmpeg",
                                                      "-nostdin",
                                                      "-v",
                                                      "error",
                                                      "-y",
                                                      "-f",
                                                      "rawvideo",
                                                      "-pix_fmt",
                                                      "bgra",
                                                      "-s",
                                                      fmt::format("{}x{}", kWidth, kHeight),
                                                      "-i",
                                                      bgra.string(),
                                                      "-vf",
                                                      "scale=out_color_matrix=bt709:out_range=tv",
                                                      "-pix_fmt",
                                                      "yuv420p",
                                                      "-f",
                                                      "rawvideo",
                                                      frames});
        // Frees the larger file whether or not the conversion worked. The 4:2:0 frames that stay
        // take 1.5 bytes a pixel instead of 4, about 0.93 GB for 300 frames.
        fs::remove(bgra);
        sound = (workFolder() / "mix.wav").string();
        // Only the range is read from these settings, so no path is needed.
        const ExportSettings s = t.settings({});
        // The mix is made only when the conversion succeeded. mixdownToWav returns an error text,
        // and an empty one means success.
        ok = converted && ExportJob::mixdownToWav(t.sequence, t.pool, s.in, s.out, morvel::String(sound), nullptr,
                                                  nullptr, {}, 0, -1)
                              .isEmpty();
    }
};

const RawInput& rawInput() {
    // Made once, on first use, and then kept for the rest of the process. If it failed, it is not
    // tried again, and ok stays false.
    static const RawInput* input = new RawInput;
    return *input;
}

void floorPeer(benchmark::State& state) {
    const RawInput& input = rawInput();
    if (!input.ok) {
        state.SkipWithError("the raw frames could not be made");
        return;
    }
    // Size, format and rate stand before the first -i because the raw file cannot tell them. The
    // settings after the inputs mirror the export's: the same bit rates, and a key frame at least
    // every 2 * 30 = 60 frames. The colour options label the stream as the BT.709 limited range
    // that the frames were converted to.
    const std::vector<std::string> args = {"ffmpeg",
                                           "-nostdin",
                                           "-v",
                                           "error",
                                           "-y",
                                           "-f",
                                           "rawvideo",
                                           "-pix_fmt",
                                           "yuv420p",
                                           "-s",
                                           fmt::format("{}x{}", kWidth, kHeight),
                                           "-r",
                                           fmt::format("{}", kFps),
                                           "-i",
                                           input.frames,
                                           "-i",
                                           input.sound,
                                           "-c:v",
                                           "libx264",
                                           "-preset",
                                           "fast",
                                           "-b:v",
                                           fmt::format("{}", kBitRate),
                                           "-g",
                                           fmt::format("{}", 2 * kFps),
                                           "-color_primaries",
                                           "bt709",
                                           "-color_trc",
                                           "bt709",
                                           "-colorspace",
                                           "bt709",
                                           "-color_range",
                                           "tv",
                                           "-c:a",
                                           "aac",
                                           "-b:a",
                                           fmt::format("{}", kAudioBitRate),
                                           "-threads",
                                           "0",
                                           (workFolder() / "floor.mp4").string()};
    for (auto _ : state)
        if (!benchpeer::runCommand(args)) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    state.SetLabel("raw yuv420p in memory, libx264 preset fast, same bit rate and key frames, AAC");
}

// The same timeline as MLT XML: the two clips with a luma dissolve, the inset through an affine
// transition, the title through qtext, the music mixed in.
std::string meltTimeline() {
    Timeline& t = timeline();
    // Takes the file names from the pool by media id, so that melt opens the very files the
    // sequence uses.
    const auto path = [&](std::int32_t id) { return t.pool.info(id)->path.toStdString(); };
    const std::int64_t frames = rangeFrames(), half = frames / 2;
    const std::int32_t ma = t.sequence.video[0].clips[0].media, mb = t.sequence.video[0].clips[1].media;
    // The XML is a fmt format string: names in braces are filled from the arguments below, and a
    // literal brace would have to be doubled. MLT's out points are inclusive, so 300 frames end at
    // last = 299. The inset's rect is a third of the frame, 640 by 360, and starts at x = 1280 to
    // end at the right edge, 1280 + 640 = 1920. Transitions name tracks by their position in the
    // multitrack, from 0.
    const std::string xml = fmt::format(
        R"(<mlt><profile width="{w}" height="{h}" frame_rate_num="{fps}" frame_rate_den="1" progressive="1"
  sample_aspect_num="1" sample_aspect_den="1" display_aspect_num="16" display_aspect_den="9" colorspace="709"/>
<producer id="a"><property name="resource">{a}</property></producer>
<producer id="b"><property name="resource">{b}</property></producer>
<producer id="inset"><property name="resource">{a}</property></producer>
<producer id="title"><property name="mlt_service">qtext</property><property name="text">Ardel</property>
  <property name="size">120</property><property name="fgcolour">#ffffffff</property><property name="length">{n}</property></producer>
<producer id="music"><property name="resource">{m}</property></producer>
<playlist id="v1"><entry producer="a" in="0" out="{ha}"/><entry producer="b" in="{bin}" out="{bout}"/></playlist>
<playlist id="v2"><entry producer="inset" in="0" out="{last}"/></playlist>
<playlist id="v3"><entry producer="title" in="0" out="{last}"/></playlist>
<playlist id="a2"><entry producer="music" in="0" out="{last}"/></playlist>
<tractor id="main" in="0" out="{last}">
  <multitrack><track producer="v1"/><track producer="v2"/><track producer="v3"/><track producer="a2"/></multitrack>
  <transition><property name="mlt_service">affine</property><property name="a_track">0</property><property name="b_track">1</property>
    <property name="rect">1280 0 640 360 1</property></transition>
  <transition><property name="mlt_service">affine</property><property name="a_track">0</property><property name="b_track">2</property></transition>
  <transition><property name="mlt_service">mix</property><property name="a_track">0</property><property name="b_track">3</property>
    <property name="always_active">1</property><property name="sum">1</property></transition>
</tractor></mlt>)",
        fmt::arg("w", kWidth), fmt::arg("h", kHeight), fmt::arg("fps", kFps), fmt::arg("a", path(ma)),
        fmt::arg("b", path(mb)), fmt::arg("m", t.music), fmt::arg("n", frames), fmt::arg("ha", half + kFps / 2 - 1),
        fmt::arg("bin", kFps / 2), fmt::arg("bout", kFps + frames - half - 1), fmt::arg("last", frames - 1));
    const fs::path file = workFolder() / "timeline.mlt";
    // The stream is a temporary, destroyed at the end of this statement, so the file is complete
    // and closed before melt gets its path.
    std::ofstream(file) << xml;
    return file.string();
}

void meltPeer(benchmark::State& state) {
    // Checked first, so that a skipped run does not make the media or the XML.
    if (benchpeer::quickPass() || !fs::exists("/usr/bin/melt")) {
        state.SkipWithError("melt runs in the long pass, where it is installed");
        return;
    }
    // Bounded, as melt now and then sleeps on after its consumer has stopped.
    const std::vector<std::string> args = {"timeout",
                                           "900",
                                           "melt",
                                           "-silent",
                                           "-quiet",
                                           meltTimeline(),
                                           "-consumer",
                                           "avformat:" + (workFolder() / "melt.mp4").string(),
                                           "vcodec=libx264",
                                           "preset=fast",
                                           fmt::format("vb={}", int(kBitRate)),
                                           fmt::format("g={}", 2 * kFps),
                                           "acodec=aac",
                                           fmt::format("ab={}", kAudioBitRate),
                                           "threads=0",
                                           "real_time=-2"};
    // timeout ends melt after 900 s and exits with a non-zero status, so a hanging run counts as a
    // failure instead of blocking the benchmark. The negative real_time makes melt render all
    // frames rather than drop late ones, here with two threads.
    for (auto _ : state)
        if (!benchpeer::runCommand(args, benchpeer::Output::discarded)) {
            state.SkipWithError("melt failed");
            break;
        }
    state.SetLabel("melt 7 as shipped, the same timeline as MLT XML, libx264 preset fast");
}

// Wall time is reported because the peers work in child processes, whose CPU time the benchmark's
// thread does not show. A single iteration is enough for runs of this length, and it bounds the
// long pass.
const bool kRegistered = [] {
    benchmark::RegisterBenchmark("ExportFloor:ardel", ours)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("ExportFloor:ffmpeg", floorPeer)
        ->Unit(benchmark::kSecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("ExportFloor:melt", meltPeer)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
    return true;
}();

}  // namespace
