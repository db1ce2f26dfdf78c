// Writing WAV: the header layout as Python's struct sees it, what soxi, ffprobe and Python's
// wave module make of our files, the settings that cannot be stored, and the switch to RF64.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/audioformats/wav/WavFormat.h"
#include "tests/framework/audioformats/AudioTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::audio;
using morvel::WavWriter;
using morvel::WriterOptions;

// Frame f of channel c: a ramp with halves between 24-bit steps, so rounding ties occur.
float sampleAt(size_t c, size_t f) {
    return (float(f) - 500.0f + 0.5f + float(c) * 17.0f) / 8388608.0f;
}

void writeRamp(morvel::AudioFormatWriter& writer, size_t frames) {
    std::vector<std::vector<float>> data(size_t(writer.numChannels), std::vector<float>(frames));
    std::vector<const float*> channels;
    for (size_t c = 0; c < data.size(); ++c) {
        for (size_t f = 0; f < frames; ++f)
            data[c][f] = sampleAt(c, f);
        channels.push_back(data[c].data());
    }
    ASSERT_TRUE(writer.write(channels.data(), frames));
}

std::string stdoutOf(const std::vector<std::string>& command) {
    const auto result = run(command);
    EXPECT_EQ(result.exitCode, 0) << command[0];
    return result.output;
}

TEST(WavWriter, WritesTheStereoTwentyFourBitLayoutThatOtherToolsRead) {
    TempDir dir;
    const auto path = dir / "take.wav";
    {
        auto result = basicFormats().createWriterFor(path, writerOptions(48000, 2, 24));
        ASSERT_TRUE(result) << result.getError().toStdString();
        writeRamp(*result.getValue(), 1000);
        EXPECT_TRUE(result.getValue()->finish());
    }
    const auto layout = runPython(R"(
import struct, sys
d = open(sys.argv[1], 'rb').read()
print(d[0:4].decode(), struct.unpack('<I', d[4:8])[0], d[8:16].decode(), struct.unpack('<I', d[16:20])[0])
print(d[48:52].decode(), struct.unpack('<IHHIIHH', d[52:72]))
print(d[72:76].decode(), struct.unpack('<I', d[76:80])[0], len(d))
)",
                                  {path.string()});
    EXPECT_EQ(layout.output,
              "RIFF 6072 WAVEJUNK 28\n"
              "fmt  (16, 1, 2, 48000, 288000, 6, 24)\n"
              "data 6000 6080\n");

    EXPECT_EQ(stdoutOf({"soxi", "-t", path.string()}), "wav\n");
    EXPECT_EQ(stdoutOf({"soxi", "-c", path.string()}), "2\n");
    EXPECT_EQ(stdoutOf({"soxi", "-r", path.string()}), "48000\n");
    EXPECT_EQ(stdoutOf({"soxi", "-b", path.string()}), "24\n");
    EXPECT_EQ(stdoutOf({"soxi", "-s", path.string()}), "1000\n");
    EXPECT_EQ(stdoutOf({"soxi", "-e", path.string()}), "Signed Integer PCM\n");
    EXPECT_EQ(stdoutOf({"ffprobe", "-v", "error", "-show_entries",
                        "stream=codec_name,channels,channel_layout,sample_rate,duration_ts", "-of",
                        "default=noprint_wrappers=1", path.string()}),
              "codec_name=pcm_s24le\nsample_rate=48000\nchannels=2\nchannel_layout=unknown\nduration_ts=1000\n");

    // The wave module's integers are floatToInt32's: the float times 2^23, ties to even.
    const auto values = runPython(R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1])
raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3).astype(np.int32)
got = (raw[:, 0] | raw[:, 1] << 8 | raw[:, 2] << 16)
got = np.where(got >= 1 << 23, got - (1 << 24), got).reshape(-1, 2)
f = np.arange(1000, dtype=np.float32)
want = np.stack([(f - 500 + 0.5 + c * 17) / np.float32(8388608) for c in range(2)], axis=1).astype(np.float32)
want = np.round(want.astype(np.float64) * 8388608).astype(np.int64)
print(w.getnchannels(), w.getsampwidth(), w.getframerate(), int((got == want).all()), int((want % 2 == 0).all()))
)",
                                  {path.string()});
    EXPECT_EQ(values.output, "2 3 48000 1 1\n");
}

TEST(WavWriter, WritesExtensibleHeadersForThreeOrMoreChannels) {
    TempDir dir;
    const auto path = dir / "surround.wav";
    {
        auto writer = basicFormats().createWriterFor(path, writerOptions(44100, 6, 24, true)).takeValue();
        EXPECT_EQ(writer->bitsPerSample, 32);
        writeRamp(*writer, 100);
    }
    const auto layout = runPython(R"(
import struct, sys
d = open(sys.argv[1], 'rb').read()
print(struct.unpack('<IHHIIHHHHI', d[52:80]), d[80:96].hex(), d[96:100].decode())
)",
                                  {path.string()});
    EXPECT_EQ(layout.output,
              "(40, 65534, 6, 44100, 1058400, 24, 32, 22, 32, 63) "
              "0300000000001000800000aa00389b71 data\n");
    EXPECT_EQ(stdoutOf({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channel_layout,duration_ts",
                        "-of", "default=noprint_wrappers=1", path.string()}),
              "codec_name=pcm_f32le\nchannel_layout=5.1\nduration_ts=100\n");
    const Decoded decoded = readWithSoundfile(path, false);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.floats[6 * 99 + 5], sampleAt(5, 99));
}

TEST(WavWriter, NormalisesBitDepthsAndPadsOddData) {
    morvel::WavFormat wav;
    const struct {
        int askedBits;
        bool useFloat;
        int bits, containerBits, channels;
    } cases[] = {{12, false, 12, 16, 3}, {4, false, 8, 8, 1},   {40, false, 32, 32, 1},
                 {64, true, 64, 64, 1},  {16, true, 32, 32, 2}, {24, false, 24, 24, 1}};
    for (const auto& c : cases) {
        auto stream = std::make_unique<CountingOutputStream>(200);
        CountingOutputStream* out = stream.get();
        auto writer =
            wav.createWriter(std::move(stream), writerOptions(8000, c.channels, c.askedBits, c.useFloat)).takeValue();
        EXPECT_EQ(writer->bitsPerSample, c.bits) << c.askedBits;
        EXPECT_EQ(le16(out->kept, 70), std::uint32_t(c.containerBits)) << c.askedBits;
        if (c.channels >= 3) {
            EXPECT_EQ(le16(out->kept, 74), std::uint32_t(c.bits));
        }
    }
    // 12 bits are quantised to 12 bits in 16-bit containers; 8 bits are unsigned.
    TempDir dir;
    {
        auto writer = basicFormats().createWriterFor(dir / "12.wav", writerOptions(8000, 1, 12)).takeValue();
        const float samples[2] = {0.3f, -0.7f};
        const float* channels[1] = {samples};
        ASSERT_TRUE(writer->write(channels, 2));
        auto eight = basicFormats().createWriterFor(dir / "8.wav", writerOptions(8000, 1, 8)).takeValue();
        const float three[3] = {0.0f, 1.0f, -1.0f};
        const float* threeChannels[1] = {three};
        ASSERT_TRUE(eight->write(threeChannels, 3));
        // Destroyed without finish: the destructor finishes.
    }
    const Bytes twelve = bytesOf(readFile(dir / "12.wav"));
    ASSERT_EQ(twelve.size(), 84u);
    EXPECT_EQ(std::int16_t(le16(twelve, 80)), std::int16_t(std::lround(0.3 * 2048) * 16));
    EXPECT_EQ(std::int16_t(le16(twelve, 82)), std::int16_t(std::lround(-0.7 * 2048) * 16));
    const Bytes eight = bytesOf(readFile(dir / "8.wav"));
    ASSERT_EQ(eight.size(), 84u);  // three bytes of data and one pad byte
    EXPECT_EQ(le32(eight, 4), 76u);
    EXPECT_EQ(le32(eight, 76), 3u);
    EXPECT_EQ(Bytes(eight.begin() + 80, eight.end()), (Bytes{0x80, 0xFF, 0x00, 0x00}));
}

TEST(WavWriter, RefusesSettingsItsHeaderCannotHold) {
    morvel::WavFormat wav;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double rate;
        int channels, bits;
        bool useFloat;
    } refused[] = {
        {44100, 0, 16, false},    {0, 2, 16, false},
        {-48000, 2, 16, false},   {nan, 2, 16, false},
        {0.5, 2, 16, false},      {5e9, 1, 16, false},
        {44100, 65536, 8, false}, {44100, 16384, 32, true},
        {1.5e9, 2, 24, false},    {std::numeric_limits<double>::infinity(), 1, 8, false},
    };
    for (const auto& c : refused) {
        auto result = wav.createWriter(std::make_unique<CountingOutputStream>(0),
                                       writerOptions(c.rate, c.channels, c.bits, c.useFloat));
        ASSERT_FALSE(result) << c.rate << " " << c.channels;
        EXPECT_EQ(result.getError(), "WAV: cannot write header");
    }
    EXPECT_FALSE(wav.createWriter(nullptr, writerOptions(44100, 2, 16)));
    // The largest values that fit are written as they are.
    auto stream = std::make_unique<CountingOutputStream>(100);
    CountingOutputStream* out = stream.get();
    auto largest = wav.createWriter(std::move(stream), writerOptions(44100.9, 16383, 32, true));
    ASSERT_TRUE(largest);
    EXPECT_EQ(le32(out->kept, 60), 44100u);
    EXPECT_EQ(le16(out->kept, 68), 65532u);

    // Through the registry the refused file stays behind, empty.
    TempDir dir;
    auto result = basicFormats().createWriterFor(dir / "refused.wav", writerOptions(0, 2, 16));
    EXPECT_EQ(result.getError(), "WAV: cannot write header");
    EXPECT_EQ(readFile(dir / "refused.wav"), "");
}

// A stream whose writes fail once `failAfter` bytes have gone through.
class FailingStream : public CountingOutputStream {
public:
    explicit FailingStream(std::uint64_t failAfter) : CountingOutputStream(200), limit(failAfter) {}
    bool write(const void* data, size_t bytes) override {
        if (end + bytes > limit)
            return false;
        return CountingOutputStream::write(data, bytes);
    }
    std::uint64_t limit;
};

TEST(WavWriter, LatchesAFailedWriteAndPatchesNothing) {
    morvel::WavFormat wav;
    EXPECT_FALSE(wav.createWriter(std::make_unique<FailingStream>(50), writerOptions(8000, 1, 16)));
    auto stream = std::make_unique<FailingStream>(100);
    FailingStream* out = stream.get();
    auto writer = wav.createWriter(std::move(stream), writerOptions(8000, 1, 16)).takeValue();
    const float samples[20] = {};
    const float* channels[1] = {samples};
    EXPECT_TRUE(writer->write(channels, 10));
    EXPECT_FALSE(writer->write(channels, 10));
    EXPECT_TRUE(writer->failed);
    EXPECT_FALSE(writer->finish());
    EXPECT_EQ(le32(out->kept, 4), 0u);
    EXPECT_EQ(writer->framesWritten, 10u);
}

// A writer that can pretend to have written sample bytes, so that the switch to RF64 is
// reached without encoding 4 GiB.
class LongWavWriter : public WavWriter {
public:
    using WavWriter::WavWriter;
    void pretendWritten(std::uint64_t bytes) {
        dataBytes_ += bytes;
        stream_->seek(stream_->position() + bytes);
    }
};

TEST(WavWriter, SwitchesToRf64BeyondFourGibibytes) {
    const std::uint64_t header = 80;  // stereo, no metadata
    const struct {
        std::uint64_t dataBytes;
        bool rf64;
    } cases[] = {
        {0x100000006ull - header, false},  // a RIFF size of 2^32 - 2, the largest an even file has
        {0x100000007ull - header, true},   // odd data: its pad byte makes the RIFF size 2^32
        {0x100000000ull, true},            // 4 GiB of data
    };
    for (const auto& c : cases) {
        auto stream = std::make_unique<CountingOutputStream>(header);
        CountingOutputStream* out = stream.get();
        LongWavWriter writer(std::move(stream), writerOptions(48000, 1, 8));
        writer.pretendWritten(c.dataBytes);
        ASSERT_TRUE(writer.finish());
        const std::uint64_t fileSize = header + c.dataBytes + (c.dataBytes & 1);
        EXPECT_EQ(out->pos, fileSize);  // left at the end
        const Bytes& h = out->kept;
        if (!c.rf64) {
            EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
            EXPECT_EQ(le32(h, 4), std::uint32_t(fileSize - 8));
            EXPECT_EQ(std::string(h.begin() + 12, h.begin() + 16), "JUNK");
            EXPECT_EQ(le32(h, 76), std::uint32_t(c.dataBytes));
            continue;
        }
        EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RF64");
        EXPECT_EQ(le32(h, 4), 0xFFFFFFFFu);
        EXPECT_EQ(std::string(h.begin() + 12, h.begin() + 16), "ds64");
        EXPECT_EQ(le32(h, 16), 28u);
        EXPECT_EQ(le32(h, 20) | std::uint64_t(le32(h, 24)) << 32, fileSize - 8);
        EXPECT_EQ(le32(h, 28) | std::uint64_t(le32(h, 32)) << 32, c.dataBytes);
        EXPECT_EQ(le32(h, 36) | std::uint64_t(le32(h, 40)) << 32, c.dataBytes);
        EXPECT_EQ(le32(h, 44), 0u);
        EXPECT_EQ(std::string(h.begin() + 48, h.begin() + 52), "fmt ");
        EXPECT_EQ(le32(h, 76), 0xFFFFFFFFu);
    }
}

TEST(WavWriter, CountsRealBytesPastFourGibibytes) {
    // 4 GiB and 64 bytes of 64-bit float frames of eight channels really go through the writer.
    auto stream = std::make_unique<CountingOutputStream>(200);
    CountingOutputStream* out = stream.get();
    auto writer = morvel::WavFormat().createWriter(std::move(stream), writerOptions(48000, 8, 64, true)).takeValue();
    {
        const size_t block = 1 << 16;
        std::vector<float> silence(block, 0.0f);
        std::vector<const float*> channels(8, silence.data());
        const std::uint64_t frames = (std::uint64_t(1) << 26) + 1;
        for (std::uint64_t done = 0; done < frames;) {
            const size_t n = size_t(std::min<std::uint64_t>(block, frames - done));
            ASSERT_TRUE(writer->write(channels.data(), n));
            done += n;
        }
    }
    ASSERT_TRUE(writer->finish());
    const std::uint64_t header = 12 + 36 + 48 + 8;
    EXPECT_EQ(out->end, header + (std::uint64_t(1) << 32) + 64);
    EXPECT_EQ(std::string(out->kept.begin(), out->kept.begin() + 4), "RF64");
    EXPECT_EQ(le32(out->kept, 36) | std::uint64_t(le32(out->kept, 40)) << 32, (std::uint64_t(1) << 26) + 1);
}

}  // namespace
