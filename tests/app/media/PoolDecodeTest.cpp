// Decode jobs: where sound is kept in memory and where it is streamed, lengths that a damaged
// header claims, and results of jobs whose item has changed meanwhile
// (a clear or a relink while the old file is still being read).
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "app/media/MediaLimits.h"
#include "app/media/MediaPool.h"
#include "tests/app/media/MediaTestSupport.h"
#include "tests/framework/system/LoopPump.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test::media;
using ardel::MediaPool;
using morvel::String;

std::int32_t importSynthetic(MediaPool& pool, const Synthetic& spec, std::int32_t id = 0) {
    const auto path = writeSynthetic(scratch() / ("synthetic" + std::to_string(spec.seed) + ".wav"), spec);
    String error;
    const std::int32_t got = pool.importFile(text(path), error, id);
    EXPECT_NE(got, 0) << error.toStdString();
    return got;
}

enum class Kept { memory, streamed, refused };

struct Boundary {
    const char* what;
    double rate;
    std::uint64_t frames;
    int channels;
    double threshold;
    Kept kept;
};

TEST(DecodeBoundary, MemoryStreamedOrRefused) {
    // clang-format off
    const Boundary cases[] = {
        {"exactly 120 s at 48 kHz", 48000, 5760000, 2, 120.0, Kept::memory},
        {"one frame more", 48000, 5760001, 1, 120.0, Kept::streamed},
        {"a threshold of 0 never streams by length", 48000, 5760001, 1, 0.0, Kept::memory},
        {"nor does a negative one", 48000, 5760001, 1, -5.0, Kept::memory},
        {"a rate of 4e9 with more frames than memory holds", 4e9, ardel::media::kMaxMemoryFrames + 1, 1, 120.0,
         Kept::streamed},
        {"a rate of 0 counts as 1 Hz", 0, 1000, 2, 120.0, Kept::streamed},
        {"a length past the limit", 48000, ardel::media::kMaxFrames + 1, 2, 120.0, Kept::refused},
        {"a header claiming 2^40 frames", 44100, std::uint64_t(1) << 40, 2, 120.0, Kept::refused},
    };
    // clang-format on
    int seed = 40;
    for (const Boundary& c : cases) {
        SCOPED_TRACE(c.what);
        MediaPool pool;
        pool.streamThreshold = c.threshold;
        Synthetic spec;
        spec.seed = seed++;
        spec.rate = c.rate;
        spec.frames = c.frames;
        spec.channels = c.channels;
        if (c.kept == Kept::refused) {
            // Refused at the import, so that no clip takes the claimed length.
            const auto path = writeSynthetic(scratch() / ("synthetic" + std::to_string(spec.seed) + ".wav"), spec);
            String error;
            EXPECT_EQ(pool.importFile(text(path), error), 0);
            EXPECT_EQ(error, "Could not read audio file: its length is past the longest a file may have");
            continue;
        }
        const std::int32_t id = importSynthetic(pool, spec);
        ASSERT_TRUE(waitForDecode(pool, id));
        const auto data = pool.audio(id);
        const auto record = pool.info(id);
        ASSERT_TRUE(record);
        EXPECT_TRUE(record->hasAudio);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->frames(), c.frames);
        EXPECT_EQ(bool(data->stream), c.kept == Kept::streamed);
        EXPECT_EQ(data->left.size(), c.kept == Kept::memory ? c.frames : 0u);
        EXPECT_EQ(data->peakMax.size(), ardel::AudioData::peakCount(c.frames));
        EXPECT_EQ(record->duration, c.rate > 0 ? double(c.frames) / c.rate : 0.0);
        // The last frame, through the path the sound is kept on.
        float left = 9, right = 9;
        data->read(std::int64_t(c.frames) - 1, 1, &left, &right);
        EXPECT_EQ(left, syntheticSample(spec.seed, 0, c.frames - 1));
        EXPECT_EQ(right, syntheticSample(spec.seed, c.channels == 1 ? 0 : 1, c.frames - 1));
    }
}

// Real files whose headers claim more than any file holds: a FLAC total of 2^36 − 1 samples,
// an Ogg granule position near 2^63 (the page's checksum made again). The readers take the
// length the stream holds instead: the file imports at its true length, as the undamaged one.
struct DamagedHeader {
    const char* fixture;
    const char* format;
    const char* patch;  // Python, given the file to read and the file to write
};
// clang-format off
const DamagedHeader kDamagedHeaders[] = {
    {"flac", "FLAC",
     "import sys\n"
     "data = bytearray(open(sys.argv[1], 'rb').read())\n"
     "assert data[:4] == b'fLaC' and data[4] & 0x7F == 0\n"
     "packed = int.from_bytes(data[18:26], 'big') | ((1 << 36) - 1)\n"
     "data[18:26] = packed.to_bytes(8, 'big')\n"
     "open(sys.argv[2], 'wb').write(data)\n"},
    {"ogg", "Vorbis",
     "import sys, struct\n"
     "data = bytearray(open(sys.argv[1], 'rb').read())\n"
     "pos = data.rfind(b'OggS')\n"
     "struct.pack_into('<q', data, pos + 6, (1 << 63) - 16)\n"
     "struct.pack_into('<I', data, pos + 22, 0)\n"
     "def crc(b):\n"
     "    c = 0\n"
     "    for x in b:\n"
     "        c ^= x << 24\n"
     "        for _ in range(8):\n"
     "            c = (((c << 1) ^ 0x04C11DB7) if c & 0x80000000 else c << 1) & 0xFFFFFFFF\n"
     "    return c\n"
     "segments = data[pos + 26]\n"
     "end = pos + 27 + segments + sum(data[pos + 27:pos + 27 + segments])\n"
     "struct.pack_into('<I', data, pos + 22, crc(data[pos:end]))\n"
     "open(sys.argv[2], 'wb').write(data)\n"},
};
// clang-format on

TEST(DecodeBoundary, DamagedHeadersOfRealFilesImportAtTheirTrueLength) {
    for (const DamagedHeader& c : kDamagedHeaders) {
        SCOPED_TRACE(c.fixture);
        const auto source = fixture(c.fixture);
        ASSERT_TRUE(formatRegistered(c.format));
        if (source.empty()) {
            std::cout << "the tool that makes " << c.fixture << " is missing: skipped\n";
            continue;
        }
        const auto damaged = scratch() / (std::string("damaged-") + source.filename().string());
        const auto patched = ardel::test::runPython(c.patch, {source.string(), damaged.string()});
        ASSERT_EQ(patched.exitCode, 0) << patched.output;
        MediaPool pool;
        String error;
        const std::int32_t whole = pool.importFile(text(source), error);
        const std::int32_t id = pool.importFile(text(damaged), error);
        ASSERT_NE(id, 0) << error.toStdString();
        // At most the undamaged length: the Ogg file's last page no longer counts.
        EXPECT_GT(pool.info(id)->duration, 0.0);
        EXPECT_LE(pool.info(id)->duration, pool.info(whole)->duration);
        ASSERT_TRUE(waitForDecode(pool, id));
        ASSERT_TRUE(waitForDecode(pool, whole));
        ASSERT_TRUE(pool.audio(id));
        EXPECT_LE(pool.audio(id)->frames(), pool.audio(whole)->frames());
    }
}

// Holds the second decode worker with a job on `latch`, lets the first finish the job held on
// `running`, and returns once a job queued after that one has started: the old job is then done.
void finishHeldJob(MediaPool& pool, int running, int latch, int seed) {
    importSynthetic(pool, {.seed = seed, .latch = latch});
    ASSERT_TRUE(waitUntilHeld(latch, 1));
    openLatch(running);
    importSynthetic(pool, {.seed = seed + 1});
    ASSERT_TRUE(ardel::test::pumpUntil([&] { return readersMade(seed + 1) >= 2; }));  // measured, then decoded
}

TEST(StaleDecodes, AJobFinishingAfterClearDoesNotGiveItsSoundToTheNewItem) {
    MediaPool pool;
    const LatchOpener opener{60, 61};
    EXPECT_EQ(importSynthetic(pool, {.frames = 1000, .seed = 60, .latch = 60}), 1);
    ASSERT_TRUE(waitUntilHeld(60, 1));  // the old item's sound is being read
    pool.clear();

    EXPECT_EQ(importSynthetic(pool, {.frames = 2000, .seed = 62}), 1);
    ASSERT_TRUE(waitForDecode(pool, 1));
    finishHeldJob(pool, 60, 61, 63);

    const auto data = pool.audio(1);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->frames(), 2000u);
    EXPECT_EQ(data->left[5], syntheticSample(62, 0, 5));
    EXPECT_EQ(pool.info(1)->duration, 2000.0 / 48000.0);
}

TEST(StaleDecodes, ARelinkWhileTheOldFileIsReadKeepsTheNewSound) {
    MediaPool pool;
    const LatchOpener opener{65, 66};
    const std::int32_t id = importSynthetic(pool, {.frames = 1000, .seed = 65, .latch = 65});
    ASSERT_TRUE(waitUntilHeld(65, 1));
    String error;
    const auto relinked = writeSynthetic(scratch() / "relinked.wav", {.frames = 3000, .seed = 67});
    ASSERT_TRUE(pool.relink(id, text(relinked), error));
    ASSERT_TRUE(waitForDecode(pool, id));
    finishHeldJob(pool, 65, 66, 68);

    const auto data = pool.audio(id);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->frames(), 3000u);
    EXPECT_EQ(data->right[7], syntheticSample(67, 1, 7));
    EXPECT_FALSE(pool.audioPending(id));
}

TEST(StaleDecodes, ClearDropsQueuedDecodes) {
    MediaPool pool;
    const LatchOpener opener{70};
    for (int seed : {70, 71})
        importSynthetic(pool, {.seed = seed, .latch = 70});
    ASSERT_TRUE(waitUntilHeld(70, 2));
    importSynthetic(pool, {.seed = 72});  // measured; its decode waits for a worker
    pool.clear();
    openLatch(70);
    const std::int32_t id = importSynthetic(pool, {.seed = 73});
    ASSERT_TRUE(waitForDecode(pool, id));
    EXPECT_EQ(readersMade(72), 1);  // the measurement only
}

}  // namespace
