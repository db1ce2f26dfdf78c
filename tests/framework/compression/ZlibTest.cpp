// Whole-buffer compress and decompress.
#include <gtest/gtest.h>

#include "framework/compression/Zlib.h"
#include "tests/framework/compression/CompressionTestUtil.h"

namespace {

using namespace ardel::test::compression;
using morvel::CompressionFormat;
namespace zlib = morvel::zlib;

TEST(ZlibHelpers, EmptyInputGivesTheMinimalStream) {
    EXPECT_EQ(toHex(zlib::compress({}, 6, CompressionFormat::zlib)), "78 9c 03 00 00 00 00 01");
}

TEST(ZlibHelpers, RoundTripAtEveryLevelAndFormat) {
    const Bytes inputs[] = {{}, toBytes("a"), text(8000, 4), randomBytes(3000, 8)};
    for (const Bytes& input : inputs)
        for (int level = -1; level <= 10; ++level)
            for (CompressionFormat format : {CompressionFormat::raw, CompressionFormat::zlib, CompressionFormat::gzip,
                                             CompressionFormat::detect}) {
                Bytes packed = zlib::compress(input, level, format);
                CompressionFormat written = format == CompressionFormat::detect ? CompressionFormat::zlib : format;
                auto back = zlib::decompress(packed, written);
                ASSERT_TRUE(back.succeeded()) << back.getError().toStdString();
                EXPECT_TRUE(back.getValue() == input) << level << " " << int(format);
                if (written != CompressionFormat::raw) {
                    auto detected = zlib::decompress(packed, CompressionFormat::detect);
                    ASSERT_TRUE(detected.succeeded());
                    EXPECT_TRUE(detected.getValue() == input);
                }
            }
}

TEST(ZlibHelpers, DetectTakesRawDataThatLooksLikeAHeaderForThatHeader) {
    // A stored block whose first bytes (the block header with its ignored padding bits, then
    // LEN = 156) read 78 9c: a valid zlib header.
    Bytes payload = text(156);
    Bytes raw = fromHex("78 9c 00 63 ff");
    raw.insert(raw.end(), payload.begin(), payload.end());
    Bytes last = fromHex("01 00 00 ff ff");
    raw.insert(raw.end(), last.begin(), last.end());
    auto asRaw = zlib::decompress(raw, CompressionFormat::raw);
    ASSERT_TRUE(asRaw.succeeded()) << asRaw.getError().toStdString();
    EXPECT_EQ(asRaw.getValue(), payload);
    auto detected = zlib::decompress(raw, CompressionFormat::detect);
    EXPECT_TRUE(detected.failed());  // read as zlib, the rest is no valid stream
}

TEST(ZlibHelpers, FailuresCarryTheDecoderText) {
    Bytes packed = zlib::compress(text(1000), 6, CompressionFormat::zlib);
    Bytes cut(packed.begin(), packed.end() - 1);
    Bytes changed = packed;
    changed.back() ^= 1;
    struct Case {
        Bytes input;
        CompressionFormat format;
        const char* error;
    };
    const Case cases[] = {
        {cut, CompressionFormat::zlib, "truncated zlib trailer"},
        {changed, CompressionFormat::zlib, "zlib checksum mismatch"},
        {{}, CompressionFormat::detect, "empty input"},
    };
    for (const Case& c : cases) {
        auto result = zlib::decompress(c.input, c.format);
        EXPECT_TRUE(result.failed());
        EXPECT_EQ(result.getError().toStdString(), c.error);
    }
}

}  // namespace
