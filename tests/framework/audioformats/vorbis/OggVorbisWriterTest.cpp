// Writing Ogg Vorbis, judged by libvorbis's tools: ogginfo finds nothing to warn about, oggdec
// decodes exactly the frames written, vorbiscomment lists the tags, and our decoder agrees with
// oggdec. The page structure, the patched bit rate, refusals, failing streams and channel order
// are checked on the bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>

#include "framework/audioformats/vorbis/OggVorbisFormat.h"
#include "framework/audioformats/vorbis/internal/OggVorbisWriter.h"
#include "tests/framework/audioformats/mp3/Mp3TestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::audio;

using Planar = std::vector<std::vector<float>>;

// Sines of a different pitch per channel under a little noise, at half scale.
Planar testSignal(int channels, size_t frames, double rate, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    auto out = Planar(size_t(channels), std::vector<float>(frames));
    for (int c = 0; c < channels; ++c)
        for (size_t i = 0; i < frames; ++i)
            out[size_t(c)][i] = float(0.4 * std::sin(2 * M_PI * (220.0 * (c + 1)) * double(i) / rate)) + noise(random);
    return out;
}

morvel::WriterOptions oggOptions(double rate, int channels, int quality) {
    morvel::WriterOptions options;
    options.sampleRate = rate;
    options.numChannels = channels;
    options.quality = quality;
    return options;
}

morvel::AudioWriterResult createWriter(std::unique_ptr<morvel::formats::OutputStream> stream,
                                       const morvel::WriterOptions& options) {
    return morvel::OggVorbisFormat().createWriter(std::move(stream), options);
}

// Writes the signal in uneven blocks, into memory or into the file given; the bytes, and
// whether every call succeeded.
struct Written {
    Bytes bytes;
    bool ok = false;
};
Written writeOgg(const Planar& signal, const morvel::WriterOptions& options, const std::filesystem::path& file = {}) {
    auto stream = std::make_unique<MemoryOutputStream>();
    auto* memory = stream.get();
    auto result = file.empty() ? createWriter(std::move(stream), options)
                               : createWriter(std::make_unique<morvel::formats::FileOutputStream>(file), options);
    EXPECT_TRUE(result) << result.getError().toStdString();
    if (!result)
        return {};
    auto writer = result.takeValue();
    bool ok = true;
    const size_t frames = signal.empty() ? 0 : signal[0].size();
    for (size_t done = 0, block = 1000; done < frames; done += block, block = block * 3 % 9001 + 1) {
        const size_t count = std::min(block, frames - done);
        std::vector<const float*> pointers;
        for (const auto& channel : signal)
            pointers.push_back(channel.data() + done);
        ok = writer->write(pointers.data(), count) && ok;
    }
    ok = writer->finish() && ok;
    if (file.empty())
        return {memory->bytes, ok};
    writer.reset();  // closes the file
    return {fileBytes(file), ok};
}

struct OggPageInfo {
    size_t offset = 0, size = 0;
    std::uint8_t flags = 0;
    std::int64_t granule = 0;
    std::vector<std::uint8_t> lacing;
};
std::vector<OggPageInfo> pagesOf(const Bytes& bytes) {
    std::vector<OggPageInfo> pages;
    for (size_t at = 0; at + 27 <= bytes.size();) {
        EXPECT_EQ(std::memcmp(bytes.data() + at, "OggS", 4), 0);
        OggPageInfo page;
        page.offset = at;
        page.flags = bytes[at + 5];
        std::memcpy(&page.granule, bytes.data() + at + 6, 8);
        const size_t segments = bytes[at + 26];
        page.lacing.assign(bytes.begin() + std::ptrdiff_t(at + 27), bytes.begin() + std::ptrdiff_t(at + 27 + segments));
        size_t body = 0;
        for (const auto v : page.lacing)
            body += v;
        page.size = 27 + segments + body;
        pages.push_back(page);
        at += page.size;
    }
    return pages;
}
// Packets that end on a page.
int packetsEnding(const OggPageInfo& page) {
    int count = 0;
    for (const auto v : page.lacing)
        count += v < 255 ? 1 : 0;
    return count;
}
// The page after the one that ends the third header packet.
size_t firstAudioPage(const std::vector<OggPageInfo>& pages) {
    size_t page = 0;
    for (int headers = 0; headers < 3 && page < pages.size(); ++page)
        headers += packetsEnding(pages[page]);
    return page;
}
std::int32_t nominalBitrate(const Bytes& bytes) {
    // The first page holds the identification header alone: 27 + 1 lacing byte, then 30 bytes.
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + 28 + 20, 4);
    return value;
}

// What oggdec makes of a file: 16-bit samples as floats, interleaved.
std::vector<float> oggdecSamples(const std::filesystem::path& path) {
    const auto result = run({"oggdec", "-Q", "-R", "-o", "-", path.string()});
    EXPECT_EQ(result.exitCode, 0);
    std::vector<std::int16_t> pcm(result.output.size() / 2);
    std::memcpy(pcm.data(), result.output.data(), pcm.size() * 2);
    std::vector<float> out(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        out[i] = float(pcm[i]) / 32768.0f;
    return out;
}

// Channel k of the WAVE order is stored as Vorbis channel vorbisChannel(channels, k); oggdec
// gives the stored order.
int vorbisChannel(int channels, int k) {
    static const std::vector<std::vector<int>> orders = {{0},
                                                         {0, 1},
                                                         {0, 2, 1},
                                                         {0, 1, 2, 3},
                                                         {0, 2, 1, 3, 4},
                                                         {0, 2, 1, 5, 3, 4},
                                                         {0, 2, 1, 6, 5, 3, 4},
                                                         {0, 2, 1, 7, 5, 6, 3, 4}};
    return orders[size_t(channels - 1)][size_t(k)];
}

std::vector<float> ourSamples(const Bytes& bytes, int& channels) {
    auto result = morvel::OggVorbisFormat().createReader(memoryStream(bytes));
    EXPECT_TRUE(result) << result.getError().toStdString();
    if (!result)
        return {};
    auto reader = result.takeValue();
    channels = reader->numChannels;
    return readAllFloats(*reader);
}

TEST(OggVorbisWriter, RefusesSettingsOutsideItsRange) {
    struct Case {
        double rate;
        int channels;
        bool accepted;
    };
    for (const Case c : {Case{44100, 9, false}, Case{44100, 0, false}, Case{7999, 2, false}, Case{192001, 2, false},
                         Case{std::nan(""), 2, false}, Case{7999.6, 2, true}, Case{192000, 8, true}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        auto result = createWriter(std::make_unique<MemoryOutputStream>(), oggOptions(c.rate, c.channels, 5));
        ASSERT_EQ(bool(result), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(result.getError().toStdString(),
                      "Ogg Vorbis: unsupported settings (1-8 channels, 8-192 kHz) or cannot write header");
        }
    }
    auto stream = std::make_unique<MemoryOutputStream>();
    auto* memory = stream.get();
    auto writer = createWriter(std::move(stream), oggOptions(7999.6, 1, 5)).takeValue();
    EXPECT_EQ(le32(memory->bytes, 28 + 12), 8000u);
    auto failing = std::make_unique<MemoryOutputStream>();
    failing->failWrites = true;
    EXPECT_FALSE(createWriter(std::move(failing), oggOptions(44100, 2, 5)));
}

// Files in every shape the tools must accept, decoded by oggdec to exactly the frames written
// and by our reader to the same samples.
TEST(OggVorbisWriter, ToolsAcceptEveryShapeAndAgreeWithOurDecoder) {
    struct Case {
        const char* name;
        int channels;
        double rate;
        size_t frames;
        int quality;
        bool silent;
    };
    const Case cases[] = {
        {"mono", 1, 44100, 30000, -1, false},       {"stereo", 2, 44100, 50000, 5, false},
        {"surround51", 6, 48000, 20000, 11, false}, {"eight", 8, 44100, 12000, 3, false},
        {"rate8000", 1, 8000, 9000, 0, false},      {"rate192000", 2, 192000, 40000, 10, false},
        {"rate22050", 2, 22050, 20000, 5, false},   {"frames100", 2, 44100, 100, 5, false},
        {"frames2048", 1, 44100, 2048, 5, false},   {"silence", 2, 44100, 20000, 5, true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto signal = testSignal(c.channels, c.frames, c.rate);
        if (c.silent)
            for (auto& channel : signal)
                std::fill(channel.begin(), channel.end(), 0.0f);
        const auto written = writeOgg(signal, oggOptions(c.rate, c.channels, c.quality));
        ASSERT_TRUE(written.ok);
        const auto path = dir / (std::string(c.name) + ".ogg");
        writeBytes(path, written.bytes);

        const auto info = run({"ogginfo", path.string()}, {}, true);
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_EQ(info.output.find("WARNING"), std::string::npos) << info.output;
        EXPECT_EQ(info.output.find("ERROR"), std::string::npos) << info.output;

        const auto reference = oggdecSamples(path);
        EXPECT_EQ(reference.size(), c.frames * size_t(c.channels));
        int channels = 0;
        const auto ours = ourSamples(written.bytes, channels);
        ASSERT_EQ(channels, c.channels);
        ASSERT_EQ(ours.size(), reference.size());
        float worst = 0;
        const auto ch = size_t(c.channels);
        for (size_t i = 0; i < ours.size(); ++i) {
            const float stored = reference[i / ch * ch + size_t(vorbisChannel(c.channels, int(i % ch)))];
            worst = std::max(worst, std::fabs(std::clamp(ours[i], -1.0f, 32767.0f / 32768) - stored));
        }
        EXPECT_LT(worst, 1e-4f);
        if (c.silent) {
            EXPECT_EQ(*std::max_element(ours.begin(), ours.end()), 0.0f);
        }
    }
}

TEST(OggVorbisWriter, TagsLoopAndVendorReachTheTools) {
    auto options = oggOptions(44100, 2, 5);
    options.metadata.set("title", "Hafen am Abend");
    options.metadata.set("ARTIST", "Ekin Yıldız");
    morvel::LoopPoint loop;
    loop.start = 4410;
    loop.end = 4410 + 22050;
    options.metadata.loops.push_back(loop);
    // Through a file, whose first page is patched in place.
    TempDir dir;
    const auto written = writeOgg(testSignal(2, 44100, 44100), options, dir / "tags.ogg");
    ASSERT_TRUE(written.ok);
    const auto listed = run({"vorbiscomment", "-l", (dir / "tags.ogg").string()});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.output, "TITLE=Hafen am Abend\nARTIST=Ekin Yıldız\nLOOPSTART=4410\nLOOPLENGTH=22050\n");
    const auto info = run({"ogginfo", (dir / "tags.ogg").string()}, {}, true);
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_EQ(info.output.find("WARNING"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Vendor: Morvel Vorbis encoder"), std::string::npos) << info.output;
    EXPECT_NE(nominalBitrate(written.bytes), 160000);
}

TEST(OggVorbisWriter, PagesFramingAndThePatchedBitRate) {
    const size_t frames = 3 * 44100;
    const auto written = writeOgg(testSignal(2, frames, 44100), oggOptions(44100, 2, 5));
    ASSERT_TRUE(written.ok);
    const auto pages = pagesOf(written.bytes);
    ASSERT_GT(pages.size(), 4u);
    // The identification header alone on a first page that begins the stream.
    EXPECT_EQ(pages[0].flags, 2);
    EXPECT_EQ(pages[0].lacing, std::vector<std::uint8_t>{30});
    // The comment and setup headers end the header pages; audio starts on a fresh page, and no
    // audio page that ends a packet has a granule position of 0 (the first packet, which yields
    // no samples, shares its page with the ones after it).
    const size_t audio = firstAudioPage(pages);
    EXPECT_EQ(pages[audio].flags & 1, 0);
    EXPECT_GT(packetsEnding(pages[audio]), 1);
    for (size_t i = audio; i < pages.size(); ++i)
        EXPECT_TRUE(pages[i].granule > 0 || (pages[i].granule == -1 && packetsEnding(pages[i]) == 0)) << i;
    EXPECT_EQ(pages.back().flags & 4, 4);
    EXPECT_EQ(pages.back().granule, std::int64_t(frames));
    for (size_t i = 0; i + 1 < pages.size(); ++i)
        EXPECT_EQ(pages[i].flags & 4, 0);

    const size_t audioBytes = written.bytes.size() - pages[audio].offset;
    EXPECT_EQ(nominalBitrate(written.bytes), std::int32_t(std::lround(double(audioBytes) * 8 / 3.0)));
    // The patched page's checksum, recomputed by Python.
    if (!havePythonModules({"crcmod"}))
        GTEST_SKIP() << "python3-crcmod is not installed";
    TempDir dir;
    writeBytes(dir / "first.ogg", written.bytes);
    const auto crc = runPython(
        "import sys,crcmod\n"
        "d=bytearray(open(sys.argv[1],'rb').read()[:58]); s=d[22:26]; d[22:26]=b'\\0'*4\n"
        "f=crcmod.mkCrcFun(0x104C11DB7,initCrc=0,rev=False,xorOut=0)\n"
        "print(int.from_bytes(s,'little')==f(bytes(d)))",
        {(dir / "first.ogg").string()});
    EXPECT_EQ(crc.output, "True\n");
}

TEST(OggVorbisWriter, NoFramesKeepsTheEstimateAndEndsWithAnEmptyPage) {
    struct Case {
        int channels, quality;
        std::int32_t estimate;
    };
    for (const Case c : {Case{2, -1, 160000}, Case{2, 11, 320000}, Case{1, 0, 27500}}) {
        const auto written = writeOgg(Planar(size_t(c.channels)), oggOptions(44100, c.channels, c.quality));
        ASSERT_TRUE(written.ok);
        EXPECT_EQ(nominalBitrate(written.bytes), c.estimate);
        const auto pages = pagesOf(written.bytes);
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages.back().flags, 4);
        EXPECT_TRUE(pages.back().lacing.empty());
        EXPECT_EQ(pages.back().granule, 0);
    }
}

TEST(OggVorbisWriter, ShortFileBitRateIsMeasuredWithinTheField) {
    // One frame of eight channels at 192 kHz, the shortest and densest file there is, measures
    // near the limit of the signed 32-bit field (2.04e9 bit/s): the field holds the measure
    // itself, clamped where it would pass the limit.
    auto signal = testSignal(8, 1, 192000);
    for (auto& channel : signal)
        channel[0] = 8.0f;  // the loudest sample the encoder takes
    const auto written = writeOgg(signal, oggOptions(192000, 8, 10));
    ASSERT_TRUE(written.ok);
    const auto pages = pagesOf(written.bytes);
    const size_t audio = firstAudioPage(pages);
    ASSERT_LT(audio, pages.size());
    const double measured = std::round(double(written.bytes.size() - pages[audio].offset) * 8 * 192000);
    EXPECT_GT(measured, 1.5e9);
    EXPECT_EQ(nominalBitrate(written.bytes),
              std::int32_t(std::min(measured, double(std::numeric_limits<std::int32_t>::max()))));
}

TEST(OggVorbisWriter, NominalBitRateFieldClampsAtItsLimit) {
    constexpr double kLimit = std::numeric_limits<std::int32_t>::max();  // 2^31 - 1
    const std::pair<double, std::int32_t> cases[] = {
        {0, 0},
        {0.4, 0},
        {127999.5, 128000},
        {kLimit - 1.6, std::numeric_limits<std::int32_t>::max() - 2},
        {kLimit - 0.5, std::numeric_limits<std::int32_t>::max()},
        {kLimit, std::numeric_limits<std::int32_t>::max()},
        {kLimit + 0.5, std::numeric_limits<std::int32_t>::max()},
        {kLimit + 1, std::numeric_limits<std::int32_t>::max()},
        {1e12, std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& [measured, field] : cases)
        EXPECT_EQ(morvel::OggVorbisWriter::nominalBitrateField(measured), field) << std::fixed << measured;
}

// A stream that fails once `limit` bytes have gone through, or cannot seek.
class BrokenStream : public MemoryOutputStream {
public:
    BrokenStream(size_t limit, bool seeks) : limit(limit), seeks(seeks) {}
    bool write(const void* data, size_t size) override {
        if (bytes.size() + size > limit)
            return false;
        return MemoryOutputStream::write(data, size);
    }
    bool seek(std::uint64_t position) override { return seeks && MemoryOutputStream::seek(position); }
    size_t limit;
    bool seeks;
};

TEST(OggVorbisWriter, AFailingStreamIsNeverReportedAsSuccess) {
    const auto signal = testSignal(2, 44100, 44100);
    const auto whole = writeOgg(signal, oggOptions(44100, 2, 5)).bytes;
    const auto pages = pagesOf(whole);
    for (const size_t limit : {size_t(40), pages[3].offset + 10, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(limit);
        auto result = createWriter(std::make_unique<BrokenStream>(limit, true), oggOptions(44100, 2, 5));
        if (!result)
            continue;  // the headers did not fit
        auto writer = result.takeValue();
        const float* pointers[] = {signal[0].data(), signal[1].data()};
        const bool wrote = writer->write(pointers, signal[0].size());
        EXPECT_FALSE(wrote && writer->finish());
    }
    // A stream that cannot seek back keeps the estimated bit rate in an otherwise whole file.
    auto stream = std::make_unique<BrokenStream>(size_t(1) << 30, false);
    auto* memory = stream.get();
    auto writer = createWriter(std::move(stream), oggOptions(44100, 2, 5)).takeValue();
    const float* pointers[] = {signal[0].data(), signal[1].data()};
    EXPECT_TRUE(writer->write(pointers, signal[0].size()));
    EXPECT_TRUE(writer->finish());
    EXPECT_EQ(nominalBitrate(memory->bytes), 160000);
    EXPECT_EQ(memory->bytes.size(), whole.size());
}

// Six channels in the WAVE order are stored in the Vorbis order and read back as given.
TEST(OggVorbisWriter, SixChannelsKeepTheirOrder) {
    const auto signal = testSignal(6, 20000, 48000);
    const auto written = writeOgg(signal, oggOptions(48000, 6, 5));
    ASSERT_TRUE(written.ok);
    int channels = 0;
    const auto ours = ourSamples(written.bytes, channels);
    ASSERT_EQ(channels, 6);
    TempDir dir;
    writeBytes(dir / "six.ogg", written.bytes);
    const auto vorbisOrder = oggdecSamples(dir / "six.ogg");
    ASSERT_EQ(vorbisOrder.size(), ours.size());
    for (int k = 0; k < 6; ++k) {
        double error = 0, storedError = 0, energy = 0;
        for (size_t i = 0; i < signal[0].size(); ++i) {
            const double x = signal[size_t(k)][i];
            error += std::pow(ours[i * 6 + size_t(k)] - x, 2);
            storedError += std::pow(vorbisOrder[i * 6 + size_t(vorbisChannel(6, k))] - x, 2);
            energy += x * x;
        }
        EXPECT_LT(error, energy / 100) << "channel " << k;
        EXPECT_LT(storedError, energy / 100) << "channel " << k;
    }
}

double snrDb(const std::vector<float>& reference, const std::vector<float>& decoded) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < std::min(reference.size(), decoded.size()); ++i) {
        signal += double(reference[i]) * reference[i];
        noise += std::pow(double(decoded[i]) - reference[i], 2);
    }
    return 10 * std::log10(signal / std::max(noise, 1e-30));
}

// Point stereo on a pair of independent noises, judged on oggdec's decoding by Python: at q5 the
// coupled pair shares values from 3 kHz up, so the channels come out correlated there and stay
// independent below; at q10, and between the first two channels of an uncoupled three-channel
// file, they stay independent everywhere.
TEST(OggVorbisWriter, PointStereoOnlyAboveItsFrequencyAndOnlyForACoupledPair) {
    struct Case {
        int channels, quality;
        bool sharedAbove;
    };
    const Case cases[] = {{2, 5, true}, {2, 0, true}, {2, 10, false}, {3, 5, false}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, quality " << c.quality);
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 0.1f);
        Planar signal(size_t(c.channels), std::vector<float>(88200));
        for (auto& channel : signal)
            for (auto& v : channel)
                v = noise(random);
        const auto path = dir / "noise.ogg";
        ASSERT_TRUE(writeOgg(signal, oggOptions(44100, c.channels, c.quality), path).ok);
        const auto pcm = dir / "noise.raw";
        ASSERT_EQ(run({"oggdec", "-Q", "-R", "-o", pcm.string(), path.string()}).exitCode, 0);
        // The coherence of the first two channels' spectra, below 2.5 kHz and from 4 kHz to 15 kHz.
        const auto judged = runPython(
            "import sys, numpy as np\n"
            "x = np.fromfile(sys.argv[1], '<i2').reshape(-1, int(sys.argv[2]))[:, :2] / 32768.0\n"
            "n = 2048; w = np.hanning(n); f = np.fft.rfftfreq(n, 1 / 44100)\n"
            "s = np.array([np.fft.rfft(x[i:i + n] * w[:, None], axis=0) for i in range(0, len(x) - n, n // 2)])\n"
            "for band in ((f > 100) & (f < 2500), (f > 4000) & (f < 15000)):\n"
            "    a, b = s[:, band, 0], s[:, band, 1]\n"
            "    print(abs(np.sum(a * b.conj())) / np.sqrt(np.sum(abs(a) ** 2) * np.sum(abs(b) ** 2)))\n",
            {pcm.string(), std::to_string(c.channels)});
        double below = 1, above = 1;
        ASSERT_EQ(std::sscanf(judged.output.c_str(), "%lf %lf", &below, &above), 2) << judged.output;
        std::printf("%d channels, q%d: coherence %.3f below 2.5 kHz, %.3f above 4 kHz\n", c.channels, c.quality, below,
                    above);
        // Measured: 0.01 or less wherever the channels stay apart, 0.18 at q5 and 0.99 at q0.
        EXPECT_LT(below, 0.05);
        if (c.sharedAbove)
            EXPECT_GT(above, 0.1);
        else
            EXPECT_LT(above, 0.05);
    }
}

// Music-like and speech sources at q5 stereo, decoded by oggdec; bit rate and size beside
// oggenc -q5 for the record.
TEST(OggVorbisWriter, QualityAtQ5) {
    TempDir dir;
    struct Source {
        const char* name;
        std::vector<std::string> command;
        double floorDb;
    };
    std::vector<Source> sources = {
        {"chord",
         {"sox",   "-n",    "-r",    "44100",     "-c",    "2",     "-b",   "16",  "",
          "synth", "4",     "sine",  "261.6",     "sine",  "329.6", "sine", "392", "pinknoise",
          "sine",  "523.3", "remix", "1,2,3v0.3", "2,4,5", "gain",  "-6"},
         26.0},  // 29.3 dB on the first run
        {"speech", {"espeak-ng", "-w", "", "The harbour lights came on one by one as the ferry left."}, 20.0},
        // 23.8 dB on the first run (oggenc -q5: 23.7 dB in 1.7 times the bytes)
    };
    for (auto& source : sources) {
        SCOPED_TRACE(source.name);
        const auto wav = dir / (std::string(source.name) + ".wav");
        for (auto& arg : source.command)
            if (arg.empty())
                arg = wav.string();
        ASSERT_TRUE(runTool(source.command));
        const auto stereo = dir / (std::string(source.name) + "-stereo.wav");
        ASSERT_TRUE(runTool({"sox", wav.string(), "-r", "44100", "-c", "2", "-b", "16", stereo.string()}));
        auto reader = readerFor(fileBytes(stereo)).takeValue();
        const auto planar = reader->readAll();
        const auto written = writeOgg(planar, oggOptions(44100, 2, 5));
        ASSERT_TRUE(written.ok);
        const auto ours = dir / (std::string(source.name) + ".ogg");
        writeBytes(ours, written.bytes);
        std::vector<float> interleaved;
        for (size_t i = 0; i < planar[0].size(); ++i)
            for (const auto& channel : planar)
                interleaved.push_back(channel[i]);
        const auto decoded = oggdecSamples(ours);
        ASSERT_EQ(decoded.size(), interleaved.size());
        const double snr = snrDb(interleaved, decoded);
        const auto peer = dir / (std::string(source.name) + "-oggenc.ogg");
        ASSERT_TRUE(runTool({"oggenc", "-Q", "-q", "5", stereo.string(), "-o", peer.string()}));
        const double seconds = double(planar[0].size()) / 44100;
        std::cout << source.name << ": ours " << written.bytes.size() << " bytes, "
                  << std::lround(double(written.bytes.size()) * 8 / seconds / 1000) << " kbit/s, SNR " << snr
                  << " dB; oggenc -q5 " << std::filesystem::file_size(peer) << " bytes, SNR "
                  << snrDb(interleaved, oggdecSamples(peer)) << " dB\n";
        EXPECT_GT(snr, source.floorDb);
    }
}

// A table of signals at five qualities, each beside oggenc at the same quality: speech with
// pauses of digital silence at 22.05 and 44.1 kHz, a plucked chord, noise bursts between
// silences, a sweep and a music mix. Pauses stay silent (below -90 dBFS once decoded by
// libvorbis), where long blocks over a word's end would spread its coding noise into them. The
// file sizes and how audible the noise is (noise_to_mask.py, the same measure for both files)
// are printed, and compared where ours matches oggenc.
TEST(OggVorbisWriter, TableOfSignalsBesideOggenc) {
    TempDir dir;
    const auto spoken = dir / "speech22.wav";
    ASSERT_TRUE(runTool({"espeak-ng", "-w", spoken.string(),
                         "The harbour lights came on one by one as the ferry left. Nobody waved. Then the quiet came "
                         "back, and the gulls settled on the water."}));
    const auto sox = [&](const char* name, std::vector<std::string> effects) {
        const auto path = dir / name;
        std::vector<std::string> command = {"sox", "-R", "-D", "-n", "-r", "44100", "-b", "16", path.string()};
        command.insert(command.end(), effects.begin(), effects.end());
        EXPECT_TRUE(runTool(command)) << name;
        return path;
    };
    const auto speech44 = dir / "speech44.wav";
    ASSERT_TRUE(runTool({"sox", "-D", spoken.string(), speech44.string(), "rate", "44100"}));
    // Per signal, the qualities at which our file is at most 10 % larger than oggenc's and its
    // noise no more audible by that measure; the other rows are printed.
    struct Signal {
        std::filesystem::path source;
        std::set<int> besideOggenc;
    };
    const Signal signals[] = {
        {spoken, {0, 3, 5, 8, 10}},
        {speech44, {0, 3, 5, 8, 10}},
        {sox("pluck.wav", {"synth", "3", "pluck", "220", "pluck", "277.2", "pluck", "329.6", "remix", "1,2v0.7",
                           "2v0.7,3", "gain", "-3"}),
         {0, 3, 5, 8, 10}},
        {sox("bursts.wav", {"synth", "0.25", "whitenoise", "gain", "-12", "pad", "0", "0.35", "repeat", "4"}),
         {0, 3, 5, 8, 10}},
        {sox("sweep.wav", {"synth", "4", "sine", "20:20000", "gain", "-6"}), {0, 3, 5, 8, 10}},
        {sox("mix.wav", {"synth", "4", "pluck", "110", "sine", "329.6", "sine", "392", "pinknoise", "square", "880",
                         "tremolo", "3", "40", "remix", "1,2v0.3,4v0.1", "1,3v0.3,4v0.1,5v0.05", "gain", "-4"}),
         {0, 3, 5, 8, 10}},
    };
    for (const auto& [source, besideOggenc] : signals) {
        auto reader = readerFor(fileBytes(source)).takeValue();
        const double rate = reader->sampleRate;
        const int channels = reader->numChannels;
        const auto planar = reader->readAll();
        for (const int quality : {0, 3, 5, 8, 10}) {
            SCOPED_TRACE(testing::Message() << source.filename() << ", quality " << quality);
            const auto ours = dir / "ours.ogg";
            const auto written = writeOgg(planar, oggOptions(rate, channels, quality), ours);
            ASSERT_TRUE(written.ok);
            const auto peer = dir / "oggenc.ogg";
            ASSERT_TRUE(runTool({"oggenc", "-Q", "-q", std::to_string(quality), source.string(), "-o", peer.string()}));
            const auto judged = runPythonScript("framework/audioformats/vorbis/noise_to_mask.py",
                                                {source.string(), ours.string(), peer.string()});
            ASSERT_EQ(judged.exitCode, 0) << judged.output;
            double nmr = 0, disturbed = 0, silence = 0, peerNmr = 0, peerDisturbed = 0, peerSilence = 0;
            ASSERT_EQ(std::sscanf(judged.output.c_str(), "%lf %lf %lf %lf %lf %lf", &nmr, &disturbed, &silence,
                                  &peerNmr, &peerDisturbed, &peerSilence),
                      6)
                << judged.output;
            const auto peerSize = std::filesystem::file_size(peer);
            std::printf(
                "%-12s q%-2d: ours %6zu bytes (%4.2fx), NMR %6.2f dB, %4.1f %% disturbed, pauses %6.1f dBFS; oggenc "
                "%6ju bytes, NMR %6.2f dB, %4.1f %% disturbed, pauses %6.1f dBFS\n",
                source.filename().c_str(), quality, written.bytes.size(),
                double(written.bytes.size()) / double(peerSize), nmr, 100 * disturbed, silence,
                std::uintmax_t(peerSize), peerNmr, 100 * peerDisturbed, peerSilence);
            EXPECT_LE(silence, -90.0);
            if (besideOggenc.count(quality) != 0) {
                EXPECT_LE(double(written.bytes.size()), 1.1 * double(peerSize));
                EXPECT_LE(nmr, peerNmr);
            }
        }
    }
}

}  // namespace
