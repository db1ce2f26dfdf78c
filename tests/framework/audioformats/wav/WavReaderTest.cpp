// Reading WAV, RF64 and BW64: files from sox and ffmpeg against python3-soundfile, the chunk
// walk's edge cases, the failures, and the data's end as a hard limit.
#include <gtest/gtest.h>

#include <limits>

#include "framework/audioformats/wav/WavFormat.h"
#include "tests/framework/audioformats/AudioTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::audio;
using morvel::AudioFormatReader;
using morvel::WavReader;

// Opens WAV files made by sox and ffmpeg and files assembled byte by byte in memory, and checks
// the reported format, the length and the samples. A tool file is made by its command, changed by
// its script if it has one, and then compared with what soundfile reads. The in-memory files
// mostly pass through one helper that reports an error and returns null, while the refusal cases
// call the WAV reader directly to compare its exact error text. The last test uses a stream that
// logs its seeks and reads, so it also fixes how much of a file is touched.
struct ToolFile {
    const char* name;
    std::vector<std::string> command;  // "OUT" stands for the file to make
    int channels, bits;
    bool isFloat;
    const char* fixup = nullptr;  // a Python script run on the made file
};

// ffmpeg writes an extensible header with valid bits equal to the container's; this sets 20.
constexpr const char* kValidBits20 = R"(
import sys
path = sys.argv[1]
d = bytearray(open(path, 'rb').read())
i = d.find(b'fmt ')
assert d[i + 8:i + 10] == b'\xfe\xff'
d[i + 26:i + 28] = (20).to_bytes(2, 'little')
open(path, 'wb').write(d)
)";

TEST(WavReader, DecodesFilesOfSoxAndFfmpegExactlyAsSoundfileDoes) {
    // A missing tool or Python module fails the test here, before a file is made, so a gap in the
    // setup cannot pass for success.
    ASSERT_TRUE(haveProgram("sox") && haveProgram("ffmpeg"));
    ASSERT_TRUE(havePythonModules({"soundfile", "numpy"}));
    const auto sox = soxNoise;
    const auto ffmpeg = ffmpegNoise;
    // Each row states the channels, bits and sample type the reader must report. In the row with
    // 20 valid bits the samples still sit in 24-bit containers, and 20 is the depth expected.
    const ToolFile files[] = {
        {"sox u8 mono 44.1k", sox("44100", "1", {"-e", "unsigned", "-b", "8"}), 1, 8, false},
        {"sox s16 stereo 48k", sox("48000", "2", {"-b", "16"}), 2, 16, false},
        {"sox s24 6ch 48k", sox("48000", "6", {"-b", "24"}), 6, 24, false},
        {"sox s32 stereo 44.1k", sox("44100", "2", {"-e", "signed", "-b", "32"}), 2, 32, false},
        {"sox f32 mono 48k", sox("48000", "1", {"-e", "floating-point", "-b", "32"}), 1, 32, true},
        {"sox f64 stereo 44.1k", sox("44100", "2", {"-e", "floating-point", "-b", "64"}), 2, 64, true},
        {"ffmpeg u8 stereo 48k", ffmpeg("48000", "2", {"-c:a", "pcm_u8"}), 2, 8, false},
        {"ffmpeg s16 6ch 44.1k", ffmpeg("44100", "6", {"-c:a", "pcm_s16le"}), 6, 16, false},
        {"ffmpeg s24 stereo 48k", ffmpeg("48000", "2", {"-c:a", "pcm_s24le"}), 2, 24, false},
        {"ffmpeg s32 mono 44.1k", ffmpeg("44100", "1", {"-c:a", "pcm_s32le"}), 1, 32, false},
        {"ffmpeg f32 6ch 48k", ffmpeg("48000", "6", {"-c:a", "pcm_f32le"}), 6, 32, true},
        {"ffmpeg f64 mono 48k", ffmpeg("48000", "1", {"-c:a", "pcm_f64le"}), 1, 64, true},
        {"ffmpeg extensible 20 valid bits", ffmpeg("48000", "6", {"-c:a", "pcm_s24le"}), 6, 20, false, kValidBits20},
        {"ffmpeg rf64", ffmpeg("44100", "2", {"-c:a", "pcm_s24le", "-rf64", "always"}), 2, 24, false},
    };
    TempDir dir;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const auto path = dir / (std::string(file.name) + ".wav");
        makeFile(file.command, path);
        // The script must run after the file is made and before it is compared. It first asserts
        // that the format tag is the extensible one, and a failed assertion ends Python with a
        // nonzero exit code, which stops the test here.
        if (file.fixup != nullptr) {
            ASSERT_EQ(runPython(file.fixup, {path.string()}).exitCode, 0);
        }
        expectReadsAsSoundfile(path, "WAV", file.channels, file.bits, file.isFloat);
    }
}

// Interleaved samples whose value is 37 times their index over all channels, so neighbouring
// channels and frames differ and a swap shows up. Only the low 16 bits are kept: from index 886
// (886 * 37 = 32782) a value can read as negative.
Bytes pcm16Frames(size_t frames, size_t channels) {
    Bytes out;
    for (size_t i = 0; i < frames * channels; ++i)
        appendLE16(out, std::uint32_t(i * 37));
    return out;
}

// A refused file records a failure with its error text and yields null, so a caller has to check
// the pointer before using it.
std::unique_ptr<AudioFormatReader> open(const Bytes& bytes) {
    auto result = readerFor(bytes);
    EXPECT_TRUE(result) << result.getError().toStdString();
    return result ? result.takeValue() : nullptr;
}

TEST(WavReader, TakesTheLengthFromTheBytesPresentAndTheDs64Chunk) {
    const Bytes fmt = chunk("fmt ", fmtBody(1, 2, 44100, 4, 16));
    // A data chunk claiming more than the file holds, or 0xFFFFFFFF: what is there.
    for (std::int64_t claimed : {std::int64_t(4000), std::int64_t(0xFFFFFFFF)}) {
        Bytes chunks = fmt;
        // The header is written by hand so that its size can be larger than the 41 bytes that
        // follow; 41 / 4 gives 10 whole frames.
        append(chunks, bytesOf("data"));
        appendLE32(chunks, std::uint32_t(claimed));
        append(chunks, pcm16Frames(10, 2));
        chunks.push_back(0xAB);  // a partial frame is dropped
        auto reader = open(wavFile(chunks));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->lengthInSamples, 10u);
        EXPECT_EQ(reader->readAll()[1].size(), 10u);
    }
    // RF64 and BW64: a 0xFFFFFFFF data size comes from ds64; its sample count may shorten it.
    auto ds64 = [](std::uint64_t riff, std::uint64_t data, std::uint64_t samples) {
        // Three 64-bit values, low word first, then a table length of 0, which makes a body of 28
        // bytes.
        Bytes b;
        for (std::uint64_t v : {riff, data, samples}) {
            appendLE32(b, std::uint32_t(v));
            appendLE32(b, std::uint32_t(v >> 32));
        }
        appendLE32(b, 0);
        return chunk("ds64", b);
    };
    // A frame takes 4 bytes, so 40 bytes are 10 frames and 24 are 6, even though 40 are present. A
    // sample count of 6 shortens the 10 frames, 600 cannot lengthen them, and 0 means no count is
    // given.
    const struct {
        const char* tag;
        std::uint64_t dataSize, sampleCount, expected;
    } cases[] = {
        {"RF64", 40, 0, 10},
        {"BW64", 40, 6, 6},
        {"RF64", 40, 600, 10},
        {"RF64", 24, 0, 6},
        // A size near 2^64 must not wrap the walk's arithmetic: it is what the file holds.
        {"RF64", std::numeric_limits<std::uint64_t>::max() - 3, 0, 10},
    };
    for (const auto& c : cases) {
        Bytes chunks = ds64(0, c.dataSize, c.sampleCount);
        append(chunks, fmt);
        // The claimed size 0xFFFFFFFF sends the reader to ds64 for the real one, which is why ds64
        // stands ahead of this chunk.
        append(chunks, chunk("data", pcm16Frames(10, 2), 0xFFFFFFFF));
        auto reader = open(wavFile(chunks, c.tag, 0xFFFFFFFF));
        ASSERT_TRUE(reader) << c.tag << " " << c.dataSize;
        EXPECT_EQ(reader->lengthInSamples, c.expected) << c.dataSize << " " << c.sampleCount;
        EXPECT_EQ(reader->readAll()[0].size(), c.expected);
    }
    // A RIFF file's 0xFFFFFFFF is a plain size, and ds64 is not looked at.
    Bytes riff = ds64(0, 8, 0);
    append(riff, fmt);
    append(riff, chunk("data", pcm16Frames(10, 2)));
    // The chunk's own size gives 40 / 4 = 10 frames; the 8 bytes named in ds64 would give 2.
    EXPECT_EQ(open(wavFile(riff))->lengthInSamples, 10u);
}

TEST(WavReader, StopsAtTheEndOfTheDataChunk) {
    const Bytes fmt = chunk("fmt ", fmtBody(1, 1, 8000, 2, 16));
    const Bytes list = chunk("LIST", [] {
        Bytes b = bytesOf("INFO");
        append(b, chunk("INAM", bytesOf("after")));
        return b;
    }());
    // An empty data chunk followed by other chunks holds no audio (their bytes are not samples).
    Bytes chunks = fmt;
    append(chunks, chunk("data", {}));
    append(chunks, list);
    auto reader = open(wavFile(chunks));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->lengthInSamples, 0u);
    EXPECT_TRUE(reader->readAll()[0].empty());
    // Filled with ones so that the zero checked afterwards proves that a read past the end writes
    // silence, even though it returns 0.
    float samples[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    float* dest[1] = {samples};
    EXPECT_EQ(reader->read(dest, 1, 0, 8), 0u);
    EXPECT_EQ(samples[7], 0.0f);
    // The title comes from the LIST after the audio, so the chunk walk has to go on past the data
    // chunk.
    ASSERT_NE(reader->metadata.find("title"), nullptr);
    EXPECT_EQ(*reader->metadata.find("title"), "after");

    // A data chunk of 6 bytes before a LIST chunk: three frames, never the LIST's bytes.
    chunks = fmt;
    append(chunks, chunk("data", pcm16Frames(3, 1)));
    append(chunks, list);
    reader = open(wavFile(chunks));
    EXPECT_EQ(reader->lengthInSamples, 3u);
    // Eight frames are asked for each time, and the result is cut to what remains: 3 from frame 0,
    // 1 from frame 2, none from frame 3.
    EXPECT_EQ(reader->readPlanarFloat(dest, 0, 8), 3u);
    EXPECT_EQ(reader->readPlanarFloat(dest, 2, 8), 1u);
    EXPECT_EQ(reader->readPlanarFloat(dest, 3, 8), 0u);
    // At 2 bytes a frame this start is byte 2^64, which wraps to 0 in 64 bits; without a check the
    // read would return the first frames again.
    EXPECT_EQ(reader->readPlanarFloat(dest, std::uint64_t(1) << 63, 8), 0u);
}

TEST(WavReader, ReadsAnUnfinishedRecordingToTheEndOfTheStream) {
    // What a writer leaves when the process ends before finishing: RIFF and data sizes 0.
    Bytes chunks = bytesOf("JUNK");
    // As long as the body of a ds64 chunk; the walk has to step over it to reach the format.
    appendLE32(chunks, 28);
    chunks.resize(chunks.size() + 28);
    append(chunks, chunk("fmt ", fmtBody(1, 2, 48000, 4, 16)));
    append(chunks, bytesOf("data"));
    appendLE32(chunks, 0);
    append(chunks, pcm16Frames(1000, 2));
    // The explicit 0 is the RIFF size. In the test before, a data size of 0 with the default RIFF
    // size means an empty chunk; here the samples run to the end of the stream.
    auto reader = open(wavFile(chunks, "RIFF", 0));
    ASSERT_TRUE(reader);
    // The length stays 0 because no size is known, while readAll still returns the 1000 frames: a
    // length of 0 does not prove that there is no audio.
    EXPECT_EQ(reader->lengthInSamples, 0u);
    const auto all = reader->readAll();
    ASSERT_EQ(all[1].size(), 1000u);
    // Frame 999 of the second channel is sample 999 * 2 + 1 = 1999. Its value 1999 * 37 = 73963
    // keeps its low 16 bits, 8427, and the expected value needs the same cut.
    EXPECT_EQ(all[1][999], float(std::int16_t(1999 * 37)) / 32768.0f);
    EXPECT_TRUE(reader->metadata.tags.empty());  // the samples are not walked as chunks
    // A start frame whose byte offset would pass 2^64 reads nothing, rather than wrapping.
    float sample[1];
    float* dest[2] = {sample, nullptr};
    // 2^62 frames of 4 bytes make exactly 2^64. The null entry in the destination list leaves the
    // second channel out.
    EXPECT_EQ(reader->readPlanarFloat(dest, std::uint64_t(1) << 62, 1), 0u);
    // The same with a 64-bit header whose ds64 chunk is missing.
    reader = open(wavFile(chunks, "RF64", 0xFFFFFFFF));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->readAll()[0].size(), 1000u);
}

TEST(WavReader, ChoosesTheEncodingByContainerSize) {
    // The bytes per sample choose the decoding and the stated bits are what is reported: 24 bits
    // in a 4-byte container keep their lowest byte, 0x12345678. Integers are aligned to the top of
    // 32 bits, so 0x123456 becomes 0x12345600. Unsigned 8-bit audio has its zero at 0x80, which
    // makes 0x00 the lowest value. The 64-bit float bytes are -1.0, which maps to the lowest
    // integer.
    const struct {
        std::uint32_t tag, channels, blockAlign, bits;
        Bytes frame;
        std::int32_t first;
        int expectedBits;
    } cases[] = {
        {1, 1, 1, 8, {0x80}, 0, 8},
        {1, 1, 1, 8, {0x00}, std::int32_t(0x80000000), 8},
        {1, 1, 3, 24, {0x56, 0x34, 0x12}, 0x12345600, 24},
        {1, 1, 4, 24, {0x78, 0x56, 0x34, 0x12}, 0x12345678, 24},
        {3, 1, 8, 64, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF}, std::int32_t(0x80000000), 64},
    };
    for (const auto& c : cases) {
        Bytes chunks = chunk("fmt ", fmtBody(c.tag, c.channels, 8000, c.blockAlign, c.bits));
        append(chunks, chunk("data", c.frame));
        auto reader = open(wavFile(chunks));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->bitsPerSample, c.expectedBits);
        std::int32_t v = 0;
        std::int32_t* dest[1] = {&v};
        // The first row expects 0, the value v already has, so there the returned count is what
        // shows that a frame was read.
        EXPECT_EQ(reader->readInt(dest, 1, 0, 1), 1u);
        EXPECT_EQ(v, c.first) << c.blockAlign;
    }
    // Two format chunks: the later one decides.
    Bytes chunks = chunk("fmt ", fmtBody(1, 1, 8000, 2, 16));
    append(chunks, chunk("fmt ", fmtBody(1, 2, 22050, 4, 16)));
    append(chunks, chunk("data", pcm16Frames(4, 2)));
    auto reader = open(wavFile(chunks));
    EXPECT_EQ(reader->numChannels, 2);
    EXPECT_EQ(reader->sampleRate, 22050);
    // Frames per second times bytes per frame times 8, which is 705600 here; the values of the
    // first format chunk would give 128000.
    EXPECT_EQ(reader->bitRate, 22050u * 4 * 8);
}

TEST(WavReader, RefusesWhatItCannotRead) {
    auto fmt = [](std::uint32_t tag, std::uint32_t channels, std::uint32_t rate, std::uint32_t align,
                  std::uint32_t bits) { return chunk("fmt ", fmtBody(tag, channels, rate, align, bits)); };
    // Adds 16 bytes of audio, so that a refusal comes from the format chunk and not from missing
    // data.
    auto file = [](Bytes chunks) {
        append(chunks, chunk("data", Bytes(16)));
        return wavFile(chunks);
    };
    // An extensible format body cut or extended to the given size. The valid bits go to offset 18
    // and the sub-format's first byte to 24; a full sub-format takes 16 bytes, so the body is
    // complete at 40.
    auto extensible = [](std::uint32_t subFormat, size_t size) {
        Bytes b = fmtBody(0xFFFE, 1, 8000, 2, 16);
        b.resize(size, 0);
        if (size >= 26) {
            b[18] = 16;
            b[24] = std::uint8_t(subFormat);
        }
        return chunk("fmt ", b);
    };
    // Each row is meant to break one rule. A 14-byte format chunk counts as missing. 1025 channels
    // come with a matching alignment of 2050, so the channel count is what fails. 3 bytes do not
    // divide among 2 channels, and 9 bytes per sample fail as alignment while 5 fail as a PCM
    // size. An extensible body of 30 bytes is too short to look up its sub-format, so the error
    // names 65534 itself. The explicit length 12 keeps std::string from stopping at the first zero
    // byte.
    const std::pair<Bytes, const char*> cases[] = {
        {bytesOf("RIFF\0\0\0\0WAV"), "WAV: too short"},
        {bytesOf(std::string("RIFX\0\0\0\0WAVE", 12)), "WAV: not a RIFF/WAVE file"},
        {bytesOf(std::string("RIFF\0\0\0\0AVI ", 12)), "WAV: not a RIFF/WAVE file"},
        {wavFile(chunk("data", Bytes(4))), "WAV: missing fmt chunk"},
        {wavFile(chunk("fmt ", Bytes(14))), "WAV: missing fmt chunk"},
        {wavFile(fmt(1, 1, 8000, 2, 16)), "WAV: missing data chunk"},
        {file(fmt(1, 0, 8000, 2, 16)), "WAV: invalid format"},
        {file(fmt(1, 1, 0, 2, 16)), "WAV: invalid format"},
        {file(fmt(1, 1, 8000, 0, 16)), "WAV: invalid format"},
        {file(fmt(1, 1025, 8000, 2050, 16)), "WAV: invalid format"},
        {file(fmt(1, 2, 8000, 3, 16)), "WAV: invalid block alignment"},
        {file(fmt(1, 1, 8000, 9, 72)), "WAV: invalid block alignment"},
        {file(fmt(1, 1, 8000, 5, 40)), "WAV: unsupported PCM size"},
        {file(fmt(3, 1, 8000, 2, 16)), "WAV: unsupported float size"},
        {file(fmt(2, 1, 8000, 2, 4)), "WAV: compressed format tag 2 is not supported"},
        {file(fmt(6, 1, 8000, 1, 8)), "WAV: compressed format tag 6 is not supported"},
        {file(extensible(1, 30)), "WAV: compressed format tag 65534 is not supported"},
        {file(extensible(2, 40)), "WAV: compressed format tag 2 is not supported"},
    };
    for (const auto& [bytes, text] : cases) {
        auto result = WavReader::open(memoryStream(bytes));
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.getError(), text);
    }
    // A null stream is an ordinary error with the text of a short file, not a crash.
    EXPECT_EQ(WavReader::open(nullptr).getError(), "WAV: too short");
    // The counterpart of the refused rows: a complete extensible body with sub-format 1 opens, so
    // those rows fail for their size and their sub-format.
    EXPECT_TRUE(WavReader::open(memoryStream(file(extensible(1, 40)))));
}

TEST(WavReader, SkipsLargeChunksUnreadAndReadsInPassesOfOneMebibyte) {
    // A 64 MiB + 1 chunk is skipped without reading it; the data after it is found.
    const std::uint64_t big = 0x4000001;
    SparseStream* sparse = nullptr;
    Bytes head = bytesOf("RIFF");
    appendLE32(head, 0);
    append(head, bytesOf("WAVE"));
    append(head, chunk("fmt ", fmtBody(1, 2, 44100, 4, 16)));
    append(head, bytesOf("JUNK"));
    appendLE32(head, std::uint32_t(big));
    // The chunk's size is odd, so a pad byte follows it, and the next header starts one byte
    // later.
    const std::uint64_t dataAt = head.size() + big + 1;
    // Only the header of the data chunk is placed; its 40000 bytes count in the stream's length
    // but get no contents.
    Bytes tail = bytesOf("data");
    appendLE32(tail, 40000);
    auto stream = std::make_unique<SparseStream>(dataAt + 8 + 40000);
    stream->place(0, head);
    stream->place(dataAt, tail);
    // Taken before the stream is moved into the reader. The pointer stays usable only as long as
    // the reader held by the result lives.
    sparse = stream.get();
    auto result = WavReader::open(std::move(stream));
    ASSERT_TRUE(result) << result.getError().toStdString();
    // Reading the headers stays under 100 bytes, while reading through the skipped chunk would add
    // more than 67 million.
    EXPECT_LT(sparse->bytesRead, 100u);
    auto& reader = *result.getValue();
    EXPECT_EQ(reader.lengthInSamples, 10000u);

    // 10,000 stereo 16-bit frames: 8192, then 1808, each after a seek.
    sparse->log.clear();
    std::vector<float> left(10000);
    float* dest[2] = {left.data(), nullptr};
    EXPECT_EQ(reader.readPlanarFloat(dest, 0, 10000), 10000u);
    // A frame is 4 bytes, so 8192 frames are 32768 bytes and the other 1808 are 7232, starting
    // 32768 further on. Both channels are read from the stream although only the left one is
    // wanted.
    const std::vector<std::string> expected = {"seek " + std::to_string(dataAt + 8), "read 32768",
                                               "seek " + std::to_string(dataAt + 8 + 32768), "read 7232"};
    // The whole log is compared, so an extra seek or a different split of the reads fails the test
    // even when the samples are right.
    EXPECT_EQ(sparse->log, expected);
}

}  // namespace
