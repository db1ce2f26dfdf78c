// The parts of the Vorbis encoder: bit writer, codebooks, forward MDCT, psychoacoustic model,
// floor, residue, headers, streaming and block switching. Whatever the encoder writes is read
// back by the decoder's own parsers (a separate code path), down to every codeword, floor
// value and residue value.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <optional>
#include <random>
#include <tuple>

#include "framework/audioformats/vorbis/VorbisBitReader.h"
#include "framework/audioformats/vorbis/VorbisEncoder.h"
#include "framework/audioformats/vorbis/VorbisMdct.h"
#include "framework/audioformats/vorbis/VorbisSetup.h"
#include "framework/audioformats/vorbis/internal/VorbisEncoderTables.h"

namespace {

using namespace morvel::formats::vorbis;
// gtest reserves the name Setup inside tests.
using StreamSetup = morvel::formats::vorbis::Setup;

std::vector<std::uint8_t> closed(BitWriter& writer) {
    writer.close();
    return writer.bytes();
}

TEST(VorbisBitWriter, FillsBytesFromTheLeastSignificantBit) {
    struct Case {
        std::vector<std::pair<std::uint32_t, int>> writes;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {{{0xC, 4}, {0x3, 4}}, {0x3C}},
        {{{5, 3}}, {0x05}},
        {{}, {}},
        {{{0xABC, 12}}, {0xBC, 0x0A}},
        {{{0xFF, 2}}, {0x03}},
        {{{0xFFFFFFFF, 32}, {1, 1}}, {0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const auto& c : cases) {
        BitWriter writer;
        for (const auto& [value, count] : c.writes)
            writer.write(value, count);
        EXPECT_EQ(closed(writer), c.bytes);
    }
    BitWriter pending;
    pending.write(0xABC, 12);
    EXPECT_EQ(pending.bytes(), std::vector<std::uint8_t>{0xBC});
    EXPECT_EQ(pending.bitCount(), 12u);
}

// n lengths of a complete code: the shortest that fill it.
std::vector<std::uint8_t> completeLengths(int n) {
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    const int shorter = (1 << bits) - n;
    auto lengths = std::vector<std::uint8_t>(std::size_t(n), std::uint8_t(bits));
    std::fill(lengths.begin(), lengths.begin() + shorter, std::uint8_t(bits - 1));
    return lengths;
}

TEST(VorbisEncoderCodebook, CanonicalCodewordsOfCompleteCodesOnly) {
    // Lengths 1 to 32, and a second of 32 bits: each codeword is ones up to its last bit.
    std::vector<std::uint8_t> deepest;
    std::vector<std::uint32_t> deepestCodewords;
    for (int l = 1; l <= 32; ++l) {
        deepest.push_back(std::uint8_t(l));
        deepestCodewords.push_back(std::uint32_t((std::uint64_t(1) << (l - 1)) - 1));
    }
    deepest.push_back(32);
    deepestCodewords.push_back(0xFFFFFFFF);
    struct Case {
        std::vector<std::uint8_t> lengths;
        std::vector<std::uint32_t> codewords;  // empty: refused
    };
    const Case cases[] = {
        {{1, 2, 3, 3}, {0, 1, 3, 7}},
        {{2, 2, 2, 2}, {0, 2, 1, 3}},
        {{3, 3, 2, 1}, {0, 4, 2, 1}},
        {{1, 1}, {0, 1}},
        {deepest, deepestCodewords},
        {{1, 2, 3}, {}},     // under-fills: some stream has no codeword
        {{1, 2, 2, 2}, {}},  // over-fills: two codewords share a prefix
        {{1}, {}},
        {{}, {}},
        {{1, 0, 1}, {}},
        {{1, 2, 33, 33}, {}},
    };
    for (const auto& c : cases) {
        const auto book = EncoderCodebook::fromLengths(c.lengths, 1);
        ASSERT_EQ(bool(book), !c.codewords.empty()) << testing::PrintToString(c.lengths);
        if (!book)
            continue;
        EXPECT_EQ(book.getValue().lengths, c.lengths);
        EXPECT_EQ(book.getValue().entries, int(c.lengths.size()));
        EXPECT_EQ(book.getValue().codewords, c.codewords);
    }
    // A lattice book holds one length per combination of values.
    EXPECT_TRUE(EncoderCodebook::fromLengths(completeLengths(81), 2, EncoderCodebook::Lattice{9, -4, 1}));
    EXPECT_FALSE(EncoderCodebook::fromLengths(completeLengths(80), 2, EncoderCodebook::Lattice{9, -4, 1}));
    EXPECT_FALSE(EncoderCodebook::fromLengths(completeLengths(82), 2, EncoderCodebook::Lattice{9, -4, 1}));
}

// Every book of every quality is built from its own table's code lengths.
TEST(VorbisEncoderCodebook, BooksTakeTheTablesCodeLengthsAtEveryQuality) {
    for (int quality = 0; quality <= 10; ++quality) {
        const Encoder encoder(2, 44100, quality);
        const auto& floor = tables::kFloorLengths;
        const auto& residue = tables::kResidueLengths[quality];
        const char* expected[] = {floor.master,      floor.subclass[0],  floor.subclass[1],  floor.subclass[2],
                                  residue.classbook, residue.single[0],  residue.single[1],  residue.single[2],
                                  residue.single[3], residue.cascade[0], residue.cascade[1], residue.cascade[2],
                                  residue.cascade[3]};
        ASSERT_EQ(encoder.books().size(), std::size(expected));
        for (std::size_t b = 0; b < std::size(expected); ++b) {
            std::string lengths;
            for (const std::uint8_t length : encoder.books()[b].lengths)
                lengths.push_back(char('a' + length - 1));
            EXPECT_EQ(lengths, expected[b]) << "quality " << quality << ", book " << b;
        }
    }
}

TEST(VorbisEncoderCodebook, LatticeEntriesAndValueWidths) {
    const auto book =
        EncoderCodebook::fromLengths(completeLengths(81), 2, EncoderCodebook::Lattice{9, -4, 1}).takeValue();
    EXPECT_EQ(book.entries, 81);
    // Read back by the decoder: entry 40 is (0, 0), entry 0 (-4, -4), entry 1 (-3, -4).
    BitWriter writer;
    book.writeHeader(writer);
    const auto bytes = closed(writer);
    BitReader reader(bytes.data(), bytes.size());
    Codebook decoded;
    std::size_t budget = 1 << 20;
    ASSERT_TRUE(decoded.parse(reader, budget));
    EXPECT_EQ(decoded.vector(40)[0], 0.0f);
    EXPECT_EQ(decoded.vector(40)[1], 0.0f);
    EXPECT_EQ(decoded.vector(0)[0], -4.0f);
    EXPECT_EQ(decoded.vector(1)[0], -3.0f);
    EXPECT_EQ(decoded.vector(1)[1], -4.0f);
    // The value width follows the values per dimension: header bits grow with it exactly.
    for (const auto& [values, width] : std::vector<std::pair<int, int>>{{9, 4}, {17, 5}, {5, 3}, {3, 2}}) {
        const auto wide =
            EncoderCodebook::fromLengths(completeLengths(values), 1, EncoderCodebook::Lattice{values, -2916, 729})
                .takeValue();
        BitWriter w;
        wide.writeHeader(w);
        const std::uint64_t expected =
            24 + 16 + 24 + 2 + 5 * std::uint64_t(values) + 4 + 64 + 4 + 1 + std::uint64_t(values * width);
        EXPECT_EQ(w.bitCount(), expected) << values;
        const auto b = closed(w);
        BitReader r(b.data(), b.size());
        Codebook c;
        ASSERT_TRUE(c.parse(r, budget));
        EXPECT_EQ(c.vector(0)[0], -2916.0f);
        EXPECT_EQ(c.vector(values - 1)[0], -2916.0f + 729.0f * float(values - 1));
    }
}

std::vector<std::uint8_t> setupOf(const Encoder& encoder, StreamSetup& setup) {
    std::string error;
    const auto id = encoder.identificationHeader(128000);
    EXPECT_TRUE(setup.parseIdentification(id.data(), id.size(), error)) << error;
    const auto bytes = encoder.setupHeader();
    EXPECT_TRUE(setup.parseSetup(bytes.data(), bytes.size(), error)) << error;
    return bytes;
}

// Every codeword of every book the encoder builds decodes back to its entry.
TEST(VorbisEncoderCodebook, EveryCodewordDecodesToItsEntry) {
    const Encoder encoder(2, 44100, 5);
    StreamSetup setup;
    setupOf(encoder, setup);
    ASSERT_EQ(setup.codebooks.size(), 13u);
    for (std::size_t b = 0; b < encoder.books().size(); ++b) {
        const auto& book = encoder.books()[b];
        BitWriter writer;
        for (int e = 0; e < book.entries; ++e) {
            ASSERT_GE(book.lengths[std::size_t(e)], 1);
            ASSERT_LE(book.lengths[std::size_t(e)], 24);
            book.writeEntry(writer, e);
        }
        const auto bytes = closed(writer);
        BitReader reader(bytes.data(), bytes.size());
        for (int e = 0; e < book.entries; ++e)
            ASSERT_EQ(setup.codebooks[b].decodeScalar(reader), e) << "book " << b;
    }
}

TEST(VorbisForwardMdct, EqualsTheScaledCosineSum) {
    constexpr int n = 32;
    ForwardMdct mdct(n);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<float> x(n), out(n / 2);
    for (auto& v : x)
        v = value(random);
    mdct.forward(x.data(), out.data());
    for (int k = 0; k < n / 2; ++k) {
        double sum = 0;
        for (int j = 0; j < n; ++j)
            sum += x[std::size_t(j)] * std::cos(2 * M_PI / n * (j + 0.5 + n / 4.0) * (k + 0.5));
        EXPECT_NEAR(out[std::size_t(k)], 4.0 / n * sum, 1e-6) << k;
    }
}

// Windowed, transformed, inverse-transformed by the decoder, windowed again and overlap-added,
// a signal comes back.
TEST(VorbisForwardMdct, RoundTripsThroughTheDecodersInverse) {
    constexpr int n = 256, h = n / 2;
    const Encoder encoder(1, 44100, 5);
    std::vector<float> window(n);
    encoder.buildWindow(n, false, false, false, window.data());
    ForwardMdct forward(n);
    Mdct inverse(n);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<float> signal(6 * h);
    for (auto& v : signal)
        v = value(random);
    std::vector<float> output(signal.size() + n, 0.0f), block(n), spectrum(h), back(n);
    for (std::size_t start = 0; start + n <= signal.size(); start += h) {
        for (int j = 0; j < n; ++j)
            block[std::size_t(j)] = signal[start + std::size_t(j)] * window[std::size_t(j)];
        forward.forward(block.data(), spectrum.data());
        inverse.inverse(spectrum.data(), back.data());
        for (int j = 0; j < n; ++j)
            output[start + std::size_t(j)] += back[std::size_t(j)] * window[std::size_t(j)];
    }
    for (std::size_t i = h; i < signal.size() - h; ++i)
        ASSERT_NEAR(output[i], signal[i], 1e-5) << i;
}

TEST(VorbisPsychoModel, BandsAtLeastHalfABarkWide) {
    PsychoModel shortModel, longModel;
    shortModel.init(128, 44100, {});
    longModel.init(1024, 44100, {});
    const auto& edges = shortModel.bandEdges();
    ASSERT_EQ(edges.size(), 32u);
    for (int i = 0; i <= 11; ++i)
        EXPECT_EQ(edges[std::size_t(i)], i);
    EXPECT_EQ(std::vector<int>(edges.end() - 4, edges.end()), (std::vector<int>{73, 86, 106, 128}));
    const auto& longEdges = longModel.bandEdges();
    ASSERT_EQ(longEdges.size(), 47u);
    EXPECT_EQ(std::vector<int>(longEdges.begin(), longEdges.begin() + 3), (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(std::vector<int>(longEdges.end() - 4, longEdges.end()), (std::vector<int>{610, 722, 903, 1024}));
    for (const float s : longModel.spreading())
        EXPECT_TRUE(s == 0.0f || s >= 1e-6f);
    // The absolute threshold is flat below 20 Hz and capped at 30 dB below 1 kHz.
    const auto& ath = longModel.ath();
    EXPECT_EQ(ath[0], 0.36f * float(std::pow(10.0, (-10 + 30 - 96) / 10.0)));
}

TEST(VorbisPsychoModel, TonalMaskersMaskLessThanNoise) {
    constexpr int n = 1024;
    PsychoModel model;
    model.init(n, 44100, {});
    // Silence: every line at the absolute threshold, nothing masks.
    std::vector<float> zeros(n, 0.0f), threshold(n);
    model.analyse(zeros.data(), threshold.data());
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(threshold[std::size_t(i)], model.ath()[std::size_t(i)]);
    // A single line and noise of the same energy over the line's whole band: the tone's mask
    // lies about the tonal minus the noise offset (13 dB) lower.
    const auto& edges = model.bandEdges();
    const auto band = std::size_t(std::upper_bound(edges.begin(), edges.end(), 450) - edges.begin() - 1);
    const int first = edges[band], end = edges[band + 1];
    ASSERT_GE(end - first, 5);
    std::vector<float> tone(n, 0.0f), noise(n, 0.0f);
    tone[450] = 0.5f;
    std::mt19937 random(9);
    std::normal_distribution<float> gauss(0, 1);
    double energy = 0;
    for (int i = first; i < end; ++i) {
        noise[std::size_t(i)] = gauss(random);
        energy += double(noise[std::size_t(i)]) * noise[std::size_t(i)];
    }
    for (int i = first; i < end; ++i)
        noise[std::size_t(i)] *= float(0.5 / std::sqrt(energy));
    std::vector<float> toneMask(n), noiseMask(n);
    model.analyse(tone.data(), toneMask.data());
    model.analyse(noise.data(), noiseMask.data());
    const double ratio = 10 * std::log10(noiseMask[450] / toneMask[450]);
    EXPECT_GT(ratio, 8.0);
    EXPECT_LT(ratio, 16.0);
}

// Flat (fully noise-like) spectra at several levels: from 12 Bark up the threshold falls 1 dB
// further per dB the level lies above the knee, by at most loudNoiseOffset; below 12 Bark it
// follows the level alone.
TEST(VorbisPsychoModel, LoudNoiseMasksLessInTheUpperBands) {
    constexpr int n = 1024;
    PsychoTuning tuning;
    tuning.athOffset = -200;
    tuning.loudNoiseOffset = 5;
    tuning.loudNoiseKnee = -31;
    PsychoModel model;
    model.init(n, 44100, tuning);
    const int low = 30, high = 500;  // about 6 and 23 Bark
    // A line's power per kHz is its own power times 1000 / 21.53 Hz, 16.67 dB more.
    const auto maskedDb = [&](double perKhzDb, int line) {
        const float value = float(std::pow(10.0, (perKhzDb - 16.67) / 20));
        std::vector<float> flat(n, value), threshold(n);
        model.analyse(flat.data(), threshold.data());
        return 10 * std::log10(double(value) * value / threshold[std::size_t(line)]);
    };
    const double quietLow = maskedDb(-45, low), quietHigh = maskedDb(-45, high);
    for (const auto& [level, extra] :
         {std::pair{-33.0, 0.0}, std::pair{-29.0, 2.0}, std::pair{-26.0, 5.0}, std::pair{-10.0, 5.0}}) {
        EXPECT_NEAR(maskedDb(level, high) - quietHigh, extra, 0.05) << level;
        EXPECT_NEAR(maskedDb(level, low) - quietLow, 0.0, 0.05) << level;
    }
}

TEST(VorbisEncoderFloor, PostLayouts) {
    const Encoder encoder(1, 44100, 5);
    const int books[4] = {-1, 1, 2, 3};
    struct Case {
        int n;
        double rate;
        int posts;
        std::vector<int> xList;
    };
    const std::vector<int> short44 = {0, 128, 35, 9, 80, 3, 23, 60, 102, 2, 6, 17, 29, 51, 69, 91, 115, 1, 13, 43};
    const Case cases[] = {
        {128, 44100, 18, short44},
        {128, 48000, 18, short44},
        {128, 8000, 18, short44},
        {128, 96000, 18, {0, 128, 18, 5, 40, 3, 11, 30, 51, 2, 4, 9, 14, 26, 35, 45, 57, 1, 6, 21}},
        {1024, 44100, 42, {0,   1024, 268, 67, 603, 20, 160, 434, 800, 5,   45,  109, 222, 346, 532,
                           718, 931,  2,   14, 35,  55, 94,  142, 200, 244, 319, 404, 498, 567, 678,
                           758, 886,  977, 1,  9,   27, 80,  125, 179, 293, 374, 466, 640, 842}},
    };
    for (const auto& c : cases) {
        EncoderFloor floor;
        floor.init(c.n, c.rate, c.posts, 0, books);
        EXPECT_EQ(floor.xList(), c.xList) << c.n << " lines at " << c.rate;
    }
    EncoderFloor floor;
    floor.init(128, 44100, 18, 0, books);
    const auto windowOf = [&](int x) {
        const auto& xs = floor.xList();
        const auto i = std::size_t(std::find(xs.begin(), xs.end(), x) - xs.begin());
        return std::pair{floor.fitLow(i), floor.fitHigh(i)};
    };
    const std::vector<std::pair<int, std::pair<int, int>>> windows = {
        {0, {0, 0}},       {128, {125, 127}}, {35, {34, 37}}, {9, {9, 10}}, {80, {78, 82}},
        {115, {112, 118}}, {1, {1, 1}},       {2, {2, 2}},    {3, {3, 3}},  {6, {6, 6}}};
    for (const auto& [x, window] : windows)
        EXPECT_EQ(windowOf(x), window) << x;
}

// Fitted, quantised and written, every floor is read back by the decoder to the same values
// and renders the same curve; a post within 1 of its prediction is coded 0.
TEST(VorbisEncoderFloor, DecoderRebuildsTheQuantisedFloor) {
    const Encoder encoder(1, 44100, 5);
    StreamSetup setup;
    setupOf(encoder, setup);
    ASSERT_EQ(setup.floors.size(), 2u);
    std::mt19937 random(11);
    for (int mode = 0; mode < 2; ++mode) {
        const auto& config = mode == 0 ? encoder.shortConfig() : encoder.longConfig();
        const int n = config.blockSize / 2;
        const std::size_t posts = config.floor.xList().size();
        for (int trial = 0; trial < 50; ++trial) {
            auto target = std::vector<float>(std::size_t(n));
            std::uniform_real_distribution<float> level(0, 255);
            float smooth = level(random);
            for (auto& t : target)
                t = smooth = std::clamp(smooth + level(random) / 8 - 16, 0.0f, 255.0f);
            std::vector<int> values(posts), coded(posts);
            auto curve = std::vector<float>(std::size_t(n));
            config.floor.fit(target.data(), values.data());
            config.floor.quantise(values.data(), coded.data(), curve.data());
            BitWriter writer;
            config.floor.write(writer, coded.data(), encoder.books());
            const auto bytes = closed(writer);
            BitReader reader(bytes.data(), bytes.size());
            FloorPacketData data;
            setup.floors[std::size_t(mode)].decode(reader, setup.codebooks, data);
            ASSERT_TRUE(data.nonzero);
            ASSERT_EQ(data.y, coded);
            std::vector<float> rendered(std::size_t(n), 1.0f);
            setup.floors[std::size_t(mode)].apply(data, rendered.data(), n);
            ASSERT_EQ(rendered, curve);
        }
    }
    // A flat target: every post but the two ends is predicted within 1 and coded 0.
    const auto& floor = encoder.shortConfig().floor;
    std::vector<float> flat(128, 100.0f), curve(128);
    std::vector<int> values(20), coded(20);
    floor.fit(flat.data(), values.data());
    values[2] += 1;
    floor.quantise(values.data(), coded.data(), curve.data());
    EXPECT_EQ(std::count(coded.begin() + 2, coded.end(), 0), 18);
    EXPECT_EQ(curve[35], kInverseDbTable[100]);
    // A partition of three zero values writes only the master codeword of entry 0.
    BitWriter writer;
    floor.write(writer, coded.data(), encoder.books());
    EXPECT_EQ(writer.bitCount(), 1 + 14 + 6 * std::uint64_t(encoder.books()[0].lengths[0]));
}

TEST(VorbisEncoderResidue, ClassesAndCascadeDigits) {
    const std::pair<int, int> classes[] = {{0, 0}, {1, 1},  {2, 2},  {3, 3},   {4, 3},   {5, 4},   {8, 4},
                                           {9, 5}, {40, 5}, {41, 6}, {364, 6}, {365, 7}, {3280, 7}};
    for (const auto& [peak, cls] : classes)
        EXPECT_EQ(EncoderResidue::classFor(peak), cls) << peak;
    struct Case {
        int cls, value;
        std::vector<int> digits;  // per pass, times the pass's step
    };
    const Case cases[] = {
        {7, 3280, {2916, 324, 36, 4}}, {5, -13, {-9, -4}},  {5, 13, {9, 4}},
        {6, 41, {81, -36, -4}},        {6, 40, {0, 36, 4}}, {7, -3280, {-2916, -324, -36, -4}},
    };
    for (const auto& c : cases)
        for (std::size_t pass = 0; pass < c.digits.size(); ++pass)
            EXPECT_EQ(EncoderResidue::passValue(c.cls, int(pass), c.value), c.digits[pass])
                << c.value << " pass " << pass;
    EXPECT_EQ(EncoderResidue::partitionSizeFor(2), 32);
    EXPECT_EQ(EncoderResidue::partitionSizeFor(3), 36);
    EXPECT_EQ(EncoderResidue::partitionSizeFor(5), 40);
    EXPECT_EQ(EncoderResidue::partitionSizeFor(7), 28);
}

// The long block's residue as our decoder's residue 2 reads it back from `bytes`, one value per
// line of every channel, interleaved as the encoder wrote it.
std::vector<float> decodedResidue(const Encoder& encoder, const std::vector<std::uint8_t>& bytes) {
    StreamSetup setup;
    setupOf(encoder, setup);
    const int channels = encoder.channels(), n = Encoder::kLongBlock / 2;
    BitReader reader(bytes.data(), bytes.size());
    std::vector<std::vector<float>> vectors(std::size_t(channels), std::vector<float>(n, 0.0f));
    std::vector<float*> pointers;
    for (auto& v : vectors)
        pointers.push_back(v.data());
    const bool doNotDecode[8] = {};
    setup.residues[1].prepare(channels, n);
    setup.residues[1].decode(reader, setup.codebooks, pointers.data(), doNotDecode, channels, n);
    EXPECT_FALSE(reader.overrun);
    std::vector<float> interleaved(std::size_t(channels * n));
    for (int i = 0; i < channels * n; ++i)
        interleaved[std::size_t(i)] = vectors[std::size_t(i % channels)][std::size_t(i / channels)];
    return interleaved;
}

// Residue of every class, for one to three channels and an odd number of partitions, decoded
// by the decoder's residue 2 to the same integers.
TEST(VorbisEncoderResidue, DecoderReadsBackEveryValue) {
    std::mt19937 random(13);
    for (int channels = 1; channels <= 3; ++channels) {
        const Encoder encoder(channels, 44100, 6);  // 31 and 61 partitions for one and two channels
        const auto& residue = encoder.longConfig().residue;
        const int n = 1024, end = residue.end();
        if (channels <= 2) {
            ASSERT_EQ(end / residue.partitionSize() % 2, 1) << channels;  // the last classword pairs with class 0
        }
        std::vector<int> interleaved(std::size_t(channels * n), 0);
        const int peaks[] = {0, 1, 2, 4, 8, 40, 364, 3280};
        for (int p = 0; p * residue.partitionSize() < end; ++p) {
            const int peak = peaks[random() % 8];
            for (int i = 0; i < residue.partitionSize(); ++i)
                interleaved[std::size_t(p * residue.partitionSize() + i)] =
                    peak == 0 ? 0 : int(random() % std::uint32_t(2 * peak + 1)) - peak;
        }
        BitWriter writer;
        residue.write(writer, interleaved.data(), encoder.books());
        const auto decoded = decodedResidue(encoder, closed(writer));
        for (int i = 0; i < channels * n; ++i) {
            const int expected = i < end ? interleaved[std::size_t(i)] : 0;
            ASSERT_EQ(decoded[std::size_t(i)], float(expected)) << i;
        }
    }
    // Below one partition nothing is written.
    EncoderResidue tiny;
    tiny.init(16, {});
    BitWriter writer;
    tiny.write(writer, nullptr, {});
    EXPECT_EQ(writer.bitCount(), 0u);
}

// Partitions of residue-like values (two-sided exponential, of a scale that varies from one
// partition to the next, most of them small) take the classes that code them in the fewest bits:
// the bits written are those the chosen classes cost, fewer than the classes of their peaks
// would spend, and our decoder reads back every value.
TEST(VorbisEncoderResidue, CheapestClassesCodeEveryValueInFewerBitsThanPeakClasses) {
    std::mt19937 random(5);
    for (const int channels : {1, 2}) {
        const Encoder encoder(channels, 44100, 6);
        const auto& residue = encoder.longConfig().residue;
        const auto& books = encoder.books();
        const int size = residue.partitionSize(), partitions = residue.end() / size;
        std::vector<int> interleaved(std::size_t(channels * Encoder::kLongBlock / 2), 0);
        const double scales[] = {0, 0.2, 0.5, 1, 2, 4, 15, 200};
        for (int p = 0; p < partitions; ++p) {
            std::exponential_distribution<double> magnitude(1 / std::max(scales[random() % 8], 1e-9));
            for (int i = 0; i < size; ++i) {
                const int v = std::min(int(std::lround(magnitude(random))), EncoderResidue::kMaxValue);
                interleaved[std::size_t(p * size + i)] = random() % 2 ? v : -v;
            }
        }
        const auto classesOf = [&](const std::vector<int>& chosen) {
            const auto& classbook = books[std::size_t(residue.classbook())];
            std::uint64_t bits = 0;
            for (int p = 0; p < partitions; p += 2) {
                const int second = p + 1 < partitions ? chosen[std::size_t(p + 1)] : 0;
                bits += classbook.lengths[std::size_t(chosen[std::size_t(p)] * EncoderResidue::kClasses + second)];
                for (int q = p; q < std::min(p + 2, partitions); ++q)
                    bits += std::uint64_t(
                        residue.partitionBits(chosen[std::size_t(q)], interleaved.data() + q * size, books));
            }
            return bits;
        };
        std::vector<int> peakClasses;
        for (int p = 0; p < partitions; ++p) {
            int m = 0;
            for (int i = 0; i < size; ++i)
                m = std::max(m, std::abs(interleaved[std::size_t(p * size + i)]));
            peakClasses.push_back(EncoderResidue::classFor(m));
        }
        const std::vector<int> chosen(residue.classes(interleaved.data(), books).begin(),
                                      residue.classes(interleaved.data(), books).begin() + partitions);
        BitWriter writer;
        residue.write(writer, interleaved.data(), books);
        EXPECT_EQ(writer.bitCount(), classesOf(chosen)) << channels;
        EXPECT_LT(writer.bitCount(), classesOf(peakClasses)) << channels;
        EXPECT_NE(chosen, peakClasses) << channels;
        const auto decoded = decodedResidue(encoder, closed(writer));
        for (int i = 0; i < residue.end(); ++i)
            ASSERT_EQ(decoded[std::size_t(i)], float(interleaved[std::size_t(i)])) << channels << " value " << i;
    }
}

TEST(VorbisEncoder, ClampsAndQualitySettings) {
    EXPECT_EQ(Encoder(0, 44100, -3).channels(), 1);
    EXPECT_EQ(Encoder(12, 44100, 14).channels(), 8);
    EXPECT_EQ(Encoder(2, 44100, -3).quality(), 0);
    EXPECT_EQ(Encoder(2, 44100, 14).quality(), 10);
    // Quality 5 low-passes at 20.5 kHz: ceil(20500 / 22050 x 128) = 120 and ceil(20500 / 22050 x
    // 1024) = 953 lines; for stereo the residue ends are 256 (240 rounded up) and 1920 (1906).
    const Encoder stereo(2, 44100, 5);
    EXPECT_EQ(stereo.shortConfig().bandwidth, 120);
    EXPECT_EQ(stereo.longConfig().bandwidth, 953);
    EXPECT_EQ(stereo.shortConfig().residue.end(), 256);
    EXPECT_EQ(stereo.longConfig().residue.end(), 1920);
    // Point stereo from 3 kHz at q5 (ceil(3000 / 22050 x 1024) = 140 lines); none at q10.
    EXPECT_EQ(stereo.shortConfig().pointLine, 18);
    EXPECT_EQ(stereo.longConfig().pointLine, 140);
    const Encoder best(2, 44100, 10);
    EXPECT_EQ(best.longConfig().pointLine, best.longConfig().bandwidth);
    // Long blocks of about 46 ms (the power of two nearest, at most 2048), short ones a quarter of
    // that or 256; the identification header names both.
    for (const auto& [rate, shortBlock, longBlock] :
         {std::tuple{8000u, 128, 512}, std::tuple{11025u, 128, 512}, std::tuple{16000u, 256, 1024},
          std::tuple{22050u, 256, 1024}, std::tuple{32000u, 256, 2048}, std::tuple{44100u, 256, 2048},
          std::tuple{96000u, 256, 2048}}) {
        const Encoder encoder(1, rate, 5);
        EXPECT_EQ(encoder.shortBlockSize(), shortBlock) << rate;
        EXPECT_EQ(encoder.longBlockSize(), longBlock) << rate;
        EXPECT_EQ(encoder.longConfig().blockSize, longBlock) << rate;
        EXPECT_EQ(encoder.identificationHeader(0).at(28),
                  std::countr_zero(unsigned(shortBlock)) | std::countr_zero(unsigned(longBlock)) << 4)
            << rate;
    }
    // Below about 31 kHz the masking spreads toward higher bands by 4 dB per Bark, against 27 toward
    // lower ones (15 and 27 from 32 kHz up): the ratio of two neighbouring bands' spreadings in dB.
    for (const auto& [rate, upward] : {std::pair{22050u, 4.0}, std::pair{32000u, 15.0}}) {
        const Encoder encoder(1, rate, 5);
        const auto& psycho = encoder.longConfig().psycho;
        const std::size_t bands = psycho.bandEdges().size() - 1;
        const auto& spreading = psycho.spreading();
        EXPECT_NEAR(std::log(spreading[10 * bands + 11]) / std::log(spreading[11 * bands + 10]), upward / 27, 1e-4)
            << rate;
    }
    // Loud noise-like maskers get extra precision from q0 (5 dB) to q2, none at q3 or below 31 kHz.
    for (const auto& [rate, quality, loud] :
         {std::tuple{44100u, 0, 5.0}, std::tuple{44100u, 3, 0.0}, std::tuple{22050u, 0, 0.0}}) {
        const Encoder encoder(1, rate, quality);
        EXPECT_EQ(encoder.longConfig().psycho.tuning().loudNoiseOffset, loud) << rate << " q" << quality;
        EXPECT_EQ(encoder.shortConfig().psycho.tuning().loudNoiseOffset, loud) << rate << " q" << quality;
    }
    const Encoder wide(2, 32000, 10);
    EXPECT_EQ(wide.shortConfig().bandwidth, 128);
    EXPECT_EQ(wide.longConfig().bandwidth, 1024);
    EXPECT_EQ(stereo.estimatedBitrate(), 160000u);
    EXPECT_EQ(Encoder(1, 44100, 5).estimatedBitrate(), 80000u);
    EXPECT_EQ(Encoder(1, 44100, 0).estimatedBitrate(), 27500u);
    EXPECT_EQ(Encoder(6, 44100, 10).estimatedBitrate(), 960000u);
}

TEST(VorbisEncoder, Headers) {
    const Encoder encoder(2, 48000, 5);
    const std::vector<std::uint8_t> expected = {0x01, 0x76, 0x6F, 0x72, 0x62, 0x69, 0x73, 0x00, 0x00, 0x00,
                                                0x00, 0x02, 0x80, 0xBB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0x00, 0xF4, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB8, 0x01};
    EXPECT_EQ(encoder.identificationHeader(128000), expected);
    for (const int channels : {1, 2, 3}) {
        StreamSetup setup;
        setupOf(Encoder(channels, 48000, 5), setup);
        EXPECT_EQ(setup.codebooks.size(), 13u);
        EXPECT_EQ(setup.floors.size(), 2u);
        EXPECT_EQ(setup.residues.size(), 2u);
        ASSERT_EQ(setup.mappings.size(), 2u);
        ASSERT_EQ(setup.modes.size(), 2u);
        EXPECT_FALSE(setup.modes[0].blockFlag);
        EXPECT_TRUE(setup.modes[1].blockFlag);
        for (const auto& mapping : setup.mappings)
            EXPECT_EQ(mapping.coupling.size(), channels == 2 ? 1u : 0u);
    }
    morvel::AudioMetadata metadata;
    metadata.set("title", "x");
    StreamSetup setup;
    const auto comment = encoder.commentHeader(metadata, "Morvel Vorbis encoder");
    ASSERT_TRUE(setup.parseComment(comment.data(), comment.size()));
    EXPECT_EQ(setup.vendor, "Morvel Vorbis encoder");
}

struct Block {
    std::int64_t granule;
    bool isLong;
    std::size_t bytes;
};
std::vector<Block> blocksOf(Encoder& encoder) {
    std::vector<Block> blocks;
    EncodedPacket packet;
    while (encoder.nextPacket(packet))
        blocks.push_back({packet.granule, (packet.data.at(0) & 2) != 0, packet.data.size()});
    return blocks;
}
void pushMono(Encoder& encoder, const std::vector<float>& samples) {
    const float* channels[] = {samples.data()};
    encoder.push(channels, samples.size());
}

TEST(VorbisEncoderStream, GranulePositionsAndLookAhead) {
    struct Case {
        std::size_t samples;
        bool finish;
        std::vector<std::int64_t> granules;
    };
    const Case cases[] = {
        {0, true, {}},      {100, true, {0, 100}}, {2048, true, {0, 1024, 2048}}, {1663, false, {}},
        {1664, false, {0}}, {2687, false, {0}},    {2688, false, {0, 1024}},
    };
    for (const auto& c : cases) {
        Encoder encoder(1, 44100, 5);
        pushMono(encoder, std::vector<float>(c.samples, 0.25f));
        if (c.finish)
            encoder.finish();
        std::vector<std::int64_t> granules;
        for (const auto& block : blocksOf(encoder)) {
            granules.push_back(block.granule);
            EXPECT_TRUE(block.isLong);
        }
        EXPECT_EQ(granules, c.granules) << c.samples;
    }
    // After finish, pushing and finishing again change nothing.
    Encoder encoder(1, 44100, 5);
    pushMono(encoder, std::vector<float>(100, 0.25f));
    encoder.finish();
    pushMono(encoder, std::vector<float>(5000, 0.25f));
    encoder.finish();
    EXPECT_EQ(blocksOf(encoder).size(), 2u);
    EXPECT_EQ(encoder.totalSamples(), 100);
}

TEST(VorbisEncoderStream, TransientsSwitchToShortBlocks) {
    // A click at sample 5000 (segment 78): the long block on 4096 sees it in its look-ahead, so
    // short blocks follow from 4672 on until the click has passed, then long blocks again.
    std::vector<float> samples(12000, 0.0f);
    samples[5000] = 0.9f;
    Encoder encoder(1, 44100, 5);
    pushMono(encoder, samples);
    encoder.finish();
    const auto blocks = blocksOf(encoder);
    std::vector<std::pair<std::int64_t, bool>> around;
    for (const auto& block : blocks)
        if (block.granule >= 3072 && block.granule <= 6656)
            around.emplace_back(block.granule, block.isLong);
    const std::vector<std::pair<std::int64_t, bool>> expected = {{3072, true},  {4096, true},  {4672, false},
                                                                 {4800, false}, {4928, false}, {5056, false},
                                                                 {5632, true},  {6656, true}};
    EXPECT_EQ(around, expected);
    // Silent blocks of a mono long block: the 4 header bits and one 0 bit, a single byte.
    EXPECT_EQ(blocks[1].bytes, 1u);

    // An abrupt start at sample 0 that then stays steady flags only segment 0: the first block
    // is long. A click in segment 2 makes it short, and its packet starts with the bits 0, 0.
    Encoder steady(1, 44100, 5);
    pushMono(steady, std::vector<float>(4000, 0.5f));
    steady.finish();
    EXPECT_TRUE(blocksOf(steady).at(0).isLong);
    std::vector<float> early(4000, 0.0f);
    early[150] = 0.9f;
    Encoder clicked(1, 44100, 5);
    pushMono(clicked, early);
    clicked.finish();
    EncodedPacket first;
    ASSERT_TRUE(clicked.nextPacket(first));
    EXPECT_EQ(first.data.at(0) & 3, 0);
}

// A long block lasts about 46 ms at every rate but where the nearest power of two falls short:
// 512 samples at 8 kHz, 1024 at 16 kHz and 2048 at 32 kHz last 64 ms. There a tone that steps up
// by 8 dB switches to short blocks, which at 11.025, 22.05, 44.1 and 48 kHz it does not. The tone
// has one period per 64-sample segment of the detector and steps after 160 of them, so that
// every segment before and after the step holds the same energy whatever the rate.
TEST(VorbisEncoderStream, SmallerRisesSwitchWhereLongBlocksLastLonger) {
    for (const auto& [rate, switches] :
         {std::pair{8000u, true}, std::pair{11025u, false}, std::pair{16000u, true}, std::pair{22050u, false},
          std::pair{32000u, true}, std::pair{44100u, false}, std::pair{48000u, false}}) {
        const std::size_t step = 160 * 64;
        std::vector<float> samples(2 * step);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = (i < step ? 0.1f : 0.25f) * float(std::sin(2 * M_PI * double(i) / 64));
        Encoder encoder(1, rate, 5);
        pushMono(encoder, samples);
        encoder.finish();
        const auto blocks = blocksOf(encoder);
        const auto nearStep = [&](const Block& b) {
            return !b.isLong && b.granule > std::int64_t(step) - 2048 && b.granule < std::int64_t(step) + 2048;
        };
        EXPECT_EQ(std::any_of(blocks.begin(), blocks.end(), nearStep), switches) << rate;
    }
}

TEST(VorbisEncoderStream, InvalidSamplesAreSilenceOrClamped) {
    Encoder nan(1, 44100, 5);
    pushMono(nan, std::vector<float>(3000, std::nanf("")));
    nan.finish();
    for (const auto& block : blocksOf(nan))
        EXPECT_EQ(block.bytes, 1u);
    // Infinities clamp to 8, which the residue's range still codes without failing.
    Encoder loud(2, 44100, 5);
    std::vector<float> inf(3000, INFINITY), big(3000, 1e30f);
    const float* channels[] = {inf.data(), big.data()};
    loud.push(channels, 3000);
    loud.finish();
    EXPECT_EQ(blocksOf(loud).size(), 4u);
}

TEST(VorbisEncoderBlock, WindowsCouplingAndResidueRounding) {
    const Encoder encoder(2, 44100, 5);
    std::vector<float> window(2048);
    encoder.buildWindow(2048, false, false, true, window.data());
    EXPECT_TRUE(std::all_of(window.begin(), window.begin() + 448, [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(window.begin() + 576, window.begin() + 1472, [](float v) { return v == 1.0f; }));
    EXPECT_TRUE(std::all_of(window.begin() + 1600, window.end(), [](float v) { return v == 0.0f; }));
    for (int i = 0; i < 128; ++i) {
        EXPECT_GT(window[std::size_t(448 + i)], 0.0f);
        EXPECT_LE(window[std::size_t(448 + i)], 1.0f);
        EXPECT_EQ(window[std::size_t(448 + i)], window[std::size_t(1599 - i)]);
    }
    encoder.buildWindow(2048, false, true, true, window.data());
    EXPECT_TRUE(std::all_of(window.begin(), window.begin() + 448, [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(window.begin() + 576, window.begin() + 1024, [](float v) { return v == 1.0f; }));

    const std::pair<std::pair<int, int>, std::pair<int, int>> coupling[] = {
        {{3, 1}, {3, 2}}, {{1, 3}, {3, -2}}, {{-3, -1}, {-3, 2}}, {{2, 2}, {2, 0}}, {{0, 0}, {0, 0}}};
    for (const auto& [in, out] : coupling) {
        int a = in.first, b = in.second;
        Encoder::couple(a, b);
        EXPECT_EQ(std::pair(a, b), out) << in.first << ", " << in.second;
    }
    EXPECT_EQ(Encoder::quantiseResidue(5000, 1), 3280);
    EXPECT_EQ(Encoder::quantiseResidue(-5000, 1), -3280);
    EXPECT_EQ(Encoder::quantiseResidue(-2.5f, 1), -3);
    EXPECT_EQ(Encoder::quantiseResidue(2.5f, 1), 3);
    EXPECT_EQ(Encoder::quantiseResidue(0.49f, 1), 0);
}

TEST(VorbisEncoderBlock, PointStereoSharesTheLeastSquaresValueWithinReach) {
    struct Case {
        float left, leftCurve, right, rightCurve;
        double reach;
        std::optional<int> shared;
    };
    const Case cases[] = {
        {2, 1, 2, 1, 0, 2},               // equal lines share exactly
        {3, 1, 1, 1, 1.3, 2},             // the mean, a step from each
        {5, 1, 1, 1, 1.3, std::nullopt},  // 3 lies two steps from each: lossless
        {6, 3, 0, 1, 2, 2},               // weighted by the curves: 18 / 10, not the mean of 2 and 0
        {6, 3, 0, 1, 1.3, std::nullopt},  // and 2 steps from the right channel's 0
        {-4, 2, -1.5f, 1, 1.3, -2},       // signs kept
        {1, 0, 1, 1, 5, std::nullopt},    // a channel without a curve
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encoder::pointValue(c.left, c.leftCurve, c.right, c.rightCurve, c.reach), c.shared)
            << c.left << "/" << c.leftCurve << ", " << c.right << "/" << c.rightCurve << ", reach " << c.reach;
}

}  // namespace
