// Movie sound over FFmpeg: a .mov with 5.1 sound mixed down to two channels against ffmpeg's
// own downmix, a read right after opening, sound that starts late (a gap held as a count of
// silent frames, even hours long), the registry's path-only fallback and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/audioformats/MovieAudioFormat.h"
#include "tests/framework/audioformats/mp3/Mp3TestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::audio;
using morvel::AudioFormatReader;
using morvel::MovieAudioFormat;

// The movies are made once for the suite and only read by the tests. Every one has the same blue
// picture; they differ in whether there is sound and when it starts.
class MovieFiles : public ToolFilesSuite {
protected:
    static void SetUpTestSuite() {
        makeFolder();
        const auto six = makeSource(dir(), "six", 6, 48000, 3).string();
        const std::vector<std::string> video = {"-f", "lavfi", "-i", "color=c=blue:s=64x48:r=10:d=3"};
        // ffmpeg applies an option to the next file named after it, so the order counts: the audio
        // options must stand before their -i, and the codecs after all inputs and before the
        // output. The picture is input 0 and the sound input 1.
        auto encode = [&](std::vector<std::string> audioInput, std::vector<std::string> options, const char* out) {
            std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y"};
            args.insert(args.end(), video.begin(), video.end());
            args.insert(args.end(), audioInput.begin(), audioInput.end());
            args.insert(args.end(), {"-c:v", "mpeg4"});
            args.insert(args.end(), options.begin(), options.end());
            args.push_back(file(out));
            runTool(args);
        };
        // Noise substitution is off because the decoder would make up that noise, and the tests
        // compare separate decodes with each other.
        const std::vector<std::string> aac = {"-c:a", "aac", "-aac_pns", "0", "-b:a", "256k", "-channel_layout", "5.1"};
        encode({"-i", six}, aac, "surround.mov");
        // With no second input the movie holds a picture and no audio track at all.
        encode({}, {}, "silent.mov");
        auto late = aac;
        // Names the streams outright: the picture of the first input, the sound of the second.
        late.insert(late.end(), {"-map", "0:v", "-map", "1:a"});
        encode({"-itsoffset", "1", "-i", six}, late, "late.mov");
        // -itsoffset moves the time stamps of the input behind it by that many seconds. Two hours
        // at 48000 Hz are 345600000 frames, or about 2.8 GB as stereo floats, so a reader that
        // stored the silence would be noticed.
        encode({"-itsoffset", "7200", "-i", six}, late, "hours.mov");
    }
    // Opens by path, the only way this format offers. Returns null after recording the error, so
    // callers have to test the result.
    static std::unique_ptr<AudioFormatReader> open(const std::string& name) {
        auto result = MovieAudioFormat().createReaderForFile(file(name));
        EXPECT_TRUE(result) << result.getError().toStdString();
        return result ? result.takeValue() : nullptr;
    }
};

TEST_F(MovieFiles, SurroundSoundReadsAsTwoChannels) {
    auto reader = open("surround.mov");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->formatName, "Movie audio");
    EXPECT_EQ(reader->numChannels, 2);
    EXPECT_EQ(reader->channelMask, 3u);
    EXPECT_EQ(reader->sampleRate, 48000);
    EXPECT_FALSE(reader->lossless);
    // Three seconds, give or take one AAC packet of 1024 frames for padding at the ends.
    EXPECT_NEAR(double(reader->lengthInSamples), 3 * 48000.0, 1024.0);

    const auto ours = readAllFloats(*reader);
    const auto result = run({"ffmpeg", "-v", "error", "-i", file("surround.mov"), "-ac", "2", "-f", "f32le", "-"});
    ASSERT_EQ(result.exitCode, 0);
    std::vector<float> expected(result.output.size() / sizeof(float));
    // f32le is raw little-endian floats, so on such a machine the bytes can be copied as they are.
    std::memcpy(expected.data(), result.output.data(), expected.size() * sizeof(float));
    // The two decodes may differ in length at the end, so only the frames both have are compared.
    // The limit below keeps a nearly empty result from passing.
    const size_t frames = std::min(ours.size(), expected.size()) / 2;
    ASSERT_GT(frames, size_t(140000));
    // A small tolerance and not equality, since mixing six channels into two may round differently
    // in the last bits.
    EXPECT_LT(maxDifference(std::vector<float>(ours.begin(), ours.begin() + std::ptrdiff_t(frames * 2)),
                            std::vector<float>(expected.begin(), expected.begin() + std::ptrdiff_t(frames * 2))),
              1e-5f);
}

TEST_F(MovieFiles, AReadRightAfterOpeningEqualsTheSequentialOne) {
    auto sequential = open("surround.mov");
    ASSERT_TRUE(sequential);
    const auto whole = readAllFloats(*sequential);
    auto reader = open("surround.mov");
    // The very first read of this reader starts a second into the sound, before anything was
    // decoded in order.
    const auto part = readInterleaved(*reader, 48000, 1000);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + 48000 * 2));
    const auto next = readInterleaved(*reader, 49000, 5000);  // goes on without a restart
    EXPECT_TRUE(std::equal(next.begin(), next.end(), whole.begin() + 49000 * 2));
    const auto back = readInterleaved(*reader, 100, 1000);
    // Frame 100 is float 200 in two channels. The reader now stands at 54000 and has to go back.
    EXPECT_TRUE(std::equal(back.begin(), back.end(), whole.begin() + 200));
}

TEST_F(MovieFiles, SoundThatStartsLateIsPrecededBySilence) {
    auto onTime = open("surround.mov");
    auto late = open("late.mov");
    ASSERT_TRUE(onTime && late);
    // One second more than the movie whose sound starts at once, with room for about one packet.
    EXPECT_NEAR(double(late->lengthInSamples), double(onTime->lengthInSamples) + 48000, 1100.0);
    // Where the track's first sample lies on the movie's time line, as ffprobe has it.
    const auto startOf = [](const char* name) {
        // Rounded, because ffprobe prints a limited number of decimals: 1.021333 seconds make
        // 49023.984 frames, which is frame 49024 and would be cut to 49023.
        return std::uint64_t(std::llround(std::stod(ffprobeEntry(file(name), "stream=start_time")) * 48000));
    };
    const std::uint64_t lateStart = startOf("late.mov");
    // Proves that the movie really has a gap, and keeps the subtractions below from wrapping round
    // zero.
    ASSERT_GT(lateStart, 40000u);
    // Stops two frames short of the start, so that a rounding difference does not bring in the
    // first sound.
    const auto lead = readInterleaved(*late, 0, size_t(lateStart - 2));
    EXPECT_TRUE(std::all_of(lead.begin(), lead.end(), [](float v) { return v == 0; }));
    const auto around = readInterleaved(*late, lateStart - 2000, 6000);
    // The read began 2000 frames early, so the sound starts at float 4000; 4004 is two frames past
    // that, the same margin as above.
    EXPECT_TRUE(std::any_of(around.begin() + 4004, around.end(), [](float v) { return v != 0; }));

    // Two hours of nothing before the sound: held as a count, read as zeros, the sound in place.
    auto hours = open("hours.mov");
    ASSERT_TRUE(hours);
    const std::uint64_t hoursStart = startOf("hours.mov");
    EXPECT_GT(hours->lengthInSamples, std::uint64_t(7200) * 48000);
    const auto start = readInterleaved(*hours, 0, 4096);
    EXPECT_TRUE(std::all_of(start.begin(), start.end(), [](float v) { return v == 0; }));
    // Exactly the same 6000 frames as around the one-second start, silence and sound alike. A gap
    // that was off by a single frame would shift the sound and fail here.
    EXPECT_EQ(readInterleaved(*hours, hoursStart - 2000, 6000), around);
}

TEST_F(MovieFiles, FailuresAndTheRegistry) {
    const MovieAudioFormat format;
    EXPECT_EQ(format.createReaderForFile(file("silent.mov")).getError().toStdString(), "Movie: no audio track");
    // The bytes are a good movie; it is the stream that is refused, whatever it holds.
    EXPECT_EQ(format.createReader(memoryStream(fileBytes(file("surround.mov")))).getError().toStdString(),
              "Movie: reads files by path only");
    // The length is given so that the zero byte stays in the string. Passed on as a C string, the
    // path would end after "a" and name another file.
    EXPECT_EQ(format.createReaderForFile(std::string("a\0b.mov", 7)).getError().toStdString(), "Movie: bad path");
    const auto missing = format.createReaderForFile(file("missing.mov")).getError().toStdString();
    EXPECT_EQ(missing.rfind("Movie: ", 0), 0u);
    EXPECT_TRUE(format.readsFilesByPathOnly());
    // The content test claims nothing, so this format gets a file only through its path.
    EXPECT_FALSE(format.canRead(nullptr, 0));

    EXPECT_EQ(morvel::MediaFoundationFormat().createReader(nullptr).getError().toStdString(),
              "Media Foundation: only available on Windows");

    // A movie whose sound the system decoder opens stays with it; one it refuses comes here.
    morvel::AudioFormatManager manager;
    manager.registerBasicFormats();
    auto viaDecoder = manager.createReaderFor(std::filesystem::path(file("surround.mov")));
    ASSERT_TRUE(viaDecoder);
    EXPECT_EQ(viaDecoder.getValue()->formatName, "MPEG-4 AAC");
    // Six channels here against two from the movie reader: the sound reaches the caller without a
    // downmix when the decoder takes the file.
    EXPECT_EQ(viaDecoder.getValue()->numChannels, 6);
    const auto silent = manager.createReaderFor(std::filesystem::path(file("silent.mov")));
    // Neither reader can open a movie without sound, and the message that reaches the caller is
    // the decoder's, not that of the fallback tried after it.
    EXPECT_EQ(silent.getError().toStdString().rfind("CoreAudio: ", 0), 0u) << silent.getError().toStdString();
}

}  // namespace
