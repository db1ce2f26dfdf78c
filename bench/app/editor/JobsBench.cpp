// The editor's background jobs against doing their work directly.
//   Proxy60s1080p: the proxy job on one minute of 1080p at 25 fps, against
//     `ffmpeg -vf scale=960:-2 -c:v libx264 -b:v 6M` on the same file (a separate process, as
//     a user would run it).
//   RenderInToOut250: render In to Out of 250 heavy 1080p frames (three layers, one blurred)
//     into an empty cache, against the compositor rendering the same frames and libjpeg (the
//     library of `cjpeg -quality 90`) writing each to a file, on one thread.
//   TimerTick5Jobs: one timer tick while five jobs run (three analyses, a render and a proxy
//     job, none finishing), against an idle tick.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "app/editor/internal/JobRecords.h"
#include "app/render/AnyCompositor.h"
#include "app/render/worker/FrameFingerprint.h"
#include "bench/support/QuickPass.h"
#include "bench/support/RunCommand.h"
#include "bench/support/SharedFixtures.h"
#include "framework/audio/devices/NullAudioDevices.h"

namespace {

using namespace ardel;
namespace fs = std::filesystem;
using benchpeer::runCommand;

// The quick pass measures a sixth of the proxy and a fifth of the render.
int proxySeconds() {
    return benchpeer::quickPass() ? 10 : 60;
}
int renderFrames() {
    return benchpeer::quickPass() ? 50 : 250;
}

// Never destroyed, so that the exit handler still finds it.
const fs::path& workFolder() {
    static const fs::path* folder = [] {
        auto* p = new fs::path(fs::temp_directory_path() / fmt::format("ardel-jobs-bench-{}", getpid()));
        fs::create_directories(*p);
        std::atexit([] { fs::remove_all(workFolder()); });
        return p;
    }();
    return *folder;
}

// Shared by the rounds of a run.
const std::string& source1080p() {
    static const std::string path =
        benchpeer::sharedFile(fmt::format("jobs-source-{}s.mp4", proxySeconds()), [](const fs::path& file) {
            const bool made =
                runCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            fmt::format("testsrc2=s=1920x1080:r=25:d={}", proxySeconds()), "-c:v", "libx264", "-preset",
                            "veryfast", "-b:v", "8M", "-pix_fmt", "yuv420p", file.string()});
            if (!made)
                std::fprintf(stderr, "could not make the source movie\n");
            return made;
        }).string();
    return path;
}

std::unique_ptr<Editor> headlessEditor() {
    ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
    ::setenv("MORVEL_NO_GPU", "1", 1);
    ::setenv("ARDEL_CACHE_DIR", (workFolder() / "cache").c_str(), 1);
    morvel::nullaudio::setDevices({}, "", "");
    return std::make_unique<Editor>();
}

void runTimer(Editor& e) {
    while (e.proxyJob || e.renderJob || !e.analyses.empty()) {
        e.timerCallback();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void proxyOurs(benchmark::State& state) {
    auto e = headlessEditor();
    morvel::String error;
    const std::int32_t id = e->mediaPool.importFile(morvel::String(source1080p()), error);
    for (auto _ : state) {
        e->createProxies({id});
        runTimer(*e);
    }
    if (e->mediaPool.info(id)->proxy.isEmpty())
        state.SkipWithError("no proxy was written");
}

void proxyFfmpeg(benchmark::State& state) {
    const std::string out = (workFolder() / "ffmpeg-proxy.mov").string();
    for (auto _ : state)
        if (!runCommand({"ffmpeg", "-v", "error", "-y", "-i", source1080p(), "-vf", "scale=960:-2", "-c:v", "libx264",
                         "-b:v", "6M", "-an", out}))
            state.SkipWithError("ffmpeg failed");
}

// Three layers at every frame, the top one blurred: every frame is heavy.
Sequence heavySequence() {
    Sequence s = Sequence::makeDefault();
    s.fps = 25.0;
    for (std::int32_t track = 0; track < 3; ++track) {
        Clip c;
        c.id = track + 1;
        c.kind = ClipKind::colour;
        c.dur = renderFrames();
        c.colour = 0x80204080u + std::uint32_t(track) * 0x00203010u;
        c.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
        c.effects[0].params[2].keys = {{0, 100.0}, {renderFrames(), 60.0}};  // a new picture each frame
        if (track == 2)
            c.effects.push_back(Effect::make(EffectType::gaussianBlur));
        s.video[std::size_t(track)].clips = {c};
    }
    return s;
}

void renderOurs(benchmark::State& state) {
    auto e = headlessEditor();
    e->sequence = heavySequence();
    e->sequenceDidChange(true);
    for (auto _ : state) {
        state.PauseTiming();
        e->deleteRenderFiles();
        state.ResumeTiming();
        e->renderInToOut();
        runTimer(*e);
    }
    if (e->jobMessage.toStdString() != fmt::format("Rendered {} frames", renderFrames()))
        state.SkipWithError(e->jobMessage.toStdString().c_str());
}

void writeJpeg(const morvel::Image& image, const std::string& file) {
    const auto bitmap = image.getBitmapDataForReading();
    std::vector<std::uint8_t> row(std::size_t(image.getWidth()) * 3);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = JDIMENSION(image.getWidth());
    c.image_height = JDIMENSION(image.getHeight());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        const std::uint8_t* line = bitmap.getLinePointer(int(c.next_scanline));
        for (int x = 0; x < image.getWidth(); ++x) {  // BGRA in memory
            row[std::size_t(x) * 3] = line[x * 4 + 2];
            row[std::size_t(x) * 3 + 1] = line[x * 4 + 1];
            row[std::size_t(x) * 3 + 2] = line[x * 4];
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&c, &rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
}

void renderPeer(benchmark::State& state) {
    auto e = headlessEditor();
    e->sequence = heavySequence();
    const Sequence frozen = e->sequence;
    const fs::path folder = workFolder() / "peer-frames";
    fs::create_directories(folder);
    AnyCompositor compositor(e->mediaPool, true);
    compositor.setLibrary(e->library());
    for (auto _ : state)
        for (std::int64_t f = 0; f < renderFrames(); ++f)
            writeJpeg(compositor.render(frozen, f, 1920, 1080, Compositor::Options(Compositor::Options::kHighQuality)),
                      (folder / fmt::format("{:016x}.jpg", f)).string());
}

// Records whose workers never finish: the tick polls them as running jobs.
void addRunningJobs(Editor& e) {
    for (const std::int32_t kind : {0, 1, 2}) {
        auto job = std::make_unique<Editor::Analysis>();
        job->kind = kind;
        job->clipId = kind + 1;
        job->tag = e.jobTag();
        e.analyses.push_back(std::move(job));
    }
    e.renderJob = std::make_unique<Editor::RenderJob>();
    e.renderJob->tag = e.jobTag();
    e.proxyJob = std::make_unique<Editor::ProxyJob>();
    e.proxyJob->tag = e.jobTag();
}

void tick(benchmark::State& state, bool withJobs) {
    auto e = headlessEditor();
    if (withJobs)
        addRunningJobs(*e);
    for (auto _ : state)
        e->timerCallback();
    e->analyses.clear();
    e->renderJob.reset();
    e->proxyJob.reset();
}

}  // namespace

BENCHMARK(proxyOurs)->Name("Proxy60s1080p:ardel")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(proxyFfmpeg)->Name("Proxy60s1080p:ffmpeg")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(renderOurs)->Name("RenderInToOut250:ardel")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(renderPeer)->Name("RenderInToOut250:compositor+libjpeg")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(tick, jobs, true)->Name("TimerTick5Jobs:ardel")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tick, idle, false)->Name("TimerTick5Jobs:idle tick")->Unit(benchmark::kMicrosecond);
