// Writing FLAC: our files as flac -t, flac -d, metaflac and ffprobe see them (every CRC-16 and
// the STREAMINFO MD5 checked by the reference decoder), the level presets, the frame header
// codes of unusual rates and sizes, the settings that cannot be stored, and the metadata blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "framework/audioformats/PcmEncoding.h"
#include "framework/audioformats/flac/FlacFormat.h"
#include "framework/audioformats/flac/internal/FlacFrameDecoder.h"
#include "framework/audioformats/flac/internal/FlacWriter.h"
#include "framework/audioformats/vorbis/VorbisComment.h"
#include "tests/framework/audioformats/flac/FlacTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::flac;
using audio::Bytes;
namespace codec = morvel::formats::flac;

// GTEST_SKIP returns from the function it stands in, so this has to be a macro used directly in a
// test body. Inside a helper it would only leave the helper and the test would run on.
#define REQUIRE_FLAC_TOOLS() \
    if (!haveProgram("flac") || !haveProgram("metaflac")) \
    GTEST_SKIP() << "flac and metaflac are not installed"

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Two digits a byte with the leading zero kept (0x0A becomes "0a"), so sixteen bytes give the 32
// characters that hexdigest() prints.
std::string hexDigest(const std::array<std::uint8_t, 16>& digest) {
    std::string text;
    for (std::uint8_t b : digest)
        text += fmt::format("{:02x}", b);
    return text;
}

// The bytes go in through standard input, built into the string from iterators so that zero bytes
// survive. The empty end= keeps Python from adding a newline, and the output compares directly
// with hexDigest().
std::string pythonMd5(const Bytes& bytes) {
    const auto result =
        runPython("import hashlib, sys; print(hashlib.md5(sys.stdin.buffer.read()).hexdigest(), end='')", {},
                  std::string(bytes.begin(), bytes.end()));
    return result.output;
}

// Every frame of the file, decoded one after another, with the types of its subframes.
struct FrameInfo {
    // As the frame decoder parsed it; headerSize also tells where the first subframe starts.
    codec::FrameHeader header;
    // The six-bit type codes in channel order: 0 is a constant subframe, 8 to 12 are the fixed
    // predictors of order 0 to 4.
    std::vector<std::uint32_t> subframeTypes;
    // Counted from the start of the file, so the difference of two neighbours is the size of a
    // frame in bytes.
    std::uint64_t offset;
};
// Walks from the end of the metadata to the end of the file. A frame that does not decode ends the
// walk and the frames before it are returned, so a caller that needs all of them must check the
// count. The header is taken without a check: the file must be one that readHeader accepts.
std::vector<FrameInfo> framesOf(const Bytes& file) {
    auto stream = audio::memoryStream(file);
    const auto header = codec::readHeader(*stream).takeValue();
    // A frame header may leave its rate or width to STREAMINFO (rate code 0), so the decoder is
    // given that block first.
    codec::FrameDecoder decoder(header.info);
    std::vector<FrameInfo> frames;
    // The step runs after the body, when frameBytes() belongs to the frame just decoded.
    for (std::uint64_t at = header.audioOffset; at < file.size(); at += decoder.frameBytes()) {
        if (decoder.decode(file.data() + at, file.size() - at) != codec::FrameDecoder::decoded)
            break;
        FrameInfo frame{decoder.header(), {}, at};
        // Walk the subframes again to learn their types: a copy of the reader peeks.
        codec::BitReader reader(file.data() + at + frame.header.headerSize, file.size() - at - frame.header.headerSize);
        // The samples are thrown away. Subframes carry no length and do not end on byte
        // boundaries, so decoding one is the way to find the start of the next.
        std::vector<std::int64_t> scratch(frame.header.blockSize);
        for (std::uint32_t c = 0; c < frame.header.channels; ++c) {
            // The copy skips the padding bit and takes the type, while the original stays at the
            // first bit of the subframe, where decodeSubframe has to begin.
            codec::BitReader peek = reader;
            peek.read(1);
            frame.subframeTypes.push_back(peek.read(6));
            // Assignment 8 is left and side, 9 side and right, 10 mid and side: the side channel
            // is the second one in 8 and 10 and the first in 9. As a difference of two samples it
            // needs one bit more, 17 for 16-bit sound. With the wrong width every later subframe
            // would be read from the wrong bit.
            const bool side =
                (c == 1 && (frame.header.channelAssignment == 8 || frame.header.channelAssignment == 10)) ||
                (c == 0 && frame.header.channelAssignment == 9);
            codec::decodeSubframe(reader, frame.header.blockSize, frame.header.bitsPerSample + (side ? 1 : 0),
                                  scratch.data());
        }
        frames.push_back(frame);
    }
    return frames;
}

// One run of the parameterised test; frames counts samples per channel.
struct WriteCase {
    int quality, channels, bits;
    size_t frames;
};

class OurFiles : public ::testing::TestWithParam<WriteCase> {};

// Four views of one file have to agree: flac -t, the stored MD5 against hashlib, our own reader,
// and the metadata as metaflac lists it.
TEST_P(OurFiles, PassTheReferenceToolsAndDecodeBitIdentically) {
    REQUIRE_FLAC_TOOLS();
    const WriteCase& c = GetParam();
    // The last argument differs for every row of the table: level 5 at 16 bits gives 171, level 5
    // at 12 bits gives 167.
    const Pcm pcm = testSignal(c.channels, c.bits, c.frames, 44100, std::uint32_t(c.quality * 31 + c.bits));
    morvel::AudioMetadata metadata;
    metadata.tags.emplace_back("title", "Take 3");
    // The loop ends at 900, inside even the shortest case of 10000 frames. It is there to make the
    // writer add the "riff" APPLICATION block that is looked for below.
    metadata.loops.push_back({100, 900});
    const Bytes file = writeFlac(pcm, c.quality, metadata);
    ASSERT_FALSE(file.empty());

    // flac -t checks every CRC-16 and that the decoded samples have the MD5 we stored, which is
    // the input's as hashlib sees it; flac -d gives raw samples of the byte-sized widths only.
    std::string output;
    EXPECT_TRUE(testWithFlacTool(file, &output)) << output;
    EXPECT_EQ(hexDigest(streamInfoOf(file).md5), pythonMd5(rawBytes(pcm)));
    if (c.bits % 8 == 0) {
        EXPECT_EQ(decodeWithFlacTool(file), rawBytes(pcm));
    }
    auto reader = openFlac(file);
    ASSERT_NE(reader, nullptr);
    // This holds for every width, so it is the sample-by-sample check for the 4, 12, 20 and 28-bit
    // cases, which the raw comparison above leaves out.
    EXPECT_EQ(readAllRightAligned(*reader), pcm.samples);

    const std::string list = metaflac(file, {"--list"});
    // Minimum and maximum are both the block size of the level, although the last frame may be
    // shorter: 30000 frames in blocks of 4096 are seven full ones and a tail of 1328. The tail
    // does not count towards the minimum.
    const std::string block = std::to_string(morvel::FlacWriter::settingsFor(c.quality).blockSize);
    EXPECT_TRUE(contains(list, "minimum blocksize: " + block + " samples")) << list;
    EXPECT_TRUE(contains(list, "maximum blocksize: " + block + " samples")) << list;
    EXPECT_TRUE(contains(list, "total samples: " + std::to_string(c.frames))) << list;
    EXPECT_TRUE(contains(list, "vendor string: Morvel FLAC encoder")) << list;
    // The tag went in as "title"; the writer stores field names in capitals.
    EXPECT_TRUE(contains(list, "comment[0]: TITLE=Take 3")) << list;
    EXPECT_TRUE(contains(list, "type: 2 (APPLICATION)")) << list;
    EXPECT_TRUE(contains(list, "application ID: 72696666")) << list;  // "riff"
}

// Every level from 0 to 8 is here at least once, and between them the rows cover one to eight
// channels and widths from 4 to 32 bits, among them some that do not fill whole bytes.
INSTANTIATE_TEST_SUITE_P(Levels, OurFiles,
                         ::testing::Values(WriteCase{0, 2, 16, 30000}, WriteCase{1, 2, 16, 30000},
                                           WriteCase{2, 1, 8, 30000}, WriteCase{3, 2, 24, 30000},
                                           WriteCase{4, 3, 16, 30000}, WriteCase{5, 2, 16, 50000},
                                           WriteCase{6, 6, 24, 20000}, WriteCase{7, 8, 8, 20000},
                                           WriteCase{8, 2, 16, 30000}, WriteCase{5, 2, 32, 20000},
                                           WriteCase{5, 2, 12, 20000}, WriteCase{8, 1, 20, 20000},
                                           WriteCase{5, 1, 4, 10000}, WriteCase{5, 2, 28, 10000}),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             const WriteCase& c = info.param;
                             // Gives names such as level5_2ch_16bit. gtest wants them unique and
                             // made of letters, digits and underscores. The frame count is not
                             // part of the name, so two rows that differ in it alone would
                             // collide.
                             return "level" + std::to_string(c.quality) + "_" + std::to_string(c.channels) + "ch_" +
                                    std::to_string(c.bits) + "bit";
                         });

TEST(FlacWriter, RateCodesAndShortTailsPassFlacAndFfprobe) {
    REQUIRE_FLAC_TOOLS();
    // Rate code 9 is 44100 Hz itself; 12 appends the rate in kHz, 13 in Hz and 14 in tens of Hz:
    // 11025 is 0x2B11, and 300000 is stored as 30000, or 0x7530. 700001 fits none of these, so
    // code 0 refers to STREAMINFO. Block code 12 is 4096; 6 and 7 append the size less one in one
    // or two bytes, so 1000 frames become 0x03E7, which is 999.
    const struct {
        int rate;
        size_t frames;
        std::uint32_t rateCode;
        Bytes rateValue;  // what the header appends
        std::uint32_t blockCode;
        Bytes blockValue;
    } cases[] = {
        {44100, 5000, 9, {}, 12, {}},
        {12000, 5000, 12, {12}, 12, {}},
        {11025, 5000, 13, {0x2B, 0x11}, 12, {}},
        {100000, 5000, 12, {100}, 12, {}},
        {300000, 5000, 14, {0x75, 0x30}, 12, {}},
        {700001, 5000, 0, {}, 12, {}},
        {44100, 1000, 9, {}, 7, {0x03, 0xE7}},
        {44100, 100, 9, {}, 6, {99}},
    };
    // Without ffprobe the other checks still run; only its part is left out.
    const bool haveFfprobe = haveProgram("ffprobe");
    for (const auto& c : cases) {
        const Pcm pcm = testSignal(2, 16, c.frames, c.rate);
        const Bytes file = writeFlac(pcm, 5);
        std::string output;
        EXPECT_TRUE(testWithFlacTool(file, &output)) << c.rate << " " << output;
        EXPECT_EQ(decodeWithFlacTool(file), rawBytes(pcm)) << c.rate;

        const auto frames = framesOf(file);
        ASSERT_FALSE(frames.empty()) << c.rate;
        const std::uint8_t* first = file.data() + frames[0].offset;
        // The third byte of a frame holds both codes, the block size in the upper four bits and
        // the rate in the lower four.
        EXPECT_EQ(first[2] >> 4, c.blockCode) << c.rate << " " << c.frames;
        EXPECT_EQ(first[2] & 15, c.rateCode) << c.rate;
        // After sync, codes and the one-byte frame number 0: the block size, then the rate.
        Bytes appended(first + 5, first + 5 + c.blockValue.size() + c.rateValue.size());
        Bytes expected = c.blockValue;
        audio::append(expected, c.rateValue);
        EXPECT_EQ(appended, expected) << c.rate << " " << c.frames;

        if (haveFfprobe) {
            // ffprobe gets a path, so the file goes to a fresh folder in each round. duration_ts
            // counts in units of one sample here, which lets it be compared with the frame count.
            TempDir dir;
            writeFile(dir / "a.flac", std::string(file.begin(), file.end()));
            const auto probe =
                run({"ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,channels,duration_ts", "-of",
                     "default=nw=1", (dir / "a.flac").string()});
            EXPECT_TRUE(contains(probe.output, "sample_rate=" + std::to_string(c.rate))) << probe.output;
            EXPECT_TRUE(contains(probe.output, "duration_ts=" + std::to_string(c.frames))) << probe.output;
        }
    }
}

// The stream belongs to the writer once it is moved, so its address is taken before that. Use the
// pointer only while the writer is alive; it still serves after finish(), when the tests read the
// bytes.
morvel::AudioWriterResult makeWriter(morvel::WriterOptions options, MemoryOutputStream** sink = nullptr) {
    auto stream = std::make_unique<MemoryOutputStream>();
    if (sink != nullptr)
        *sink = stream.get();
    return morvel::FlacFormat().createWriter(std::move(stream), options);
}

// The first three lines compare whole files, which works because equal input and settings give
// equal bytes. The table then follows each request to what is stored: 2 bits are raised to 4, 40
// lowered to 32, and floats become 24-bit integers.
TEST(FlacWriter, QualityAndWidthRequests) {
    const Pcm pcm = testSignal(2, 16, 20000);
    EXPECT_EQ(writeFlac(pcm, -1), writeFlac(pcm, 5)) << "quality -1 is level 5";
    EXPECT_EQ(writeFlac(pcm, 12), writeFlac(pcm, 8)) << "quality 12 is level 8";
    EXPECT_NE(writeFlac(pcm, 1), writeFlac(pcm, 0)) << "level 0 alone keeps fixed orders to 2";

    const struct {
        const char* name;
        int quality, bits;
        bool useFloat;
        std::uint32_t storedBits;
        std::uint32_t maxFixedOrder;
        // For 4-bit sound nothing is demanded either way. For 32-bit sound a side channel would
        // need 33 bits, and the row expects none.
        std::optional<bool> decorrelates;  // whether some frame uses a side channel, where it must or cannot
        std::uint32_t blockSize;
    } cases[] = {
        {"quality 0", 0, 16, false, 16, 2, false, 1152}, {"quality 1", 1, 16, false, 16, 4, true, 1152},
        {"quality 3", 3, 16, false, 16, 4, false, 4096}, {"2 bits", 5, 2, false, 4, 4, std::nullopt, 4096},
        {"40 bits", 5, 40, false, 32, 4, false, 4096},   {"floats", 5, 32, true, 24, 4, true, 4096},
    };
    for (const auto& c : cases) {
        morvel::WriterOptions options;
        options.numChannels = 2;
        options.bitsPerSample = c.bits;
        options.useFloat = c.useFloat;
        options.quality = c.quality;
        MemoryOutputStream* sink = nullptr;
        auto writer = makeWriter(options, &sink);
        ASSERT_TRUE(writer) << c.name;
        EXPECT_EQ(writer.getValue()->bitsPerSample, int(c.storedBits)) << c.name;
        EXPECT_FALSE(writer.getValue()->useFloat) << c.name;
        // Correlated channels, so that a decorrelating level uses a side channel.
        std::vector<float> left(20000), right(20000);
        for (size_t i = 0; i < left.size(); ++i) {
            // The peak stays below 0.51, so nothing clips. The right channel is nine tenths of the
            // left, so their difference is a tenth of it and costs far fewer bits than a second
            // full channel.
            left[i] = float(0.5 * std::sin(double(i) * 0.01) + 0.01 * std::sin(double(i) * 1.7));
            right[i] = left[i] * 0.9f;
        }
        const float* channels[2] = {left.data(), right.data()};
        ASSERT_TRUE(writer.getValue()->write(channels, left.size())) << c.name;
        ASSERT_TRUE(writer.getValue()->finish()) << c.name;
        // Copied after finish(), when the last short block is out and STREAMINFO is final.
        const Bytes file = sink->bytes;
        EXPECT_EQ(streamInfoOf(file).bitsPerSample, c.storedBits) << c.name;
        EXPECT_EQ(streamInfoOf(file).maxBlockSize, c.blockSize) << c.name;
        bool sawSide = false;
        for (const auto& frame : framesOf(file)) {
            // Assignments 0 to 7 are that many channels plus one, each coded by itself; from 8 on
            // one of the two is a side channel.
            sawSide |= frame.header.channelAssignment >= 8;
            for (std::uint32_t type : frame.subframeTypes) {
                // Fixed predictors only: type 10 is order 2, the highest that level 0 may use.
                // Constant, verbatim and LPC subframes pass by unchecked.
                if (type >= 8 && type <= 12) {
                    EXPECT_LE(type - 8, c.maxFixedOrder) << c.name;
                }
            }
        }
        if (c.decorrelates) {
            EXPECT_EQ(sawSide, *c.decorrelates) << c.name;
        }
        auto reader = openFlac(file);
        ASSERT_NE(reader, nullptr) << c.name;
        const auto ints = audio::readAllInts(*reader);
        if (c.useFloat) {  // 24-bit integers of the floats
            // The samples are interleaved, so index 2000 of a stereo file is the left channel of
            // frame 1000.
            EXPECT_EQ(ints[2000], morvel::formats::floatToInt32(left[1000], 24)) << c.name;
        }
    }
}

// STREAMINFO has three bits for the channels less one, hence 1 to 8, and twenty for a rate in
// whole hertz, hence at most 1048575. Not-a-number has a row of its own because every ordered
// comparison with it is false, so a plain range test can let it through.
TEST(FlacWriter, RefusesSettingsItCannotStore) {
    const struct {
        const char* name;
        int channels;
        double rate;
    } cases[] = {
        {"9 channels", 9, 44100}, {"no channels", 0, 44100}, {"2^20 Hz", 1, 1048576},
        {"0 Hz", 1, 0},           {"half a hertz", 1, 0.5},  {"not a number", 1, std::nan("")},
    };
    for (const auto& c : cases) {
        morvel::WriterOptions options;
        options.numChannels = c.channels;
        options.sampleRate = c.rate;
        auto writer = makeWriter(options);
        ASSERT_TRUE(writer.failed()) << c.name;
        EXPECT_EQ(writer.getError().toStdString(), "FLAC: unsupported settings or cannot write header") << c.name;
    }
    morvel::WriterOptions options;
    options.sampleRate = 1048575;
    EXPECT_TRUE(makeWriter(options)) << "the largest rate STREAMINFO holds";
    // A missing stream is reported as a failed result too, with settings that were accepted the
    // line before.
    EXPECT_TRUE(morvel::FlacFormat().createWriter(nullptr, options).failed());
}

// 10000 frames make two blocks of 4096 and one of 1808. Two silent channels are constant as they
// are, type 0, and the expected assignment is 1: two channels without a side.
TEST(FlacWriter, SilenceGivesConstantSubframesAndIndependentStereo) {
    Pcm pcm;
    pcm.samples.assign(2 * 10000, 0);
    const Bytes file = writeFlac(pcm);
    const auto frames = framesOf(file);
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.header.channelAssignment, 1u);
        EXPECT_EQ(frame.subframeTypes, (std::vector<std::uint32_t>{0, 0}));
    }
}

TEST(FlacWriter, StreamInfoHoldsTheTotalTheDigestAndTheLevelsBlockSize) {
    const Pcm pcm = testSignal(3, 24, 10000);  // the last frame is shorter
    const Bytes file = writeFlac(pcm, 5);
    const auto info = streamInfoOf(file);
    EXPECT_EQ(info.totalSamples, 10000u);
    // The tail of 1808 frames does not lower the minimum block size, whereas it does count in the
    // frame sizes checked below.
    EXPECT_EQ(info.minBlockSize, 4096u);
    EXPECT_EQ(info.maxBlockSize, 4096u);
    EXPECT_EQ(info.sampleRate, 44100u);
    EXPECT_EQ(info.channels, 3u);
    const auto frames = framesOf(file);
    ASSERT_EQ(frames.size(), 3u);
    std::uint32_t smallest = 0xFFFFFFFF, largest = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        // The last frame is taken to reach the end of the file, so anything written after the
        // audio would show up as a wrong size.
        const std::uint64_t end = i + 1 < frames.size() ? frames[i + 1].offset : file.size();
        smallest = std::min(smallest, std::uint32_t(end - frames[i].offset));
        largest = std::max(largest, std::uint32_t(end - frames[i].offset));
    }
    EXPECT_EQ(info.minFrameSize, smallest);
    EXPECT_EQ(info.maxFrameSize, largest);

    // The digest of the interleaved little-endian samples, as Python's hashlib gives it.
    EXPECT_EQ(hexDigest(info.md5), pythonMd5(rawBytes(pcm)));
}

TEST(FlacWriter, MetadataBlocks) {
    REQUIRE_FLAC_TOOLS();
    Pcm pcm = testSignal(1, 16, 3000);
    // Without metadata: a comment block holding only the vendor, as the last block.
    {
        const Bytes file = writeFlac(pcm);
        // Four bytes of "fLaC", a block header of four and the 34 of STREAMINFO put the second
        // block at 42. Its first byte is the last-block flag 0x80 with type 4, the comments; three
        // bytes of big-endian length follow, and the content starts at 46.
        EXPECT_EQ(file[42], 0x80 | 4);
        const std::uint32_t length = std::uint32_t(file[43]) << 16 | std::uint32_t(file[44]) << 8 | file[45];
        EXPECT_EQ(Bytes(file.begin() + 46, file.begin() + 46 + length),
                  morvel::formats::vorbiscomment::build({}, "Morvel FLAC encoder"));
    }
    // With loops, cues, instrument data and tags: they all come back.
    morvel::AudioMetadata metadata;
    // A letter outside ASCII shows that the text passes through as UTF-8.
    metadata.tags.emplace_back("Artist", "Ayşe");
    metadata.loops.push_back({200, 2200, morvel::LoopPoint::forward, 0, 0});
    metadata.cues.push_back({1, 50, "start"});
    metadata.cues.push_back({2, 2500, "end"});
    metadata.ensureInstrument();
    metadata.unityNote = 64;
    const Bytes file = writeFlac(pcm, 5, metadata);
    const std::string comments = metaflac(file, {"--export-tags-to=-"});
    // The whole export is compared, so an extra or reordered comment fails as well. The loop end
    // is exclusive: 200 to 2200 gives a length of 2000.
    EXPECT_EQ(comments, "ARTIST=Ayşe\nLOOPSTART=200\nLOOPLENGTH=2000\n");
    const std::string list = metaflac(file, {"--list", "--block-type=APPLICATION", "--data-format=text"});
    EXPECT_TRUE(contains(list, "smpl")) << list;
    auto reader = openFlac(file);
    ASSERT_NE(reader, nullptr);
    // Stored as ARTIST and found as "artist": the lookup ignores case.
    EXPECT_EQ(*reader->metadata.find("artist"), "Ayşe");
    ASSERT_EQ(reader->metadata.loops.size(), 1u);
    EXPECT_EQ(reader->metadata.loops[0].start, 200u);
    EXPECT_EQ(reader->metadata.loops[0].end, 2200u);
    ASSERT_EQ(reader->metadata.cues.size(), 2u);
    EXPECT_EQ(reader->metadata.cues[0].label, "start");
    EXPECT_EQ(reader->metadata.cues[1].position, 2500u);
    EXPECT_EQ(reader->metadata.cues[1].label, "end");
    EXPECT_TRUE(reader->metadata.hasInstrument);
    EXPECT_EQ(reader->metadata.unityNote, 64);
}

TEST(FlacWriter, FailuresOfTheStream) {
    morvel::WriterOptions options;
    MemoryOutputStream* sink = nullptr;
    auto writer = makeWriter(options, &sink);
    ASSERT_TRUE(writer);
    std::vector<std::int32_t> left(10000), right(10000);
    const std::int32_t* channels[2] = {left.data(), right.data()};
    // Switched on only now, because creating the writer already writes the header. The 10000
    // frames hold two full blocks of 4096, so the failure shows in writeInt() and does not wait
    // for finish().
    sink->failWrites = true;
    EXPECT_FALSE(writer.getValue()->writeInt(channels, 10000)) << "a frame could not be written";
    // The failure must not be forgotten: finish() may not report success for a file that lacks
    // frames.
    EXPECT_FALSE(writer.getValue()->finish());

    // A header that cannot be written fails the writer at once.
    auto refused = std::make_unique<MemoryOutputStream>();
    refused->failWrites = true;
    EXPECT_TRUE(morvel::FlacFormat().createWriter(std::move(refused), options).failed());
}

}  // namespace
