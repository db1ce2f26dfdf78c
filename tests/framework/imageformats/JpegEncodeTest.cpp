// JPEG encoding judged by djpeg (no warnings) and ImageMagick's identify (quality and
// sampling), and the file layout the encoder promises.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "framework/imageformats/JpegFormat.h"
#include "framework/imageformats/JpegTables.h"
#include "tests/framework/imageformats/ImageTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::images;
using morvel::Image;
using morvel::JpegFormat;

struct Segment {
    std::uint8_t marker;
    Bytes body;  // after the length
};

// The marker segments before the entropy-coded data.
std::vector<Segment> segments(const Bytes& file) {
    std::vector<Segment> out;
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
        out.push_back({file[at + 1], Bytes(file.begin() + std::ptrdiff_t(at + 4), file.begin() + std::ptrdiff_t(at + 2 + length))});
        if (file[at + 1] == 0xDA)
            break;
        at += 2 + length;
    }
    return out;
}

TEST(JpegEncode, DjpegReadsEveryOutputAndIdentifyReportsQualityAndSampling) {
    TempDir dir;
    const Image rgb = makeImage(Image::RGB, 67, 43, [](int x, int y) { return photoPixel(x, y, 67, 43); });
    const Image argb = makeImage(Image::ARGB, 33, 20, [](int x, int y) { return std::uint32_t(x * 7) << 24 | (photoPixel(x, y, 33, 20) & 0xFFFFFF); });
    const Image grey = makeImage(Image::SingleChannel, 17, 9, [](int x, int y) { return std::uint32_t(x * 15 + y) << 24; });
    struct Case {
        const Image* image;
        int quality;
        bool subsample;
        const char* sampling;
    };
    const Case cases[] = {{&rgb, 90, true, "2x2,1x1,1x1"}, {&rgb, 75, false, "1x1,1x1,1x1"}, {&rgb, 100, true, "2x2,1x1,1x1"},
                          {&rgb, 20, true, "2x2,1x1,1x1"}, {&argb, 90, true, "2x2,1x1,1x1"}, {&grey, 85, true, "1x1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{}x{} q{} {}", c.image->getWidth(), c.image->getHeight(), c.quality, c.sampling));
        const auto path = dir / "out.jpg";
        writeBytes(path, JpegFormat(c.quality, c.subsample).encode(*c.image));
        const auto decoded = run({"djpeg", "-outfile", "/dev/null", path.string()}, {}, true);
        EXPECT_EQ(decoded.exitCode, 0);
        EXPECT_EQ(decoded.output, "");
        const auto info = run({"identify", "-verbose", path.string()});
        EXPECT_NE(info.output.find(fmt::format("Quality: {}", c.quality)), std::string::npos) << info.output;
        EXPECT_NE(info.output.find(fmt::format("jpeg:sampling-factor: {}", c.sampling)), std::string::npos);
        if (c.image->isRGB() && c.quality >= 90) {
            // A good encoding: djpeg's decoding stays close to the source.
            EXPECT_LE(maxDifference(djpegRgba(path, {"-dct", "float"}), rgbaOf(*c.image)), c.quality == 100 ? 24 : 48);
        }
    }
}

TEST(JpegEncode, FileLayout) {
    const Image grey = makeImage(Image::SingleChannel, 8, 8, [](int, int) { return 0x80000000u; });
    const Bytes greyFile = JpegFormat().encode(grey);
    std::vector<std::uint8_t> markers;
    for (const Segment& s : segments(greyFile))
        markers.push_back(s.marker);
    EXPECT_EQ(markers, (std::vector<std::uint8_t>{0xE0, 0xDB, 0xC0, 0xC4, 0xC4, 0xDA}));
    EXPECT_EQ(segments(greyFile).back().body.size() + 2, 8u);

    const Image white = makeImage(Image::RGB, 17, 9, [](int, int) { return 0xFFFFFFFFu; });
    const Bytes file = JpegFormat(90, true).encode(white);
    const auto parts = segments(file);
    ASSERT_EQ(parts.size(), 9u);
    EXPECT_EQ(parts[0].body, (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    // Quality 90 scales the luminance table by 20: 3, 2, 2, 3, 5, 8, 10, 12 along the first row.
    Bytes naturalFirstRow(8);
    for (int i = 0; i < 64; ++i)
        if (morvel::jpeg::kZigzag[size_t(i)] < 8)
            naturalFirstRow[morvel::jpeg::kZigzag[size_t(i)]] = parts[1].body[size_t(1 + i)];
    EXPECT_EQ(naturalFirstRow, (Bytes{3, 2, 2, 3, 5, 8, 10, 12}));
    EXPECT_EQ(parts[2].body[1 + 63], 20);  // chrominance 99 becomes 20
    EXPECT_EQ(parts[3].body, (Bytes{8, 0, 9, 0, 17, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
    EXPECT_EQ(segments(JpegFormat(90, false).encode(white))[3].body[7], 0x11);
    // Every FF in the entropy-coded data is stuffed; the file ends with EOI.
    const size_t scanStart = std::string(file.begin(), file.end()).find("\xFF\xDA") + 2 + 12;
    for (size_t i = scanStart; i + 2 < file.size(); ++i) {
        if (file[i] == 0xFF) {
            EXPECT_EQ(file[i + 1], 0) << i;
        }
    }
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file.back(), 0xD9);
    // White decodes as white: Y 255, Cb = Cr = 128.
    const Image back = JpegFormat().decode(file, nullptr);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.getPixelAt(16, 8).getARGB(), 0xFFFFFFFFu);
}

TEST(JpegEncode, QualityIsClampedAndTransparencyLiesOverWhite) {
    const Image image = makeImage(Image::RGB, 20, 12, [](int x, int y) { return photoPixel(x, y, 20, 12); });
    EXPECT_EQ(JpegFormat(0, true).encode(image), JpegFormat(1, true).encode(image));
    EXPECT_EQ(JpegFormat(-5, true).encode(image), JpegFormat(1, true).encode(image));
    EXPECT_EQ(JpegFormat(150, true).encode(image), JpegFormat(100, true).encode(image));
    // Quality 1 puts 255 everywhere.
    Bytes allMax(65, 255);
    allMax[0] = 0;
    EXPECT_EQ(segments(JpegFormat(1, true).encode(image))[1].body, allMax);

    const Image clear(Image::ARGB, 16, 16, true);
    const Image decoded = JpegFormat().decode(JpegFormat().encode(clear), nullptr);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.getPixelAt(5, 5).getARGB(), 0xFFFFFFFFu);
    EXPECT_TRUE(JpegFormat().encode(Image()).empty());
    EXPECT_TRUE(JpegFormat().encode(Image(Image::RGB, 65536, 1, true)).empty());
}

}  // namespace
