// The system audio decoder over FFmpeg: AAC in MPEG-4, in ADTS and in 5.1 from ffmpeg against
// ffmpeg's own decode, random access, the content test, the probe hints and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "framework/audioformats/CoreAudioFormat.h"
#include "framework/audioformats/MovieAudioFormat.h"
#include "framework/audioformats/linux/FfmpegAudio.h"
#include "tests/framework/audioformats/mp3/Mp3TestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::audio;
using morvel::AudioFormatReader;
using morvel::CoreAudioFormat;

// The encoded files are made once and shared, so tests may only read them. A test that changes a
// file has to work on a copy of its bytes, as the one with the cut file does.
class CoreAudioFiles : public ToolFilesSuite {
protected:
    // The folder has to exist before makeSource() writes into it. gtest calls this once before the
    // first test of the suite, with no test object yet, hence static.
    static void SetUpTestSuite() {
        makeFolder();
        const auto stereo = makeSource(dir(), "stereo", 2, 44100, 3).string();
        const auto six = makeSource(dir(), "six", 6, 48000, 2).string();
        const auto encode = [](std::vector<std::string> args) {
            std::vector<std::string> all = {"ffmpeg", "-v", "error", "-y"};
            all.insert(all.end(), args.begin(), args.end());
            runTool(all);
        };
        // -aac_pns 0 turns off noise substitution, where the decoder makes up the noise itself.
        // Such noise could differ between a read from the start and one after a jump, and the
        // exact comparisons would fail.
        encode({"-i", stereo, "-c:a", "aac", "-aac_pns", "0", "-b:a", "128k", "-metadata", "title=Song", "-metadata",
                "artist=Band", "-metadata", "date=2021", "-metadata", "track=4", file("stereo.m4a")});
        // -f adts writes bare frames without a container, so there is no index or stored length to
        // lean on.
        encode({"-i", stereo, "-c:a", "aac", "-aac_pns", "0", "-b:a", "96k", "-f", "adts", file("stereo.aac")});
        encode({"-i", six, "-c:a", "aac", "-aac_pns", "0", "-b:a", "256k", "-channel_layout", "5.1", file("six.m4a")});
        encode({"-i", stereo, "-c:a", "alac", file("alac.m4a")});
    }
    // Reads the whole file into a memory stream. A failure is recorded with its message and
    // returns null, since ASSERT cannot be used in a function that returns a value; callers must
    // test the pointer.
    static std::unique_ptr<AudioFormatReader> open(const std::string& name) {
        auto result = CoreAudioFormat().createReader(memoryStream(fileBytes(file(name))));
        EXPECT_TRUE(result) << result.getError().toStdString();
        return result ? result.takeValue() : nullptr;
    }
};

TEST_F(CoreAudioFiles, DecodesAsFfmpegDoes) {
    const struct {
        const char* name;
        int channels, rate;
        const char* formatName;
        // One bit for each speaker: 3 is front left and right, 0x3F the six lowest bits, which are
        // the places of 5.1.
        std::uint32_t mask;
        bool lossless;
    } cases[] = {
        {"stereo.m4a", 2, 44100, "MPEG-4 AAC", 3, false},
        {"stereo.aac", 2, 44100, "ADTS AAC", 3, false},
        {"six.m4a", 6, 48000, "MPEG-4 AAC", 0x3F, false},
        {"alac.m4a", 2, 44100, "MPEG-4 ALAC", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = open(c.name);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->numChannels, c.channels);
        EXPECT_EQ(reader->sampleRate, c.rate);
        EXPECT_EQ(reader->formatName, c.formatName);
        EXPECT_EQ(reader->lossless, c.lossless);
        EXPECT_EQ(reader->channelMask, c.mask);
        const auto expected = ffmpegSamples(file(c.name));
        ASSERT_FALSE(expected.empty());
        // ffmpeg's samples are interleaved, so they are divided by the channels to get frames.
        EXPECT_EQ(reader->lengthInSamples, expected.size() / size_t(c.channels));
        // Equal to the last bit, with no tolerance: the same file through the same decoder, with
        // the same trim at the start and the end.
        EXPECT_TRUE(readAllFloats(*reader) == expected);

        // ffprobe's priming trim of the first packet, when the container has one.
        const std::string skip = ffprobeEntry(file(c.name), "packet_side_data=skip_samples", true);
        // An empty answer means that the file carries no such entry, and stands for 0; std::stoi
        // would throw on it.
        EXPECT_EQ(reader->metadata.encoderDelay, skip.empty() ? 0 : std::stoi(skip));
    }
    // Checks the test file itself: had the encoder stored another layout, the mask in the table
    // would prove nothing.
    EXPECT_EQ(ffprobeEntry(file("six.m4a"), "stream=channel_layout"), "5.1");
}

TEST_F(CoreAudioFiles, TagsAndBitRate) {
    auto reader = open("stereo.m4a");
    ASSERT_TRUE(reader);
    // A reference into the reader, which therefore has to live until the end of the test.
    const auto& m = reader->metadata;
    ASSERT_NE(m.find("title"), nullptr);
    EXPECT_EQ(*m.find("title"), "Song");
    EXPECT_EQ(*m.find("artist"), "Band");
    EXPECT_EQ(*m.find("date"), "2021");
    // ffmpeg calls this tag "track"; the reader gives it the name that Vorbis comments use.
    EXPECT_EQ(*m.find("tracknumber"), "4");
    // The MPEG-4 container reports its brand among the tags, but it says nothing about the music
    // and must not come through.
    EXPECT_EQ(m.find("major_brand"), nullptr);
    // The encoder only aims at 128k, so anything from 108000 to 148000 will do.
    EXPECT_NEAR(double(reader->bitRate), 128000.0, 20000.0);
}

TEST_F(CoreAudioFiles, RandomReadsEqualTheSequentialOne) {
    for (const char* name : {"stereo.m4a", "stereo.aac", "six.m4a"}) {
        SCOPED_TRACE(name);
        auto reader = open(name);
        ASSERT_TRUE(reader);
        const auto whole = readAllFloats(*reader);
        const auto channels = size_t(reader->numChannels);
        // A fixed seed, so a failing read comes back with the same number and place in the next
        // run.
        std::mt19937 random(5);
        for (int i = 0; i < 40; ++i) {
            const std::uint64_t start = random() % reader->lengthInSamples;
            // Between 1 and 6000 frames, cut at the end of the sound: a start 100 frames before
            // the end reads at most 100. As start is always below the length, the count never gets
            // to zero.
            const size_t count = size_t(std::min<std::uint64_t>(1 + random() % 6000, reader->lengthInSamples - start));
            const auto part = readInterleaved(*reader, start, count);
            ASSERT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + std::ptrdiff_t(start * channels)))
                << "read " << i << " at " << start;
        }
        // Backwards and then on from there.
        const auto late = readInterleaved(*reader, 60000, 1000);
        const auto early = readInterleaved(*reader, 10, 3000);
        EXPECT_TRUE(std::equal(late.begin(), late.end(), whole.begin() + std::ptrdiff_t(60000 * channels)));
        EXPECT_TRUE(std::equal(early.begin(), early.end(), whole.begin() + std::ptrdiff_t(10 * channels)));
    }
}

// The length of an ADTS frame is spread over bytes 3 to 5: here the first two give nothing and
// 0xFF >> 5 gives 7, so the next frame should begin right behind these seven bytes. The rows vary
// what stands there.
TEST(CoreAudioFormat, CanRead) {
    Bytes adts = {0xFF, 0xF1, 0x50, 0x80, 0x00, 0xFF, 0xFC};  // frame length 7
    Bytes adtsNext = adts;
    append(adtsNext, {0xFF, 0xF1});
    Bytes adtsBad = adts;
    append(adtsBad, {0x12, 0x34});
    Bytes adts8 = adts;
    // Byte 7 is no sync byte, but a sync word takes two and only one is there, so it is not judged
    // and the data is accepted.
    adts8.push_back(0x00);
    // A box starts with its big-endian size, 32 here, and its type at byte 4. The box is longer
    // than the twelve bytes given, which must not matter to a probe that sees only the start of a
    // file.
    Bytes ftyp = {0, 0, 0, 0x20};
    append(ftyp, bytesOf("ftypM4A "));
    // The two bytes behind "caff" are the big-endian version; only 1 is accepted.
    Bytes caf1 = bytesOf("caff");
    append(caf1, {0, 1, 0, 0});
    Bytes caf2 = bytesOf("caff");
    append(caf2, {0, 2, 0, 0});
    const struct {
        const char* what;
        Bytes bytes;
        bool coreAudio, mediaFoundation;
    } cases[] = {
        {"ADTS, next frame beyond the bytes", adts, true, true},
        {"ADTS, next frame synchronised", adtsNext, true, true},
        {"ADTS, next frame not a sync word", adtsBad, false, false},
        {"ADTS, next frame cut to one byte", adts8, true, true},
        {"ftyp", ftyp, true, true},
        {"CAF version 1", caf1, true, false},
        {"CAF version 2", caf2, false, false},
        {"zeros", Bytes(64, 0), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CoreAudioFormat().canRead(c.bytes.data(), c.bytes.size()), c.coreAudio) << c.what;
        // The probe looks at bytes alone, so it can be tested on this system too. It differs from
        // the other one in the CAF row.
        EXPECT_EQ(morvel::MediaFoundationFormat().canRead(c.bytes.data(), c.bytes.size()), c.mediaFoundation) << c.what;
    }
}

TEST_F(CoreAudioFiles, Failures) {
    const CoreAudioFormat format;
    EXPECT_EQ(format.createReader(nullptr).getError().toStdString(), "CoreAudio: no stream");
    EXPECT_EQ(format.createReader(memoryStream({})).getError().toStdString(),
              "CoreAudio: the stream's length must be known");
    const auto garbage = format.createReader(memoryStream(Bytes(5000, 0x42))).getError().toStdString();
    // Only the beginning is compared, as the rest of the message may vary; rfind with position 0
    // finds the text at the very start or not at all.
    EXPECT_EQ(garbage.rfind("CoreAudio: cannot open audio file ", 0), 0u) << garbage;

    // A cut file: the container's header promises more than there is.
    Bytes cut = fileBytes(file("stereo.m4a"));
    // A third of the file may or may not be enough to open it, so both outcomes pass. What counts
    // is that opening and reading come to an end.
    cut.resize(cut.size() / 3);
    auto result = format.createReader(memoryStream(cut));
    if (result) {
        auto reader = result.takeValue();
        readAllFloats(*reader);  // whatever is there, without a crash
    }

    morvel::AudioFormatManager manager;
    manager.registerBasicFormats();
    auto viaRegistry = manager.createReaderFor(std::filesystem::path(file("stereo.aac")));
    ASSERT_TRUE(viaRegistry) << viaRegistry.getError().toStdString();
    // The name shows which kind of reader the registry settled on, not merely that one was found.
    EXPECT_EQ(viaRegistry.takeValue()->formatName, "ADTS AAC");
    const auto names = manager.wildcardForAllFormats();
    EXPECT_NE(names.find("*.m4a"), std::string::npos);
    // registerBasicFormats() leaves that format out here, even though its class exists and can be
    // asked directly.
    EXPECT_EQ(manager.findFormatByName("media foundation"), nullptr);
}

}  // namespace
