// Running out of memory at any allocation while opening, reading or writing FLAC is a clean
// failure: "FLAC: out of memory" from the factory, a short read, or a latched write failure.
#include <gtest/gtest.h>

#include "framework/audioformats/flac/FlacFormat.h"
#include "tests/framework/audioformats/flac/FlacTestUtil.h"
#include "tests/support/FailingAllocator.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::flac;
namespace alloc = ardel::test::alloc;

TEST(FlacOutOfMemory, OpeningAndReadingFailCleanlyAtEveryAllocation) {
    const morvel::FlacFormat format;
    // A seek table, an ID3 tag, and a total to be counted at opening.
    for (const char* name : {"stereo16.flac", "id3.flac", "nototal.flac"}) {
        const Bytes file = audio::bytesOf(readFile(dataDir() / "fuzz" / "flac" / name));
        bool opened = false;
        std::vector<std::int32_t> left(3000), right(3000);
        std::int32_t* dest[2] = {left.data(), right.data()};
        // Each round lets a later allocation fail until opening gets through. The limit of 500
        // ends the loop if it never does, and the check after it then reports that.
        for (long n = 0; !opened && n < 500; ++n) {
            // The stream is made before the failure is armed, so the count starts with the
            // reader's own allocations.
            auto stream = audio::memoryStream(file);
            alloc::failAt(n);
            auto result = format.createReader(std::move(stream));
            if (result) {
                opened = true;
                // The failure is still armed here, so this first read may run into it and come
                // back short.
                EXPECT_LE(result.getValue()->readPlanarInt(dest, 100, 2000), 2000u);
            }
            // Disarmed before the checks, because building strings and test messages allocates
            // too.
            alloc::failAt(-1);
            if (!result) {
                EXPECT_EQ(result.getError().toStdString(), "FLAC: out of memory") << name << " at " << n;
            }
        }
        EXPECT_TRUE(opened) << name;
        for (long n = 0; n < 40; ++n) {
            // Opened with no failure armed, so that here it falls within the reads.
            auto reader = format.createReader(audio::memoryStream(file)).takeValue();
            alloc::failAt(n);
            const size_t got = reader->readPlanarInt(dest, 2500, 400);
            // A read from the start after one that may have failed: the reader must remain usable.
            // The count is the full size of the buffers.
            const size_t back = reader->readPlanarInt(dest, 0, 3000);
            alloc::failAt(-1);
            EXPECT_LE(got, 400u);
            EXPECT_LE(back, 3000u);
        }
    }
}

TEST(FlacOutOfMemory, WritingLatchesTheFailure) {
    morvel::WriterOptions options;
    // Tags, a cue and a loop are set so that writing the metadata allocates as well.
    options.metadata.set("title", "Take");
    options.metadata.cues = {{1, 10, "cue"}};
    options.metadata.loops.push_back({10, 20});
    const Pcm pcm = testSignal(2, 16, 5000);
    std::vector<std::int32_t> left(5000), right(5000);
    for (size_t i = 0; i < 5000; ++i) {
        left[i] = pcm.samples[2 * i] << 16;
        right[i] = pcm.samples[2 * i + 1] << 16;
    }
    const std::int32_t* channels[2] = {left.data(), right.data()};
    bool wrote = false;
    for (long n = 0; !wrote && n < 1000; ++n) {
        auto stream = std::make_unique<MemoryOutputStream>();
        // The writer owns the stream; this pointer holds as long as result does, which is to the
        // end of the round.
        MemoryOutputStream* sink = stream.get();
        alloc::failAt(n);
        auto result = morvel::FlacFormat().createWriter(std::move(stream), options);
        // A step runs only if the one before it succeeded, so ok means that the whole file was
        // written.
        const bool ok = result && result.getValue()->writeInt(channels, 5000) && result.getValue()->finish();
        alloc::failAt(-1);
        if (!result) {
            EXPECT_EQ(result.getError().toStdString(), "FLAC: out of memory") << n;
        }
        if (ok) {
            // The first round without a failure ends the loop, and its file must decode to the
            // input.
            wrote = true;
            auto reader = openFlac(sink->bytes);
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(readAllRightAligned(*reader), pcm.samples);
        }
    }
    EXPECT_TRUE(wrote);
}

}  // namespace
