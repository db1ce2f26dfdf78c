// Reading FLAC: files made by the reference encoder at every level decode to what its decoder
// gives; the header's refusals; seeking, random ranges and damaged frames; metadata set by
// metaflac and RIFF chunks kept by flac.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "framework/audioformats/flac/FlacFormat.h"
#include "framework/audioformats/flac/internal/FlacReader.h"
#include "framework/audioformats/vorbis/VorbisComment.h"
#include "framework/audioformats/wav/WavFormat.h"
#include "tests/framework/audioformats/flac/FlacTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::flac;
using audio::Bytes;

bool haveFlacTools() {
    return haveProgram("flac") && haveProgram("metaflac");
}

// A macro and not a function, because GTEST_SKIP returns from where it stands: inside a helper it
// would leave the helper, and the test would run on.
#define REQUIRE_FLAC_TOOLS() \
    if (!haveFlacTools()) \
    GTEST_SKIP() << "flac and metaflac are not installed"

// The size field counts the body alone, without the 10-byte header or the footer, so with a footer
// the audio starts at bodySize + 20.
Bytes id3Tag(size_t bodySize, bool footer) {
    Bytes tag = {'I', 'D', '3', 4, 0, std::uint8_t(footer ? 0x10 : 0)};
    // The size is written 7 bits to a byte with the top bit clear: 300 = 2 * 128 + 44 becomes 0,
    // 0, 2, 44.
    for (int shift : {21, 14, 7, 0})
        tag.push_back(std::uint8_t(bodySize >> shift & 0x7F));
    tag.resize(10 + bodySize, 0);
    // The footer repeats the header, with its first three letters reversed and the same size
    // bytes.
    if (footer)
        audio::append(tag, {'3', 'D', 'I', 4, 0, 0x10, tag[6], tag[7], tag[8], tag[9]});
    return tag;
}

// The offsets of the file's frames, one decoded after another.
std::vector<std::uint64_t> frameOffsets(const Bytes& file) {
    auto stream = audio::memoryStream(file);
    const auto header = morvel::formats::flac::readHeader(*stream).takeValue();
    morvel::formats::flac::FrameDecoder decoder(header.info);
    std::vector<std::uint64_t> offsets;
    // The step uses the length of the frame just decoded, so the loop must leave before it when a
    // decode fails. The list ends at the first frame that does not decode.
    for (std::uint64_t at = header.audioOffset; at < file.size(); at += decoder.frameBytes()) {
        if (decoder.decode(file.data() + at, file.size() - at) != morvel::formats::flac::FrameDecoder::decoded)
            break;
        offsets.push_back(at);
    }
    return offsets;
}

struct ToolCase {
    const char* level;
    int channels, bits;
    bool seekTable, id3;
};

class FlacToolFiles : public ::testing::TestWithParam<ToolCase> {};

TEST_P(FlacToolFiles, DecodeAsTheReferenceDecoderDoes) {
    REQUIRE_FLAC_TOOLS();
    const ToolCase& c = GetParam();
    // The seed comes from the format, so each combination of channels and depth has its own
    // signal: 216 for 16-bit stereo.
    const Pcm pcm = testSignal(c.channels, c.bits, 50000, 44100, std::uint32_t(c.channels * 100 + c.bits));
    // The "x" asks for that many points spread evenly over the stream, here about one every 12
    // samples.
    Bytes file = encodeWithFlacTool(pcm, {c.level, c.seekTable ? "--seekpoint=4096x" : "--no-seektable"});
    ASSERT_FALSE(file.empty());
    const Bytes reference = decodeWithFlacTool(file);
    ASSERT_EQ(reference, rawBytes(pcm));  // lossless, so the reference decoder gives the input
    if (c.id3) {
        // The tag has a footer, so the marker is found only if those 10 further bytes are skipped
        // too.
        Bytes tagged = id3Tag(300, true);
        audio::append(tagged, file);
        file = tagged;
    }

    // Through the registry: recognised by content (behind the tag too).
    auto result = audio::basicFormats().createReaderFor(audio::memoryStream(file), "");
    ASSERT_TRUE(result) << result.getError().toStdString();
    auto& reader = *result.getValue();
    EXPECT_EQ(reader.formatName, "FLAC");
    EXPECT_EQ(reader.numChannels, c.channels);
    EXPECT_EQ(reader.bitsPerSample, c.bits);
    EXPECT_EQ(reader.sampleRate, 44100.0);
    EXPECT_EQ(reader.lengthInSamples, pcm.frames());
    EXPECT_TRUE(reader.lossless);
    // Copied for its channel count and depth, so that rawBytes packs the decoded samples in the
    // same layout as the reference bytes.
    Pcm decoded = pcm;
    decoded.samples = readAllRightAligned(reader);
    EXPECT_EQ(rawBytes(decoded), reference);
}

INSTANTIATE_TEST_SUITE_P(Levels, FlacToolFiles,
                         ::testing::Values(ToolCase{"-0", 2, 16, false, false}, ToolCase{"-1", 1, 8, true, false},
                                           ToolCase{"-2", 2, 24, false, true}, ToolCase{"-3", 3, 16, true, false},
                                           ToolCase{"-4", 4, 16, false, false}, ToolCase{"-5", 2, 16, true, true},
                                           ToolCase{"-6", 6, 24, true, false}, ToolCase{"-7", 8, 8, false, false},
                                           ToolCase{"-8", 5, 16, true, false}, ToolCase{"-8", 2, 24, false, false},
                                           ToolCase{"-5", 2, 32, true, false}, ToolCase{"-8", 1, 32, false, false}),
                         [](const ::testing::TestParamInfo<ToolCase>& info) {
                             const ToolCase& c = info.param;
                             // Names must be unique and made of letters, digits and underscores,
                             // so the dash of "-5" is skipped: one becomes
                             // "level5_2ch_16bit_seektable_id3".
                             return std::string("level") + (c.level + 1) + "_" + std::to_string(c.channels) + "ch_" +
                                    std::to_string(c.bits) + "bit" + (c.seekTable ? "_seektable" : "") +
                                    (c.id3 ? "_id3" : "");
                         });

TEST(FlacFormat, RecognisesTheMarkerAlsoBehindAnId3Tag) {
    const morvel::FlacFormat format;
    const Bytes marker = audio::bytesOf("fLaC");
    EXPECT_TRUE(format.canRead(marker.data(), 4));
    EXPECT_FALSE(format.canRead(marker.data(), 3));
    for (bool footer : {false, true}) {
        Bytes tagged = id3Tag(100, footer);
        audio::append(tagged, marker);
        // The tag's size field alone tells where the marker is: at byte 110 without a footer, at
        // 120 with one.
        EXPECT_TRUE(format.canRead(tagged.data(), tagged.size())) << footer;
        EXPECT_FALSE(format.canRead(tagged.data(), tagged.size() - 1)) << "sniffed bytes end inside the marker";
        // An ID3 tag in front of something else is not enough, as other formats carry such tags
        // too.
        tagged[tagged.size() - 1] = 'X';
        EXPECT_FALSE(format.canRead(tagged.data(), tagged.size()));
    }
    EXPECT_EQ(format.extensions(), (std::vector<std::string>{"flac", "fla"}));
    EXPECT_EQ(format.possibleBitDepths(), (std::vector<int>{8, 12, 16, 20, 24, 32}));
    EXPECT_EQ(format.qualityOptions().size(), 9u);
    // The index into the list is the quality itself, 0 to 8.
    EXPECT_EQ(format.qualityOptions()[5], "5 (default)");
    EXPECT_EQ(format.defaultQuality(), 5);
    EXPECT_FALSE(format.canWriteFloat());
}

TEST(FlacHeader, RefusesWhatItCannotRead) {
    using morvel::formats::flac::StreamInfo;
    // The STREAMINFO block is not marked as the last, so that further blocks can be added behind
    // it.
    const Bytes good = streamHeader(info(2, 16), false);
    // The body starts after the 4-byte marker and the 4-byte block header.
    const Bytes streamInfoBody(good.begin() + 8, good.end());
    Bytes cutStreamInfo = audio::bytesOf("fLaC");
    // The header states the shortened length truthfully: the block is complete, but has 33 bytes
    // where 34 are required.
    audio::append(cutStreamInfo, metadataBlock(0, true, Bytes(streamInfoBody.begin(), streamInfoBody.end() - 1)));
    Bytes noStreamInfo = audio::bytesOf("fLaC");
    audio::append(noStreamInfo, metadataBlock(4, false, morvel::formats::vorbiscomment::build({}, "x")));
    audio::append(noStreamInfo, metadataBlock(1, true, Bytes(10)));
    Bytes invalid = good;
    // Type 127 is forbidden by the format, so that a block header cannot be mistaken for a frame's
    // sync code.
    audio::append(invalid, metadataBlock(127, true, {}));
    Bytes truncatedBlock = good;
    audio::append(truncatedBlock, metadataBlock(4, true, Bytes(20)));
    // The block header still claims 20 bytes while 15 are left.
    truncatedBlock.resize(truncatedBlock.size() - 5);
    Bytes truncatedPadding = good;
    audio::append(truncatedPadding, metadataBlock(1, true, Bytes(20)));
    // Padding has no content to parse, so nothing but a check of its length against the stream
    // finds this cut.
    truncatedPadding.resize(truncatedPadding.size() - 5);
    Bytes cutId3 = id3Tag(50, false);
    // The whole tag would be 60 bytes; the cut leaves its header readable and its end past the end
    // of the data.
    cutId3.resize(50);
    // The ID3 marker with 5 bytes in all, too few for the 10-byte tag header that holds the size.
    Bytes shortId3 = audio::bytesOf("ID3\x04");
    shortId3.push_back(0);

    const struct {
        const char* name;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"three bytes", audio::bytesOf("fLa"), "FLAC: too short"},
        {"ID3 header cut", shortId3, "FLAC: bad ID3 tag"},
        {"ID3 tag cut", cutId3, "FLAC: truncated after ID3"},
        {"another format", audio::bytesOf("RIFF....WAVE"), "FLAC: missing fLaC marker"},
        {"no block after the marker", audio::bytesOf("fLaC"), "FLAC: truncated metadata"},
        {"STREAMINFO not marked last, nothing follows", good, "FLAC: truncated metadata"},
        {"block type 127", invalid, "FLAC: invalid metadata block"},
        {"comment block cut", truncatedBlock, "FLAC: truncated metadata block"},
        {"padding block cut", truncatedPadding, "FLAC: truncated metadata block"},
        {"STREAMINFO of 33 bytes", cutStreamInfo, "FLAC: bad STREAMINFO"},
        {"only comments and padding", noStreamInfo, "FLAC: missing STREAMINFO"},
        {"3 bits per sample", streamHeader(info(2, 3)), "FLAC: unsupported stream parameters"},
        {"rate 0",
         [] {
             auto i = info(1, 16);
             i.sampleRate = 0;
             return streamHeader(i);
         }(),
         "FLAC: unsupported stream parameters"},
    };
    for (const auto& c : cases) {
        auto result = morvel::FlacFormat().createReader(audio::memoryStream(c.bytes));
        // ASSERT, because the error text may be asked for only once it is known that opening
        // failed.
        ASSERT_TRUE(result.failed()) << c.name;
        EXPECT_EQ(result.getError().toStdString(), c.error) << c.name;
    }
    EXPECT_EQ(morvel::FlacFormat().createReader(nullptr).getError().toStdString(), "FLAC: no stream");
}

TEST(FlacHeader, ReadsStreamInfoWhereverItStandsAndKeepsTheLastOne) {
    Bytes file = audio::bytesOf("fLaC");
    audio::append(file, metadataBlock(4, false, morvel::formats::vorbiscomment::build({}, "x")));
    // The first STREAMINFO differs from the second in channels, depth and total, so each check
    // below tells which of them was kept.
    const Bytes first = streamHeader(info(1, 8));
    audio::append(file, metadataBlock(0, false, Bytes(first.begin() + 8, first.end())));
    const Bytes second = streamHeader(info(2, 24, 4096, 12345));
    audio::append(file, metadataBlock(0, true, Bytes(second.begin() + 8, second.end())));
    auto stream = audio::memoryStream(file);
    auto header = morvel::formats::flac::readHeader(*stream);
    ASSERT_TRUE(header);
    EXPECT_EQ(header.getValue().info.channels, 2u);
    EXPECT_EQ(header.getValue().info.bitsPerSample, 24u);
    EXPECT_EQ(header.getValue().info.totalSamples, 12345u);
    // No frames follow, so the audio starts exactly at the end of the file, after the last block.
    EXPECT_EQ(header.getValue().audioOffset, file.size());
}

// A file of our own with known frames: blocks of 4096 at level 5.
struct Sample {
    Pcm pcm;
    Bytes file;
};
// Built once, at the first call, and shared by the tests after that; one that damages or changes
// the file works on its own copy. 441000 samples make 107 full blocks and a last one of 2728.
const Sample& tenSeconds() {
    static const Sample sample = [] {
        Sample s;
        s.pcm = testSignal(2, 16, 441000, 44100, 7);
        s.file = writeFlac(s.pcm);
        return s;
    }();
    return sample;
}

TEST(FlacReading, RandomRangesEqualOneSequentialDecode) {
    const Sample& s = tenSeconds();
    auto reader = openFlac(s.file);
    ASSERT_NE(reader, nullptr);
    const std::vector<std::int32_t> whole = readAllRightAligned(*reader);
    ASSERT_EQ(whole, s.pcm.samples);

    std::mt19937 random(5);
    const size_t frames = s.pcm.frames();
    std::vector<std::int32_t> left(frames), right(frames);
    for (int i = 0; i < 300; ++i) {
        // Up to 99 samples past the end, so that reads starting beyond the audio are drawn as
        // well.
        const size_t start = random() % (frames + 100);
        // Every third read may span several blocks; the others mostly stay within one or cross a
        // single border. A count of 0 can occur.
        const size_t count = random() % (i % 3 == 0 ? 20000 : 300);
        std::int32_t* dest[2] = {left.data(), right.data()};
        const size_t got = reader->readPlanarInt(dest, start, count);
        ASSERT_EQ(got, start >= frames ? 0 : std::min(count, frames - start)) << start << " " << count;
        for (size_t f = 0; f < got; ++f) {
            // Samples are delivered left-aligned in 32 bits, so a 16-bit value sits in the upper
            // half.
            ASSERT_EQ(left[f] >> 16, s.pcm.samples[(start + f) * 2]) << start + f;
            ASSERT_EQ(right[f] >> 16, s.pcm.samples[(start + f) * 2 + 1]) << start + f;
        }
    }
}

TEST(FlacReading, FarJumpsSeekAndNearOnesDecodeForward) {
    REQUIRE_FLAC_TOOLS();
    const Pcm pcm = testSignal(2, 16, 44100 * 60, 44100, 3);
    for (const char* seekTable : {"--seekpoint=10s", "--no-seektable"}) {
        const Bytes file = encodeWithFlacTool(pcm, {"-5", seekTable});
        auto stream = std::make_unique<audio::SparseStream>(file.size());
        stream->place(0, file);
        // The counter lives inside the stream, which the reader takes over; the pointer is good as
        // long as the reader is.
        const std::uint64_t* counter = &stream->bytesRead;
        auto opened = morvel::FlacReader::open(std::move(stream));
        ASSERT_TRUE(opened);
        auto& reader = *opened.getValue();
        std::vector<std::int32_t> left(100), right(100);
        std::int32_t* dest[2] = {left.data(), right.data()};
        auto expectAt = [&](size_t start) {
            // An ASSERT in the lambda leaves the lambda alone, so after a failure the jumps below
            // still run.
            ASSERT_EQ(reader.readPlanarInt(dest, start, 100), 100u);
            for (size_t f = 0; f < 100; ++f)
                ASSERT_EQ(left[f] >> 16, pcm.samples[(start + f) * 2]) << seekTable << " " << start + f;
        };
        // Forty seconds ahead: far less than the forty seconds' bytes are read.
        const std::uint64_t before = *counter;
        // Decoding all the way from the start would read about two thirds of the file, so the
        // limit of one half tells a seek from that.
        expectAt(44100 * 40);
        EXPECT_LT(*counter - before, file.size() / 2) << seekTable;
        // Backwards to the start, then a little ahead within the window.
        expectAt(1000);
        const std::uint64_t nearBefore = *counter;
        // Only 8000 samples on from the last read: not one more byte may be taken from the stream.
        expectAt(9000);
        EXPECT_EQ(*counter, nearBefore) << "a near jump is served from the window";
        // Into the last second and then far back again, to a position that is neither on a whole
        // second nor on a 4096-sample border.
        expectAt(44100 * 59);
        expectAt(44100 * 20 + 17);
    }
}

TEST(FlacReading, PlaceholderSeekPointsChangeNothing) {
    const Sample& s = tenSeconds();
    // Insert a SEEKTABLE of placeholders before the last metadata block.
    Bytes withTable(s.file.begin(), s.file.begin() + 42);
    Bytes placeholders;
    for (int i = 0; i < 4; ++i) {
        // A sample number with all bits set marks a placeholder. The stream offset and the sample
        // count after it bring the point to its 18 bytes.
        for (int b = 0; b < 8; ++b)
            placeholders.push_back(0xFF);
        placeholders.resize(placeholders.size() + 10, 0);
    }
    // The table is not marked as the last block, since the file's remaining metadata follows it.
    audio::append(withTable, metadataBlock(3, false, placeholders));
    withTable.insert(withTable.end(), s.file.begin() + 42, s.file.end());
    auto reader = openFlac(withTable);
    ASSERT_NE(reader, nullptr);
    std::vector<std::int32_t> left(500);
    // A null pointer leaves out the right channel.
    std::int32_t* dest[2] = {left.data(), nullptr};
    // Forward, back and forward again, so that the seeks come from both sides.
    for (size_t start : {300000u, 5000u, 200000u}) {
        ASSERT_EQ(reader->readPlanarInt(dest, start, 500), 500u);
        for (size_t f = 0; f < 500; ++f)
            ASSERT_EQ(left[f] >> 16, s.pcm.samples[(start + f) * 2]);
    }
}

// The file with STREAMINFO's total replaced.
Bytes withTotal(Bytes file, std::uint64_t total) {
    // STREAMINFO content starts at 8; the total is the low 36 bits of bytes 18 to 25.
    std::uint64_t packed = morvel::readBigEndian64(file.data() + 18);
    // Nine hex digits are the 36 bits of the total; the 28 bits above them hold rate, channels and
    // depth and must survive.
    packed = (packed & ~0xFFFFFFFFFull) | total;
    // The most significant byte goes first, as the field is stored big-endian.
    for (int b = 0; b < 8; ++b)
        file[size_t(18 + b)] = std::uint8_t(packed >> (56 - 8 * b));
    return file;
}

TEST(FlacReading, AStreamWithoutATotalIsCountedAtOpening) {
    const Sample& s = tenSeconds();
    // In STREAMINFO a total of 0 means that the length is unknown.
    auto reader = openFlac(withTotal(s.file, 0));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, s.pcm.frames());
    EXPECT_EQ(readAllRightAligned(*reader), s.pcm.samples);
}

// A total past the longest length (2^36 - 1 samples: 1.4 million seconds) is no total: the
// frames are counted as for a stream without one.
TEST(FlacReading, ATotalPastTheLongestLengthIsCounted) {
    const Sample& s = tenSeconds();
    auto reader = openFlac(withTotal(s.file, (std::uint64_t(1) << 36) - 1));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, s.pcm.frames());
}

TEST(FlacReading, TheLastFrameIsCutToTheTotal) {
    const Sample& s = tenSeconds();
    // The last frame holds 2728 samples, so this total ends inside it and 1494 of them remain.
    const size_t total = s.pcm.frames() - 1234;
    auto reader = openFlac(withTotal(s.file, total));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, total);
    std::vector<std::int32_t> left(5000);
    std::int32_t* dest[2] = {left.data(), nullptr};
    // This read ends exactly at the total; the next one asks for 1000 more and must get the same
    // 4000.
    EXPECT_EQ(reader->readPlanarInt(dest, total - 4000, 4000), 4000u);
    EXPECT_EQ(reader->readPlanarInt(dest, total - 4000, 5000), 4000u) << "nothing past the total";
    EXPECT_EQ(reader->readPlanarInt(dest, total, 10), 0u);
    // The last sample delivered is the last one before the total.
    EXPECT_EQ(left[3999] >> 16, s.pcm.samples[(total - 1) * 2]);
}

TEST(FlacReading, ALostFrameMovesTheLaterAudioEarlier) {
    const Sample& s = tenSeconds();
    const auto offsets = frameOffsets(s.file);
    // The checks below need a frame 10 with plenty of audio after it.
    ASSERT_GT(offsets.size(), 20u);
    Bytes damaged = s.file;
    // Without its sync code the frame cannot be recognised, and samples 40960 to 45055 are lost.
    damaged[size_t(offsets[10])] = 0;  // frame 10's sync code
    auto reader = openFlac(damaged);
    ASSERT_NE(reader, nullptr);
    // The length still comes from STREAMINFO, so opening does not notice the loss.
    EXPECT_EQ(reader->lengthInSamples, s.pcm.frames());
    const std::vector<std::int32_t> got = readAllRightAligned(*reader);
    // The base fills what lies past the early end with silence.
    const size_t block = 4096 * 2, lost = 10 * block;
    for (size_t i = 0; i < lost; ++i)
        ASSERT_EQ(got[i], s.pcm.samples[i]) << i;
    // What is left once the ten blocks before the loss and the lost block itself are taken off;
    // all of it arrives one block early.
    const size_t shifted = s.pcm.samples.size() - lost - block;
    for (size_t i = 0; i < shifted; ++i)
        ASSERT_EQ(got[lost + i], s.pcm.samples[lost + block + i]) << i;
    for (size_t i = lost + shifted; i < got.size(); ++i)
        ASSERT_EQ(got[i], 0) << i;

    // A read that starts after the lost frame finds frames by their own numbers.
    std::vector<std::int32_t> left(100);
    std::int32_t* dest[2] = {left.data(), nullptr};
    // Sample 300000 comes from its true place and not one block early as in the sequential read: a
    // seek goes by the number in the frame header.
    ASSERT_EQ(reader->readPlanarInt(dest, 300000, 100), 100u);
    for (size_t f = 0; f < 100; ++f)
        EXPECT_EQ(left[f] >> 16, s.pcm.samples[(300000 + f) * 2]);
}

TEST(FlacReading, FlippedBytesDecodeWithoutACrashAndResynchronise) {
    const Sample& s = tenSeconds();
    std::mt19937 random(11);
    for (int round = 0; round < 8; ++round) {
        Bytes damaged = s.file;
        // The damage stays within a tenth of the file starting at one third, so the beginning and
        // more than half of the audio behind it are untouched.
        const size_t from = damaged.size() / 3, span = damaged.size() / 10;
        // The XOR value is 1 to 255 and never 0, so each hit really changes its byte.
        for (int i = 0; i < 40; ++i)
            damaged[from + random() % span] ^= std::uint8_t(1 + random() % 255);
        auto reader = openFlac(damaged);
        ASSERT_NE(reader, nullptr);
        std::vector<std::vector<std::int32_t>> planar(2, std::vector<std::int32_t>(s.pcm.frames()));
        std::int32_t* dest[2] = {planar[0].data(), planar[1].data()};
        const size_t got = reader->readPlanarInt(dest, 0, s.pcm.frames());
        // This also makes sure that got - tail below cannot wrap around.
        ASSERT_GT(got, s.pcm.frames() / 2);
        // The audio after the damage is back: the last second ends what was delivered.
        const size_t tail = 44100;
        // Lost frames shift the later audio earlier by an amount that differs from round to round,
        // so the tail is lined up from the end of what was delivered and not from the start.
        for (size_t f = 0; f < tail; ++f)
            ASSERT_EQ(planar[0][got - tail + f] >> 16, s.pcm.samples[(s.pcm.frames() - tail + f) * 2]) << round;
    }
}

TEST(FlacReading, TheBitRateIsHeldAt32Bits) {
    const Sample& s = tenSeconds();
    auto normal = openFlac(s.file);
    const double seconds = 10.0, expected = double(s.file.size()) * 8 / seconds;
    // The margin of one percent leaves room for whether the metadata is counted.
    EXPECT_NEAR(double(normal->bitRate), expected, expected * 0.01);
    // One sample over the whole file: far beyond 32 bits of bits per second.
    auto tiny = openFlac(withTotal(s.file, 1));
    ASSERT_NE(tiny, nullptr);
    // One sample lasts 1/44100 s, so any file above about 12 kB passes 2^32 bits per second; the
    // value must stop at the maximum and not wrap.
    EXPECT_EQ(tiny->bitRate, 0xFFFFFFFFu);
}

TEST(FlacMetadata, TagsSetByMetaflacComeBack) {
    REQUIRE_FLAC_TOOLS();
    const Pcm pcm = testSignal(1, 16, 5000);
    TempDir dir;
    const Bytes encoded = encodeWithFlacTool(pcm, {"-5"});
    writeFile(dir / "a.flac", std::string(encoded.begin(), encoded.end()));
    // The title contains "=" itself, so a comment may be split at its first one only. The names
    // come in mixed case, as other programs write them.
    ASSERT_EQ(run({"metaflac", "--set-tag=TITLE=Tea = time", "--set-tag=Artist=Zoë", "--set-tag=LOOPSTART=100",
                   "--set-tag=LoopLength=400", (dir / "a.flac").string()})
                  .exitCode,
              0);
    const std::string file = readFile(dir / "a.flac");
    auto reader = openFlac(Bytes(file.begin(), file.end()));
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(reader->metadata.find("title"), nullptr);
    EXPECT_EQ(*reader->metadata.find("title"), "Tea = time");
    // The file says "Artist" and the lookup "ARTIST": names are matched without regard to case.
    EXPECT_EQ(*reader->metadata.find("ARTIST"), "Zoë");
    ASSERT_EQ(reader->metadata.loops.size(), 1u);
    EXPECT_EQ(reader->metadata.loops[0].start, 100u);
    // The loop end is the start plus the length, 100 + 400, and is exclusive.
    EXPECT_EQ(reader->metadata.loops[0].end, 500u);
}

TEST(FlacMetadata, ChunksKeptByFlacFromOurWavComeBackAsLoopsAndCues) {
    REQUIRE_FLAC_TOOLS();
    TempDir dir;
    morvel::WriterOptions options;
    options.sampleRate = 48000;
    options.numChannels = 2;
    options.bitsPerSample = 24;
    options.metadata.loops.push_back({1000, 21000, morvel::LoopPoint::forward, 0, 0});
    options.metadata.cues.push_back({1, 500, "intro"});
    options.metadata.cues.push_back({2, 30000, ""});
    {
        // The writer lives in a block of its own, so the file is closed before flac opens it.
        auto writer = morvel::WavFormat().createWriter(
            std::make_unique<morvel::formats::FileOutputStream>(dir / "in.wav"), options);
        ASSERT_TRUE(writer);
        const Pcm pcm = testSignal(2, 24, 48000, 48000);
        std::vector<std::vector<std::int32_t>> planar(2, std::vector<std::int32_t>(pcm.frames()));
        // From interleaved to one array per channel, and shifted by 8 because 24-bit samples are
        // passed left-aligned in 32 bits.
        for (size_t f = 0; f < pcm.frames(); ++f)
            for (size_t c = 0; c < 2; ++c)
                planar[c][f] = pcm.samples[f * 2 + c] << 8;
        const std::int32_t* channels[2] = {planar[0].data(), planar[1].data()};
        ASSERT_TRUE(writer.getValue()->writeInt(channels, pcm.frames()));
        ASSERT_TRUE(writer.getValue()->finish());
    }
    const auto encoded = run(
        {"flac", "--silent", "--keep-foreign-metadata", "-o", (dir / "out.flac").string(), (dir / "in.wav").string()},
        {}, true);
    // The tool's output is shown on failure, as the exit code alone would not tell why it refused
    // the file.
    ASSERT_EQ(encoded.exitCode, 0) << encoded.output;
    // A later comment block with loop tags adds no second loop.
    ASSERT_EQ(run({"metaflac", "--set-tag=LOOPSTART=5", "--set-tag=LOOPEND=50", (dir / "out.flac").string()}).exitCode,
              0);
    const std::string file = readFile(dir / "out.flac");
    auto reader = openFlac(Bytes(file.begin(), file.end()));
    ASSERT_NE(reader, nullptr);
    // The loop from the WAV's chunks wins, and the tags' 5 to 50 is left out instead of being
    // added to it.
    ASSERT_EQ(reader->metadata.loops.size(), 1u);
    EXPECT_EQ(reader->metadata.loops[0].start, 1000u);
    EXPECT_EQ(reader->metadata.loops[0].end, 21000u);
    ASSERT_EQ(reader->metadata.cues.size(), 2u);
    EXPECT_EQ(reader->metadata.cues[0].position, 500u);
    // Label and position are kept in different chunks of a WAV file, so this also shows that the
    // two were joined again.
    EXPECT_EQ(reader->metadata.cues[0].label, "intro");
    EXPECT_EQ(reader->metadata.cues[1].position, 30000u);
    EXPECT_EQ(reader->lengthInSamples, 48000u);
}

TEST(FlacMetadata, ARiffSmplBlockGivesTheLoopAndLaterLoopTagsAddNone) {
    // A smpl chunk with one loop from 10 to 99 (its end is inclusive).
    Bytes smpl(36, 0);
    // The chunk's fixed part is 36 bytes, with the number of loops at byte 28, low byte first.
    smpl[28] = 1;  // one loop
    Bytes loop(24, 0);
    // Within the 24 bytes of a loop the start is at 8 and the end at 12.
    loop[8] = 10;
    loop[12] = 99;
    audio::append(smpl, loop);
    // An application block starts with a 4-byte id; after "riff" comes the whole chunk with its
    // own header.
    Bytes riff = audio::bytesOf("riff");
    audio::append(riff, audio::chunk("smpl", smpl));
    morvel::AudioMetadata tags;
    // The comments' loop differs from the chunk's, so the result shows which of the two was taken.
    tags.loops.push_back({500, 600});
    tags.tags.emplace_back("title", "x");
    const Bytes comments = morvel::formats::vorbiscomment::build(tags, "test");

    Bytes file = streamHeader(info(1, 16, 16, 16), false);
    // Type 2 is an application block. It stands before the comments, so the chunk's loop is
    // already there when the loop tags are read.
    audio::append(file, metadataBlock(2, false, riff));
    audio::append(file, metadataBlock(4, true, comments));
    // Eight zero bits are a subframe header of type constant with no wasted bits; the one value
    // after it, 7, stands for the whole block.
    audio::append(file, frame(FrameSpec{}, [](morvel::formats::BitWriter& w) {
                      w.write(0, 8);  // constant subframe
                      w.write(7, 16);
                  }));
    auto reader = openFlac(file);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->metadata.loops.size(), 1u);
    EXPECT_EQ(reader->metadata.loops[0].start, 10u);
    // The chunk's inclusive end of 99 becomes the exclusive end 100.
    EXPECT_EQ(reader->metadata.loops[0].end, 100u);
    EXPECT_EQ(*reader->metadata.find("title"), "x");
    const auto samples = readAllRightAligned(*reader);
    EXPECT_EQ(samples, std::vector<std::int32_t>(16, 7));
}

}  // namespace
