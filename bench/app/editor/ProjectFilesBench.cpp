// Opening and autosaving a large project against the model's own reader and writer of the
// same file, and the start-up look for recoveries. The project: 10,000 clips on 20 tracks
// whose 500 media files are all missing, so opening adds every item offline. Saving a
// 100,000-clip project: the time the calling thread spends in a background save (the state
// taken, the write handed to a worker) against the save that waits for the disk.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "app/editor/Editor.h"
#include "app/model/io/ProjectFile.h"
#include "bench/app/model/ModelBenchSupport.h"
#include "framework/system/MessageLoop.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;

// Times the editor's open, autosave, save and recovery search, with plain loadProject and
// saveProject calls on the same data as the yardstick for the first two. One lazily built fixture
// writes a large project and a folder of small ones to a temporary folder named after the process
// id, and the benchmarks share it read-only. Each editor benchmark makes its own stopped headless
// editor before its loop, so set-up stays out of the timings. The two 100,000-clip saves measure
// their own intervals and hand them to the library.
constexpr int kMedia = 500;
constexpr int kRecoveryCandidates = 20;

// The constructor does all the disk preparation, and the destructor removes the whole folder,
// including what the benchmarks wrote there. The data member outlives the construction because
// autosaveModel writes it again in each iteration.
struct Files {
    std::filesystem::path dir;
    std::filesystem::path project;
    ProjectData data;

    Files() {
        dir = std::filesystem::temp_directory_path() / ("ardel-project-files-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "Recoveries");
        ::setenv("ARDEL_RECENT_FILE", (dir / "recent.json").c_str(), 1);
        ::setenv("ARDEL_AUTOSAVE_DIR", (dir / "Autosave").c_str(), 1);
        // Ids run from 1 to kMedia without gaps, which the clip assignment below relies on.
        for (std::int32_t id = 1; id <= kMedia; ++id) {
            MediaInfo m;
            m.id = id;
            m.path = "/nonexistent/ardel-bench/take " + std::to_string(id) + ".mov";
            m.name = "take " + std::to_string(id) + ".mov";
            m.duration = 3600.0;
            m.fps = 25.0;
            m.hasVideo = m.hasAudio = true;
            data.media.push_back(m);
        }
        data.sequence = bench::makeLinkedTracks(10000);
        // The counter runs on across video and audio tracks, so clips take the media in rotation:
        // clip 0 gets id 1, clip 499 gets id 500 and clip 500 gets id 1 again.
        int n = 0;
        for (auto* tracks : {&data.sequence.video, &data.sequence.audio})
            for (Track& t : *tracks)
                for (Clip& c : t.clips)
                    c.media = (n++ % kMedia) + 1;
        project = dir / "large.ardel";
        (void)saveProject(morvel::File(project.string()), data);
        // A copy, so the large data stays as it was saved. Each small project still carries all
        // 500 media records; only its sequence shrinks.
        ProjectData small = data;
        small.sequence = bench::makeLinkedTracks(500);
        for (int i = 0; i < kRecoveryCandidates; ++i) {
            // Gives each candidate a distinct save time, 1000 to 1019.
            small.savedAt = 1000 + i;
            const auto file = dir / "Recoveries" / ("take-" + std::to_string(i) + ".ardel");
            (void)saveProject(morvel::File(file.string()), small);
        }
    }
    ~Files() { std::filesystem::remove_all(dir); }
};

const Files& files() {
    // Built on the first call and destroyed at normal process exit, so repeated runs of a
    // benchmark reuse the same files.
    static const Files f;
    return f;
}

void openArdel(benchmark::State& state) {
    const std::string path = files().project.string();
    auto e = test::editor::stoppedHeadlessEditor();
    for (auto _ : state) {
        benchmark::DoNotOptimize(e->openProject(path).length());
        // The pool's notices of the cleared and added items come after the open, as in the
        // running program.
        state.PauseTiming();
        // Dispatches until nothing is pending, so that one open's notices don't pile up or run
        // inside the next timed open.
        while (morvel::MessageLoop::getInstance().dispatchPending() > 0) {
        }
        state.ResumeTiming();
    }
}

void openModel(benchmark::State& state) {
    const morvel::File file(files().project.string());
    for (auto _ : state)
        benchmark::DoNotOptimize(loadProject(file).succeeded());
}

void autosaveArdel(benchmark::State& state) {
    auto e = test::editor::stoppedHeadlessEditor();
    (void)e->openProject(files().project.string());
    for (auto _ : state) {
        // Set in each iteration, so every autosave starts from a project marked dirty, whatever
        // the previous one left behind.
        e->setDirty(true);
        benchmark::DoNotOptimize(e->autosaveNow());
    }
}

void autosaveModel(benchmark::State& state) {
    // The fixture creates only the Recoveries folder, so the parent of this file has to be made
    // before the first write.
    const morvel::File file((files().dir / "Autosave" / "peer.ardel").string());
    (void)file.getParentDirectory().createDirectory();
    for (auto _ : state)
        benchmark::DoNotOptimize(saveProject(file, files().data).succeeded());
}

constexpr int kSaveClips = 100000;

std::unique_ptr<Editor> largeProject() {
    auto e = test::editor::stoppedHeadlessEditor();
    // Assigned directly, so no project file of this size has to be written and opened first.
    e->sequence = bench::makeLinkedTracks(kSaveClips);
    return e;
}

void saveInBackground(benchmark::State& state) {
    auto e = largeProject();
    const morvel::String path((files().dir / "saved-in-background.ardel").string());
    for (auto _ : state) {
        bool done = false;
        const auto start = std::chrono::steady_clock::now();
        e->saveProjectInBackground(path, [&done](const morvel::String&) { done = true; });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Waits outside the measured interval. The callback holds a reference to this iteration's
        // flag, so the iteration must not end before it has run; waiting also keeps two saves from
        // overlapping. The flag is a plain bool, which relies on the callback being dispatched on
        // this thread. The sleep avoids spinning while nothing is pending.
        while (!done)
            if (morvel::MessageLoop::getInstance().dispatchPending() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.SetLabel("the calling thread's part");
}

void saveAndWait(benchmark::State& state) {
    auto e = largeProject();
    const morvel::String path((files().dir / "saved.ardel").string());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(e->saveProject(path).length());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel("the save that waits for the disk");
}

void findRecoveries(benchmark::State& state) {
    auto e = test::editor::stoppedHeadlessEditor();
    // Points the search at the prepared candidates instead of the folder autosaveModel writes to,
    // so the number of files doesn't depend on which benchmarks ran earlier.
    e->autosaveDir = morvel::File((files().dir / "Recoveries").string());
    for (auto _ : state)
        benchmark::DoNotOptimize(e->findRecoveries().size());
}

}  // namespace

BENCHMARK(openArdel)->Name("OpenProject:ardel")->Unit(benchmark::kMillisecond);
BENCHMARK(openModel)->Name("OpenProject:loadProject")->Unit(benchmark::kMillisecond);
BENCHMARK(autosaveArdel)->Name("Autosave:ardel")->Unit(benchmark::kMillisecond);
BENCHMARK(autosaveModel)->Name("Autosave:saveProject")->Unit(benchmark::kMillisecond);
// UseManualTime belongs with the SetIterationTime calls in both save benchmarks; without it the
// wait for the worker would be counted here.
BENCHMARK(saveInBackground)->Name("SaveProject100k:ardel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(saveAndWait)->Name("SaveProject100k:waiting")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(findRecoveries)->Name("FindRecoveries:ardel")->Unit(benchmark::kMillisecond);
