// The media and sequence commands. Importing a folder of 200 short movies made with ffmpeg (40
// in the quick pass), per file, against spawning `ffprobe -v quiet -show_format` on each; and on the 10,000-clip
// fixture with 4 other sequences (and a tenth of it, to show the cost grows with the clips), a
// rate change, removing and replacing the footage every clip plays, each against the copy of
// the state the step records; the sequence list over 50 sequences on its own.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "bench/app/editor/EditorBenchSupport.h"
#include "bench/support/QuickPass.h"
#include "bench/support/RunCommand.h"

namespace {

using namespace ardel;
namespace fs = std::filesystem;

// 200 files; 40 in the quick pass.
int folderFileCount() {
    return benchpeer::quickPass() ? 40 : 200;
}

// A movie of `seconds` with sound, made once per name.
fs::path movie(const std::string& name, double seconds) {
    // Removed when the process ends.
    struct Folder {
        fs::path path = fs::temp_directory_path() / ("ardel-editor-bench-" + std::to_string(::getpid()));
        Folder() { fs::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    const fs::path& dir = folder.path;
    const fs::path file = dir / name;
    if (!fs::exists(file)) {
        const std::string d = std::to_string(seconds);
        benchpeer::runCommand({"ffmpeg",
                               "-nostdin",
                               "-v",
                               "error",
                               "-y",
                               "-f",
                               "lavfi",
                               "-i",
                               "testsrc=s=320x240:r=25:d=" + d,
                               "-f",
                               "lavfi",
                               "-i",
                               "sine=duration=" + d,
                               "-c:v",
                               "libx264",
                               "-preset",
                               "ultrafast",
                               "-pix_fmt",
                               "yuv420p",
                               "-c:a",
                               "aac",
                               "-shortest",
                               file.string()},
                              benchpeer::Output::discarded);
    }
    return file;
}

// The folder of short clips: one made by ffmpeg, copied under 200 names.
const std::vector<fs::path>& folderFiles() {
    static const std::vector<fs::path> files = [] {
        const fs::path first = movie("clip.mp4", 0.5);
        const fs::path folder = first.parent_path() / "folder";
        fs::create_directories(folder);
        std::vector<fs::path> made;
        for (int i = 0; i < folderFileCount(); ++i) {
            const fs::path copy = folder / ("clip" + std::to_string(1000 + i) + ".mp4");
            fs::copy_file(first, copy, fs::copy_options::overwrite_existing);
            made.push_back(copy);
        }
        return made;
    }();
    return files;
}

// Seconds per file, of the wall clock (ffprobe runs in child processes).
void perFile(benchmark::State& state) {
    state.counters["per_file"] = benchmark::Counter(
        double(folderFileCount()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void importFolder(benchmark::State& state) {
    const std::vector<fs::path>& files = folderFiles();
    const morvel::String folder(files.front().parent_path().string());
    auto e = bench::editorFor({Sequence::makeDefault(), {}}, 0);
    for (auto _ : state) {
        state.PauseTiming();
        e->mediaPool.clear();
        e->openInSource(0);
        state.ResumeTiming();
        if (!e->importFiles({folder}).empty() || e->mediaPool.all().size() != files.size())
            state.SkipWithError("the folder did not import");
    }
    perFile(state);
    state.SetLabel(fmt::format("{} files, each read and probed", folderFileCount()));
}

void probeFolder(benchmark::State& state) {
    const std::vector<fs::path>& files = folderFiles();
    for (auto _ : state)
        for (const fs::path& file : files)
            if (!benchpeer::runCommand({"ffprobe", "-v", "quiet", "-show_format", file.string()},
                                       benchpeer::Output::discarded))
                state.SkipWithError("ffprobe failed");
    perFile(state);
}

// The fixture at 10,000 clips (argument 1) or a tenth of it (10).
const bench::Fixture& fixtureAt(int scale) {
    static const bench::Fixture tenth = bench::makeFixture(10);
    return scale == 1 ? bench::large() : tenth;
}

void perClip(benchmark::State& state, const bench::Fixture& f) {
    std::size_t clips = 0;
    for (const auto* tracks : {&f.active.video, &f.active.audio})
        for (const Track& t : *tracks)
            clips += t.clips.size();
    state.counters["clips"] = double(clips);
}

// 25 to 50 fps and back, one call an iteration.
void rateChange(benchmark::State& state) {
    const bench::Fixture& f = fixtureAt(int(state.range(0)));
    auto e = bench::editorFor(f, 0);
    double fps = e->sequence.fps;
    for (auto _ : state) {
        fps = fps == 50.0 ? 25.0 : 50.0;
        e->setSequenceSettings("Rate", 1920, 1080, fps);
    }
    perClip(state, f);
}

// What every step of these commands holds: a copy of the state.
void stateCopy(benchmark::State& state) {
    const bench::Fixture& f = fixtureAt(int(state.range(0)));
    for (auto _ : state) {
        Editor::UndoEntry entry{"Copy", f.active, {}, f.others};
        benchmark::DoNotOptimize(entry.sequence.nextId);
    }
    perClip(state, f);
}

MediaInfo footageRecord() {
    MediaInfo record;
    record.id = 1;  // what every clip of the fixture plays
    record.path = "/nowhere/footage.mov";
    record.name = "footage.mov";
    record.duration = 3600.0 / 30.0;
    record.fps = 30.0;
    record.hasVideo = record.hasAudio = true;
    return record;
}

// Every clip of the active sequence plays the item, so each call removes them all.
void removeMedia(benchmark::State& state) {
    const bench::Fixture& f = fixtureAt(int(state.range(0)));
    auto e = bench::editorFor(f, 0);
    for (auto _ : state) {
        state.PauseTiming();
        e->sequence = f.active;
        e->mediaPool.addOffline(footageRecord());
        state.ResumeTiming();
        e->removeMedia(1);
    }
    perClip(state, f);
}

// Alternating between a 4 s and a 10 s file: every clip of every sequence is looked at, the
// first call shortens them all.
void replaceFootage(benchmark::State& state) {
    const bench::Fixture& f = fixtureAt(int(state.range(0)));
    const morvel::String files[] = {morvel::String(movie("four.mp4", 4.0).string()),
                                    morvel::String(movie("ten.mp4", 10.0).string())};
    auto e = bench::editorFor(f, 0);
    morvel::String error;
    if (e->mediaPool.importFile(files[1], error, 1) != 1) {
        state.SkipWithError("the footage did not import");
        return;
    }
    int next = 0;
    for (auto _ : state) {
        if (!e->replaceFootage(1, files[next], &error))
            state.SkipWithError("the footage was not replaced");
        next ^= 1;
    }
    perClip(state, f);
}

// 50 sequences of 200 clips each.
void sequenceList(benchmark::State& state) {
    bench::Fixture f{bench::makeFixture(50).active, {}};
    for (int i = 0; i < 49; ++i) {
        f.others.push_back(f.active);
        f.others.back().id = 2 + i;
    }
    auto e = bench::editorFor(f, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(e->sequenceList().data());
    state.SetLabel("50 sequences");
}

}  // namespace

BENCHMARK(importFolder)->Name("ImportFolder:ardel")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(probeFolder)->Name("ImportFolder:ffprobe")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(rateChange)->Name("RateChange:ardel")->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(stateCopy)->Name("RateChange:copy")->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(removeMedia)->Name("RemoveMedia:ardel")->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(stateCopy)->Name("RemoveMedia:copy")->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(replaceFootage)->Name("ReplaceFootage:ardel")->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(stateCopy)->Name("ReplaceFootage:copy")->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(sequenceList)->Name("SequenceList:ardel")->Unit(benchmark::kMicrosecond);
