// The media report of a movie against libavformat opening the same file and reading its
// stream headers (aim: libavformat's time at least half of ours); the shortcut list rebuilt and
// painted per search keystroke (aim: under 2 ms) and the preferences loaded and saved (aim:
// under 1 ms), which have no peer: the aims are a keystroke's and a dialog's budgets.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "app/ui/Preferences.h"
#include "app/ui/PropertySections.h"
#include "app/ui/ShortcutsPanel.h"
#include "framework/graphics/raster/Graphics.h"

namespace {

std::filesystem::path scratch() {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "ardel-bench-ui";
    std::filesystem::create_directories(dir);
    return dir;
}

// Ten seconds of 1080p H.264 with stereo AAC.
const std::string& movie() {
    static const std::string path = [] {
        const std::filesystem::path file = scratch() / "movie_10s.mp4";
        if (!std::filesystem::exists(file)) {
            const std::string command =
                "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=10 -f lavfi -i "
                "sine=frequency=440:sample_rate=48000:d=10 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "
                "-ac 2 '" +
                (scratch() / "making.mp4").string() + "'";
            if (std::system(command.c_str()) == 0)
                std::filesystem::rename(scratch() / "making.mp4", file);
        }
        return file.string();
    }();
    return path;
}

void MediaPropertiesOurs(benchmark::State& state) {
    ardel::MediaInfo info;
    info.path = movie();
    info.name = "movie_10s.mp4";
    info.width = 1920;
    info.height = 1080;
    info.fps = 25;
    info.hasVideo = info.hasAudio = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(ardel::mediaPropertySections(info, ardel::readMediaProperties(info.path), 48000));
}

void MediaPropertiesLibav(benchmark::State& state) {
    const std::string& path = movie();
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0)
            return state.SkipWithError("libavformat cannot open the movie");
        avformat_find_stream_info(format, nullptr);
        benchmark::DoNotOptimize(format->nb_streams);
        avformat_close_input(&format);
    }
}

void ShortcutSearchKeystroke(benchmark::State& state) {
    ardel::ShortcutMap live;
    ardel::ShortcutsPanel panel(live);
    morvel::Image frame(morvel::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    const std::string typed = "cmd + shift";
    std::size_t length = 0;
    for (auto _ : state) {
        length = length == typed.size() ? 1 : length + 1;
        panel.setFilter(morvel::String(typed.substr(0, length)));
        morvel::Graphics g(frame);
        panel.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(frame.getPixelAt(20, 60));
    }
}

void PreferencesLoadSave(benchmark::State& state) {
    const morvel::File file((scratch() / "Preferences.json").string());
    ardel::Preferences p;
    p.language = "tr";
    p.save(file);
    for (auto _ : state) {
        const ardel::Preferences loaded = ardel::Preferences::load(file);
        benchmark::DoNotOptimize(loaded.save(file));
    }
}

}  // namespace

BENCHMARK(MediaPropertiesOurs)->Name("MediaProperties:ardel")->Unit(benchmark::kMicrosecond);
BENCHMARK(MediaPropertiesLibav)->Name("MediaProperties:libav")->Unit(benchmark::kMicrosecond);
BENCHMARK(ShortcutSearchKeystroke)->Name("ShortcutSearchKeystroke:ardel")->Unit(benchmark::kMicrosecond);
BENCHMARK(PreferencesLoadSave)->Name("PreferencesLoadSave:ardel")->Unit(benchmark::kMicrosecond);
