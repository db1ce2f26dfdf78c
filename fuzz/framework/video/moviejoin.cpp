// Any bytes as the pieces and the sound of a join, and as the sound the movie writer decodes:
// every packet copied or decoded from them never crashes, and the join reports exactly once.
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "framework/video/MovieJoiner.h"
#include "framework/video/linux/internal/SoundReader.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

void joinOnce(const std::string& input, const std::string& output, double inPoint) {
    std::mutex mutex;
    std::condition_variable done;
    int calls = 0;
    morvel::writeMovie({{input, 0, inPoint, 1}, {input, 1, 0, 1}}, input, 2, output, [&](const morvel::String&) {
        std::lock_guard lock(mutex);
        ++calls;
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return calls > 0; });
    check(calls == 1);
}

void decodeSound(const std::string& input) {
    auto opened = morvel::video_detail::SoundReader::open(input);
    if (opened.failed())
        return;
    auto& reader = *opened.getValue();
    if (reader.start(48000, 2, 2.0).failed())
        return;
    std::int64_t samples = 0;
    for (auto block = reader.next(); block.frames > 0; block = reader.next()) {
        check(block.channels != nullptr);
        samples += block.frames;
    }
    check(samples <= 96000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = "/tmp/fuzz_moviejoin_" + std::to_string(getpid());
    const std::string output = input + ".mov";
    FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    joinOnce(input, output, 0);
    joinOnce(input, output, 0.5);
    decodeSound(input);
    std::remove(output.c_str());
    std::remove(input.c_str());
    return 0;
}
