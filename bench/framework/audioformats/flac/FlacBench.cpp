// FLAC against libFLAC on the same ten minutes (two in the quick pass) of 16-bit stereo at 44.1 kHz: decoding libFLAC's
// file of levels 0, 5 and 8 into planar 32-bit samples, and encoding at those levels from them
// (both computing the MD5 signature). Encoders report libFLAC's file size relative to ours
// ("size_vs_ours": above 1 means our file is smaller).
#include <benchmark/benchmark.h>

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/framework/audioformats/BenchAudio.h"
#include "framework/audioformats/flac/FlacFormat.h"

namespace {

using namespace ardel::bench::audio;

// libFLAC's encoding of the music at a level.
Bytes libflacEncode(const Audio& audio, unsigned level) {
    Bytes out;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, 2);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, kRate);
    FLAC__stream_encoder_set_compression_level(encoder, level);
    FLAC__stream_encoder_set_total_samples_estimate(encoder, frames());
    auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t,
                    void* data) {
        auto* sink = static_cast<Bytes*>(data);
        sink->insert(sink->end(), buffer, buffer + bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    FLAC__stream_encoder_init_stream(encoder, write, nullptr, nullptr, nullptr, &out);
    constexpr std::size_t kBlock = 8192;
    std::vector<FLAC__int32> left(kBlock), right(kBlock);
    for (std::size_t at = 0; at < frames(); at += kBlock) {
        const std::size_t n = std::min(kBlock, frames() - at);
        for (std::size_t i = 0; i < n; ++i) {
            left[i] = audio.left[at + i] >> 16;
            right[i] = audio.right[at + i] >> 16;
        }
        const FLAC__int32* channels[2] = {left.data(), right.data()};
        FLAC__stream_encoder_process(encoder, channels, unsigned(n));
    }
    FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
    return out;
}

struct DecodeTarget {
    const Bytes* file;
    std::size_t read = 0;
    std::vector<std::int32_t>* left;
    std::vector<std::int32_t>* right;
    std::size_t written = 0;
};

// libFLAC decoding the file into planar left-justified samples.
void libflacDecode(const Bytes& file, std::vector<std::int32_t>& left, std::vector<std::int32_t>& right) {
    DecodeTarget target{&file, 0, &left, &right, 0};
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    auto read = [](const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
        auto* t = static_cast<DecodeTarget*>(data);
        const std::size_t n = std::min(*bytes, t->file->size() - t->read);
        std::memcpy(buffer, t->file->data() + t->read, n);
        t->read += n;
        *bytes = n;
        return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    };
    auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[],
                    void* data) {
        auto* t = static_cast<DecodeTarget*>(data);
        const std::size_t n = frame->header.blocksize;
        const unsigned shift = 32 - frame->header.bits_per_sample;
        std::int32_t* l = t->left->data() + t->written;
        std::int32_t* r = t->right->data() + t->written;
        for (std::size_t i = 0; i < n; ++i) {
            l[i] = std::int32_t(std::uint32_t(buffer[0][i]) << shift);
            r[i] = std::int32_t(std::uint32_t(buffer[1][i]) << shift);
        }
        t->written += n;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
    FLAC__stream_decoder_init_stream(decoder, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, error, &target);
    FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
    if (target.written != frames())
        std::abort();
}

void ourDecode(const Bytes& file, std::vector<std::int32_t>& left, std::vector<std::int32_t>& right) {
    auto reader = morvel::FlacFormat().createReader(std::make_unique<MemoryInput>(file)).takeValue();
    std::int32_t* channels[2] = {left.data(), right.data()};
    if (reader->readPlanarInt(channels, 0, frames()) != frames())
        std::abort();
}

Bytes ourEncode(const Audio& audio, int level) {
    Bytes out;
    morvel::WriterOptions options;
    options.sampleRate = kRate;
    options.numChannels = 2;
    options.bitsPerSample = 16;
    options.quality = level;
    auto writer = morvel::FlacFormat().createWriter(std::make_unique<MemoryOutput>(out), options).takeValue();
    const std::int32_t* channels[2] = {audio.left.data(), audio.right.data()};
    writer->writeInt(channels, frames());
    writer->finish();
    writer.reset();
    return out;
}

// libFLAC's file at a level and the size of ours, made on first use (not while registering:
// encoding the music takes seconds).
struct Files {
    bool made = false;
    Bytes libflac;
    double ourSize = 0;
};

const Files& filesAt(int level, Files& files) {
    if (!files.made) {
        files.libflac = libflacEncode(music(), unsigned(level));
        files.ourSize = double(ourEncode(music(), level).size());
        files.made = true;
    }
    return files;
}

void registerAll() {
    for (int level : {0, 5, 8}) {
        const auto files = std::make_shared<Files>();
        const std::string suffix = "/level" + std::to_string(level);
        auto decode = [&](const char* impl,
                          void (*work)(const Bytes&, std::vector<std::int32_t>&, std::vector<std::int32_t>&)) {
            benchmark::RegisterBenchmark(("FlacDecode:" + std::string(impl) + suffix).c_str(),
                                         [files, level, work](benchmark::State& state) {
                                             const Bytes& file = filesAt(level, *files).libflac;
                                             std::vector<std::int32_t> left(frames()), right(frames());
                                             for (auto _ : state)
                                                 work(file, left, right);
                                             state.counters["MB/s"] = benchmark::Counter(
                                                 double(frames()) * 4 * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        decode("morvel", ourDecode);
        decode("libFLAC", libflacDecode);

        auto encode = [&](const char* impl, std::function<Bytes()> work) {
            benchmark::RegisterBenchmark(("FlacEncode:" + std::string(impl) + suffix).c_str(),
                                         [work, files, level](benchmark::State& state) {
                                             const double ours = filesAt(level, *files).ourSize;
                                             std::size_t size = 0;
                                             for (auto _ : state)
                                                 size = work().size();
                                             state.counters["bytes"] = double(size);
                                             state.counters["size_vs_ours"] = double(size) / ours;
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        encode("morvel", [level] { return ourEncode(music(), level); });
        encode("libFLAC", [level] { return libflacEncode(music(), unsigned(level)); });
    }
}

const int kRegistered = (registerAll(), 0);

}  // namespace
