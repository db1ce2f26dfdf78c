// The BMI2 build of the fast inflate loop against the portable one: the same bytes, errors and
// error offsets on valid, damaged and kept fuzz streams, through the ring and direct reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/compression/internal/InflateFastLoop.h"
#include "framework/core/CpuFeatures.h"
#include "tests/framework/compression/CompressionTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::compression;
using morvel::CompressionFormat;
namespace inflate = morvel::detail::inflate;

Decoded decodeWith(const inflate::FastLoops& loops, const Bytes& input, CompressionFormat format, size_t readSize) {
    const inflate::FastLoops* const before = inflate::fastLoopsForNewDecoders();
    inflate::fastLoopsForNewDecoders() = &loops;
    Decoded d = decode(input, format, readSize);
    inflate::fastLoopsForNewDecoders() = before;
    return d;
}

void expectSameDecoding(const Bytes& input, CompressionFormat format, const std::string& what) {
    // 65536-byte reads go straight to the destination; 700-byte ones through the ring.
    for (size_t readSize : {size_t(65536), size_t(700)}) {
        const Decoded portable = decodeWith(inflate::kPortableLoops, input, format, readSize);
        const Decoded bmi2 = decodeWith(inflate::kBmi2Loops, input, format, readSize);
        ASSERT_EQ(portable.bytes, bmi2.bytes) << what << ", reads of " << readSize;
        ASSERT_EQ(portable.failed, bmi2.failed) << what;
        ASSERT_EQ(portable.error, bmi2.error) << what;
        ASSERT_EQ(portable.errorOffset, bmi2.errorOffset) << what;
    }
}

class InflateFastLoop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!morvel::cpuFeatures().bmi2)
            GTEST_SKIP() << "this CPU has no BMI2";
    }
};

TEST_F(InflateFastLoop, Bmi2MatchesPortableOnValidAndDamagedStreams) {
    const Bytes streams[] = {
        encode(text(300000), 6, CompressionFormat::zlib),
        encode(imageRows(200000), 1, CompressionFormat::gzip),
        encode(imageRows(200000), 9, CompressionFormat::raw, 0, morvel::DeflateStrategy::filtered),
        encode(randomBytes(100000, 7), 6, CompressionFormat::raw),
        encode(Bytes(150000, 'q'), 9, CompressionFormat::zlib),
    };
    int index = 0;
    for (const Bytes& stream : streams) {
        const std::string name = "stream " + std::to_string(index++);
        expectSameDecoding(stream, CompressionFormat::detect, name);
        // Flips spread over the whole stream reach every error of the loop, and the cuts end it
        // inside a code.
        for (size_t at = 3; at < stream.size(); at += stream.size() / 40 + 1) {
            Bytes damaged = stream;
            damaged[at] ^= uint8_t(1u << (at % 8));
            expectSameDecoding(damaged, CompressionFormat::detect, name + " flipped at " + std::to_string(at));
            expectSameDecoding(Bytes(stream.begin(), stream.begin() + std::ptrdiff_t(at)), CompressionFormat::detect,
                               name + " cut at " + std::to_string(at));
        }
    }
}

TEST_F(InflateFastLoop, Bmi2MatchesPortableOnTheKeptFuzzInputs) {
    const auto inputs = filesIn(dataDir() / "fuzz" / "inflate");
    ASSERT_FALSE(inputs.empty());
    for (const auto& path : inputs) {
        const std::string bytes = readFile(path);
        for (auto format :
             {CompressionFormat::raw, CompressionFormat::zlib, CompressionFormat::gzip, CompressionFormat::detect})
            expectSameDecoding(Bytes(bytes.begin(), bytes.end()), format, path.filename().string());
    }
}

}  // namespace
