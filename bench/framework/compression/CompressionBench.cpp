// Deflate and inflate against zlib and libdeflate on the same corpus, in zlib format: compressed
// size (counter "ratio" = input / output, "out" = bytes) and speed at levels 1, 6 and 9, and
// decompression speed of the same zlib-level-6 streams.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/support/MadeOnce.h"
#include "framework/compression/DeflateEncoder.h"
#include "framework/compression/InflateDecoder.h"
#include "framework/core/MemoryBlock.h"
#include "framework/system/MemoryInputStream.h"
#include "framework/system/MemoryOutputStream.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kCorpusSize = 4 << 20;

uint64_t nextRandom(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

Bytes readUpTo(const std::filesystem::path& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() > limit)
        bytes.resize(limit);
    return bytes;
}

// Source text: this repository's framework and application sources in path order, as much as
// fits, so that every machine measures the same kind of text without anything installed.
Bytes textCorpus() {
    Bytes text;
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"framework", "app"}) {
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(ARDEL_SOURCE_DIR) / folder, ec)) {
            const auto extension = entry.path().extension();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        Bytes part = readUpTo(file, kCorpusSize);
        text.insert(text.end(), part.begin(), part.end());
        if (text.size() >= kCorpusSize)
            break;
    }
    text.resize(std::min(text.size(), kCorpusSize));
    return text;
}

// RGB rows of a photo-like picture: smooth gradients, soft noise and a few flat areas.
Bytes imageCorpus() {
    const int width = 1024;
    const int height = int(kCorpusSize / (3 * width));
    Bytes rows;
    rows.reserve(kCorpusSize);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool flat = (x / 128 + y / 128) % 5 == 0;
            int noise = flat ? 0 : int(nextRandom(state) % 7) - 3;
            rows.push_back(uint8_t(std::clamp(x / 4 + noise, 0, 255)));
            rows.push_back(uint8_t(std::clamp(y / 3 + noise, 0, 255)));
            rows.push_back(uint8_t(std::clamp((x + y) / 8 + noise, 0, 255)));
        }
    return rows;
}

Bytes randomCorpus() {
    Bytes bytes(kCorpusSize);
    uint64_t state = 12345;
    for (auto& b : bytes)
        b = uint8_t(nextRandom(state) >> 24);
    return bytes;
}

const std::map<std::string, Bytes>& corpus() {
    static const std::map<std::string, Bytes> all = {
        {"text", textCorpus()},
        {"binary", readUpTo("/usr/lib/x86_64-linux-gnu/libstdc++.so.6", kCorpusSize)},
        {"image", imageCorpus()},
        {"random", randomCorpus()},
    };
    return all;
}

void report(benchmark::State& state, const Bytes& input, size_t outputSize) {
    state.SetBytesProcessed(int64_t(state.iterations() * input.size()));
    state.counters["out"] = double(outputSize);
    state.counters["ratio"] = double(input.size()) / double(outputSize);
}

Bytes compressMorvel(const Bytes& input, int level) {
    morvel::MemoryBlock block;
    {
        morvel::MemoryOutputStream stream(block, false);
        morvel::DeflateEncoder encoder(stream, level, morvel::CompressionFormat::zlib);
        encoder.write(input.data(), input.size());
        encoder.finish();
    }
    return block.takeBytes();
}

Bytes compressZlib(const Bytes& input, int level) {
    uLongf size = compressBound(uLong(input.size()));
    Bytes out(size);
    compress2(out.data(), &size, input.data(), uLong(input.size()), level);
    out.resize(size);
    return out;
}

void benchCompress(benchmark::State& state, const std::string& name, int level, const std::string& impl) {
    const Bytes& input = corpus().at(name);
    if (input.empty()) {
        state.SkipWithError("corpus missing");
        return;
    }
    size_t outSize = 0;
    if (impl == "morvel") {
        for (auto _ : state)
            outSize = compressMorvel(input, level).size();
    } else if (impl == "zlib") {
        uLongf bound = compressBound(uLong(input.size()));
        Bytes out(bound);
        for (auto _ : state) {
            uLongf size = bound;
            compress2(out.data(), &size, input.data(), uLong(input.size()), level);
            outSize = size;
        }
    } else {
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
        Bytes out(libdeflate_zlib_compress_bound(compressor, input.size()));
        for (auto _ : state)
            outSize = libdeflate_zlib_compress(compressor, input.data(), input.size(), out.data(), out.size());
        libdeflate_free_compressor(compressor);
    }
    report(state, input, outSize);
}

void benchDecompress(benchmark::State& state, const std::string& name, const std::string& impl) {
    const Bytes& input = corpus().at(name);
    if (input.empty()) {
        state.SkipWithError("corpus missing");
        return;
    }
    // Packed once a process: a level-6 pass over the corpus would cost every run a third of a second.
    const Bytes& packed = benchpeer::madeOnce(name, [&] { return compressZlib(input, 6); });
    Bytes out(input.size());
    for (auto _ : state) {
        size_t produced = 0;
        if (impl == "morvel") {
            morvel::MemoryInputStream stream(packed.data(), packed.size(), false);
            morvel::InflateDecoder decoder(stream, morvel::CompressionFormat::zlib);
            produced = decoder.read(out.data(), out.size());
        } else if (impl == "zlib") {
            uLongf size = uLongf(out.size());
            uncompress(out.data(), &size, packed.data(), uLong(packed.size()));
            produced = size;
        } else {
            libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
            libdeflate_zlib_decompress(decompressor, packed.data(), packed.size(), out.data(), out.size(), &produced);
            libdeflate_free_decompressor(decompressor);
        }
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
        if (produced != input.size()) {
            state.SkipWithError("decompressed bytes differ");
            break;
        }
    }
    // The bytes are checked once, outside the timing.
    if (out != input)
        state.SkipWithError("decompressed bytes differ");
    state.SetBytesProcessed(int64_t(state.iterations() * input.size()));
}

const bool registered = [] {
    for (const char* name : {"text", "binary", "image", "random"}) {
        for (int level : {1, 6, 9})
            for (const char* impl : {"morvel", "zlib", "libdeflate"})
                benchmark::RegisterBenchmark(
                    (std::string("Compress:") + impl + "/" + name + "/" + std::to_string(level)).c_str(),
                    [=](benchmark::State& state) { benchCompress(state, name, level, impl); })
                    ->Unit(benchmark::kMillisecond);
        for (const char* impl : {"morvel", "zlib", "libdeflate"})
            benchmark::RegisterBenchmark((std::string("Decompress:") + impl + "/" + name).c_str(),
                                         [=](benchmark::State& state) { benchDecompress(state, name, impl); })
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
