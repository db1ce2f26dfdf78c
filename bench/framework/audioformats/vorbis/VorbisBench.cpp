// Ogg Vorbis against libvorbis on the same ten minutes (two in the quick pass) of stereo at 44.1 kHz. Decoding: the
// file encoded once by libvorbis at quality 5 (oggenc's -q 5) before the timed loops, read
// whole from memory into planar float blocks (ov_read_float). Encoding: planar floats to an
// Ogg Vorbis file in memory at qualities 3, 5 and 8 (vorbis_encode_init_vbr at 0.3, 0.5 and
// 0.8), the file sizes beside the times, and beside the ratio our file's size over libvorbis's
// and the two noise-to-mask ratios of the tests' measure.
#include <benchmark/benchmark.h>

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/framework/audioformats/BenchAudio.h"
#include "framework/audioformats/AudioFormatWriter.h"
#include "framework/audioformats/vorbis/OggVorbisFormat.h"

namespace {

using namespace ardel::bench::audio;

void appendPage(Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

struct Planar {
    std::vector<float> left = std::vector<float>(frames()), right = std::vector<float>(frames());
};

// The music as floats, the encoders' input.
const Planar& musicFloats() {
    static const Planar planar = [] {
        Planar out;
        const Audio& audio = music();
        for (std::size_t i = 0; i < frames(); ++i) {
            out.left[i] = float(audio.left[i]) / 2147483648.0f;
            out.right[i] = float(audio.right[i]) / 2147483648.0f;
        }
        return out;
    }();
    return planar;
}

// The music's first `count` frames as a 16-bit stereo WAV file.
Bytes wav16(const Audio& audio, std::size_t count) {
    Bytes out;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(std::uint8_t(value >> (8 * i)));
    };
    const auto text = [&](const char* four) { out.insert(out.end(), four, four + 4); };
    const auto data = std::uint32_t(count * 4);
    text("RIFF");
    put(36 + data, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4), put(1, 2), put(2, 2), put(kRate, 4), put(kRate * 4, 4), put(4, 2), put(16, 2);
    text("data");
    put(data, 4);
    for (std::size_t i = 0; i < count; ++i) {
        put(std::uint32_t(audio.left[i]) >> 16, 2);
        put(std::uint32_t(audio.right[i]) >> 16, 2);
    }
    return out;
}

// libvorbis's encoding of the music's first `count` frames at a quality index of 0 to 10.
Bytes libvorbisEncode(int quality, std::size_t count) {
    Bytes out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, kRate, float(quality) / 10) != 0)
        std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_packet headers[3];
    vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
    for (auto& header : headers)
        ogg_stream_packetin(&stream, &header);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);

    const Planar& audio = musicFloats();
    constexpr std::size_t kChunk = 4096;
    for (std::size_t at = 0;; at += kChunk) {
        const std::size_t n = at < count ? std::min(kChunk, count - at) : 0;
        if (n != 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            std::memcpy(buffer[0], audio.left.data() + at, n * sizeof(float));
            std::memcpy(buffer[1], audio.right.data() + at, n * sizeof(float));
        }
        vorbis_analysis_wrote(&dsp, int(n));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    appendPage(out, page);
            }
        }
        if (n == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

const Bytes& encodedMusic() {
    static const Bytes file = libvorbisEncode(5, frames());
    return file;
}

// Our writer's encoding of the music's first `count` frames, in the blocks the registry's users
// write.
Bytes ourEncode(int quality, std::size_t count) {
    Bytes out;
    morvel::WriterOptions options;
    options.sampleRate = kRate;
    options.numChannels = 2;
    options.quality = quality;
    auto writer = morvel::OggVorbisFormat().createWriter(std::make_unique<MemoryOutput>(out), options).takeValue();
    const Planar& audio = musicFloats();
    constexpr std::size_t kChunk = 4096;
    for (std::size_t at = 0; at < count; at += kChunk) {
        const float* channels[2] = {audio.left.data() + at, audio.right.data() + at};
        if (!writer->write(channels, std::min(kChunk, count - at)))
            std::abort();
    }
    if (!writer->finish())
        std::abort();
    writer.reset();
    return out;
}

void ourDecode(const Bytes& file, Planar& out) {
    auto reader = morvel::OggVorbisFormat().createReader(std::make_unique<MemoryInput>(file)).takeValue();
    float* channels[2] = {out.left.data(), out.right.data()};
    if (reader->readPlanarFloat(channels, 0, frames()) != frames())
        std::abort();
}

struct MemoryFile {
    const Bytes* bytes;
    std::size_t at = 0;
};

void libvorbisDecode(const Bytes& file, Planar& out) {
    MemoryFile source{&file};
    ov_callbacks callbacks = {};
    callbacks.read_func = [](void* dest, std::size_t size, std::size_t count, void* data) -> std::size_t {
        auto* f = static_cast<MemoryFile*>(data);
        const std::size_t n = std::min(size * count, f->bytes->size() - f->at);
        std::memcpy(dest, f->bytes->data() + f->at, n);
        f->at += n;
        return size == 0 ? 0 : n / size;
    };
    OggVorbis_File vf;
    if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0)
        std::abort();
    std::size_t done = 0;
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        const long got = ov_read_float(&vf, &pcm, 4096, &section);
        if (got <= 0)
            break;
        const auto n = std::size_t(got);
        if (done + n > frames())
            std::abort();
        std::memcpy(out.left.data() + done, pcm[0], n * sizeof(float));
        std::memcpy(out.right.data() + done, pcm[1], n * sizeof(float));
        done += n;
    }
    ov_clear(&vf);
    if (done != frames())
        std::abort();
}

// Beside the speed: our file's size over libvorbis's at the quality, and how audible each
// one's noise is by the noise-to-mask measure of the tests (their total NMR over a Bark model,
// tests/framework/audioformats/vorbis/noise_to_mask.py, on the first 20 s).
std::string comparison(int quality) {
    static std::map<int, std::string> made;
    if (auto found = made.find(quality); found != made.end())
        return found->second;
    const double sizeRatio =
        double(ourEncode(quality, frames()).size()) / double(libvorbisEncode(quality, frames()).size());
    const std::size_t excerpt = std::min<std::size_t>(frames(), std::size_t(kRate) * 20);
    const std::string dir = std::filesystem::temp_directory_path() / ("ardel-vorbis-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto save = [](const std::string& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    save(dir + "/music.wav", wav16(music(), excerpt));
    save(dir + "/ours.ogg", ourEncode(quality, excerpt));
    save(dir + "/libvorbis.ogg", libvorbisEncode(quality, excerpt));
    const std::string command = std::string("/usr/bin/python3 ") + ARDEL_SOURCE_DIR +
                                "/tests/framework/audioformats/vorbis/noise_to_mask.py " + dir + "/music.wav " + dir +
                                "/ours.ogg " + dir + "/libvorbis.ogg";
    double ours = 0, theirs = 0, unused = 0;
    FILE* pipe = popen(command.c_str(), "r");
    const bool read = pipe != nullptr && std::fscanf(pipe, "%lf %lf %lf %lf", &ours, &unused, &unused, &theirs) == 4;
    if (pipe != nullptr) {
        // Read to the end first: the script must never write into a pipe already closed.
        while (std::fgetc(pipe) != EOF) {
        }
        pclose(pipe);
    }
    std::filesystem::remove_all(dir);
    char text[160];
    if (read)
        std::snprintf(text, sizeof text, "size %.2fx libvorbis's, NMR %.1f dB (libvorbis %.1f dB)", sizeRatio, ours,
                      theirs);
    else
        std::snprintf(text, sizeof text, "size %.2fx libvorbis's, NMR not measured", sizeRatio);
    return made[quality] = text;
}

void registerAll() {
    auto decode = [](const char* impl, void (*work)(const Bytes&, Planar&)) {
        benchmark::RegisterBenchmark((std::string("VorbisDecode:") + impl + "/q5").c_str(),
                                     [work](benchmark::State& state) {
                                         const Bytes& file = encodedMusic();
                                         Planar out;
                                         for (auto _ : state)
                                             work(file, out);
                                         state.counters["x_realtime"] =
                                             benchmark::Counter(double(seconds()) * double(state.iterations()),
                                                                benchmark::Counter::kIsRate);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    decode("morvel", ourDecode);
    decode("libvorbis", libvorbisDecode);

    auto encode = [](const char* impl, Bytes (*work)(int, std::size_t), int quality) {
        benchmark::RegisterBenchmark((std::string("VorbisEncode:") + impl + "/q" + std::to_string(quality)).c_str(),
                                     [work, quality](benchmark::State& state) {
                                         musicFloats();
                                         std::size_t size = 0;
                                         for (auto _ : state)
                                             size = work(quality, frames()).size();
                                         state.counters["x_realtime"] =
                                             benchmark::Counter(double(seconds()) * double(state.iterations()),
                                                                benchmark::Counter::kIsRate);
                                         state.counters["kbit/s"] = double(size) * 8 / seconds() / 1000;
                                         if (work == libvorbisEncode)
                                             state.SetLabel(comparison(quality));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    for (const int quality : {3, 5, 8}) {
        encode("morvel", ourEncode, quality);
        encode("libvorbis", libvorbisEncode, quality);
    }
}

const int kRegistered = (registerAll(), 0);

}  // namespace
