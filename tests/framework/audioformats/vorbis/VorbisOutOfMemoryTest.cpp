// Running out of memory at any allocation while opening or reading Ogg Vorbis is a clean
// failure: "Ogg Vorbis: out of memory" from the factory, or a short read.
#include <gtest/gtest.h>

#include "framework/audioformats/vorbis/OggVorbisFormat.h"
#include "framework/core/Result.h"
#include "tests/framework/audioformats/AudioTestUtil.h"
#include "tests/support/FailingAllocator.h"

namespace {

using namespace ardel::test;
namespace alloc = ardel::test::alloc;

TEST(VorbisOutOfMemory, OpeningAndReadingFailCleanlyAtEveryAllocation) {
    // The test's own allocations may fail too: those count as running out of memory, while
    // whatever the reader throws escapes and fails the test.
    const auto decode = [](const std::string& bytes) {
        using R = morvel::Result<std::vector<float>>;
        const auto outOfMemory = [] { return R::fail("Ogg Vorbis: out of memory"); };
        std::unique_ptr<morvel::formats::InputStream> stream;
        try {
            stream = audio::memoryStream(audio::bytesOf(bytes));
        } catch (const std::bad_alloc&) {
            return outOfMemory();
        }
        auto result = morvel::OggVorbisFormat().createReader(std::move(stream));
        if (!result)
            return R::fail(result.getError());
        auto& reader = *result.getValue();
        std::vector<std::vector<float>> planes;
        std::vector<float*> dest;
        std::vector<float> all;
        try {
            planes.assign(size_t(reader.numChannels), std::vector<float>(1000));
            for (auto& plane : planes)
                dest.push_back(plane.data());
            all.reserve(size_t(reader.lengthInSamples) * planes.size());
        } catch (const std::bad_alloc&) {
            return outOfMemory();
        }
        for (std::uint64_t at = 0; at < reader.lengthInSamples;) {
            const size_t want = size_t(std::min<std::uint64_t>(1000, reader.lengthInSamples - at));
            const size_t got = reader.readPlanarFloat(dest.data(), at, want);
            // A reader that ran out of memory delivers fewer frames than asked (and stays usable).
            if (got != want)
                return outOfMemory();
            for (const auto& plane : planes)
                all.insert(all.end(), plane.begin(), plane.begin() + std::ptrdiff_t(got));
            at += got;
        }
        return R::ok(std::move(all));
    };
    alloc::expectAllocationFailuresReportedForKeptInputs("ogg_vorbis", decode, "Ogg Vorbis: out of memory",
                                                         [](const auto& a, const auto& b) { return a == b; });
}

}  // namespace

namespace {

// Writing: a failed allocation while the writer is made is "Ogg Vorbis: out of memory"; one
// while writing or finishing is a latched failure. Never a crash, and never success.
TEST(VorbisOutOfMemory, WritingFailsCleanlyAtSampledAllocations) {
    const float samples[3000] = {0.25f, -0.5f, 0.75f};
    const float* channels[2] = {samples, samples};
    const auto attempt = [&](long failAt) {
        auto stream = std::make_unique<audio::MemoryOutputStream>();
        morvel::WriterOptions options;
        options.numChannels = 2;
        alloc::failAt(failAt);
        auto result = morvel::OggVorbisFormat().createWriter(std::move(stream), options);
        bool ok = false;
        if (result) {
            ok = result.getValue()->write(channels, 3000);
            ok = result.getValue()->finish() && ok;
        } else {
            EXPECT_EQ(result.getError().toStdString(), "Ogg Vorbis: out of memory");
        }
        result = morvel::AudioWriterResult::fail("done");
        const bool failed = alloc::failureHappened();
        alloc::failAt(-1);
        return std::pair{ok, failed};
    };
    const size_t before = alloc::allocationCount();
    ASSERT_EQ(attempt(-1), std::pair(true, false));
    const auto total = long(alloc::allocationCount() - before);
    // Every allocation of the first hundred (the writer and its books), then a sample across
    // the rest.
    for (long n = 0; n < total; n += n < 100 ? 1 : std::max(1L, total / 300)) {
        const auto [ok, failed] = attempt(n);
        EXPECT_FALSE(ok && failed) << n;
    }
}

}  // namespace
