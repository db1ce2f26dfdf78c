// AIFF and AIFC: files from sox and ffmpeg and from Python's struct against python3-soundfile,
// our files as sox and soundfile read them, the header layout, markers and instrument loops,
// the failures, and the sound data's end as a hard limit.
#include <gtest/gtest.h>

#include <limits>

#include "framework/audioformats/aiff/AiffChunks.h"
#include "framework/audioformats/aiff/AiffFormat.h"
#include "tests/framework/audioformats/AudioTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::audio;
using morvel::AiffReader;
using morvel::AudioFormatReader;
using morvel::WriterOptions;

TEST(AiffReader, DecodesFilesOfSoxAndFfmpegExactlyAsSoundfileDoes) {
    auto aiff = [](std::vector<std::string> command) {
        command.insert(command.end() - 1, {"-f", "aiff"});
        return command;
    };
    const struct {
        const char* name;
        std::vector<std::string> command;
        const char* formType;
        int channels, bits;
        bool isFloat;
    } files[] = {
        {"sox s16 stereo", soxNoise("44100", "2", {"-b", "16", "-t", "aiff"}), "AIFF", 2, 16, false},
        {"sox s24 mono", soxNoise("48000", "1", {"-b", "24", "-t", "aiff"}), "AIFF", 1, 24, false},
        {"sox s8 6ch", soxNoise("22050", "6", {"-b", "8", "-t", "aiff"}), "AIFF", 6, 8, false},
        {"sox s32 stereo", soxNoise("96000", "2", {"-b", "32", "-t", "aiff"}), "AIFF", 2, 32, false},
        {"ffmpeg sowt", aiff(ffmpegNoise("44100", "2", {"-c:a", "pcm_s16le"})), "AIFC", 2, 16, false},
        {"ffmpeg fl32", aiff(ffmpegNoise("48000", "2", {"-c:a", "pcm_f32be"})), "AIFC", 2, 32, true},
        {"ffmpeg fl64", aiff(ffmpegNoise("44100", "1", {"-c:a", "pcm_f64be"})), "AIFC", 1, 64, true},
    };
    TempDir dir;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const auto path = dir / (std::string(file.name) + ".aif");
        makeFile(file.command, path);
        ASSERT_EQ(readFile(path).substr(8, 4), file.formType);
        expectReadsAsSoundfile(path, "AIFF", file.channels, file.bits, file.isFloat);
    }
}

// Builds an AIFC file with Python's struct from the 16-bit values 0, 1, ..., n - 1 scaled to the
// encoding, as an outside writer would.
TEST(AiffReader, ReadsIn24AndTwosFilesBuiltWithStruct) {
    TempDir dir;
    const auto made = runPython(R"(
import struct, sys
def ext80(rate):
    import math
    m, e = math.frexp(rate)
    return struct.pack('>HQ', e + 16382, int(m * 2**64))
def chunk(cid, body):
    return cid + struct.pack('>I', len(body)) + body + (b'\0' if len(body) % 2 else b'')
for name, ctype, bits, width, pack in [('in24', b'in24', 32, 3, lambda v: struct.pack('>i', v)[1:]),
                                       ('twos', b'twos', 16, 2, lambda v: struct.pack('>h', v))]:
    values = [(-1) ** i * (i * 977 % (1 << (8 * width - 1))) for i in range(300)]
    comm = struct.pack('>HIH', 2, 150, bits) + ext80(32000.0) + ctype + b'\x04none' + b'\0'
    ssnd = struct.pack('>II', 0, 0) + b''.join(pack(v) for v in values)
    form = b'AIFC' + chunk(b'FVER', struct.pack('>I', 0xA2805140)) + chunk(b'COMM', comm) + chunk(b'SSND', ssnd)
    open(sys.argv[1] + '/' + name + '.aifc', 'wb').write(b'FORM' + struct.pack('>I', len(form)) + form)
)",
                                {dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    for (auto [name, width] : {std::pair<const char*, int>{"in24", 3}, {"twos", 2}}) {
        auto reader = basicFormats().createReaderFor(dir / (std::string(name) + ".aifc")).takeValue();
        ASSERT_TRUE(reader) << name;
        EXPECT_EQ(reader->bitsPerSample, width == 3 ? 24 : 16);  // in24 is 24-bit whatever COMM says
        EXPECT_EQ(reader->sampleRate, 32000.0);
        EXPECT_EQ(reader->lengthInSamples, 150u);
        const auto ints = readAllInts(*reader);
        ASSERT_EQ(ints.size(), 300u);
        for (int i = 0; i < 300; ++i) {
            const std::int64_t v = (i % 2 ? -1 : 1) * std::int64_t(i * 977 % (1 << (8 * width - 1)));
            ASSERT_EQ(ints[size_t(i)], std::int32_t(v * (std::int64_t(1) << (32 - 8 * width)))) << name << " " << i;
        }
    }
}

TEST(AiffWriter, WritesTheHeaderLayoutAndFilesSoxAndSoundfileRead) {
    TempDir dir;
    std::vector<float> left(100), right(100);
    for (size_t i = 0; i < 100; ++i) {
        left[i] = float(int(i) - 50) / 64.0f;
        right[i] = -left[i] / 2;
    }
    const float* channels[2] = {left.data(), right.data()};
    for (bool useFloat : {false, true}) {
        const auto path = dir / (useFloat ? "float.aifc" : "int.aiff");
        {
            auto writer = basicFormats().createWriterFor(path, writerOptions(44100, 2, 16, useFloat)).takeValue();
            ASSERT_TRUE(writer->write(channels, 100));
        }
        const Bytes file = bytesOf(readFile(path));
        if (!useFloat) {
            ASSERT_EQ(file.size(), 454u);
            EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "COMM");
            EXPECT_EQ(Bytes(file.begin() + 28, file.begin() + 38), (Bytes{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(std::string(file.begin() + 38, file.begin() + 42), "SSND");
            EXPECT_EQ(be32(file, 4), 446u);
            EXPECT_EQ(be32(file, 22), 100u);
            EXPECT_EQ(be32(file, 42), 408u);
        } else {
            EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "AIFCFVER");
            EXPECT_EQ(std::string(file.begin() + 24, file.begin() + 28), "COMM");
            EXPECT_EQ(std::string(file.begin() + 50, file.begin() + 56), std::string("fl32\0\0", 6));
        }
        const auto info = run({"sox", "--i", path.string()});
        ASSERT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find("Channels       : 2"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Sample Rate    : 44100"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("100 samples"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find(useFloat ? "32-bit Floating Point PCM" : "16-bit Signed Integer PCM"),
                  std::string::npos)
            << info.output;
        const Decoded decoded = readWithSoundfile(path, false);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        ASSERT_EQ(decoded.floats.size(), 200u);
        for (size_t i = 0; i < 100; ++i) {
            EXPECT_EQ(decoded.floats[2 * i], left[i]) << i;
            EXPECT_EQ(decoded.floats[2 * i + 1], right[i]) << i;
        }
    }
}

TEST(AiffWriter, RefusesWhatItsHeaderCannotHoldAndFilesOfFourGibibytes) {
    morvel::AiffFormat aiff;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& o :
         {writerOptions(44100, 0, 16), writerOptions(0, 2, 16), writerOptions(-1, 2, 16), writerOptions(nan, 2, 16),
          writerOptions(std::numeric_limits<double>::infinity(), 2, 16), writerOptions(44100, 65536, 8)}) {
        auto result = aiff.createWriter(std::make_unique<CountingOutputStream>(0), o);
        ASSERT_FALSE(result) << o.sampleRate << " " << o.numChannels;
        EXPECT_EQ(result.getError(), "AIFF: cannot write header");
    }
    EXPECT_EQ(aiff.createWriter(nullptr, writerOptions(44100, 2, 16)).getError(), "AIFF: cannot write header");

    // Pretending to have written 4 GiB: the file cannot be finished, and nothing is patched.
    class LongAiffWriter : public morvel::AiffWriter {
    public:
        using AiffWriter::AiffWriter;
        void pretendWritten(std::uint64_t bytes) {
            dataBytes_ += bytes;
            stream_->seek(stream_->position() + bytes);
        }
    };
    const std::uint64_t header = 54;  // FORM, COMM and the SSND fields of mono 8-bit AIFF
    for (std::uint64_t bytes : {0x100000006ull - header, 0x100000007ull - header, 0x100000008ull - header}) {
        auto stream = std::make_unique<CountingOutputStream>(header);
        CountingOutputStream* out = stream.get();
        LongAiffWriter writer(std::move(stream), writerOptions(44100, 1, 8));
        writer.pretendWritten(bytes);
        const std::uint64_t formSize = header + bytes + (bytes & 1) - 8;
        const bool finishes = formSize <= 0xFFFFFFFF;
        EXPECT_EQ(writer.finish(), finishes) << bytes;
        EXPECT_EQ(be32(out->kept, 4), finishes ? std::uint32_t(formSize) : 0u) << bytes;
        EXPECT_EQ(be32(out->kept, 22), finishes ? std::uint32_t(bytes) : 0u) << bytes;
        EXPECT_EQ(be32(out->kept, 42), finishes ? std::uint32_t(bytes + 8) : 8u) << bytes;
    }
}

std::unique_ptr<AudioFormatReader> open(const Bytes& bytes) {
    auto result = readerFor(bytes);
    EXPECT_TRUE(result) << result.getError().toStdString();
    return result ? result.takeValue() : nullptr;
}

// An SSND chunk: its offset field, a block size of 0, then the bytes.
Bytes ssnd(const Bytes& bytes, std::uint32_t offset = 0) {
    Bytes b;
    appendBE32(b, offset);
    appendBE32(b, 0);
    append(b, bytes);
    return chunkBE("SSND", b);
}

Bytes be16Frames(size_t samples) {
    Bytes b;
    for (size_t i = 0; i < samples; ++i)
        appendBE16(b, std::uint32_t(1000 + i));
    return b;
}

TEST(AiffReader, ChoosesTheEncodingByCompressionType) {
    const struct {
        const char* form;
        Bytes comm;
        Bytes frame;
        std::int32_t first;
    } cases[] = {
        // A plain AIFF ignores a compression type in a long COMM chunk.
        {"AIFF", commBody(1, 1, 16, 8000, "sowt"), {0x12, 0x34}, 0x12340000},
        {"AIFC", commBody(1, 1, 16, 8000, "sowt"), {0x12, 0x34}, 0x34120000},
        {"AIFC", commBody(1, 1, 8, 8000, "sowt"), {0x80}, std::int32_t(0x80000000)},
        {"AIFC", commBody(1, 1, 8, 8000, "NONE"), {0xFF}, std::int32_t(0xFF000000)},
        {"AIFC", commBody(1, 1, 32, 8000, "in24"), {0x12, 0x34, 0x56}, 0x12345600},
        {"AIFC", commBody(1, 1, 16, 8000, "in32"), {0x12, 0x34, 0x56, 0x78}, 0x12345678},
        {"AIFC", commBody(1, 1, 32, 8000, "FL32"), {0xBF, 0x80, 0, 0}, std::int32_t(0x80000000)},
        {"AIFF", commBody(1, 1, 12, 8000), {0x12, 0x30}, 0x12300000},
    };
    for (const auto& c : cases) {
        Bytes chunks = chunkBE("COMM", c.comm);
        append(chunks, ssnd(c.frame));
        auto reader = open(aiffFile(chunks, c.form));
        ASSERT_TRUE(reader);
        std::int32_t v = 0;
        std::int32_t* dest[1] = {&v};
        EXPECT_EQ(reader->readInt(dest, 1, 0, 1), 1u);
        EXPECT_EQ(v, c.first);
    }
}

TEST(AiffReader, RefusesWhatItCannotRead) {
    auto file = [](const Bytes& comm, const char* form = "AIFF") {
        Bytes chunks = chunkBE("COMM", comm);
        append(chunks, ssnd(Bytes(8)));
        return aiffFile(chunks, form);
    };
    Bytes infinite = commBody(1, 1, 16, 8000);
    infinite[8] = 0x7F;
    infinite[9] = 0xFF;
    const std::pair<Bytes, const char*> cases[] = {
        {bytesOf("FORM\0\0\0\0AIF"), "AIFF: too short"},
        {bytesOf(std::string("FORM\0\0\0\0WAVE", 12)), "AIFF: not an AIFF/AIFC file"},
        {aiffFile(chunkBE("COMM", commBody(1, 1, 16, 8000))), "AIFF: missing COMM or SSND chunk"},
        {aiffFile(ssnd(Bytes(4))), "AIFF: missing COMM or SSND chunk"},
        {file(commBody(0, 1, 16, 8000)), "AIFF: invalid format"},
        {file(commBody(1025, 1, 16, 8000)), "AIFF: invalid format"},
        {file(commBody(1, 1, 16, 0)), "AIFF: invalid format"},
        {file(commBody(1, 1, 16, 10000001)), "AIFF: invalid format"},
        {file(infinite), "AIFF: invalid format"},
        {file(commBody(1, 1, 0, 8000)), "AIFF: unsupported sample size"},
        {file(commBody(1, 1, 33, 8000)), "AIFF: unsupported sample size"},
        {file(commBody(1, 1, 16, 8000, "ulaw"), "AIFC"), "AIFF: unsupported compression 'ulaw'"},
    };
    for (const auto& [bytes, text] : cases) {
        auto result = AiffReader::open(memoryStream(bytes));
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.getError(), text);
    }
    EXPECT_EQ(AiffReader::open(nullptr).getError(), "AIFF: too short");
}

TEST(AiffReader, StopsAtTheEndOfTheSoundData) {
    const Bytes name = chunkBE("NAME", bytesOf("after"));
    const struct {
        std::uint32_t commFrames;
        size_t samples;
        std::uint32_t offset;
        std::uint64_t expected;
        std::uint32_t first;
    } cases[] = {
        {0, 4, 0, 0, 0},        // no frames, whatever follows the sound data
        {100, 4, 0, 4, 1000},   // a frame count beyond the sound data
        {3, 4, 0, 3, 1000},     // a smaller count wins
        {100, 6, 4, 4, 1002},   // the offset moves the first frame 4 bytes further
        {100, 8, 12, 2, 1006},  // and leaves fewer frames behind it
        {100, 2, 12, 0, 0},     // an offset past the data
    };
    for (const auto& c : cases) {
        Bytes chunks = chunkBE("COMM", commBody(1, c.commFrames, 16, 8000));
        append(chunks, ssnd(be16Frames(c.samples), c.offset));
        append(chunks, name);
        auto reader = open(aiffFile(chunks));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->lengthInSamples, c.expected) << c.commFrames << " " << c.offset;
        float samples[16];
        float* dest[1] = {samples};
        EXPECT_EQ(reader->readPlanarFloat(dest, 0, 16), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(samples[0], float(c.first) / 32768.0f) << c.offset;
        }
        EXPECT_EQ(reader->readPlanarFloat(dest, std::uint64_t(1) << 63, 1), 0u);
        EXPECT_EQ(*reader->metadata.find("title"), "after");
    }
}

TEST(AiffMetadata, MarkersAndLoopsRoundTripWithTheirDocumentedChanges) {
    morvel::AudioMetadata m;
    m.cues = {{10, 100, "first"}, {20, 200, ""}};
    m.loops = {{300, 400, 1, 0, 0}};
    m.set("title", "Tone");
    m.set("artist", "Ege");
    m.set("copyright", "CC");
    m.set("comment", "even");
    const Bytes chunks = morvel::formats::aiff::buildChunks(m);
    TempDir dir;
    WriterOptions o = writerOptions(48000, 1, 24);
    o.metadata = m;
    {
        auto writer = basicFormats().createWriterFor(dir / "meta.aif", o).takeValue();
        const float samples[500] = {};
        const float* channels[1] = {samples};
        ASSERT_TRUE(writer->write(channels, 500));
    }
    auto reader = basicFormats().createReaderFor(dir / "meta.aif").takeValue();
    const auto& r = reader->metadata;
    ASSERT_EQ(r.cues.size(), 4u);
    const std::tuple<std::uint32_t, std::uint64_t, const char*> expected[] = {
        {1, 100, "first"}, {2, 200, ""}, {3, 300, "loop start"}, {4, 400, "loop end"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.cues[i].id, std::get<0>(expected[i]));
        EXPECT_EQ(r.cues[i].position, std::get<1>(expected[i]));
        EXPECT_EQ(r.cues[i].label, std::get<2>(expected[i]));
    }
    ASSERT_EQ(r.loops.size(), 1u);
    EXPECT_EQ(r.loops[0].start, 300u);
    EXPECT_EQ(r.loops[0].end, 400u);
    EXPECT_EQ(r.loops[0].type, 1);
    EXPECT_TRUE(r.hasInstrument);
    EXPECT_EQ(r.unityNote, 60);
    EXPECT_EQ(r.highNote, 127);
    EXPECT_EQ(r.lowVel, 1);
    EXPECT_EQ(*r.find("title"), "Tone");
    EXPECT_EQ(*r.find("artist"), "Ege");
    EXPECT_EQ(*r.find("copyright"), "CC");
    EXPECT_EQ(*r.find("comment"), "even");
    EXPECT_EQ(reader->lengthInSamples, 500u);
    // The INST chunk: sustain play mode 2 with markers 3 and 4, no release loop.
    const size_t inst = std::string(chunks.begin(), chunks.end()).find("INST");
    ASSERT_NE(inst, std::string::npos);
    EXPECT_EQ(Bytes(chunks.begin() + std::ptrdiff_t(inst) + 16, chunks.begin() + std::ptrdiff_t(inst) + 28),
              (Bytes{0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0}));

    // Loops naming a missing marker, or running backwards, are dropped; the instrument stays.
    const std::vector<morvel::formats::aiff::Marker> markers = {{1, 500, "a"}, {2, 100, "b"}};
    Bytes body = {62, 0xFB, 1, 120, 2, 110, 0xFF, 0xFE};
    for (std::uint32_t v : {1u, 1u, 2u, 1u, 1u, 9u})
        appendBE16(body, v);
    morvel::AudioMetadata i;
    morvel::formats::aiff::parseInstrument(body, markers, i);
    EXPECT_TRUE(i.hasInstrument);
    EXPECT_EQ(i.unityNote, 62);
    EXPECT_EQ(i.fineTune, -5);
    EXPECT_EQ(i.gain, -2);
    EXPECT_TRUE(i.loops.empty());
    morvel::AudioMetadata none;
    morvel::formats::aiff::parseInstrument(Bytes(19), markers, none);
    EXPECT_FALSE(none.hasInstrument);

    // Markers cut at the end of their chunk keep what is there.
    Bytes marks;
    appendBE16(marks, 3);
    appendBE16(marks, 5);
    appendBE32(marks, 77);
    append(marks, {4, 'l', 'o', 'o', 'p', 0});
    appendBE16(marks, 6);
    appendBE32(marks, 88);
    append(marks, {9, 'c', 'u', 't'});
    const auto parsed = morvel::formats::aiff::parseMarkers(marks);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].name, "loop");
    EXPECT_EQ(parsed[1].position, 88u);
    EXPECT_EQ(parsed[1].name, "cut");
}

TEST(AiffMetadata, ExtendedRatesReadAndWrite) {
    for (double rate : {44100.0, 48000.0, 8000.0, 22050.5, 192000.0, 1.0}) {
        Bytes b;
        morvel::formats::aiff::appendExtended(b, rate);
        ASSERT_EQ(b.size(), 10u);
        EXPECT_EQ(morvel::formats::aiff::readExtended(b.data()), rate);
        const Bytes independent = commBody(1, 0, 16, rate);
        EXPECT_EQ(b, Bytes(independent.begin() + 8, independent.end()));
    }
    Bytes zero;
    morvel::formats::aiff::appendExtended(zero, 0.0);
    EXPECT_EQ(zero, Bytes(10, 0));
    EXPECT_EQ(morvel::formats::aiff::readExtended(zero.data()), 0.0);
}

}  // namespace
