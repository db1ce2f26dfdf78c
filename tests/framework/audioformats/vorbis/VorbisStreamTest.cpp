// The Ogg Vorbis reader on synthetic streams whose packets decode to known blocks: granule
// positions trimming the start and the end, seeking, a stream that cannot tell its length, a
// stream whose granule positions stop, the opening refusals and the content test.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "framework/audioformats/vorbis/OggPageWriter.h"
#include "framework/audioformats/vorbis/OggVorbisFormat.h"
#include "framework/audioformats/vorbis/VorbisLimits.h"
#include "framework/audioformats/vorbis/internal/OggVorbisReader.h"
#include "tests/framework/audioformats/vorbis/VorbisTestUtil.h"
#include "tests/support/FailingAllocator.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::vorbis;
namespace alloc = ardel::test::alloc;

std::unique_ptr<morvel::AudioFormatReader> open(std::unique_ptr<morvel::formats::InputStream> stream) {
    auto result = morvel::OggVorbisFormat().createReader(std::move(stream));
    EXPECT_TRUE(result) << result.getError().toStdString();
    return result ? result.takeValue() : nullptr;
}

std::string openError(const Bytes& file) {
    auto result = morvel::OggVorbisFormat().createReader(audio::memoryStream(file));
    return result ? "" : result.getError().toStdString();
}

// Frames [start, start + count) of a mono reader through readPlanarFloat alone.
std::vector<float> framesOf(morvel::AudioFormatReader& reader, std::uint64_t start, size_t count) {
    std::vector<float> out(count, -9.0f);
    float* dest[1] = {out.data()};
    EXPECT_EQ(reader.readPlanarFloat(dest, start, count), count);
    return out;
}

// What a reader that only ever reads forward, from frame 0 in blocks, delivers at [start, +count).
std::vector<float> sequentialFrames(const Bytes& file, std::uint64_t start, size_t count) {
    auto reader = open(audio::memoryStream(file));
    std::vector<float> block(65536);
    float* dest[1] = {block.data()};
    std::vector<float> out;
    for (std::uint64_t at = 0; at < start + count;) {
        const size_t got = reader->readPlanarFloat(dest, at, block.size());
        if (got == 0)
            break;
        for (size_t i = 0; i < got; ++i)
            if (at + i >= start && at + i < start + count)
                out.push_back(block[i]);
        at += got;
    }
    return out;
}

// A stream whose length cannot be asked, logging its seeks.
class NoLengthStream : public audio::SparseStream {
public:
    explicit NoLengthStream(const Bytes& file) : SparseStream(file.size()) { place(0, file); }
    std::int64_t length() override { return -1; }
};

TEST(VorbisStream, GranulePositionsTrimTheStartAndTheEnd) {
    // Long blocks of 2048: every packet after the first adds 1024 frames.
    auto packets = synthPackets(1, 40, 10, 2048);
    const Bytes plain = oggStream(synthHeaders(), packets);
    auto reader = open(audio::memoryStream(plain));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->lengthInSamples, 39u * 1024);
    EXPECT_EQ(reader->numChannels, 1);
    EXPECT_EQ(reader->sampleRate, 44100);
    EXPECT_EQ(reader->bitRate, 128000u);
    const auto whole = framesOf(*reader, 0, 39 * 1024);
    EXPECT_NE(whole[5000], 0.0f);
    float past[1];
    float* dest[1] = {past};
    EXPECT_EQ(reader->readPlanarFloat(dest, 39 * 1024, 1), 0u);

    // Every page says its packets end 100 frames earlier: the first 100 are not in the stream.
    // The last page says the stream ends 300 frames before its last packet does.
    for (auto& packet : packets)
        packet.granule -= 100;
    packets.back().granule -= 300;
    const Bytes trimmed = oggStream(synthHeaders(), packets);
    auto cut = open(audio::memoryStream(trimmed));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->lengthInSamples, 39u * 1024 - 400);
    const auto part = framesOf(*cut, 0, 39 * 1024 - 500);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + 100));
    std::vector<float> tail(1000);
    float* tailDest[1] = {tail.data()};
    EXPECT_EQ(cut->readPlanarFloat(tailDest, 39 * 1024 - 500, 1000), 100u);
    EXPECT_EQ(tail[99], whole[39 * 1024 - 301]);
}

TEST(VorbisStream, RandomReadsEqualSequentialReads) {
    const Bytes file = oggStream(synthHeaders(), synthPackets(1, 600, 7, 2048));
    auto reader = open(audio::memoryStream(file));
    ASSERT_TRUE(reader);
    const auto length = reader->lengthInSamples;
    ASSERT_EQ(length, 599u * 1024);
    const auto whole = framesOf(*reader, 0, size_t(length));
    std::mt19937 random(3);
    for (int i = 0; i < 60; ++i) {
        const std::uint64_t start = random() % length;
        const size_t count = size_t(std::min<std::uint64_t>(1 + random() % 9000, length - start));
        const auto part = framesOf(*reader, start, count);
        ASSERT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + std::ptrdiff_t(start))) << start;
    }
    // A channel without a destination is left alone.
    float* none[1] = {nullptr};
    EXPECT_EQ(reader->readPlanarFloat(none, 1000, 100), 100u);
    EXPECT_EQ(reader->readPlanarFloat(nullptr, 2000, 100), 100u);
}

TEST(VorbisStream, AStreamWithoutLengthRestartsForEverySeek) {
    const Bytes file = oggStream(synthHeaders(), synthPackets(1, 200, 10, 2048));
    auto owned = std::make_unique<NoLengthStream>(file);
    NoLengthStream* stream = owned.get();
    auto reader = open(std::move(owned));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->lengthInSamples, 0u);
    const std::uint64_t firstAudioPage = static_cast<morvel::OggVorbisReader&>(*reader).firstAudioPage();
    const auto reference = sequentialFrames(file, 150000, 500);
    const auto restarts = [&] {
        return std::count(stream->log.begin(), stream->log.end(), "seek " + std::to_string(firstAudioPage));
    };
    const auto before = restarts();
    EXPECT_EQ(framesOf(*reader, 150000, 500), reference);
    EXPECT_EQ(restarts(), before + 1);
    EXPECT_EQ(framesOf(*reader, 150000, 500), reference);  // behind: from the start again
    EXPECT_EQ(restarts(), before + 2);
}

// After a seek the decoded samples wait for a granule position to place them. When the stream
// has none for a long stretch, what waits is bounded: past the bound the reader restarts and
// decodes forward, with the same samples.
// A last page that claims 2^63 - 1 frames (a few kilobytes of file would play for millions of
// hours): the length is what the pages before it say.
TEST(VorbisStream, AGranulePastTheLongestLengthIsNotTheLength) {
    auto packets = synthPackets(1, 40, 10, 2048);
    packets.back().granule = std::numeric_limits<std::int64_t>::max();
    auto reader = open(audio::memoryStream(oggStream(synthHeaders(), packets)));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->lengthInSamples, 29u * 1024);
}

TEST(VorbisStream, WithoutGranulePositionsASeekKeepsBoundedMemory) {
    // Blocks of 8192 (4096 frames each): 300 packets with granule positions, then 2000 without.
    auto packets = synthPackets(1, 2300, 50, 8192);
    for (size_t i = 300; i < packets.size(); ++i) {
        packets[i].granule = -1;
        packets[i].closePage = false;
    }
    const Bytes file = oggStream(synthHeaders(1, 0xD8), packets);
    const std::uint64_t target = 1500 * 4096;
    const auto reference = sequentialFrames(file, target, 1000);
    ASSERT_EQ(reference.size(), 1000u);

    auto reader = open(audio::memoryStream(file));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->lengthInSamples, 299u * 4096);  // the last granule position
    alloc::resetLargestRequest();
    EXPECT_EQ(framesOf(*reader, target, 1000), reference);
    // All 2000 packets would take 32 MiB.
    EXPECT_LT(alloc::largestRequest(), morvel::formats::vorbis::kMaxUnplacedSamples * sizeof(float) * 3 / 2);
}

TEST(VorbisStream, OpeningRefusals) {
    const auto headers = synthHeaders();
    EXPECT_EQ(morvel::OggVorbisFormat().createReader(nullptr).getError(), "Ogg: no stream");
    EXPECT_EQ(openError({}), "Ogg: no Vorbis stream");
    EXPECT_EQ(openError(Bytes(5000, 'x')), "Ogg: no Vorbis stream");
    // A first page of another codec only: no Vorbis stream among the opening pages.
    EXPECT_EQ(openError(oggStream({audio::bytesOf("\x80theora and more")}, {})), "Ogg: no Vorbis stream");
    // The identification header's packet continues on a page that never comes.
    Bytes unfinished = headers[0];
    {
        audio::MemoryOutputStream out;
        morvel::formats::ogg::PageWriter writer(out, 1, 4096);
        unfinished.resize(255 * 255);
        writer.addPacket(unfinished.data(), unfinished.size(), 0, false, false);
        EXPECT_EQ(openError(out.bytes), "Vorbis: missing identification header");
    }
    EXPECT_EQ(openError(oggStream({identification(1, 44100, 0x8B), headers[1], headers[2]}, {})),
              "Vorbis: invalid identification header");
    EXPECT_EQ(openError(oggStream({headers[0]}, {})), "Vorbis: bad comment header");
    EXPECT_EQ(openError(oggStream({headers[0], headers[2], headers[2]}, {})), "Vorbis: bad comment header");
    EXPECT_EQ(openError(oggStream({headers[0], headers[1]}, {})), "Vorbis: missing setup header");
    EXPECT_EQ(openError(oggStream({headers[0], headers[1], headers[1]}, {})), "Vorbis: bad setup header");
    SetupSpec coupledMono(1);
    coupledMono.mappings[0] = Bits().put(0, 16).flag(false).flag(true);
    EXPECT_EQ(openError(oggStream({headers[0], headers[1], coupledMono.packet()}, {})), "Vorbis setup: bad coupling");
    // Headers only: an empty stream.
    auto empty = open(audio::memoryStream(oggStream(headers, {})));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->lengthInSamples, 0u);
}

TEST(VorbisStream, ContentTest) {
    const Bytes file = oggStream(synthHeaders(), synthPackets(1, 3, 3, 2048));
    const morvel::OggVorbisFormat format;
    // One lacing value: the identification header's first bytes end at 28 + 1 + 6.
    EXPECT_FALSE(format.canRead(file.data(), 34));
    EXPECT_TRUE(format.canRead(file.data(), 35));
    Bytes other = file;
    other[29] = 'V';
    EXPECT_FALSE(format.canRead(other.data(), other.size()));
    other = file;
    other[28] = 3;
    EXPECT_FALSE(format.canRead(other.data(), other.size()));
    EXPECT_EQ(format.name(), "Ogg Vorbis");
    EXPECT_EQ(format.extensions(), (std::vector<std::string>{"ogg", "oga"}));
    EXPECT_EQ(format.qualityOptions().size(), 11u);
    EXPECT_EQ(format.qualityOptions()[5], "5 (~160 kbps)");
    EXPECT_EQ(format.defaultQuality(), 5);
    EXPECT_TRUE(format.canWriteFloat());
}

}  // namespace
