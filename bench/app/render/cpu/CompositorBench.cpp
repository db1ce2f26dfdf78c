// Whole frames of a 1080p sequence through the CPU compositor against the nearest libavfilter
// graph (movie, scale, rotate, overlay, blend, boxblur, drawtext, drawbox) on the same files,
// one graph thread; both decode the H.264 movie forward frame by frame. Scenes of 1, 4 and 8
// layers at monitor width (960) and export width (1920); frames per second are printed as
// counters; the one-layer scene also against MLT's melt. The same scenes through the GPU
// compositor, with the CPU compositor as its peer (on llvmpipe a sanity figure only). Beside them: a ten-line title against cairo filling the same text's glyph paths,
// and the frame key of a 50-layer frame (no peer).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

extern "C" {  // after <cstdint>, which libavutil needs in C++
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavutil/frame.h>
}

#include "app/model/values/EffectParams.h"
#include "app/render/cpu/Compositor.h"
#include "app/render/cpu/GraphicLayers.h"
#include "app/render/cpu/LayerPlan.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/render/worker/FrameFingerprint.h"
#include "bench/support/SharedFixtures.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "framework/metal/Device.h"

namespace {

namespace fs = std::filesystem;
using namespace ardel;

using Clock = std::chrono::steady_clock;

// Every side times its own frames (melt can only be timed from outside), so that the rows of
// one case carry one name.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int kFps = 30;
constexpr int kMovieFrames = 150;
// The movie starts here on the timeline, inside the dissolve of the 8-layer scene.
constexpr std::int64_t kMovieStart = 200;

// The media files, made once with the ffmpeg program: a 1080p testsrc2 movie and three stills.
struct Files {
    std::string movie;
    std::string stills[3];
    std::string font;
    bool ok = false;

    Files() {
        // Shared by the rounds of a run: the movie alone takes seconds to encode.
        const auto make = [](const std::string& name, const std::string& input, const std::string& extra) {
            return benchpeer::sharedFile(name,
                                         [&](const fs::path& out) {
                                             const std::string command =
                                                 fmt::format("ffmpeg -nostdin -v error -y -f lavfi -i {} {} '{}'",
                                                             input, extra, out.string());
                                             return std::system(command.c_str()) == 0;
                                         })
                .string();
        };
        movie = make("compositor-movie.mp4", fmt::format("testsrc2=size=1920x1080:rate={}", kFps),
                     fmt::format("-frames:v {} -c:v libx264 -pix_fmt yuv420p -g 30", kMovieFrames));
        stills[0] = make("compositor-bars.png", "smptehdbars=size=1920x1080", "-frames:v 1");
        stills[1] = make("compositor-mandel.png", "mandelbrot=size=1280x720", "-frames:v 1");
        stills[2] = make("compositor-rgb.png", "rgbtestsrc=size=1280x720", "-frames:v 1");
        ok = !movie.empty() && !stills[0].empty() && !stills[1].empty() && !stills[2].empty();
        if (FILE* p = ::popen("fc-match -f '%{file}' sans:bold", "r")) {
            char buffer[512] = {};
            if (std::fgets(buffer, sizeof buffer, p) != nullptr)
                font = buffer;
            ::pclose(p);
        }
    }
};

const Files& files() {
    static const Files f;
    return f;
}

// The files as project media: the movie as id 1, the stills as 2, 3 and 4.
class FileMedia : public MediaAccess {
public:
    FileMedia() {
        add(1, MediaKind::video, files().movie, 1920, 1080);
        for (int i = 0; i < 3; ++i) {
            const morvel::Image picture = morvel::ImageFileFormat::loadFrom(morvel::File(files().stills[i]));
            add(2 + i, MediaKind::image, files().stills[i], picture.getWidth(), picture.getHeight());
            pictures_[2 + i] = picture.convertedToFormat(morvel::Image::ARGB);
        }
    }
    std::optional<MediaInfo> info(std::int32_t id) override {
        const auto it = records_.find(id);
        return it == records_.end() ? std::nullopt : std::optional<MediaInfo>(it->second);
    }
    morvel::Image image(std::int32_t id) override { return pictures_[id]; }
    morvel::String videoPath(std::int32_t id, bool) override { return records_.at(id).path; }
    std::unique_ptr<morvel::VideoReader> openVideo(std::int32_t id, bool) override {
        morvel::String error;
        return morvel::VideoReader::open(records_.at(id).path, error);
    }

private:
    void add(std::int32_t id, MediaKind kind, const std::string& path, int width, int height) {
        MediaInfo& info = records_[id];
        info.id = id;
        info.kind = kind;
        info.path = morvel::String(path);
        info.width = width;
        info.height = height;
        info.hasVideo = true;
        info.duration = double(kMovieFrames) / kFps;
    }
    std::map<std::int32_t, MediaInfo> records_;
    std::map<std::int32_t, morvel::Image> pictures_;
};

Clip clipOf(std::int32_t id, ClipKind kind, std::int32_t media = 0) {
    Clip c;
    c.id = id;
    c.kind = kind;
    c.start = 0;
    c.dur = 100000;
    c.media = media;
    c.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
    return c;
}

void place(Clip& clip, double x, double y, double scale, double rotation = 0) {
    auto& m = clip.findEffect(EffectType::motion)->params;
    m[MotionParam::positionX].value = x;
    m[MotionParam::positionY].value = y;
    m[MotionParam::scale].value = scale;
    m[MotionParam::rotation].value = rotation;
}

void setOpacity(Clip& clip, double percent, BlendMode mode) {
    auto& o = clip.findEffect(EffectType::opacity)->params;
    o[OpacityParam::opacity].value = percent;
    o[OpacityParam::blendMode].value = double(mode);
}

Clip title(std::int32_t id, const char* text, double size) {
    Clip c = clipOf(id, ClipKind::text);
    c.text.text = text;
    c.text.size = size;
    c.text.stroke = 4;
    c.text.shadow = true;
    return c;
}

// The scenes of 1, 4 and 8 layers; the ffmpeg graph below builds the same pictures.
Sequence scene(int layers) {
    Sequence s;
    s.width = 1920;
    s.height = 1080;
    s.fps = kFps;
    const auto track = [&s](std::vector<Clip> clips) {
        Track t;
        t.id = 100 + std::int32_t(s.video.size());
        t.clips = std::move(clips);
        s.video.push_back(std::move(t));
    };
    Clip movie = clipOf(1, ClipKind::video, 1);
    movie.start = kMovieStart;
    movie.dur = kMovieFrames;
    track({movie});
    if (layers >= 4) {
        Clip bars = clipOf(2, ClipKind::video, 2);
        place(bars, -400, -200, 40, 15);
        track({bars});
        track({title(3, "Ardel", 120)});
        Clip multiply = clipOf(4, ClipKind::video, 3);
        setOpacity(multiply, 60, BlendMode::multiply);
        track({multiply});
    }
    if (layers >= 8) {
        Clip blurred = clipOf(5, ClipKind::video, 4);
        place(blurred, 500, 250, 40);
        Effect blur = Effect::make(EffectType::gaussianBlur);
        blur.params[GaussianBlurParam::blurriness].value = 20;
        blurred.effects.push_back(blur);
        track({blurred});
        // A dissolve across a cut that lasts the whole run: two layers, both partly shown.
        Clip from = clipOf(6, ClipKind::video, 3), to = clipOf(7, ClipKind::video, 4);
        from.dur = 1000;
        to.start = 1000;
        to.dur = 1000;
        to.tin = {TransitionType::crossDissolve, 1998};
        place(from, 0, 300, 30);
        place(to, 0, 300, 30);
        track({from, to});
        Clip box = clipOf(8, ClipKind::shape);
        box.shape.w = 400;
        box.shape.h = 120;
        place(box, 600, -380, 100);
        track({box});
    }
    return s;
}

void ours(benchmark::State& state) {
    if (!files().ok) {
        state.SkipWithError("ffmpeg could not make the media");
        return;
    }
    const int layers = int(state.range(0)), width = int(state.range(1));
    FileMedia media;
    const Sequence s = scene(layers);
    for (const double t : {kMovieStart + 0.5, kMovieStart + kMovieFrames - 0.5})
        if (planLayers(s, t, 1920, 1080).size() != std::size_t(layers)) {
            state.SkipWithError("the scene does not have its layers");
            return;
        }
    Compositor compositor(media);
    std::int64_t frame = kMovieStart;
    for (auto _ : state) {
        const auto start = Clock::now();
        morvel::Image image = compositor.render(s, frame, width, width * 9 / 16, width >= 1920 ? 257 : 256);
        benchmark::DoNotOptimize(image);
        state.SetIterationTime(secondsSince(start));
        frame = frame + 1 < kMovieStart + kMovieFrames ? frame + 1 : kMovieStart;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The scene through the GPU compositor (ours) or the CPU compositor (its peer), one frame per
// iteration with the movie decoding forward.
template <bool onGpu>
void gpuCase(benchmark::State& state) {
    if (!files().ok) {
        state.SkipWithError("ffmpeg could not make the media");
        return;
    }
    // Measured on any device, llvmpipe included, which the application itself counts as no GPU.
    if (onGpu && !morvel::metal::isAvailable()) {
        state.SkipWithError("no GPU device");
        return;
    }
    const int layers = int(state.range(0)), width = int(state.range(1));
    FileMedia media;
    const Sequence s = scene(layers);
    std::unique_ptr<GpuCompositor> gpu = onGpu ? std::make_unique<GpuCompositor>(media) : nullptr;
    std::unique_ptr<Compositor> cpu = onGpu ? nullptr : std::make_unique<Compositor>(media);
    std::int64_t frame = kMovieStart;
    for (auto _ : state) {
        const auto start = Clock::now();
        morvel::Image image =
            gpu ? gpu->render(s, frame, width, width * 9 / 16) : cpu->render(s, frame, width, width * 9 / 16, 256);
        benchmark::DoNotOptimize(image);
        state.SetIterationTime(secondsSince(start));
        frame = frame + 1 < kMovieStart + kMovieFrames ? frame + 1 : kMovieStart;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(onGpu ? GpuCompositor::deviceName().toStdString() : "CPU compositor");
}

// The same scene as one libavfilter graph; each iteration pulls one frame from its sink.
std::string graphFor(int layers, int width) {
    const int height = width * 9 / 16;
    const double s = width / 1920.0;
    const auto still = [&](int i, double scale) {
        return fmt::format("movie='{}',loop=loop=-1:size=1,scale={}:-1,format=bgra", files().stills[i],
                           int(std::lround(scale * 1920 * s)));
    };
    std::string g = fmt::format("movie='{}':loop=0,scale={}:{},format=bgra[base];", files().movie, width, height);
    std::string top = "base";
    if (layers >= 4) {
        // The bars fill 1920 wide at full size; 40 % of that, turned 15 degrees.
        g += still(0, 0.4) + ",rotate=15*PI/180:ow=rotw(15*PI/180):oh=roth(15*PI/180):c=none[bars];";
        g += fmt::format("[{}][bars]overlay=x={}-w/2:y={}-h/2[l2];", top, int(560 * s), int(340 * s));
        g += fmt::format(
            "[l2]drawtext=fontfile='{}':text=Ardel:fontsize={}:fontcolor=white:borderw={}:"
            "shadowx={}:shadowy={}:x=(w-tw)/2:y=(h-th)/2[l3];",
            files().font, int(120 * s), std::max(int(4 * s), 1), int(4 * s), int(4 * s));
        g += still(1, 1.0) + fmt::format(",scale={}:{}[mul];", width, height);
        g += "[l3][mul]blend=all_mode=multiply:all_opacity=0.6[l4];";
        top = "l4";
    }
    if (layers >= 8) {
        g += still(2, 0.4) + fmt::format(",boxblur={0}:3:{0}:3:{0}:3[blur];", std::max(int(10 * s), 1));
        g += fmt::format("[{}][blur]overlay=x={}-w/2:y={}-h/2[l5];", top, int(1460 * s), int(790 * s));
        g += still(1, 0.3) + "[d1];" + still(2, 0.3) + "[d2];[d1][d2]blend=all_mode=normal:all_opacity=0.5[dis];";
        g += fmt::format("[l5][dis]overlay=x={}-w/2:y={}-h/2[l7];", int(960 * s), int(840 * s));
        g += fmt::format("[l7]drawbox=x={}:y={}:w={}:h={}:color=0x2d8ceb:t=fill[l8];", int(1360 * s), int(100 * s),
                         int(400 * s), int(120 * s));
        top = "l8";
    }
    return g + fmt::format("[{}]buffersink@out", top);
}

void ffmpeg(benchmark::State& state) {
    if (!files().ok) {
        state.SkipWithError("ffmpeg could not make the media");
        return;
    }
    AVFilterGraph* graph = avfilter_graph_alloc();
    graph->nb_threads = 1;
    AVFilterInOut *inputs = nullptr, *outputs = nullptr;
    const std::string text = graphFor(int(state.range(0)), int(state.range(1)));
    AVFilterContext* sink = nullptr;
    if (avfilter_graph_parse2(graph, text.c_str(), &inputs, &outputs) >= 0 &&
        avfilter_graph_config(graph, nullptr) >= 0)
        sink = avfilter_graph_get_filter(graph, "buffersink@out");
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (sink == nullptr) {
        state.SkipWithError(("the filter graph did not build: " + text).c_str());
        avfilter_graph_free(&graph);
        return;
    }
    AVFrame* frame = av_frame_alloc();
    for (auto _ : state) {
        const auto start = Clock::now();
        if (av_buffersink_get_frame(sink, frame) < 0) {
            state.SkipWithError("the graph gave no frame");
            break;
        }
        av_frame_unref(frame);
        state.SetIterationTime(secondsSince(start));
    }
    av_frame_free(&frame);
    avfilter_graph_free(&graph);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("one graph thread");
}

// MLT's melt on the one-layer scene (the movie alone), one thread, as a child process: the
// time of 60 more frames, so that start-up does not count. Measured once per width. melt now
// and then sleeps on after its consumer has stopped: a bounded run fails the row instead of
// stalling the pass.
double meltSecondsPerFrame(int width) {
    static std::map<int, double> measured;
    if (const auto it = measured.find(width); it != measured.end())
        return it->second;
    const auto run = [&](int frames) {
        const std::string command = fmt::format(
            "timeout 300 melt -silent '{}' in=0 out={} -consumer avformat:/dev/null f=rawvideo pix_fmt=bgra width={} "
            "height={} real_time=-1 >/dev/null 2>&1",
            files().movie, frames - 1, width, width * 9 / 16);
        const auto start = Clock::now();
        return std::system(command.c_str()) == 0 ? secondsSince(start) : -1.0;
    };
    const double few = run(10), more = run(70);
    return measured[width] = few > 0 && more > few ? (more - few) / 60 : -1;
}

void melt(benchmark::State& state) {
    const double seconds = files().ok ? meltSecondsPerFrame(int(state.range(1))) : -1;
    if (seconds <= 0) {
        state.SkipWithError("melt could not be timed");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(seconds);
    state.counters["fps"] = 1 / seconds;
    state.SetLabel("melt child process, one thread");
}

const char* const kTenLines =
    "Ardel\nThe quick brown fox\njumps over the lazy dog\n0123456789\nTitles and shapes\n"
    "Cross Dissolve\nGaussian Blur\nTrack Matte Key\nNested sequences\nThe end";

void titleOurs(benchmark::State& state) {
    Clip c = clipOf(1, ClipKind::text);
    c.text.text = kTenLines;
    c.text.size = 72;
    for (auto _ : state) {
        morvel::Image image = renderGraphicLayer(c, 1920, 1080, 1, 0);
        benchmark::DoNotOptimize(image);
    }
}

void titleCairo(benchmark::State& state) {
    const std::string text = kTenLines;
    std::vector<std::string> lines;
    for (std::size_t at = 0, next = 0; at <= text.size(); at = next + 1) {
        next = text.find('\n', at);
        if (next == std::string::npos)
            next = text.size();
        lines.push_back(text.substr(at, next - at));
    }
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
        cairo_t* cr = cairo_create(surface);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 72);
        cairo_set_source_rgb(cr, 1, 1, 1);
        double y = 540 - 72 * 1.2 * double(lines.size()) / 2;
        for (const std::string& line : lines) {
            cairo_text_extents_t extents;
            cairo_text_extents(cr, line.c_str(), &extents);
            cairo_move_to(cr, 960 - extents.x_advance / 2, y += 72 * 1.2);
            cairo_text_path(cr, line.c_str());
        }
        cairo_fill(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    state.SetLabel("text_path + fill");
}

// 50 layers of varied clips, each with Motion, Opacity and a keyframe.
void frameKey(benchmark::State& state) {
    FileMedia media;
    Sequence s;
    s.width = 1920;
    s.height = 1080;
    for (int i = 0; i < 50; ++i) {
        Track t;
        t.id = 100 + i;
        Clip c = i % 3 == 0   ? clipOf(i + 1, ClipKind::video, 1 + i % 4)
                 : i % 3 == 1 ? title(i + 1, "Ardel", 40)
                              : clipOf(i + 1, ClipKind::shape);
        c.findEffect(EffectType::opacity)->params[OpacityParam::opacity].keys = {{0, 100}, {100, 50}};
        place(c, i * 10, i * 5, 50 + i);
        t.clips = {c};
        s.video.push_back(t);
    }
    const FrameFingerprint fingerprint(s, media);
    std::int64_t frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fingerprint.key(frame));
        frame = (frame + 1) % 100;
    }
}

const bool registered = [] {
    using Run = void (*)(benchmark::State&);
    for (const auto& [name, run, layers] :
         {std::tuple<const char*, Run, std::vector<std::int64_t>>{"Compose:ardel", ours, {1, 4, 8}},
          {"Compose:ffmpeg", ffmpeg, {1, 4, 8}},
          {"Compose:melt", melt, {1}}})
        benchmark::RegisterBenchmark(name, run)
            ->ArgsProduct({layers, {960, 1920}})
            ->ArgNames({"layers", "width"})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    for (const auto& [name, run] :
         {std::pair<const char*, Run>{"GpuCompose:ardel", gpuCase<true>}, {"GpuCompose:cpu", gpuCase<false>}})
        benchmark::RegisterBenchmark(name, run)
            ->ArgsProduct({{1, 4, 8}, {1920}})
            ->ArgNames({"layers", "width"})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TenLineTitle:ardel", titleOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TenLineTitle:cairo", titleCairo)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FrameKey50Layers:ardel", frameKey)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
