// Memory running out in a decode job, after the sound was read: for the waveform of sound kept
// in memory, and for the stream of sound that is streamed. The item is left silent, as for a
// file without a reader; the program goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/media/MediaPool.h"
#include "tests/app/media/MediaTestSupport.h"
#include "tests/support/FailingAllocator.h"

namespace {

using namespace ardel::test::media;

TEST(DecodeAllocation, MemoryRunningOutLeavesTheItemSilent) {
    // Armed on the job's thread, for its next allocation: the test thread may still be
    // finishing the import when the job has read its last block.
    afterLastRead = [] { ardel::test::alloc::failOnThisThreadAt(0); };
    for (double threshold : {120.0, 0.5}) {
        SCOPED_TRACE(threshold);
        ardel::MediaPool pool;
        pool.streamThreshold = threshold;
        Synthetic spec;
        spec.seed = threshold > 1 ? 50 : 51;
        spec.frames = 48000;
        spec.callAfterLastRead = true;
        morvel::String error;
        const std::int32_t id = pool.importFile(
            text(writeSynthetic(scratch() / ("oom" + std::to_string(spec.seed) + ".wav"), spec)), error);
        ASSERT_NE(id, 0) << error.toStdString();
        while (pool.audioPending(id))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(ardel::test::alloc::failureHappened());
        ardel::test::alloc::failAt(-1);
        EXPECT_FALSE(pool.audio(id));
        EXPECT_TRUE(pool.info(id)->hasAudio);
    }
    afterLastRead = nullptr;
}

}  // namespace
