// Scrubbing: a random frame of a 1080p30 timeline of two layers (a testsrc2 movie, another one
// over it at 40 % in the corner) through the render_frame tool at 1920 pixels, JPEG and Base64
// included, the editor warm (the same editor answers every call); against MLT's get_image of
// the same frame of the same timeline, the producer warm, linked into this binary. Both walk
// the same pseudo-random frames; the movies have a key frame every second.
#include <benchmark/benchmark.h>
#include <framework/mlt.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "app/mcp/protocol/Server.h"
#include "app/mcp/tools/ArdelTools.h"
#include "app/model/values/EffectParams.h"
#include "bench/app/mcp/tools/ToolBenchSupport.h"
#include "bench/support/QuickPass.h"
#include "bench/support/RunCommand.h"
#include "bench/support/SharedFixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace ardel;

// kFps is also the encoder's -g value in movie(), so a changed rate still leaves one key frame a
// second.
constexpr int kWidth = 1920, kHeight = 1080, kFps = 30;

int movieSeconds() {
    // At 30 frames a second this gives 300 or 1800 frames. The seconds are part of the movie's
    // file name, so a quick pass and a full pass use different files.
    return benchpeer::quickPass() ? 10 : 60;
}

// `look` is pasted straight after the duration in the filter string, so it must be empty or begin
// with the comma that chains a further filter. The file name holds only `name` and the seconds, so
// two looks need two names. An empty result is what Movies::ok() takes as failure.
std::string movie(const std::string& name, const std::string& look) {
    return benchpeer::sharedFile(fmt::format("scrub-{}-{}.mp4", name, movieSeconds()),
                                 [&](const fs::path& out) {
                                     return benchpeer::runCommand({"ffmpeg",
                                                                   "-nostdin",
                                                                   "-v",
                                                                   "error",
                                                                   "-y",
                                                                   "-f",
                                                                   "lavfi",
                                                                   "-i",
                                                                   fmt::format("testsrc2=s={}x{}:r={}:d={}{}", kWidth,
                                                                               kHeight, kFps, movieSeconds(), look),
                                                                   "-c:v",
                                                                   "libx264",
                                                                   "-preset",
                                                                   "veryfast",
                                                                   "-b:v",
                                                                   "8M",
                                                                   "-g",
                                                                   std::to_string(kFps),
                                                                   "-pix_fmt",
                                                                   "yuv420p",
                                                                   out.string()});
                                 })
        .string();
}

struct Movies {
    std::string base = movie("base", ""), inset = movie("inset", ",hue=h=120");
    bool ok() const { return !base.empty() && !inset.empty(); }
};

// Made on the first call and kept for the process, a failed attempt included, so both benchmarks
// use the same two files or both skip. Each calls this before its timing loop, which keeps
// ffmpeg's work out of the figures.
const Movies& movies() {
    static const Movies* m = new Movies;
    return *m;
}

std::int64_t frames() {
    return std::int64_t(movieSeconds()) * kFps;
}

// The frames both sides ask for, one after the other.
class RandomFrames {
public:
    // The distribution includes both ends, hence the minus one: 1800 frames give 0 to 1799, each
    // inside the clips.
    std::int64_t next() { return std::uniform_int_distribution<std::int64_t>(0, frames() - 1)(random_); }

private:
    // The fixed seed is what makes the comparison fair: each benchmark constructs its own
    // RandomFrames and so draws the same frames in the same order.
    std::mt19937_64 random_{20261228};
};

// The clip spans the whole movie, so each frame drawn by RandomFrames has both layers to
// composite. ours() dereferences the motion effect without a check, so it has to stay in the list.
Clip videoClip(std::int32_t id, std::int32_t media) {
    Clip c;
    c.id = id;
    c.kind = ClipKind::video;
    c.media = media;
    c.dur = frames();
    c.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
    return c;
}

void ours(benchmark::State& state) {
    if (!movies().ok()) {
        state.SkipWithError("ffmpeg could not make the movies");
        return;
    }
    bench::ToolBench b;
    b.editor = bench::headlessEditor();
    b.server = std::make_unique<mcp::Server>("ardel", "Ardel", "0");
    mcp::registerArdelTools(*b.server, *b.editor);
    Editor& editor = *b.editor;
    morvel::String error;
    const std::int32_t base = editor.mediaPool.importFile(morvel::String(movies().base), error);
    const std::int32_t inset = editor.mediaPool.importFile(morvel::String(movies().inset), error);
    Sequence& s = editor.sequence;
    s.width = kWidth;
    s.height = kHeight;
    s.fps = kFps;
    s.video.resize(2);
    s.video[0].clips = {videoClip(1, base)};
    Clip corner = videoClip(2, inset);
    // A reference into corner's own effect, so the values must be set before corner is copied into
    // the track below.
    auto& motion = corner.findEffect(EffectType::motion)->params;
    // 40 % of 1920x1080 is 768x432, and the offsets move its centre from (960, 540) to (1440,
    // 270). meltXml() works out the same rectangle, so a change here needs one there.
    motion[MotionParam::scale].value = 40;
    motion[MotionParam::positionX].value = 480;
    motion[MotionParam::positionY].value = -270;
    s.video[1].clips = {corner};
    RandomFrames random;
    for (auto _ : state) {
        // Doubled braces are fmt's escape for literal ones; the two single pairs take the frame
        // and the width. The message is built inside the timing, as each call asks for another
        // frame.
        const std::string message = fmt::format(
            R"({{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{{"name":"render_frame","arguments":{{"frame":{},"width":{}}}}}}})",
            random.next(), kWidth);
        mcp::Session session;
        const morvel::String reply = b.server->handle(message, session);
        // A reply without a picture would otherwise be timed as a very quick frame.
        if (reply.toStringView().find("image/jpeg") == std::string_view::npos) {
            state.SkipWithError("render_frame gave no picture");
            break;
        }
    }
    state.SetLabel("render_frame, JPEG and Base64 included, CPU compositor");
}

// The same timeline for MLT: the movie, the inset through an affine transition at the same place.
std::string meltXml() {
    // Multiplying first matters in integers, as 40 / 100 alone is 0. With w = 768 and h = 432 the
    // rect below becomes x = 960 + 480 - 384 = 1056 and y = 540 - 270 - 216 = 54.
    const int w = kWidth * 40 / 100, h = kHeight * 40 / 100;
    return fmt::format(
        R"(<mlt><profile width="{}" height="{}" frame_rate_num="{}" frame_rate_den="1" progressive="1"
  sample_aspect_num="1" sample_aspect_den="1" display_aspect_num="16" display_aspect_den="9" colorspace="709"/>
<producer id="base"><property name="resource">{}</property></producer>
<producer id="inset"><property name="resource">{}</property></producer>
<tractor id="main"><multitrack><track producer="base"/><track producer="inset"/></multitrack>
<transition><property name="mlt_service">affine</property><property name="a_track">0</property>
<property name="b_track">1</property><property name="rect">{} {} {} {} 1</property></transition></tractor></mlt>)",
        kWidth, kHeight, kFps, movies().base, movies().inset, kWidth / 2 + 480 - w / 2, kHeight / 2 - 270 - h / 2, w,
        h);
}

void mlt(benchmark::State& state) {
    if (!movies().ok()) {
        state.SkipWithError("ffmpeg could not make the movies");
        return;
    }
    // Static, so that the factory starts once however often the library calls this function; it
    // must be up before a producer is asked for.
    static mlt_repository repository = mlt_factory_init(nullptr);
    if (repository == nullptr) {
        state.SkipWithError("MLT did not start");
        return;
    }
    mlt_profile profile = mlt_profile_init(nullptr);
    const std::string xml = meltXml();
    mlt_producer producer = mlt_factory_producer(profile, "xml-string", xml.c_str());
    if (producer == nullptr) {
        mlt_profile_close(profile);
        state.SkipWithError("MLT did not read the timeline");
        return;
    }
    RandomFrames random;
    for (auto _ : state) {
        // Seeking only sets the position; the frame is then fetched from the producer's service
        // and its picture made by mlt_frame_get_image.
        mlt_producer_seek(producer, mlt_position(random.next()));
        mlt_frame frame = nullptr;
        mlt_service_get_frame(MLT_PRODUCER_SERVICE(producer), &frame, 0);
        // Format, width and height go in as the request and come back as what MLT delivered, which
        // is why the width is tested afterwards.
        mlt_image_format format = mlt_image_rgba;
        int width = kWidth, height = kHeight;
        std::uint8_t* image = nullptr;
        // The image belongs to the frame: it is not freed here and is gone after mlt_frame_close,
        // so it is used before that.
        const bool got = frame != nullptr && mlt_frame_get_image(frame, &image, &format, &width, &height, 0) == 0;
        benchmark::DoNotOptimize(image);
        if (frame != nullptr)
            mlt_frame_close(frame);
        if (!got || width != kWidth) {
            state.SkipWithError("MLT gave no picture");
            break;
        }
    }
    // The producer was made with this profile, so it is closed first.
    mlt_producer_close(producer);
    mlt_profile_close(profile);
    state.SetLabel("mlt_frame_get_image, RGBA, the producer kept");
}

}  // namespace

// A dozen random frames a run: one frame says little of a scrub.
BENCHMARK(ours)->Name("Scrub1080p:ardel")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
// Wall time counts work done on other threads too, which the calling thread's CPU time would miss.
BENCHMARK(mlt)->Name("Scrub1080p:mlt")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);
