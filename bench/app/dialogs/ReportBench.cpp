// The diagnostic report and the About window: writeDiagnosticReport with two 8 MiB logs at
// level 9 against Python's zipfile (compresslevel 9) archiving the same two files (aim: a ratio
// of at least 0.83, within 1.2 times); the About window's gather (aim: under 5 ms, no child
// process).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "app/base/Log.h"
#include "app/dialogs/AboutWindow.h"
#include "app/dialogs/DiagnosticReport.h"
#include "app/editor/Editor.h"
#include "bench/support/PythonPeer.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;
namespace fs = std::filesystem;

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Two logs of 8 MiB of lines such as a run writes, in a folder of their own.
struct Logs {
    Logs() {
        folder = fs::temp_directory_path() / fmt::format("ardel-report-bench-{}", ::getpid());
        fs::create_directories(folder);
        std::string text;
        for (std::uint64_t i = 0; text.size() < 8u * 1024 * 1024; ++i)
            text += fmt::format("2026-12-28 14:{:02}:{:02}  [t{}] playback frame {} decoded in {} us, queue {}\n",
                                (i / 600) % 60, (i / 10) % 60, i % 7, i * 40, (i * 2654435761u >> 7) % 9000, i % 13);
        text.resize(8u * 1024 * 1024);
        const fs::path current = folder / "Ardel.log";
        writeBytes(current, text);
        // Starting the log moves this file aside as the previous run's; the current one is then
        // filled again with the log stopped, so both are 8 MiB.
        log::start(morvel::File(morvel::String(current.string())));
        log::stop();
        writeBytes(current, text);
        editor = test::editor::headlessEditor();
        editor->sequence = test::editor::smallProject(1);
    }
    ~Logs() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
    std::unique_ptr<Editor> editor;
};

Logs& logs() {
    static Logs l;
    return l;
}

void reportArdel(benchmark::State& state) {
    Logs& l = logs();
    const morvel::File target(morvel::String((l.folder / "report.zip").string()));
    for (auto _ : state)
        if (!writeDiagnosticReport(*l.editor, target).isEmpty())
            return state.SkipWithError("the report was not written");
}

void reportPython(benchmark::State& state) {
    const fs::path f = logs().folder;
    benchpeer::reportPythonTime(state,
                                R"(
import time, zipfile
best = 1e9
for _ in range(3):
    t = time.perf_counter()
    with zipfile.ZipFile(')" + (f / "python.zip").string() +
                                    R"(', 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.write(')" + (f / "Ardel.log").string() +
                                    R"(', 'Ardel.log')
        z.write(')" + (f / "Ardel-previous.log").string() +
                                    R"(', 'Ardel-previous.log')
    best = min(best, time.perf_counter() - t)
print(best)
)",
                                "Python's zipfile");
}

void aboutGather(benchmark::State& state) {
    AboutWindow window(*logs().editor);
    for (auto _ : state) {
        window.gather();
        benchmark::DoNotOptimize(window.getSections().size());
    }
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("DiagnosticReportTwo8MiBLogs:ardel", reportArdel)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DiagnosticReportTwo8MiBLogs:python", reportPython)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AboutGather:ardel", aboutGather)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
