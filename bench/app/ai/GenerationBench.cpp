// Generated media on their way in: a 60 MB Base64 video answer read (parse, find the item,
// decode) against parsing and decoding the same text alone ("plain"), our Base64 decoding
// against coreutils' base64 -d ("coreutils", a process of its own, file to file), and saving a
// 50 MB result with its sidecar against one plain write and fsync.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/ai/Generation.h"
#include "app/ai/internal/GenRequests.h"
#include "bench/support/RunCommand.h"
#include "framework/core/Base64.h"
#include "framework/core/JSON.h"

namespace {

constexpr std::size_t kVideoBytes = 45 * 1024 * 1024;  // 60 MB once in Base64
constexpr std::size_t kSavedBytes = 50 * 1024 * 1024;

std::vector<std::uint8_t> randomBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937_64 random(51);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t value = random();
        std::memcpy(bytes.data() + i, &value, 8);
    }
    return bytes;
}

struct VideoAnswer {
    std::string base64;
    morvel::HttpResponse response;
};

const VideoAnswer& videoAnswer() {
    static const VideoAnswer* answer = [] {
        auto* a = new VideoAnswer;
        const auto video = randomBytes(kVideoBytes);
        a->base64 = morvel::Base64::encode(video.data(), video.size()).toStdString();
        const std::string body = R"({"id":"i1","status":"completed","outputs":[{"content":[{"type":"video",)"
                                 R"("mime_type":"video/mp4","data":")" +
                                 a->base64 + R"("}]}]})";
        a->response.status = 200;
        a->response.body = morvel::MemoryBlock(body.data(), body.size());
        return a;
    }();
    return *answer;
}

void videoAnswerOurs(benchmark::State& state) {
    const auto& answer = videoAnswer();
    for (auto _ : state) {
        auto item = ardel::gen::detail::readContent(answer.response, "video");
        if (item.data.size() != kVideoBytes)
            state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(item.data.data());
    }
}

void videoAnswerPlain(benchmark::State& state) {
    const auto& answer = videoAnswer();
    const auto& bytes = answer.response.body.getBytes();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (auto _ : state) {
        auto parsed = morvel::JSON::parse(text);
        benchmark::DoNotOptimize(parsed.succeeded());
        auto decoded = morvel::Base64::decode(answer.base64);
        benchmark::DoNotOptimize(decoded->data());
    }
}

// Timed by hand as the peer is, so that both rows form one case.
void decodeOurs(benchmark::State& state) {
    const auto& answer = videoAnswer();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto decoded = morvel::Base64::decode(answer.base64);
        benchmark::DoNotOptimize(decoded->data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// The peer reads its input file and writes its output file (through a shell's redirection);
// ours decodes in memory, so the peer's time holds its process start and file work as well.
void decodeCoreutils(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("gen_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "in.b64", std::ios::binary) << videoAnswer().base64;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!benchpeer::runCommand({"sh", "-c", "exec base64 -d \"$0\" > \"$1\"", (folder / "in.b64").string(),
                                    (folder / "out.bin").string()}))
            state.SkipWithError("base64 -d failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::filesystem::remove_all(folder);
}

struct SaveRoom {
    std::filesystem::path folder;
    std::vector<std::uint8_t> bytes = randomBytes(kSavedBytes);
    SaveRoom() : folder(std::filesystem::temp_directory_path() / ("gen_save_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder);
    }
    ~SaveRoom() { std::filesystem::remove_all(folder); }
    void clear() {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove(entry.path());
    }
};

void saveOurs(benchmark::State& state) {
    SaveRoom room;
    const morvel::File folder(room.folder.string());
    const auto metadata = morvel::Var::object({{"kind", "video"}, {"prompt", "waves at dusk"}});
    for (auto _ : state) {
        auto saved = ardel::gen::saveGenerated(folder, "waves-at-dusk", "mp4", room.bytes, metadata);
        if (!saved)
            state.SkipWithError("save failed");
        state.PauseTiming();
        room.clear();
        state.ResumeTiming();
    }
}

void savePlain(benchmark::State& state) {
    SaveRoom room;
    const std::string path = (room.folder / "waves-at-dusk.mp4").string();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, room.bytes.data(), room.bytes.size()) != ssize_t(room.bytes.size()) ||
            ::fsync(fd) != 0)
            state.SkipWithError("write failed");
        ::close(fd);
        state.PauseTiming();
        room.clear();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(videoAnswerOurs)->Name("GenVideoAnswer:ardel/60MB")->Unit(benchmark::kMillisecond);
BENCHMARK(videoAnswerPlain)->Name("GenVideoAnswer:plain/60MB")->Unit(benchmark::kMillisecond);
BENCHMARK(decodeOurs)->Name("GenBase64Decode:ardel/60MB")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(decodeCoreutils)->Name("GenBase64Decode:coreutils/60MB")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(saveOurs)->Name("GenSave:ardel/50MB")->Unit(benchmark::kMillisecond);
BENCHMARK(savePlain)->Name("GenSave:plain/50MB")->Unit(benchmark::kMillisecond);
