// Shuttle, reverse play and a ruler drag in the program monitor on the CPU compositor: a
// two-layer 1080p30 timeline (a testsrc2 movie, another one over it at 40 % in the corner, a key
// frame every second) in a monitor whose picture is 682 × 384, rendered at 1364 × 767 as its
// "Full" quality asks.
// - Shuttle: 2×, 4× and −1× for 10 s (5 s in the quick pass) on the engine's own clock. The
//   counters give the frames due and shown, their share and, for ours, the widest gap between two
//   frames shown. Ours counts as the monitor's dropped-frames badge does (every frame the
//   playhead passes is due, so 2× is due 60 a second); the peer is MLT's null consumer with
//   real_time=1 (the consumer of `melt -consumer null real_time=1`), linked in, whose due frames
//   are its consumer's, 30 a second. The two counts of due frames differ, so the time of a run is
//   its length × 30 ÷ the frames shown a second (the length itself at 30 a second): the ratio
//   compares the distinct pictures that reach the screen.
// - A ruler drag: after the press (a frame far from the last one), the scrub path asked for
//   frames one to five apart, forward and then back, 80 steps, each waiting for its picture:
//   the time of a step (a counter, with the widest) is how long a drag waits for a new frame. The peer seeks MLT's producer over the same frames and takes its image at the
//   same size.
#include <benchmark/benchmark.h>
#include <framework/mlt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/model/values/EffectParams.h"
#include "app/monitors/ProgramMonitor.h"
#include "bench/support/QuickPass.h"
#include "bench/support/RunCommand.h"
#include "bench/support/SharedFixtures.h"
#include "framework/system/MessageLoop.h"

namespace {

namespace fs = std::filesystem;
using namespace ardel;

constexpr int kWidth = 1920, kHeight = 1080, kFps = 30;
// The monitor's picture, 682 × 384, rendered at twice that at the "Full" quality it starts with.
constexpr int kPictureWidth = 682, kPictureHeight = 384;
constexpr int kRenderWidth = 1364, kRenderHeight = 767;

double playSeconds() {
    return benchpeer::quickPass() ? 5.0 : 10.0;
}

// Long enough for 4× over the whole run, and for reverse play from its middle.
int movieSeconds() {
    return int(4.0 * playSeconds()) + 2;
}

std::string movie(const std::string& name, const std::string& look) {
    return benchpeer::sharedFile(fmt::format("shuttle-{}-{}.mp4", name, movieSeconds()),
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

const Movies& movies() {
    static const Movies* m = new Movies;
    return *m;
}

std::int64_t frames() {
    return std::int64_t(movieSeconds()) * kFps;
}

Clip videoClip(std::int32_t id, std::int32_t media) {
    Clip c;
    c.id = id;
    c.kind = ClipKind::video;
    c.media = media;
    c.dur = frames();
    c.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
    return c;
}

// One editor on the timeline, and a monitor whose picture is 682 × 384.
struct Fixture {
    Fixture() {
        ::unsetenv("DISPLAY");
        ::setenv("MORVEL_NO_GPU", "1", 1);
        ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
        editor = std::make_unique<Editor>();
        if (!movies().ok())
            return;
        morvel::String error;
        const std::int32_t base = editor->mediaPool.importFile(morvel::String(movies().base), error);
        const std::int32_t inset = editor->mediaPool.importFile(morvel::String(movies().inset), error);
        Sequence& s = editor->sequence;
        s.width = kWidth;
        s.height = kHeight;
        s.fps = kFps;
        s.video.resize(2);
        s.video[0].clips = {videoClip(1, base)};
        Clip corner = videoClip(2, inset);
        auto& motion = corner.findEffect(EffectType::motion)->params;
        motion[MotionParam::scale].value = 40;
        motion[MotionParam::positionX].value = 480;
        motion[MotionParam::positionY].value = -270;
        s.video[1].clips = {corner};
        monitor = std::make_unique<ProgramMonitor>(*editor);
        // The picture fills the video area: 6 px of margin around it, 78 px of controls below.
        monitor->setSize(kPictureWidth + 12, kPictureHeight + 12 + 78);
        ok = monitor->renderSize() == std::pair<int, int>{kRenderWidth, kRenderHeight};
    }

    std::unique_ptr<Editor> editor;
    std::unique_ptr<ProgramMonitor> monitor;
    bool ok = false;
};

Fixture& fixture() {
    static Fixture* shared = new Fixture;
    return *shared;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void pumpFor(double seconds, const std::function<void()>& each) {
    const double start = morvel::nowSeconds();
    while (morvel::nowSeconds() - start < seconds) {
        morvel::MessageLoop::getInstance().runFor(1);
        each();
    }
}

void pumpUntil(const std::function<bool()>& done) {
    while (!done())
        morvel::MessageLoop::getInstance().runFor(1);
}

// The shuttle presses for a speed: L once per doubling, J once for −1×.
void startShuttle(Editor& editor, int speed) {
    if (speed < 0) {
        editor.shuttle(-1);
        return;
    }
    for (int s = 1; s <= speed; s *= 2)
        editor.shuttle(1);
}

void report(benchmark::State& state, double due, double shown, double widest) {
    state.SetIterationTime(playSeconds() * kFps / std::max(shown / playSeconds(), 0.1));
    state.counters["due"] = due;
    state.counters["shown"] = shown;
    state.counters["shown_of_due"] = shown / std::max(due, 1.0);
    state.counters["shown_per_s"] = shown / playSeconds();
    state.counters["widest_gap_ms"] = widest * 1000.0;
}

void ShuttleOurs(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("ffmpeg or the monitor's layout failed");
    const int speed = int(state.range(0));
    for (auto _ : state) {
        // Reverse play runs down from the middle; forward play from the start.
        f.editor->setPlayhead(speed < 0 ? std::int64_t(playSeconds() * kFps) + kFps : 0);
        pumpUntil([&] { return f.monitor->lastFrame == f.editor->playhead; });
        startShuttle(*f.editor, speed);
        int shownBefore = 0;
        double lastShown = morvel::nowSeconds(), widest = 0.0;
        pumpFor(playSeconds(), [&] {
            if (f.monitor->shownFrames != shownBefore) {
                const double now = morvel::nowSeconds();
                widest = std::max(widest, now - lastShown);
                lastShown = now;
                shownBefore = f.monitor->shownFrames;
            }
        });
        const double due = f.monitor->expectedFrames, shown = f.monitor->shownFrames;
        f.editor->stopPlayback();
        report(state, due, shown, widest);
    }
    state.SetLabel(
        "program monitor 682 x 384 at Full (1364 x 767), CPU compositor; due: every frame the playhead passes");
}

// The same timeline for MLT: the movie, the inset through an affine transition at the same place.
std::string meltXml() {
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

struct Mlt {
    mlt_profile profile = nullptr;
    mlt_producer producer = nullptr;

    Mlt() {
        static mlt_repository repository = mlt_factory_init(nullptr);
        if (repository == nullptr || !movies().ok())
            return;
        profile = mlt_profile_init(nullptr);
        const std::string xml = meltXml();
        producer = mlt_factory_producer(profile, "xml-string", xml.c_str());
    }
    ~Mlt() {
        if (producer != nullptr)
            mlt_producer_close(producer);
        if (profile != nullptr)
            mlt_profile_close(profile);
    }
};

struct MeltCounts {
    std::atomic<int> rendered{0};
};

void countRendered(mlt_properties, void* counts, mlt_event_data) {
    ++static_cast<MeltCounts*>(counts)->rendered;
}

void ShuttleMelt(benchmark::State& state) {
    Mlt mlt;
    if (mlt.producer == nullptr)
        return state.SkipWithError("MLT did not read the timeline");
    const double speed = double(state.range(0));
    for (auto _ : state) {
        mlt_consumer consumer = mlt_factory_consumer(mlt.profile, "null", nullptr);
        if (consumer == nullptr)
            return state.SkipWithError("MLT has no null consumer");
        mlt_properties properties = MLT_CONSUMER_PROPERTIES(consumer);
        mlt_properties_set_int(properties, "real_time", 1);
        mlt_properties_set_int(properties, "width", kRenderWidth);
        mlt_properties_set_int(properties, "height", kRenderHeight);
        MeltCounts counts;
        mlt_events_listen(properties, &counts, "consumer-frame-render", countRendered);
        mlt_producer_seek(mlt.producer, speed < 0 ? mlt_position(playSeconds() * kFps + kFps) : 0);
        mlt_producer_set_speed(mlt.producer, speed);
        mlt_consumer_connect(consumer, MLT_PRODUCER_SERVICE(mlt.producer));
        const mlt_position from = mlt_producer_position(mlt.producer);
        mlt_consumer_start(consumer);
        std::this_thread::sleep_for(std::chrono::duration<double>(playSeconds()));
        const mlt_position to = mlt_consumer_position(consumer);
        mlt_consumer_stop(consumer);
        mlt_consumer_close(consumer);
        mlt_producer_set_speed(mlt.producer, 0);
        // The consumer's frames at 30 a second; each moved the position by the speed.
        const double due = std::max(double(std::abs(to - from)) / std::abs(speed), playSeconds() * kFps);
        report(state, due, std::min(double(counts.rendered.load()), due), 0.0);
        state.counters.erase("widest_gap_ms");
    }
    state.SetLabel("MLT null consumer, real_time=1, 1364 x 767; due: its consumer's 30 a second");
}

// Frames one to five apart: forward over the first half of the walk, back over the second.
std::vector<std::int64_t> dragWalk() {
    std::mt19937 random(20260103);
    std::uniform_int_distribution<int> step(1, 5);
    std::vector<std::int64_t> walk;
    std::int64_t frame = kFps / 2;
    for (int i = 0; i < 40; ++i)
        walk.push_back(frame += step(random));
    for (int i = 0; i < 40; ++i)
        walk.push_back(frame = std::max<std::int64_t>(frame - step(random), 0));
    return walk;
}

void RulerDragOurs(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("ffmpeg or the monitor's layout failed");
    const std::vector<std::int64_t> walk = dragWalk();
    double widest = 0.0;
    for (auto _ : state) {
        f.monitor->scrubTo(double(walk.front() - 1));  // the press
        pumpUntil([&] { return f.monitor->lastFrame == walk.front() - 1; });
        const auto began = std::chrono::steady_clock::now();
        for (const std::int64_t frame : walk) {
            const auto start = std::chrono::steady_clock::now();
            f.monitor->scrubTo(double(frame));
            pumpUntil([&] { return f.monitor->lastFrame == frame; });
            widest = std::max(widest, secondsSince(start));
        }
        state.SetIterationTime(secondsSince(began));
        state.counters["step_ms"] = secondsSince(began) * 1000.0 / double(walk.size());
    }
    state.counters["widest_ms"] = widest * 1000.0;
    state.SetLabel("80 steps of 1 to 5 frames, forward then back; program monitor 682 x 384 at Full");
}

// MLT's picture of the timeline at a position, at the monitor's render size.
bool mltPicture(mlt_producer producer, std::int64_t position) {
    mlt_producer_seek(producer, mlt_position(position));
    mlt_frame frame = nullptr;
    mlt_service_get_frame(MLT_PRODUCER_SERVICE(producer), &frame, 0);
    mlt_image_format format = mlt_image_rgba;
    int width = kRenderWidth, height = kRenderHeight;
    std::uint8_t* image = nullptr;
    const bool got = frame != nullptr && mlt_frame_get_image(frame, &image, &format, &width, &height, 0) == 0;
    benchmark::DoNotOptimize(image);
    if (frame != nullptr)
        mlt_frame_close(frame);
    return got;
}

void RulerDragMlt(benchmark::State& state) {
    Mlt mlt;
    if (mlt.producer == nullptr)
        return state.SkipWithError("MLT did not read the timeline");
    const std::vector<std::int64_t> walk = dragWalk();
    double widest = 0.0;
    for (auto _ : state) {
        if (!mltPicture(mlt.producer, walk.front() - 1))  // the press
            return state.SkipWithError("MLT gave no picture");
        const auto began = std::chrono::steady_clock::now();
        for (const std::int64_t position : walk) {
            const auto start = std::chrono::steady_clock::now();
            if (!mltPicture(mlt.producer, position))
                return state.SkipWithError("MLT gave no picture");
            widest = std::max(widest, secondsSince(start));
        }
        state.SetIterationTime(secondsSince(began));
        state.counters["step_ms"] = secondsSince(began) * 1000.0 / double(walk.size());
    }
    state.counters["widest_ms"] = widest * 1000.0;
    state.SetLabel("mlt_frame_get_image at 1364 x 767 over the same frames");
}

}  // namespace

BENCHMARK(ShuttleOurs)
    ->Name("Shuttle1080p:ours")
    ->Arg(2)
    ->Arg(4)
    ->Arg(-1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(ShuttleMelt)
    ->Name("Shuttle1080p:melt")
    ->Arg(2)
    ->Arg(4)
    ->Arg(-1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(RulerDragOurs)->Name("RulerDrag1080p:ours")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(RulerDragMlt)->Name("RulerDrag1080p:mlt")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
