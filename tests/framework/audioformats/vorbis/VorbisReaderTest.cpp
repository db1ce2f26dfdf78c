// Reading Ogg Vorbis: files from oggenc at every quality and from ffmpeg's libvorbis decode as
// ffmpeg's own Vorbis decoder does; lengths from the last granule position; random access;
// other logical streams beside the Vorbis one; damaged pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "framework/audioformats/vorbis/OggPage.h"
#include "framework/audioformats/vorbis/OggVorbisFormat.h"
#include "framework/audioformats/vorbis/internal/OggVorbisReader.h"
#include "tests/framework/audioformats/mp3/Mp3TestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::audio;

std::unique_ptr<morvel::AudioFormatReader> openBytes(const Bytes& bytes) {
    auto result = morvel::OggVorbisFormat().createReader(memoryStream(bytes));
    EXPECT_TRUE(result) << result.getError().toStdString();
    return result ? result.takeValue() : nullptr;
}

std::unique_ptr<morvel::AudioFormatReader> openFile(const std::filesystem::path& path) {
    return openBytes(fileBytes(path));
}

// The granule position of the file's last page, read by Python.
std::uint64_t lastGranule(const std::filesystem::path& path) {
    const auto result = runPython(
        "import sys; d=open(sys.argv[1],'rb').read(); i=d.rfind(b'OggS'); print(int.from_bytes(d[i+6:i+14],'little'))",
        {path.string()});
    EXPECT_EQ(result.exitCode, 0);
    return std::stoull(result.output);
}

// What ffmpeg's own Vorbis decoder ("vorbis", in the WAVE order) or libvorbis through ffmpeg
// ("libvorbis", in the Vorbis order) makes of the file, interleaved.
std::vector<float> ffmpegDecode(const std::filesystem::path& path, const char* decoder = "vorbis") {
    const auto result =
        run({"ffmpeg", "-v", "error", "-c:a", decoder, "-i", path.string(), "-map", "0:a:0", "-f", "f32le", "-"});
    EXPECT_EQ(result.exitCode, 0);
    std::vector<float> out(result.output.size() / sizeof(float));
    std::memcpy(out.data(), result.output.data(), out.size() * sizeof(float));
    return out;
}

struct ToolFile {
    std::string name;
    int channels, rate;
};

class VorbisFiles : public ToolFilesSuite {
protected:
    static void SetUpTestSuite() {
        makeFolder();
        const auto mono = makeSource(dir(), "mono", 1, 44100, 2);
        const auto stereo = makeSource(dir(), "stereo", 2, 44100, 2.5);
        const auto surround = makeSource(dir(), "surround", 6, 48000, 2);
        const auto low = makeSource(dir(), "low", 2, 8000, 2);
        const auto longer = makeSource(dir(), "longer", 2, 44100, 6);
        for (int q = -1; q <= 10; ++q)
            for (const auto& [source, label] : {std::pair{mono, "mono"}, {stereo, "stereo"}, {surround, "surround"}})
                runTool({"oggenc", "-Q", "-q", std::to_string(q), source.string(), "-o",
                         file(std::string(label) + "_q" + std::to_string(q) + ".ogg")});
        runTool({"oggenc", "-Q", "-q", "0", low.string(), "-o", file("low.ogg")});
        for (const char* q : {"-1", "5", "10"})
            runTool({"oggenc", "-Q", "-q", q, longer.string(), "-o", file(std::string("longer_q") + q + ".ogg")});
        runTool({"ffmpeg", "-v", "error", "-y", "-i", stereo.string(), "-c:a", "libvorbis", "-q:a", "4",
                 file("ffmpeg.ogg")});
        runTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2", "-i",
                 stereo.string(), "-map", "0:v", "-map", "1:a", "-c:v", "libtheora", "-c:a", "libvorbis",
                 file("theora.ogg")});
    }

    static std::vector<ToolFile> allFiles() {
        std::vector<ToolFile> files = {{"low.ogg", 2, 8000}, {"ffmpeg.ogg", 2, 44100}};
        for (int q = -1; q <= 10; ++q) {
            const std::string suffix = "_q" + std::to_string(q) + ".ogg";
            files.push_back({"mono" + suffix, 1, 44100});
            files.push_back({"stereo" + suffix, 2, 44100});
            files.push_back({"surround" + suffix, 6, 48000});
        }
        return files;
    }
};

TEST_F(VorbisFiles, DecodeAsFfmpegsVorbisDecoderDoes) {
    for (const auto& f : allFiles()) {
        SCOPED_TRACE(f.name);
        auto reader = openFile(file(f.name));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->formatName, "Ogg Vorbis");
        EXPECT_EQ(reader->numChannels, f.channels);
        EXPECT_EQ(reader->sampleRate, f.rate);
        EXPECT_TRUE(reader->usesFloatingPointData);
        EXPECT_FALSE(reader->lossless);
        EXPECT_EQ(reader->bitsPerSample, 0);
        EXPECT_EQ(reader->lengthInSamples, lastGranule(file(f.name)));

        const auto expected = ffmpegDecode(file(f.name));
        ASSERT_EQ(expected.size(), reader->lengthInSamples * std::uint64_t(f.channels));
        const auto ours = readAllFloats(*reader);
        ASSERT_EQ(ours.size(), expected.size());
        if (f.channels != 6) {
            EXPECT_LT(maxDifference(ours, expected), 1e-4f);
            continue;
        }
        // On oggenc's 5.1 files ffmpeg's decoder parts from libvorbis on the low-frequency
        // channel (by up to 0.2): that one is judged by libvorbis, every other one by both.
        const auto reference = ffmpegDecode(file(f.name), "libvorbis");
        ASSERT_EQ(reference.size(), ours.size());
        const size_t fromVorbisOrder[6] = {0, 2, 1, 5, 3, 4};
        float worstNative = 0, worstReference = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            const size_t frame = i / 6, channel = i % 6;
            worstReference =
                std::max(worstReference, std::fabs(ours[i] - reference[frame * 6 + fromVorbisOrder[channel]]));
            if (channel != 3)
                worstNative = std::max(worstNative, std::fabs(ours[i] - expected[i]));
        }
        EXPECT_LT(worstNative, 1e-4f);
        EXPECT_LT(worstReference, 1e-4f);
    }
}

TEST_F(VorbisFiles, RandomReadsEqualSequentialReads) {
    for (const char* name : {"stereo_q5.ogg", "surround_q0.ogg", "mono_q-1.ogg"}) {
        SCOPED_TRACE(name);
        auto reader = openFile(file(name));
        ASSERT_TRUE(reader);
        const auto channels = size_t(reader->numChannels);
        const auto first = readInterleaved(*reader, 0, 1000);
        const auto again = readInterleaved(*reader, 500, 100);
        EXPECT_TRUE(std::equal(again.begin(), again.end(), first.begin() + std::ptrdiff_t(500 * channels)));

        const auto whole = readAllFloats(*reader);
        const auto length = reader->lengthInSamples;
        std::mt19937 random(7);
        for (int i = 0; i < 40; ++i) {
            const std::uint64_t start = random() % length;
            const size_t count = size_t(std::min<std::uint64_t>(1 + random() % 6000, length - start));
            const auto part = readInterleaved(*reader, start, count);
            ASSERT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + std::ptrdiff_t(start * channels)))
                << "read " << i << " at " << start;
        }
    }
}

// The last page's granule position cuts its last packet short, so after a seek into it the
// decoded samples cannot be placed by that position. Reads from start frames all over the last
// three pages, from the end backwards so that each one seeks anew, read as libvorbis (through
// python3-soundfile) decodes the file from its beginning, and as our own sequential read. The
// frames are every frame near the page ends and near the points where a seek lands a page
// later (a page's end plus two long blocks), and a dense sweep between: each seek decodes a
// whole page (close to a second at q-1), so all of them would take hours in this build.
TEST_F(VorbisFiles, ReadsFromAnyFrameOfTheLastPagesAreLibvorbis) {
    for (const char* name : {"longer_q-1.ogg", "longer_q5.ogg", "longer_q10.ogg"}) {
        SCOPED_TRACE(name);
        const auto reference = readWithSoundfile(file(name), false);
        ASSERT_TRUE(reference.ok) << reference.error;
        auto reader = openFile(file(name));
        ASSERT_TRUE(reader);
        const auto channels = std::ptrdiff_t(reader->numChannels);
        const auto length = reader->lengthInSamples;
        const auto whole = readAllFloats(*reader);
        ASSERT_EQ(whole.size(), reference.floats.size());
        EXPECT_LT(maxDifference(whole, reference.floats), 1e-4f);

        const auto stream = memoryStream(fileBytes(file(name)));
        morvel::formats::ogg::Page page;
        std::vector<std::uint64_t> ends;
        while (morvel::formats::ogg::readPageAt(*stream, page))
            if (page.granule > 0)
                ends.push_back(std::uint64_t(page.granule));
        ASSERT_GE(ends.size(), 4u);
        const std::uint64_t from = ends[ends.size() - 4];
        const std::uint64_t landing =
            2 * std::uint64_t(static_cast<morvel::OggVorbisReader&>(*reader).setup().blockSize1);
        std::set<std::uint64_t> starts;
        for (std::uint64_t start = from; start < length; start += (length - from) / 250)
            starts.insert(start);
        for (size_t i = ends.size() - 4; i < ends.size(); ++i)
            for (const std::uint64_t edge : {ends[i], ends[i] + landing})
                for (std::uint64_t start = edge - std::min<std::uint64_t>(edge, 12); start < edge + 12; ++start)
                    if (start >= from && start < length)
                        starts.insert(start);

        size_t wrong = 0;
        std::uint64_t firstWrong = 0;
        for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
            const size_t count = size_t(std::min<std::uint64_t>(64, length - *start));
            const auto part = readInterleaved(*reader, *start, count);
            const auto at = std::ptrdiff_t(*start) * channels, end = at + std::ptrdiff_t(part.size());
            const std::vector<float> expected(reference.floats.begin() + at, reference.floats.begin() + end);
            if (!std::equal(part.begin(), part.end(), whole.begin() + at) || maxDifference(part, expected) >= 1e-4f) {
                ++wrong;
                firstWrong = *start;
            }
        }
        EXPECT_EQ(wrong, 0u) << "of " << starts.size() << " start frames from " << from << "; the first wrong at "
                             << firstWrong;
    }
}

TEST_F(VorbisFiles, OtherLogicalStreamsArePassedOver) {
    // Theora first: not recognised by content, opened when chosen by the extension.
    const Bytes theora = fileBytes(file("theora.ogg"));
    EXPECT_FALSE(morvel::OggVorbisFormat().canRead(theora.data(), std::min<size_t>(theora.size(), 4096)));
    EXPECT_EQ(basicFormats().findFormatForExtension("theora.ogg")->name(), "Ogg Vorbis");
    auto reader = openBytes(theora);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->numChannels, 2);
    const auto expected = ffmpegDecode(file("theora.ogg"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(reader->lengthInSamples * 2, expected.size());
    const auto ours = readAllFloats(*reader);
    ASSERT_EQ(ours.size(), expected.size());
    EXPECT_LT(maxDifference(ours, expected), 1e-4f);

    // A chained file: the second link, of another serial, is passed over.
    Bytes chained = fileBytes(file("stereo_q2.ogg"));
    const Bytes second = fileBytes(file("stereo_q8.ogg"));
    ASSERT_NE(std::memcmp(chained.data() + 14, second.data() + 14, 4), 0);
    chained.insert(chained.end(), second.begin(), second.end());
    auto first = openBytes(chained);
    ASSERT_TRUE(first);
    auto alone = openFile(file("stereo_q2.ogg"));
    EXPECT_EQ(first->lengthInSamples, alone->lengthInSamples);
    EXPECT_EQ(readAllFloats(*first), readAllFloats(*alone));
}

TEST_F(VorbisFiles, ADamagedPageIsSkipped) {
    const Bytes clean = fileBytes(file("stereo_q5.ogg"));
    auto reference = openBytes(clean);
    ASSERT_TRUE(reference);
    const auto whole = readAllFloats(*reference);
    // One flipped byte in the body of the fourth audio page.
    const auto stream = memoryStream(clean);
    morvel::formats::ogg::Page page;
    std::vector<morvel::formats::ogg::Page> pages;
    while (morvel::formats::ogg::readPageAt(*stream, page))
        pages.push_back(page);
    ASSERT_GT(pages.size(), 8u);
    const auto& damagedPage = pages[6];
    Bytes damaged = clean;
    damaged[size_t(damagedPage.offset + damagedPage.size) - 10] ^= 0x01;
    auto reader = openBytes(damaged);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->lengthInSamples, reference->lengthInSamples);
    const auto ours = readAllFloats(*reader);
    ASSERT_EQ(ours.size(), whole.size());
    // Everything up to the previous page's granule position is as it was; the lost page's time
    // is silent, and from the end of the page after it everything is in its place again.
    const auto before = size_t(pages[5].granule) * 2;
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + std::ptrdiff_t(before), ours.begin()));
    const auto lostFrom = size_t(pages[6].granule) * 2 - 2048 * 2, lostTo = size_t(pages[6].granule) * 2;
    EXPECT_TRUE(std::all_of(ours.begin() + std::ptrdiff_t(lostFrom), ours.begin() + std::ptrdiff_t(lostTo),
                            [](float v) { return v == 0.0f; }));
    const auto after = size_t(pages[7].granule) * 2;
    EXPECT_TRUE(std::equal(whole.begin() + std::ptrdiff_t(after), whole.end(), ours.begin() + std::ptrdiff_t(after)));
    EXPECT_FALSE(std::equal(whole.begin(), whole.end(), ours.begin()));
}

TEST_F(VorbisFiles, TheRegistryOpensThemByContent) {
    auto result = basicFormats().createReaderFor(memoryStream(fileBytes(file("mono_q3.ogg"))), "");
    ASSERT_TRUE(result) << result.getError().toStdString();
    EXPECT_EQ(result.getValue()->formatName, "Ogg Vorbis");
    EXPECT_EQ(basicFormats().findFormatForExtension("x.OGA")->name(), "Ogg Vorbis");
}

}  // namespace
