// Importing captions as the import_captions tool does (Editor::importCaptions: the file read,
// the cues placed over the sequence's own captions, one step recorded), from SubRip files of
// 150,000 and 1,000,000 cues into a sequence that already holds a caption every ten seconds.
// No library places captions to compare with: the two sizes show the cost growing as n log n,
// one million cues well under two seconds. Each iteration's step is undone, untimed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "bench/app/editor/EditorBenchSupport.h"
#include "bench/support/MadeOnce.h"

namespace {

using namespace ardel;

// A SubRip stamp of a time in milliseconds; hours may run past 99.
std::string stamp(std::int64_t ms) {
    return fmt::format("{:02}:{:02}:{:02},{:03}", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
}

// A cue every two seconds, each a second and a half long, some overlapping the next.
class CaptionFile {
public:
    explicit CaptionFile(int cues) {
        folder_ = std::filesystem::temp_directory_path() / fmt::format("ardel-caption-bench-{}-{}", ::getpid(), cues);
        std::filesystem::create_directories(folder_);
        path_ = folder_ / "cues.srt";
        std::ofstream out(path_, std::ios::binary);
        for (int i = 0; i < cues; ++i) {
            const std::int64_t start = std::int64_t(i) * 2000;
            const std::int64_t end = start + (i % 7 == 0 ? 2500 : 1500);
            out << i + 1 << '\n' << stamp(start) << " --> " << stamp(end) << "\nLine " << i << " of the film\n\n";
        }
    }
    ~CaptionFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    CaptionFile(const CaptionFile&) = delete;
    CaptionFile& operator=(const CaptionFile&) = delete;
    morvel::File file() const { return morvel::File(path_.string()); }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

void importCaptions(benchmark::State& state) {
    const int cues = int(state.range(0));
    const auto& source = benchpeer::madeOnce(cues, [cues] { return std::make_shared<CaptionFile>(cues); });
    auto e = bench::editorFor(bench::tenth(), 0);
    e->edit("Captions", [cues](Sequence& s) {
        const double fps = s.fps > 0 ? s.fps : 25.0;
        for (std::int64_t second = 0; second < std::int64_t(cues) * 2; second += 10)
            s.captions.push_back(
                {std::int64_t(double(second) * fps), std::int64_t(double(second + 3) * fps), "Earlier"});
    });
    bool imported = true;
    for (auto _ : state) {
        imported = e->importCaptions(source->file()).isEmpty() && imported;
        state.PauseTiming();
        e->undo();
        state.ResumeTiming();
    }
    if (!imported)
        state.SkipWithError("the captions did not import");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * cues);
}

}  // namespace

BENCHMARK(importCaptions)
    ->Name("ImportCaptions:ardel")
    ->Arg(150'000)
    ->Arg(1'000'000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
