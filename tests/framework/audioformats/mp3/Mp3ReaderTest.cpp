// Reading MPEG audio: files from lame and ffmpeg against ffmpeg's own decode, random access
// against one sequential decode, the LAME tag's trimming on built files, damage between frames,
// free-format streams without an index, the content test and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "framework/audioformats/mp3/Mp3Format.h"
#include "tests/framework/audioformats/mp3/Mp3TestUtil.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::audio;
using morvel::Mp3Format;
using morvel::Mp3Reader;

// A failure is recorded here and comes back as a null pointer, so each test checks the reader
// before using it.
std::unique_ptr<Mp3Reader> openBytes(const Bytes& bytes) {
    auto result = Mp3Reader::open(memoryStream(bytes));
    EXPECT_TRUE(result) << result.getError().toStdString();
    return result ? result.takeValue() : nullptr;
}

std::unique_ptr<Mp3Reader> openFile(const std::filesystem::path& path) {
    return openBytes(fileBytes(path));
}

// Shared encoded files, made once.
class Mp3Files : public ToolFilesSuite {
protected:
    // The rates 44100, 22050 and 8000 give MPEG-1, MPEG-2 and MPEG-2.5 streams, and ffmpeg adds a
    // Layer II file. The untagged file has no Info frame, which lets later tests put one of their
    // own in front of known audio.
    static void SetUpTestSuite() {
        makeFolder();
        const auto stereo = makeSource(dir(), "stereo", 2, 44100, 4);
        const auto mono = makeSource(dir(), "mono", 1, 44100, 3);
        const auto rate22 = makeSource(dir(), "r22", 2, 22050, 3);
        const auto rate8 = makeSource(dir(), "r8", 1, 8000, 3);
        const auto q = [](const std::filesystem::path& p) { return p.string(); };
        auto lame = [&](std::vector<std::string> options, const std::filesystem::path& in, const std::string& out) {
            std::vector<std::string> args = {"lame", "--quiet", "--noreplaygain"};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back(q(in));
            args.push_back(q(dir() / out));
            runTool(args);
        };
        lame({"-b", "128", "--cbr"}, stereo, "cbr.mp3");
        lame({"-V", "2"}, stereo, "vbr.mp3");
        lame({"-m", "m", "-b", "96"}, mono, "mono.mp3");
        lame({"-b", "64"}, rate22, "mpeg2.mp3");
        lame({"-b", "16"}, rate8, "mpeg25.mp3");
        lame({"-t", "-b", "128", "--cbr"}, stereo, "untagged.mp3");
        lame({"--freeformat", "-b", "400"}, stereo, "free.mp3");
        runTool({"ffmpeg", "-v", "error", "-y", "-i", q(stereo), "-c:a", "mp2", "-b:a", "192k", q(dir() / "x.mp2")});
    }
};

TEST_F(Mp3Files, DecodesAsFfmpegDoes) {
    const struct {
        const char* name;
        int channels, rate, layer;
        bool lameTag;
    } cases[] = {
        {"cbr.mp3", 2, 44100, 3, true},       {"vbr.mp3", 2, 44100, 3, true},    {"mono.mp3", 1, 44100, 3, true},
        {"mpeg2.mp3", 2, 22050, 3, true},     {"mpeg25.mp3", 1, 8000, 3, false}, {"x.mp2", 2, 44100, 2, false},
        {"untagged.mp3", 2, 44100, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = openFile(file(c.name));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->formatName, "MP3");
        EXPECT_EQ(reader->numChannels, c.channels);
        EXPECT_EQ(reader->sampleRate, c.rate);
        EXPECT_TRUE(reader->usesFloatingPointData);
        EXPECT_FALSE(reader->lossless);
        // Trimming at the start happens exactly for the files that carry a LAME tag; the others
        // play from their first decoded sample.
        EXPECT_EQ(reader->skipSamples() > 0, c.lameTag);
        EXPECT_EQ(reader->metadata.encoderDelay > 0, c.lameTag);

        const auto expected = ffmpegSamples(file(c.name));
        ASSERT_FALSE(expected.empty());
        // ffmpeg also drops the delay and padding given in the tag, so the counts match only if
        // both trim by the same amount.
        EXPECT_EQ(reader->lengthInSamples, expected.size() / size_t(c.channels));
        const auto ours = readAllFloats(*reader);
        ASSERT_EQ(ours.size(), expected.size());
        // Two decoders round differently, so the values need only agree closely.
        EXPECT_LT(maxDifference(ours, expected), 1e-4f);
        // Zero is the best of the seven shifts from -3 to 3. When the check on the differences
        // fails, this one tells whether the cause is a shift in time.
        EXPECT_EQ(bestLag(ours, expected, c.channels, 3), 0);
    }
}

// Layer III frames lean on the ones before them, through the bit reservoir and the overlap between
// frames. A read after a jump equals the sequential decode only if enough earlier frames were
// decoded first, so the samples are compared for exact equality.
TEST_F(Mp3Files, RandomReadsEqualOneSequentialDecode) {
    for (const char* name : {"vbr.mp3", "mpeg25.mp3", "x.mp2"}) {
        SCOPED_TRACE(name);
        auto reader = openFile(file(name));
        ASSERT_TRUE(reader);
        const auto whole = readAllFloats(*reader);
        const auto channels = size_t(reader->numChannels);
        const auto length = reader->lengthInSamples;
        // The fixed seed repeats the same reads in each run, so a reported read number and start
        // can be reproduced.
        std::mt19937 random(17);
        for (int i = 0; i < 200; ++i) {
            const std::uint64_t start = random() % length;
            // Between 1 and 5000 samples, cut so that the read ends at the last sample at the
            // latest.
            const size_t count = size_t(std::min<std::uint64_t>(1 + random() % 5000, length - start));
            const auto part = readInterleaved(*reader, start, count);
            ASSERT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + std::ptrdiff_t(start * channels)))
                << "read " << i << " at " << start;
        }
    }
}

TEST_F(Mp3Files, AJumpRepositionsOnceAndDecodesForward) {
    auto reader = openFile(file("cbr.mp3"));
    ASSERT_TRUE(reader);
    const auto whole = readAllFloats(*reader);
    auto fresh = openFile(file("cbr.mp3"));
    // Opening may already have moved the position, so later counts are taken relative to this one.
    const auto before = fresh->repositionCount();
    readInterleaved(*fresh, 0, 100);
    EXPECT_EQ(fresh->repositionCount(), before);
    // Sample 50000 lies about 43 frames ahead, which is far enough to reposition instead of
    // decoding everything between.
    const auto part = readInterleaved(*fresh, 50000, 100);
    EXPECT_EQ(fresh->repositionCount(), before + 1);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + 50000 * 2));
    // The last read ended at 50100, so this one starts exactly five frames further on.
    readInterleaved(*fresh, 50100 + 5 * 1152, 100);  // near ahead: decoded forward
    EXPECT_EQ(fresh->repositionCount(), before + 1);
    readInterleaved(*fresh, 1000, 100);  // behind
    EXPECT_EQ(fresh->repositionCount(), before + 2);
}

TEST_F(Mp3Files, AverageBitRateOverTheAudioBytes) {
    auto cbr = openFile(file("cbr.mp3"));
    ASSERT_TRUE(cbr);
    // The samples left after trimming are slightly fewer than the frames hold, which moves the
    // average a little off the nominal 128000.
    EXPECT_NEAR(double(cbr->bitRate), 128000.0, 3000.0);
    auto free = openFile(file("free.mp3"));
    ASSERT_TRUE(free);
    EXPECT_EQ(free->bitRate, 0u);  // free format: no length, no table rate
}

TEST_F(Mp3Files, FreeFormatStreamsReadWithoutAnIndex) {
    auto reader = openFile(file("free.mp3"));
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->isIndexed());
    // A length of 0 means unknown here, not empty; the samples are still there to be read.
    EXPECT_EQ(reader->lengthInSamples, 0u);
    // ffmpeg does not decode free format; the source's length and loudness judge instead.
    const auto whole = readAllFloats(*reader);
    const size_t frames = whole.size() / 2;
    // The source has 4 * 44100 = 176400 samples per channel. The encoder adds delay and padding,
    // and without trimming they stay in, hence the allowance of up to three frames.
    EXPECT_GE(frames, size_t(4 * 44100));
    EXPECT_LE(frames, size_t(4 * 44100 + 3 * 1152));
    double energy = 0;
    for (float v : whole)
        energy += double(v) * v;
    // The 0.3 sine alone has a mean square of 0.3 * 0.3 / 2 = 0.045, so real audio is well above
    // the limit while silence or near-silence is not.
    EXPECT_GT(energy / double(whole.size()), 0.01);

    // A forward skim decodes on; only a step back restarts from the first frame.
    auto skim = openFile(file("free.mp3"));
    const auto start = skim->repositionCount();
    // Steps of 20000 samples pass about 17 frames each time. With no index to jump by, the reader
    // has to decode through them.
    for (std::uint64_t at = 0; at + 500 < frames; at += 20000) {
        const auto part = readInterleaved(*skim, at, 500);
        ASSERT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + std::ptrdiff_t(at * 2)));
    }
    EXPECT_EQ(skim->repositionCount(), start);
    // Sample 1000 is long past, so the decoder must start again. In the interleaved array it is
    // found at 1000 * 2.
    const auto back = readInterleaved(*skim, 1000, 500);
    EXPECT_EQ(skim->repositionCount(), start + 1);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), whole.begin() + 2000));
}

// An Info frame like the first audio frame, with a LAME tag of the given delay and padding.
Bytes infoFrame(const Bytes& firstFrame, int delay, int padding) {
    Bytes frame(firstFrame.size(), 0);
    // With the header of a real frame and the same size, the frame parses as part of the same
    // stream. The rest stays zero except for what is written below.
    std::copy(firstFrame.begin(), firstFrame.begin() + 4, frame.begin());
    const size_t tag = 4 + 32;  // MPEG-1 stereo side information, no CRC
    std::memcpy(frame.data() + tag, "Info", 4);
    // The eight bytes are the mark and the four flag bytes, which are zero. A set flag would put
    // optional fields before the LAME part.
    const size_t lame = tag + 8;  // no optional fields
    std::memcpy(frame.data() + lame, "LAME", 4);
    // Delay and padding take 12 bits each, packed into three bytes, so neither may pass 4095. A
    // delay of 576 (0x240) and a padding of 1152 (0x480) become 0x24, 0x04, 0x80.
    frame[lame + 21] = std::uint8_t(delay >> 4);
    frame[lame + 22] = std::uint8_t((delay & 15) << 4 | padding >> 8);
    frame[lame + 23] = std::uint8_t(padding);
    return frame;
}

TEST_F(Mp3Files, LameTagTrimsDelayAndPadding) {
    const Bytes untagged = fileBytes(file("untagged.mp3"));
    const auto frames = mpegFrames(untagged);
    ASSERT_GE(frames.size(), 100u);
    // Cut at the start of frame 100, so exactly 100 whole frames remain, which is 100 * 1152 =
    // 115200 samples.
    const Bytes audio(untagged.begin(), untagged.begin() + std::ptrdiff_t(frames[100].offset));
    const Bytes first(untagged.begin(), untagged.begin() + std::ptrdiff_t(frames[0].size));

    auto plain = openBytes(audio);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->skipSamples(), 0u);
    EXPECT_EQ(plain->lengthInSamples, 115200u);
    const auto untrimmed = readAllFloats(*plain);

    // The start skips the delay plus the 529 samples a Layer III decoder adds, and the end loses
    // the padding less those 529. For 576 and 1152 that is 1105 and 623, leaving 115200 - 1105 -
    // 623 = 113472. A padding of 300 is below 529, so nothing is cut at the end and 115200 - 1105
    // = 114095 remain.
    const struct {
        int delay, padding;
        std::uint64_t length, firstSample;
    } cases[] = {{576, 1152, 113472, 1105}, {576, 300, 114095, 1105}, {0, 0, 115200 - 529, 529}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.padding);
        Bytes file = infoFrame(first, c.delay, c.padding);
        append(file, audio);
        auto reader = openBytes(file);
        ASSERT_TRUE(reader);
        // The Info frame is passed over; the audio starts after it.
        EXPECT_EQ(reader->firstFrameOffset(), first.size());
        EXPECT_EQ(reader->lengthInSamples, c.length);
        EXPECT_EQ(reader->metadata.encoderDelay, c.delay);
        EXPECT_EQ(reader->metadata.encoderPadding, c.padding);
        const auto trimmed = readAllFloats(*reader);
        ASSERT_EQ(trimmed.size(), c.length * 2);
        // Exact equality with the untrimmed decode, shifted by the skipped samples, shows that
        // trimming moves the window and leaves the sample values alone.
        EXPECT_TRUE(std::equal(trimmed.begin(), trimmed.end(), untrimmed.begin() + std::ptrdiff_t(c.firstSample * 2)));
    }

    // An Info frame without a LAME tag is still passed over.
    Bytes xing = infoFrame(first, 0, 0);
    // Byte 44 is where the LAME mark sits: 36 bytes of header and side information plus 8. With it
    // cleared, not even the 529 samples are skipped, unlike the case above with zero delay and
    // padding.
    std::memset(xing.data() + 44, 0, 4);
    append(xing, audio);
    auto reader = openBytes(xing);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->skipSamples(), 0u);
    EXPECT_EQ(reader->lengthInSamples, 115200u);
}

TEST_F(Mp3Files, AverageBitRateOfAFewSamplesIsHeldToTheField) {
    // Seven frames trimmed to one sample, with a megabyte of junk before the end: the average
    // would pass 32 bits.
    const Bytes untagged = fileBytes(file("untagged.mp3"));
    const auto frames = mpegFrames(untagged);
    // Seven frames hold 8064 samples. The start loses 4095 + 529 = 4624 and the end 3968 - 529 =
    // 3439, which leaves one.
    Bytes file = infoFrame(Bytes(untagged.begin(), untagged.begin() + std::ptrdiff_t(frames[0].size)), 4095, 3968);
    append(file, Bytes(untagged.begin(), untagged.begin() + std::ptrdiff_t(frames[7].offset)));
    file.resize(file.size() + (1 << 20), 0);
    auto reader = openBytes(file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->lengthInSamples, 1u);
    // One sample lasts 1/44100 s, so over a megabyte gives more than 1048576 * 8 * 44100, about
    // 3.7e11 bits per second. The field holds about 4.29e9, and the value must stop at that limit
    // instead of wrapping.
    EXPECT_EQ(reader->bitRate, std::numeric_limits<std::uint32_t>::max());
}

TEST_F(Mp3Files, DamageBetweenFrames) {
    const Bytes untagged = fileBytes(file("untagged.mp3"));
    const auto frames = mpegFrames(untagged);
    ASSERT_GE(frames.size(), 150u);
    const Bytes audio(untagged.begin(), untagged.begin() + std::ptrdiff_t(frames[150].offset));
    const auto split = std::ptrdiff_t(frames[60].offset);
    // After a gap of 1000 bytes the frames behind it are found again and all 150 count. A gap of
    // 70000 is too long to search across, so the index ends with the 60 frames before it.
    const struct {
        size_t gap;
        std::uint64_t frames;
    } cases[] = {{1000, 150}, {70000, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        Bytes damaged(audio.begin(), audio.begin() + split);
        // The filler contains no 0xFF, so no false frame can start inside the gap.
        damaged.resize(damaged.size() + c.gap, 0x55);
        damaged.insert(damaged.end(), audio.begin() + split, audio.end());
        auto reader = openBytes(damaged);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->lengthInSamples, c.frames * 1152);
    }

    // A mono frame inside a stereo stream is left out of the index.
    Bytes mixed = audio;
    // Sets both channel mode bits, which means mono. The frame's length does not depend on them,
    // so the frames after it are still found where they were.
    mixed[frames[40].offset + 3] |= 0xC0;
    auto reader = openBytes(mixed);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->lengthInSamples, 149u * 1152);
    // The skipped frame leaves no silence behind: the read gives 149 frames in two channels.
    EXPECT_EQ(readAllFloats(*reader).size(), 149u * 1152 * 2);
}

TEST_F(Mp3Files, IntegerReadsAreTheBaseConversion) {
    auto reader = openFile(file("mono.mp3"));
    ASSERT_TRUE(reader);
    const auto floats = readAllFloats(*reader);
    const auto ints = readAllInts(*reader);
    ASSERT_EQ(floats.size(), ints.size());
    // Full scale is 2^31. Floats between 0.5 and 1 are 2^-24 apart, which is 128 in integer units,
    // so 256 allows two such steps. Every 97th value is enough to catch a wrong scale or sign.
    for (size_t i = 0; i < floats.size(); i += 97)
        EXPECT_NEAR(double(ints[i]), double(floats[i]) * 2147483648.0, 256.0) << i;
}

TEST(Mp3Reader, RunningOutOfMemoryFailsCleanly) {
    namespace alloc = ardel::test::alloc;
    // The file and the buffers are made before the loop, so their allocations are not among those
    // that can fail.
    const Bytes file = fileBytes(dataDir() / "fuzz" / "mp3_reader" / "id3-ape-v1.mp3");
    std::vector<float> left(600), right(600);
    float* dest[2] = {left.data(), right.data()};
    bool opened = false;
    for (long n = 0; !opened && n < 400; ++n) {
        // The stream is created before the failure is armed, which leaves the reader's own
        // allocations to be hit.
        auto stream = memoryStream(file);
        alloc::failAt(n);
        auto result = Mp3Reader::open(std::move(stream));
        // The read runs with the failure still armed, so running out of memory while decoding is
        // covered as well as while opening.
        if (result)
            result.getValue()->readPlanarFloat(dest, 100, 600);
        // Disarmed before the checks below, because they allocate memory themselves.
        alloc::failAt(-1);
        opened = bool(result);
        if (!result) {
            EXPECT_EQ(result.getError().toStdString(), "MP3: out of memory") << n;
        }
    }
    // If no attempt succeeded, the loop never got past the allocations of opening, and the checks
    // above would say nothing about a complete open.
    EXPECT_TRUE(opened);
}

TEST(Mp3Format, CanRead) {
    const Mp3Format format;
    // Two MPEG-1 Layer III 128 kbit/s 44.1 kHz stereo headers, 417 bytes apart.
    Bytes pair(417 + 4, 0);
    const std::uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x00};
    std::memcpy(pair.data(), header, 4);
    // A 128 kbit/s frame at 44.1 kHz has 144 * 128000 / 44100 bytes, rounded down to 417, so the
    // second header stands just where the first says the next frame begins.
    std::memcpy(pair.data() + 417, header, 4);
    Bytes otherRate = pair;
    otherRate[417 + 2] = 0x94;  // 48 kHz
    // The 44.1 kHz candidate meets a 48 kHz header and is rejected; that one has a partner.
    Bytes laterPair = otherRate;
    // At 48 kHz the frame length is 144 * 128000 / 48000 = 384, so the partner of the second
    // header belongs at 417 + 384.
    laterPair.resize(417 + 384 + 4, 0);
    std::memcpy(laterPair.data() + 417 + 384, otherRate.data() + 417, 4);
    Bytes id3Large = bytesOf("ID3");
    // The size 1 << 7 = 128 puts the end of the tag at 138, beyond the 100 bytes given. The audio
    // cannot be seen, and the tag alone is accepted.
    append(id3Large, {4, 0, 0, 0, 0, 0x01, 0x00});  // 128 bytes of tag, more than sniffed
    id3Large.resize(100, 0);
    Bytes flac = bytesOf("ID3");
    // The body is ten bytes, so the FLAC mark lands at offset 20, right after the tag. An ID3v2
    // tag in front is no proof of MP3 when the bytes behind it can be seen.
    append(flac, {4, 0, 0, 0, 0, 0, 10});
    flac.resize(20, 0);
    append(flac, bytesOf("fLaC"));
    flac.resize(60, 0);
    Bytes id3Mp3 = bytesOf("ID3");
    append(id3Mp3, {4, 0, 0, 0, 0, 0, 10});
    id3Mp3.resize(20, 0);
    append(id3Mp3, pair);
    // The next header would be at 417, out of reach of these four bytes, so the one valid header
    // has to be enough.
    const Bytes single(header, header + 4);

    const struct {
        const char* what;
        Bytes bytes;
        bool expected;
    } cases[] = {
        {"pair", pair, true},
        {"second header at another rate", otherRate, false},
        {"rejected candidate, later pair", laterPair, true},
        {"one header, the next beyond the bytes", single, true},
        {"ID3v2 larger than the sniffed bytes", id3Large, true},
        {"FLAC after ID3v2", flac, false},
        {"MP3 after ID3v2", id3Mp3, true},
        {"too short", Bytes{0xFF, 0xFB, 0x90}, false},
        {"zeros", Bytes(2000, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format.canRead(c.bytes.data(), c.bytes.size()), c.expected) << c.what;
}

TEST_F(Mp3Files, FailuresAndTheRegistry) {
    // A null stream is reported as an error like any other failure.
    EXPECT_EQ(Mp3Reader::open(nullptr).getError().toStdString(), "MP3: no stream");
    EXPECT_EQ(Mp3Reader::open(memoryStream(Bytes(5000, 0x55))).getError().toStdString(),
              "MP3: no MPEG audio frames found");

    // A 10000-byte ID3v2 tag: sniffed past the tag, read from the tag.
    Bytes tagged = bytesOf("ID3");
    append(tagged, {3, 0, 0, 0, 0, 0x4E, 0x10});  // 10000 = 0x4E << 7 | 0x10
    // The zeros are padding without any frame. With the ten header bytes the MP3 starts at 10010.
    tagged.resize(10010, 0);
    append(tagged, fileBytes(file("cbr.mp3")));
    auto result = basicFormats().createReaderFor(memoryStream(tagged), "");
    ASSERT_TRUE(result) << result.getError().toStdString();
    auto reader = result.takeValue();
    EXPECT_EQ(reader->formatName, "MP3");
    auto direct = openFile(file("cbr.mp3"));
    // The length must equal that of the same file without the tag, so none of the padding was
    // taken for audio.
    EXPECT_EQ(reader->lengthInSamples, direct->lengthInSamples);

    morvel::AudioFormatManager manager;
    manager.registerBasicFormats();
    // The format is registered for reading alone, and asking for a writer gives an error that
    // names it.
    EXPECT_EQ(manager.createWriterFor(file("out.mp3"), {}).getError().toStdString(), "MP3 cannot be written");
}

}  // namespace
