// Lining clips up by their audio, on speech and noise bursts made with espeak-ng and sox: the
// envelope against a numpy model, the correlation against scipy, the transform against
// numpy.fft, plans with their offsets and reasons, and the moves of each link group.
#include "app/audio/AudioSync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "app/audio/internal/SyncFft.h"
#include "app/base/Log.h"
#include "app/media/MediaPool.h"
#include "tests/app/audio/MixTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::sync;
using ardel::test::mix::audioClip;

void writeFloats(const std::filesystem::path& path, const float* data, std::size_t count) {
    ardel::test::writeFile(path, std::string(reinterpret_cast<const char*>(data), count * sizeof(float)));
}

std::string check(const std::vector<std::string>& args) {
    return ardel::test::runPythonScript("app/audio/sync_check.py", args).output;
}

// The fixture files, made once, and a pool holding them decoded.
class Fixtures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!ardel::test::haveProgram("sox") || !ardel::test::haveProgram("espeak-ng") ||
            !ardel::test::havePythonModules({"numpy", "scipy"}))
            return;
        dir_ = new ardel::test::TempDir;
        const auto made = ardel::test::runPythonScript("app/audio/sync_fixtures.py", {dir_->path().string()});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        pool_ = new MediaPool;
        for (const char* name : {"reference", "delayed", "delayed441", "unrelated", "silence"}) {
            morvel::String error;
            const std::int32_t id = pool_->importFile(morvel::String(path(name).string()), error);
            ASSERT_GT(id, 0) << error.toStdString();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (pool_->audioPending(id) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_NE(pool_->audio(id), nullptr) << name;
            media_[name] = id;
        }
    }
    static void TearDownTestSuite() {
        delete pool_;
        delete dir_;
        pool_ = nullptr;
        dir_ = nullptr;
        media_.clear();
    }
    void SetUp() override {
        if (!pool_ || media_.size() != 5)
            GTEST_SKIP() << "needs sox, espeak-ng, numpy and scipy";
    }

    static std::filesystem::path path(const std::string& name) { return *dir_ / (name + ".wav"); }
    static std::int32_t media(const std::string& name) { return media_.at(name); }
    static const AudioData& audio(const std::string& name) { return *pool_->audio(media(name)); }
    static Envelope envelopeOf(const std::string& name) { return envelope(audio(name), 0, 1e9, kMaxAnalysedSeconds); }

    // An audio clip of the whole fixture (dur frames at fps) on the given audio track.
    static Clip clipOf(std::int32_t id, const std::string& name, std::int64_t start, double fps) {
        Clip c = audioClip(id, media(name), start, std::int64_t(audio(name).frames() / audio(name).sampleRate * fps));
        c.name = morvel::String(name);
        return c;
    }

    static inline ardel::test::TempDir* dir_ = nullptr;
    static inline MediaPool* pool_ = nullptr;
    static inline std::map<std::string, std::int32_t> media_;
};

using Envelopes = Fixtures;
using Correlations = Fixtures;
using Plans = Fixtures;

TEST_F(Envelopes, MatchANumpyModelOfTheSamples) {
    struct Case {
        const char* file;
        double from, to, maxLength;
        std::size_t values;  // 0: not checked
    };
    const Case cases[] = {
        {"reference", 0.0, 1e9, 900.0, 2740},  // 657,724 frames in hops of 240
        {"delayed441", 1.5, 6.0, 900.0, 897},  // 4.5 s in hops of 221
        {"delayed", -3.0, 9.0, 2.5, 500},      // from before the start; cut to 2.5 s
        {"delayed", 14.0, 20.0, 900.0, 0},     // past the end: cut at the end
        {"reference", 2.0, 2.042, 900.0, 8},   // the fewest hops
        {"reference", 2.0, 2.038, 900.0, 0},   // 7 hops: none
        {"reference", 5.0, 4.0, 900.0, 0},     // to before from
    };
    for (const Case& c : cases) {
        const Envelope e = envelope(audio(c.file), c.from, c.to, c.maxLength);
        if (c.values) {
            EXPECT_EQ(e.size(), c.values) << c.file << " " << c.from;
        }
        const auto ours = *dir_ / "envelope.f32";
        writeFloats(ours, e.data(), e.size());
        EXPECT_EQ(check({"envelope", path(c.file).string(), fmt::format("{}", c.from), fmt::format("{}", c.to),
                         fmt::format("{}", c.maxLength), ours.string()}),
                  "ok\n")
            << c.file << " " << c.from;
    }
    AudioData none;
    none.sampleRate = 0.0;
    none.left.assign(48000, 0.5f);
    none.right = none.left;
    EXPECT_TRUE(envelope(none, 0, 1, 900).empty());
    EXPECT_TRUE(envelope(AudioData(), 0, 1, 900).empty());
}

TEST_F(Correlations, TheBestLagIsScipysAndPeakAndPearsonAreNumpys) {
    const Envelope reference = envelopeOf("reference");
    for (const char* other : {"delayed", "delayed441", "unrelated"}) {
        const Envelope e = envelopeOf(other);
        const auto found = correlate(reference, e, kEnvelopeRate);
        ASSERT_TRUE(found.has_value()) << other;
        const auto a = *dir_ / "a.f32", b = *dir_ / "b.f32";
        writeFloats(a, reference.data(), reference.size());
        writeFloats(b, e.data(), e.size());
        EXPECT_EQ(check({"correlate", a.string(), b.string(), fmt::format("{}", std::lround(found->offset * 200)),
                         fmt::format("{:.17g}", found->peak), fmt::format("{:.17g}", found->correlation)}),
                  "ok\n")
            << other;
        if (std::string(other) != "unrelated") {
            // Hops of 221 frames at 44.1 kHz last 5.011 ms but count as 5: that copy's contour
            // runs 0.2 % slow against the reference's, and its best lag lands a little short.
            EXPECT_NEAR(found->offset, std::string(other) == "delayed" ? -1.234 : -1.215, 0.0051) << other;
            EXPECT_GE(found->peak, kMinPeak) << other;
            EXPECT_GE(found->correlation, kMinCorrelation) << other;
        } else {
            EXPECT_TRUE(found->peak < kMinPeak || found->correlation < kMinCorrelation);
        }
    }
}

TEST(Correlation, ShortOrSilentEnvelopes) {
    // 207 against 207 values admits the 15 lags that overlap by 200 or more; 208 admits 17.
    EXPECT_FALSE(correlate(Envelope(63, 1.0f), Envelope(500, 1.0f), 200).has_value());
    EXPECT_FALSE(correlate(Envelope(207, 1.0f), Envelope(207, 1.0f), 200).has_value());
    EXPECT_TRUE(correlate(Envelope(208, 1.0f), Envelope(208, 1.0f), 200).has_value());
    EXPECT_FALSE(correlate(Envelope(500, 1.0f), Envelope(500, 1.0f), 0).has_value());

    const auto silent = correlate(Envelope(500, 0.0f), Envelope(400, 0.0f), 200);
    ASSERT_TRUE(silent.has_value());
    EXPECT_EQ(silent->peak, 0.0);
    EXPECT_EQ(silent->correlation, 0.0);
    // Every lag ties at 0: the earliest admitted one, 200 values before the start, wins.
    EXPECT_EQ(silent->offset, -1.0);
}

TEST(SyncFft, MatchesNumpyUpToTwoToTheNineteen) {
    if (!ardel::test::havePythonModules({"numpy", "scipy"}))
        GTEST_SKIP() << "needs numpy and scipy";
    ardel::test::TempDir dir;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (const std::size_t n :
         {std::size_t(2), std::size_t(16), std::size_t(1) << 14, std::size_t(1) << 16, std::size_t(1) << 19})
        for (const bool inverse : {false, true}) {
            std::vector<std::complex<float>> data(n);
            for (auto& x : data)
                x = {value(random), value(random)};
            writeFloats(dir / "in.f32", reinterpret_cast<const float*>(data.data()), 2 * n);
            fft(data, inverse);
            writeFloats(dir / "out.f32", reinterpret_cast<const float*>(data.data()), 2 * n);
            const std::string error =
                check({"fft", (dir / "in.f32").string(), (dir / "out.f32").string(), inverse ? "inverse" : "forward"});
            EXPECT_LT(std::stod(error), n < (std::size_t(1) << 16) ? 1e-4 : 2.5e-4) << n << " " << inverse;
        }
    std::vector<std::complex<float>> one = {{0.25f, -2.0f}};
    fft(one, false);
    EXPECT_EQ(one[0], std::complex<float>(0.25f, -2.0f));
}

// A sequence with one video track and four audio tracks.
Sequence tracks(double fps) {
    Sequence s = ardel::test::mix::sequence(4, fps);
    Track v;
    v.id = 10;
    s.video.push_back(v);
    return s;
}

TEST_F(Plans, TheDelayedCopyLinesUpWithinAFrame) {
    ardel::test::TempDir logs;
    log::start(morvel::File(morvel::String((logs / "sync.log").string())));
    for (const double fps : {25.0, 30000.0 / 1001.0, 60.0})
        for (const char* copy : {"delayed", "delayed441"}) {
            Sequence s = tracks(fps);
            s.audio[0].clips.push_back(clipOf(1, "reference", 200, fps));
            s.audio[1].clips.push_back(clipOf(2, copy, 200, fps));
            const Plan p = plan(s, *pool_, {2, 1});
            EXPECT_EQ(p.reference, 1);
            EXPECT_EQ(p.shift, 0);
            EXPECT_TRUE(p.skipped.empty());
            ASSERT_EQ(p.moves.size(), 1u) << copy << " " << fps;
            const std::int64_t want = -std::lround(1.234 * fps);
            EXPECT_NEAR(double(p.moves[0].offset), double(want), 1.0) << copy << " " << fps;
            EXPECT_GE(p.moves[0].peak, kMinPeak);
            EXPECT_EQ(apply(s, p), 1);
            EXPECT_EQ(s.audio[1].clips[0].start, 200 + p.moves[0].offset);
        }
    log::stop();
    // At 25 fps: 373 and 342 frames of 8 envelope values.
    EXPECT_NE(ardel::test::readFile(logs / "sync.log")
                  .find("Synchronize: 'delayed' against 'reference': 2984 envelope points vs 2736, offset -1.2"),
              std::string::npos);
}

TEST_F(Plans, ReasonsForTheClipsLeftWhereTheyAre) {
    const double fps = 25.0;
    Sequence s = tracks(fps);
    s.audio[0].clips.push_back(clipOf(1, "reference", 0, fps));
    s.audio[0].clips.push_back(clipOf(2, "delayed", 400, fps));  // same track, later
    Clip fast = clipOf(3, "delayed", 0, fps);
    fast.speed = 2.0;
    Clip remapped = clipOf(4, "delayed", 400, fps);
    remapped.effects.push_back(Effect::make(EffectType::timeRemapping));
    s.audio[1].clips = {fast, remapped};
    Clip missing = clipOf(5, "delayed", 0, fps);
    missing.media = 99;
    Clip reversed = clipOf(9, "delayed", 700, fps);
    reversed.reversed = true;
    s.audio[2].clips = {missing, clipOf(6, "unrelated", 300, fps), clipOf(7, "silence", 600, fps), reversed};
    Clip held = clipOf(8, "delayed", 0, fps);
    held.hold = 1.0;
    held.kind = ClipKind::video;  // not an audio clip: not a candidate
    s.video[0].clips.push_back(held);

    const Plan p = plan(s, *pool_, {9, 8, 7, 6, 5, 4, 3, 2, 1, 1});
    EXPECT_EQ(p.reference, 1);
    EXPECT_TRUE(p.moves.empty());
    const std::vector<morvel::String> want = {
        "delayed: on the same track as the reference",
        "delayed: speed is not 100%",
        "delayed: speed is not 100%",
        "delayed: its audio is not loaded",
        "unrelated: no matching audio found",
        "silence: no matching audio found",
        "delayed: speed is not 100%",
    };
    EXPECT_EQ(p.skipped, want);

    // A reference that cannot be used ends the plan with its own line.
    Sequence slow = s;
    slow.audio[0].clips[0].speed = 0.5;
    const Plan q = plan(slow, *pool_, {1, 3, 6});
    EXPECT_EQ(q.reference, 0);
    EXPECT_TRUE(q.moves.empty());
    EXPECT_EQ(q.skipped, std::vector<morvel::String>{"reference: speed is not 100%"});

    // One audio clip, or none: an empty plan.
    for (const std::vector<std::int32_t>& ids : {std::vector<std::int32_t>{1, 8}, std::vector<std::int32_t>{8, 42}}) {
        const Plan empty = plan(s, *pool_, ids);
        EXPECT_EQ(empty.reference, 0);
        EXPECT_TRUE(empty.moves.empty() && empty.skipped.empty());
    }
}

TEST_F(Plans, AStartBeforeFrameZeroShiftsEveryGroupRight) {
    const double fps = 25.0;
    Sequence s = tracks(fps);
    s.audio[0].clips.push_back(clipOf(1, "reference", 10, fps));
    Clip copy = clipOf(2, "delayed", 20, fps);
    copy.link = 5;
    Clip picture = clipOf(3, "delayed", 15, fps);  // linked picture, earlier than its sound
    picture.kind = ClipKind::video;
    picture.link = 5;
    s.audio[1].clips.push_back(copy);
    s.video[0].clips.push_back(picture);
    const Plan p = plan(s, *pool_, {1, 2});
    ASSERT_EQ(p.moves.size(), 1u);
    const std::int64_t offset = p.moves[0].offset;  // about 10 - 31 - 20
    EXPECT_NEAR(double(offset), -41.0, 1.0);
    EXPECT_EQ(p.shift, -(15 + offset));
    EXPECT_EQ(apply(s, p), 1);
    EXPECT_EQ(s.video[0].clips[0].start, 0);
    EXPECT_EQ(s.audio[1].clips[0].start, 5);
    EXPECT_EQ(s.audio[0].clips[0].start, 10 + p.shift);
}

// Applying hand-made plans: each link group moves once, the reference's by the shift alone.
TEST(SyncApply, EachLinkGroupMovesOnce) {
    struct Case {
        const char* name;
        std::vector<Plan::Move> moves;
        std::int64_t shift;
        std::map<std::int32_t, std::int64_t> after;  // clip id to its start
        int placed;
    };
    // Before: reference 1 on A1 at 100, linked to its other channel 2 on A2 at 100; a
    // recording whose channels 3 (A3 at 300) and 4 (A4 at 300) are linked.
    const std::map<std::int32_t, std::int64_t> before = {{1, 100}, {2, 100}, {3, 300}, {4, 300}};
    const Case cases[] = {
        {"a linked pair, both matched", {{3, -120, 5}, {4, -120, 5}}, 0, {{1, 100}, {2, 100}, {3, 180}, {4, 180}}, 2},
        {"a linked pair, a frame apart", {{3, -120, 5}, {4, -119, 5}}, 0, {{1, 100}, {2, 100}, {3, 180}, {4, 180}}, 1},
        {"linked to the reference, in sync", {{2, 0, 5}, {3, -120, 5}}, 0, {{1, 100}, {2, 100}, {3, 180}, {4, 180}}, 2},
        {"linked to the reference, off", {{2, -3, 5}}, 0, before, 0},
        {"a shift", {{3, -350, 5}, {2, 0, 5}}, 50, {{1, 150}, {2, 150}, {3, 0}, {4, 0}}, 2},
        {"already in sync", {{3, 0, 5}}, 0, before, 1},
    };
    for (const Case& c : cases) {
        Sequence s = tracks(25.0);
        Clip one = audioClip(1, 1, 100, 50), two = audioClip(2, 1, 100, 50);
        Clip three = audioClip(3, 1, 300, 50), four = audioClip(4, 1, 300, 50);
        one.link = two.link = 7;
        three.link = four.link = 8;
        s.audio[0].clips = {one};
        s.audio[1].clips = {two};
        s.audio[2].clips = {three};
        s.audio[3].clips = {four};
        Plan p;
        p.reference = 1;
        p.moves = c.moves;
        p.shift = c.shift;
        EXPECT_EQ(apply(s, p), c.placed) << c.name;
        for (const auto& [id, start] : c.after)
            EXPECT_EQ(s.clip(id)->start, start) << c.name << ", clip " << id;
    }
}

}  // namespace
