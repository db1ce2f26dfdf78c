// Decoded and streamed sound: every format's files against ffmpeg's decoding and numpy's
// waveform, in memory and streamed; reads across chunks and past the end; empty and mono sound.
#include <gtest/gtest.h>

#include <cmath>

#include "app/media/AudioData.h"
#include "app/media/MediaPool.h"
#include "tests/app/media/MediaTestSupport.h"

namespace {

using namespace ardel::test::media;
using ardel::AudioData;
using ardel::MediaPool;

// One fixture and what its decoding must give. The tolerance also picks the kind of comparison: at
// 0 the lengths must agree exactly as well, above 0 they may differ a little at the end.
struct SoundFile {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* fixture;
    const char* format;  // a format that must be registered; null for the landed ones
    // The file's own rate, which the decoded sound must keep without resampling.
    double rate;
    bool mono;
    float tolerance;  // 0: every sample exact
};
// clang-format off
const SoundFile kSoundFiles[] = {
    {"wav16", nullptr, 44100, false, 0},
    {"wav24", nullptr, 48000, false, 0},
    {"aiff", nullptr, 22050, false, 0},
    {"mono", nullptr, 32000, true, 0},
    {"flac", "FLAC", 44100, false, 0},
    {"ogg", nullptr, 44100, false, 1e-4f},
    {"mp3", nullptr, 44100, false, 1e-4f},
    {"movie", nullptr, 48000, false, 1e-5f},
};
// clang-format on

struct DecodeCase {
    SoundFile file;
    bool streamed;
};

// Pairs each file with both ways of holding it, so the 8 files give 16 cases.
std::vector<DecodeCase> decodeCases() {
    std::vector<DecodeCase> cases;
    for (const SoundFile& file : kSoundFiles)
        for (bool streamed : {false, true})
            cases.push_back({file, streamed});
    return cases;
}

// GoogleTest finds this by argument lookup, so it must stay in the namespace of DecodeCase.
// Failures then read "wav16 streamed" instead of a dump of bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.file.fixture << (c.streamed ? " streamed" : " in memory");
}

// The cases are registered under the prefix Formats, as Formats/DecodedSound, so the plain tests
// named DecodedSound below do not clash with this fixture class.
class DecodedSound : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodedSound, MatchesFfmpegAndNumpy) {
    const SoundFile& file = GetParam().file;
    const bool streamed = GetParam().streamed;
    if (file.format != nullptr && !formatRegistered(file.format))
        GTEST_SKIP() << file.format << " is not registered yet";
    const auto path = fixture(file.fixture);
    if (path.empty())
        GTEST_SKIP() << "the tool that makes " << file.fixture << " is missing";

    MediaPool pool;
    // The threshold is a length in seconds above which a sound is streamed. Half a second makes
    // every fixture stream, and two minutes keeps every one in memory.
    pool.streamThreshold = streamed ? 0.5 : 120.0;
    morvel::String error;
    // The first import into a new pool gets the id 1. Decoding goes on after this returns, so the
    // sound may be read only after the wait below.
    const std::int32_t id = pool.importFile(text(path), error);
    ASSERT_EQ(id, 1) << error.toStdString();
    ASSERT_TRUE(waitForDecode(pool, id));
    const auto data = pool.audio(id);
    ASSERT_TRUE(data);
    // The two forms exclude each other: streamed sound has a stream and no samples in left, sound
    // in memory the reverse.
    EXPECT_EQ(bool(data->stream), streamed);
    EXPECT_EQ(data->left.empty(), streamed);
    EXPECT_EQ(data->sampleRate, file.rate);
    const auto record = pool.info(id);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->hasAudio);
    // Only a pure sound file must last exactly as long as its frames; other kinds, such as a
    // movie, are not held to that.
    if (record->kind == ardel::MediaKind::audio) {
        EXPECT_DOUBLE_EQ(record->duration, double(data->frames()) / file.rate);
    }

    // Both lists are interleaved, left and right in turn, so their sizes count two values per
    // frame.
    const auto expected = ffmpegStereo(path, file.mono);
    const auto ours = interleaved(*data);
    if (file.tolerance == 0) {
        ASSERT_EQ(ours.size(), expected.size());
        EXPECT_EQ(maxDifference(ours, expected), 0.0f);
    } else {
        // Decoders may disagree on the last packet's length, not on the samples.
        EXPECT_NEAR(double(ours.size()), double(expected.size()), 2 * 2048.0);
        // Only the part both decoders gave is compared. With two values per frame, the margin
        // above allows 2048 frames of difference, and the guard below wants more than 44100 common
        // frames, so that a nearly empty decode cannot pass.
        const std::size_t common = std::min(ours.size(), expected.size());
        ASSERT_GT(common, 2 * 44100u);
        EXPECT_LT(maxDifference(std::vector<float>(ours.begin(), ours.begin() + std::ptrdiff_t(common)),
                                std::vector<float>(expected.begin(), expected.begin() + std::ptrdiff_t(common))),
                  file.tolerance);
    }

    // The waveform numpy computes from ffmpeg's samples.
    std::vector<float> mins, maxes;
    // The reference is cut to our length first, so extra frames from ffmpeg add no blocks and do
    // not alter the last one.
    numpyPeaks(
        std::vector<float>(expected.begin(), expected.begin() + std::ptrdiff_t(std::min(ours.size(), expected.size()))),
        mins, maxes);
    ASSERT_EQ(data->peakMin.size(), AudioData::peakCount(data->frames()));
    ASSERT_EQ(data->peakMax.size(), data->peakMin.size());
    // With a tolerance the last block is left out, as the two sides may fill it with different
    // numbers of frames. The guard on the common length keeps the smaller count above zero; the
    // unsigned subtraction would wrap otherwise.
    const std::size_t blocks = std::min(mins.size(), data->peakMin.size()) - (file.tolerance == 0 ? 0 : 1);
    if (file.tolerance == 0) {
        EXPECT_EQ(mins.size(), data->peakMin.size());
    }
    for (std::size_t b = 0; b < blocks; ++b) {
        // With a tolerance of 0 this is an exact comparison.
        ASSERT_NEAR(data->peakMin[b], mins[b], file.tolerance) << "block " << b;
        ASSERT_NEAR(data->peakMax[b], maxes[b], file.tolerance) << "block " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodedSound, testing::ValuesIn(decodeCases()),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                             // Gives names such as wav16Streamed and wav16InMemory. GoogleTest
                             // requires them to be unique and free of spaces, so the text of
                             // PrintTo could not serve here.
                             return std::string(info.param.file.fixture) +
                                    (info.param.streamed ? "Streamed" : "InMemory");
                         });

// A file without frames is still a valid sound and not a failed decode, under either threshold.
TEST(DecodedSound, EmptyFileHasNoFramesPeaksOrChunks) {
    const auto path = fixture("empty");
    for (double threshold : {120.0, 0.5}) {
        const std::atomic<bool> keepGoing{true};
        const auto data = AudioData::decodeFile(text(path), threshold, keepGoing);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->frames(), 0u);
        EXPECT_TRUE(data->peakMin.empty());
        EXPECT_TRUE(data->peakMax.empty());
        // The arguments are channel and chunk. Even chunk 0 is null here, so callers must check
        // the pointer before they read.
        EXPECT_EQ(data->chunk(0, 0), nullptr);
        EXPECT_EQ(data->chunk(1, 0), nullptr);
    }
}

// Frames of the synthetic sound of seed 7, by chunk: 65,636 frames at 48 kHz, which the pool's
// threshold keeps in memory and a threshold of 1 s streams.
struct ReadCase {
    // Both count frames. The first may be negative or past the end, and the part outside the sound
    // reads as silence.
    std::int64_t first, count;
};

// The length is one whole chunk of 65536 frames and 100 more, so there is a chunk border to cross.
// At 48 kHz that is about 1.37 seconds, just above the threshold of 1.
TEST(DecodedSound, ReadsAcrossChunksAndPastTheEndAlikeInMemoryAndStreamed) {
    Synthetic spec;
    spec.seed = 7;
    spec.frames = 65636;
    const auto path = writeSynthetic(scratch() / "reads.wav", spec);
    // clang-format off
    const ReadCase cases[] = {
        {65530, 10},     // 6 frames of chunk 0, 4 of chunk 1
        {65630, 10},     // 6 frames, then 4 past the end
        {-3, 5},         // 3 before the start
        {0, 65636},      // everything
        {70000, 4},      // wholly past the end
    };
    // clang-format on
    for (double threshold : {120.0, 1.0}) {
        const std::atomic<bool> keepGoing{true};
        const auto data = AudioData::decodeFile(text(path), threshold, keepGoing);
        ASSERT_TRUE(data);
        ASSERT_EQ(bool(data->stream), threshold == 1.0);
        ASSERT_EQ(data->frames(), spec.frames);
        for (const ReadCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "threshold " << threshold << ", read " << c.first << " + " << c.count);
            // The buffers start at 9 so that a frame which read leaves untouched shows up; with
            // zeros it would pass for silence.
            std::vector<float> left(std::size_t(c.count), 9.0f), right(std::size_t(c.count), 9.0f);
            data->read(c.first, c.count, left.data(), right.data());
            for (std::int64_t i = 0; i < c.count; ++i) {
                const std::int64_t frame = c.first + i;
                const bool inside = frame >= 0 && frame < std::int64_t(spec.frames);
                // The expected value is worked out again from seed, channel and frame number, so a
                // read that is off by one frame or swaps the channels is caught.
                ASSERT_EQ(left[std::size_t(i)], inside ? syntheticSample(7, 0, std::uint64_t(frame)) : 0.0f) << i;
                ASSERT_EQ(right[std::size_t(i)], inside ? syntheticSample(7, 1, std::uint64_t(frame)) : 0.0f) << i;
            }
        }
        // In memory a chunk is no copy but a pointer into the channel's own array: chunk 1 of the
        // left channel starts at frame 65536.
        if (!data->stream) {
            EXPECT_EQ(data->chunk(0, 1), data->left.data() + 65536);
            EXPECT_EQ(data->chunk(1, 0), data->right.data());
            // The 65636 frames end inside chunk 1, so 2 is the first index past the end. A
            // negative index gives null too.
            EXPECT_EQ(data->chunk(0, 2), nullptr);
            EXPECT_EQ(data->chunk(0, -1), nullptr);
        }
    }
}

TEST(DecodedSound, MonoPlaysOnBothChannelsWithPeaksOfTheOneSignal) {
    Synthetic spec;
    spec.seed = 8;
    spec.channels = 1;
    spec.frames = 70000;
    const auto path = writeSynthetic(scratch() / "synthetic-mono.wav", spec);  // not the "mono" fixture
    for (double threshold : {120.0, 1.0}) {
        const std::atomic<bool> keepGoing{true};
        const auto data = AudioData::decodeFile(text(path), threshold, keepGoing);
        ASSERT_TRUE(data);
        std::vector<float> left(spec.frames), right(spec.frames);
        data->read(0, std::int64_t(spec.frames), left.data(), right.data());
        // The file has one channel, yet read fills both buffers with it, so playback needs no
        // special case for mono.
        EXPECT_EQ(left, right);
        EXPECT_EQ(left[12345], syntheticSample(8, 0, 12345));
        for (std::size_t b = 0; b < data->peakMin.size(); ++b) {
            // Both limits start at 0 and not at the first sample, which is the rule for peaks: the
            // minimum is never above zero and the maximum never below.
            float lo = 0, hi = 0;
            // 70000 frames make 273 full blocks of 256, which is 69888 frames, and a last one of
            // 112. The upper bound stops that block at the end of the sound.
            for (std::size_t f = b * 256; f < std::min<std::size_t>((b + 1) * 256, spec.frames); ++f) {
                lo = std::min(lo, left[f]);
                hi = std::max(hi, left[f]);
            }
            ASSERT_EQ(data->peakMin[b], lo) << b;
            ASSERT_EQ(data->peakMax[b], hi) << b;
        }
    }
}

// The samples are set by hand and buildPeaks is called directly, so no file or decoder takes part.
TEST(DecodedSound, PeaksNeverCrossZeroAndCoverAShortLastBlock) {
    AudioData data;
    data.left = std::vector<float>(600, 0.25f);
    data.right = std::vector<float>(600, 0.5f);
    // The very last frame, and in the right channel only. It is found only if the short block 2,
    // frames 512 to 599, is read to its end and both channels are looked at.
    data.right[599] = -0.75f;
    data.buildPeaks();
    ASSERT_EQ(data.peakMin.size(), 3u);  // 256 + 256 + 88
    EXPECT_EQ(data.peakMin[0], 0.0f);    // all positive: the minimum stays at 0
    // The larger of the two channels' maxima, 0.5 from the right over 0.25 from the left.
    EXPECT_EQ(data.peakMax[0], 0.5f);
    EXPECT_EQ(data.peakMin[2], -0.75f);
    EXPECT_EQ(data.peakMax[2], 0.5f);
    EXPECT_EQ(data.frames(), 600u);
}

}  // namespace
