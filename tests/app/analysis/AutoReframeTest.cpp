// Auto reframe: the centre of interest against numpy, the subject track along a video (a
// moving box made by ffmpeg), and the Motion keys it leaves on a clip.
#include "app/analysis/AutoReframe.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/analysis/internal/TrackSmoothing.h"
#include "app/model/values/EffectParams.h"
#include "tests/app/analysis/AnalysisTestSupport.h"

namespace ardel {
namespace {

using morvel::Image;

Image noise(int w, int h, std::uint32_t seed) {
    Image image(Image::ARGB, w, h, false);
    const auto bd = image.getBitmapData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            reinterpret_cast<std::uint32_t*>(bd.getLinePointer(y))[x] = 0xff000000u | (seed >> 8);
        }
    return image;
}

// A flat grey picture with a white square of `side` pixels at (left, top).
Image square(int w, int h, int left, int top, int side) {
    Image image = test::filledImage(w, h, 0xff404040);
    const auto bd = image.getBitmapData();
    for (int y = top; y < top + side; ++y)
        std::fill_n(reinterpret_cast<std::uint32_t*>(bd.getLinePointer(y)) + left, side, 0xffffffffu);
    return image;
}

TEST(ReframeGray, WeighsTheStoredBytes) {
    int w = -1, h = -1;
    const std::vector<float> g = gray(test::filledImage(3, 2, 0xff1e140a), w, h);  // R 30, G 20, B 10
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    ASSERT_EQ(g.size(), 6u);
    EXPECT_FLOAT_EQ(g[5], (29 * 10 + 150 * 20 + 77 * 30) / 65536.0f);
    EXPECT_TRUE(gray(test::filledImage(3, 2, 0xffffffff).convertedToFormat(Image::RGB), w, h).empty());
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(InterestCentre, MatchesNumpy) {
    ASSERT_TRUE(test::havePythonModules({"numpy"}));
    struct Case {
        const char* what;
        Image current, previous;
    };
    const Case cases[] = {
        {"detail and motion", noise(37, 23, 1), noise(37, 23, 2)},
        {"a previous picture of another size: detail alone", noise(37, 23, 3), noise(23, 37, 4)},
        {"a square off the centre, moved", square(96, 54, 60, 10, 12), square(96, 54, 52, 14, 12)},
    };
    for (const Case& c : cases) {
        const auto r =
            test::runPythonScript("app/analysis/interest_centre.py",
                                  {std::to_string(c.current.getWidth()), std::to_string(c.current.getHeight()),
                                   std::to_string(c.previous.getWidth()), std::to_string(c.previous.getHeight())},
                                  test::pixelBytes(c.current) + test::pixelBytes(c.previous));
        ASSERT_EQ(r.exitCode, 0) << c.what;
        double x = -1, y = -1;
        std::istringstream(r.output) >> x >> y;
        const morvel::Point<double> centre = interestCentre(c.current, c.previous);
        EXPECT_NEAR(centre.x, x, 1e-5) << c.what;
        EXPECT_NEAR(centre.y, y, 1e-5) << c.what;
    }
}

TEST(InterestCentre, PicturesWithoutInterest) {
    const Image flat = test::filledImage(96, 54, 0xff336699);
    const struct {
        const char* what;
        Image current, previous;
    } cases[] = {
        {"a flat, still picture", flat, flat},
        {"a flat picture without a previous one", flat, Image()},
        {"a picture that is not ARGB", noise(96, 54, 5).convertedToFormat(Image::RGB), noise(96, 54, 6)},
        {"a picture under 3 x 3", noise(2, 54, 7), noise(2, 54, 8)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(interestCentre(c.current, c.previous), (morvel::Point<double>{0.5, 0.5})) << c.what;
}

TEST(InterestCentre, MotionOutweighsDetail) {
    // Two like squares, mirrored about the middle; the right one moves.
    const auto pair = [](int rightLeft) {
        Image image = square(96, 54, 14, 22, 10);
        const auto d = image.getBitmapData();
        for (int y = 22; y < 32; ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(d.getLinePointer(y)) + rightLeft, 10, 0xffffffffu);
        return image;
    };
    EXPECT_NEAR(interestCentre(pair(72), Image()).x, 0.5, 0.01) << "detail alone: the middle";
    EXPECT_GT(interestCentre(pair(72), pair(66)).x, 0.6) << "what moves draws the centre to the right";
}

TEST(SubjectTrack, Smoothing) {
    const auto smoothed = [](std::vector<float> xs) {
        std::vector<ReframePoint> points;
        for (std::size_t i = 0; i < xs.size(); ++i)
            points.push_back({double(i), xs[i], 1 - xs[i]});
        detail::smoothTrack(points);
        std::vector<float> out;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].time, double(i));
            EXPECT_FLOAT_EQ(points[i].y, 1 - points[i].x);
            out.push_back(points[i].x);
        }
        return out;
    };
    const std::vector<float> third = smoothed({0, 1, 0});
    for (float x : third)
        EXPECT_FLOAT_EQ(x, 1.0f / 3);
    // Samples four places from either end see whole windows in both passes: a ramp stays.
    const std::vector<float> ramp = smoothed({0, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_FLOAT_EQ(ramp[4], 4);
    EXPECT_GT(ramp[0], 0.5f) << "the ends average only the samples that exist";
    EXPECT_TRUE(smoothed({}).empty());
}

TEST(SubjectTrack, SamplesTheRange) {
    std::vector<Image> frames;
    for (int i = 0; i < 40; ++i)
        frames.push_back(square(96, 54, 10 + i, 20, 8));
    const auto track = [&frames](double start, double end, double step, const AnalysisProgress& progress = {}) {
        test::MemoryVideoReader::Log log;
        auto reader = std::make_unique<test::MemoryVideoReader>(frames, 20);
        reader->log = &log;
        auto points = subjectTrack(std::move(reader), start, end, step, progress);
        // The reader is told every time it will be asked, exactly.
        EXPECT_TRUE(log.asked.empty() || log.plannedEveryRequest()) << start << " to " << end << " by " << step;
        return points;
    };
    const auto times = [](const std::vector<ReframePoint>& points) {
        std::vector<double> out;
        for (const ReframePoint& p : points)
            out.push_back(p.time);
        return out;
    };
    EXPECT_EQ(times(track(0, 100, 0.5)), (std::vector<double>{0, 0.5, 1, 1.5}));
    EXPECT_EQ(times(track(0.25, 1.3, 0.5)), (std::vector<double>{0.25, 0.75, 1.25}));
    EXPECT_EQ(track(0, 100, 0.001).size(), 40u) << "never finer than a frame";
    EXPECT_EQ(times(track(-0.75, 1, 0.5)), (std::vector<double>{0.25, 0.75})) << "before 0 nothing is decoded";
    EXPECT_TRUE(track(1, 1, 0.25).empty());
    EXPECT_TRUE(track(3, 5, 0.25).empty());
    EXPECT_TRUE(subjectTrack(nullptr, 0, 1, 0.25, {}).empty());

    std::vector<float> seen;
    EXPECT_EQ(track(0, 100, 0.5,
                    [&seen](float f) {
                        seen.push_back(f);
                        return true;
                    })
                  .size(),
              4u);
    EXPECT_EQ(seen, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    int calls = 0;
    EXPECT_TRUE(track(0, 100, 0.5, [&calls](float) { return ++calls < 3; }).empty());
    EXPECT_EQ(calls, 3);
}

TEST(SubjectTrack, FollowsAMovingBox) {
    ASSERT_TRUE(test::haveProgram("ffmpeg"));
    const test::TempDir dir;
    // A white 60 × 60 box on black, its left edge at x = 100·t, for 5 s at 25 frames a second.
    constexpr double kWidth = 960;
    const std::filesystem::path movie = dir / "box.mp4";
    ASSERT_EQ(test::run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-filter_complex",
                         "color=c=black:s=960x540:r=25:d=5[bg];color=c=white:s=60x60:r=25[box];"
                         "[bg][box]overlay=x='100*t':y=240:shortest=1",
                         "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", movie.string()})
                  .exitCode,
              0);
    morvel::String error;
    const std::vector<ReframePoint> points =
        subjectTrack(morvel::VideoReader::open(morvel::String(movie.string()), error), 0, 100, 0.25, {});
    ASSERT_EQ(points.size(), 20u) << error.toStdString();
    const std::vector<ReframePoint> plain =
        subjectTrack(std::make_unique<test::PlainMovieReader>(movie), 0, 100, 0.25, {});
    ASSERT_EQ(plain.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(plain[i].time == points[i].time && plain[i].x == points[i].x && plain[i].y == points[i].y)
            << "the reader's read-ahead changes nothing, at " << points[i].time << " s";
    int calls = 0;
    EXPECT_TRUE(subjectTrack(morvel::VideoReader::open(morvel::String(movie.string()), error), 0, 100, 0.25,
                             [&calls](float) { return ++calls < 3; })
                    .empty())
        << "cancelled while the read-ahead decodes ahead";
    // The smoothing's windows shrink at the ends, where the track trails the box the most
    // (some 0.047 of the width at the last sample).
    for (const ReframePoint& p : points) {
        const double frameStart = std::floor(p.time * 25 + 1e-6) / 25;
        EXPECT_NEAR(p.x, (100 * frameStart + 30) / kWidth, 0.05) << "at " << p.time << " s";
        EXPECT_NEAR(p.y, 270 / 540.0, 0.05) << "at " << p.time << " s";
    }
}

Clip motionClip(std::int64_t dur = 300) {
    Clip clip;
    clip.dur = dur;
    clip.effects.push_back(Effect::make(EffectType::motion));
    return clip;
}

Sequence sequenceOf(int w, int h, double fps = 30) {
    Sequence s;
    s.width = w;
    s.height = h;
    s.fps = fps;
    return s;
}

std::vector<Keyframe> keysOf(const Clip& clip, std::size_t param) {
    return clip.findEffect(EffectType::motion)->params[param].keys;
}

TEST(ApplyReframe, CoversTheFrameAndPansWhereThereIsRoom) {
    struct Case {
        int mediaW, mediaH, seqW, seqH;
        double scale, roomX, roomY;
    };
    const Case cases[] = {
        {1920, 1080, 1080, 1920, 100 * 1920 / 607.5, (1080 * 1920 / 607.5 - 1080) / 2, 0},  // ≈ 316, ≈ 1166.7
        {1920, 1080, 1080, 1080, 100 * 1920 / 1080.0, 420, 0},
        {1080, 1920, 1920, 1080, 100 * 1920 / 607.5, 0, (1080 * 1920 / 607.5 - 1080) / 2},
        {1920, 1080, 1920, 1080, 100, 0, 0},
        {1280, 720, 1920, 1080, 100, 0, 0},
    };
    // The subject at the top left, then a second later at the bottom right.
    const std::vector<ReframePoint> points{{0, 0, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        const std::string what = fmt::format("{}x{} in {}x{}", c.mediaW, c.mediaH, c.seqW, c.seqH);
        Clip clip = motionClip();
        applyReframe(clip, sequenceOf(c.seqW, c.seqH), c.mediaW, c.mediaH, points);
        const Effect& motion = *clip.findEffect(EffectType::motion);
        EXPECT_FALSE(motion.params[MotionParam::scale].isAnimated()) << what;
        EXPECT_NEAR(motion.params[MotionParam::scale].value, c.scale, 1e-9) << what;
        for (const auto& [param, room] :
             {std::pair{MotionParam::positionX, c.roomX}, {MotionParam::positionY, c.roomY}}) {
            const std::vector<Keyframe> keys = keysOf(clip, param);
            if (room == 0) {
                EXPECT_TRUE(keys.empty()) << what;
                EXPECT_EQ(motion.params[param].value, 0) << what;
                continue;
            }
            ASSERT_EQ(keys.size(), 2u) << what;
            EXPECT_EQ(keys[0].frame, 0);
            EXPECT_EQ(keys[1].frame, 30);
            EXPECT_NEAR(keys[0].value, room, 1e-9) << what << ": the left or top edge at the frame's";
            EXPECT_NEAR(keys[1].value, -room, 1e-9) << what;
            EXPECT_FALSE(keys[0].hold || keys[0].easeIn || keys[0].easeOut);
        }
    }
    // A subject a quarter of the way across: the picture's point under the centre.
    Clip clip = motionClip();
    applyReframe(clip, sequenceOf(1080, 1920), 1920, 1080, {{0, 0.25f, 0.5f}});
    ASSERT_EQ(keysOf(clip, MotionParam::positionX).size(), 1u);
    EXPECT_NEAR(keysOf(clip, MotionParam::positionX)[0].value, 1080 * 1920 / 607.5 / 4, 1e-3);
}

TEST(ApplyReframe, KeyFrames) {
    struct Case {
        const char* what;
        double in, speed;
        std::vector<double> times;
        std::vector<std::int64_t> frames;
    };
    const Case cases[] = {
        {"every half second at the most, and the last point",
         0,
         1,
         {0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.25},
         {0, 15, 30, 45, 60, 68}},
        {"two points on one frame", 0, 1, {0, 0.01}, {0}},
        {"from the in point at double speed", 2, 2, {2, 3, 4}, {0, 15, 30}},
        {"a speed of 0 counts as 0.01", 2, 0, {2, 2.001}, {0, 3}},
        {"held to the clip's frames", 2, 1, {1, 50}, {0, 299}},
    };
    for (const Case& c : cases) {
        Clip clip = motionClip();
        clip.in = c.in;
        clip.speed = c.speed;
        std::vector<ReframePoint> points;
        for (std::size_t i = 0; i < c.times.size(); ++i)
            points.push_back({c.times[i], float(i % 2), 0.5f});
        applyReframe(clip, sequenceOf(1080, 1920), 1920, 1080, points);
        std::vector<std::int64_t> frames;
        for (const Keyframe& k : keysOf(clip, MotionParam::positionX))
            frames.push_back(k.frame);
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_NEAR(keysOf(clip, MotionParam::positionX)[0].value, 1080 * 1920 / 607.5 / 2 - 1080 / 2.0, 1e-6)
            << c.what << ": the first point's own value";
    }
}

TEST(ApplyReframe, ResetsAndRefuses) {
    Clip keyed = motionClip();
    Effect& motion = keyed.effects[0];
    motion.params[MotionParam::positionX].setAnimated(true, 4);
    motion.params[MotionParam::positionY].value = 55;
    motion.params[MotionParam::scale].setAnimated(true, 9);
    motion.params[MotionParam::rotation].value = 12;

    Clip cleared = keyed;
    applyReframe(cleared, sequenceOf(1080, 1920), 1920, 1080, {});
    const Effect& m = cleared.effects[0];
    EXPECT_FALSE(m.params[MotionParam::positionX].isAnimated() || m.params[MotionParam::positionY].isAnimated() ||
                 m.params[MotionParam::scale].isAnimated());
    EXPECT_EQ(m.params[MotionParam::positionX].value, 0);
    EXPECT_EQ(m.params[MotionParam::positionY].value, 0);
    EXPECT_NEAR(m.params[MotionParam::scale].value, 100 * 1920 / 607.5, 1e-9);
    EXPECT_EQ(m.params[MotionParam::rotation].value, 12) << "only the first three are touched";

    Clip noMotion = keyed;
    noMotion.effects[0].type = EffectType::opacity;
    Clip shortMotion = keyed;
    shortMotion.effects[0].params.resize(2);
    const std::vector<ReframePoint> points{{0, 0, 0}};
    const struct {
        const char* what;
        Clip clip;
        Sequence sequence;
        int mediaW, mediaH;
    } refused[] = {
        {"no Motion effect", noMotion, sequenceOf(1080, 1920), 1920, 1080},
        {"a Motion effect of two parameters", shortMotion, sequenceOf(1080, 1920), 1920, 1080},
        {"no media width", keyed, sequenceOf(1080, 1920), 0, 1080},
        {"a negative media height", keyed, sequenceOf(1080, 1920), 1920, -1},
        {"an empty sequence frame", keyed, sequenceOf(0, 1920), 1920, 1080},
    };
    for (const auto& c : refused) {
        Clip clip = c.clip;
        applyReframe(clip, c.sequence, c.mediaW, c.mediaH, points);
        EXPECT_EQ(clip, c.clip) << c.what;
    }
}

}  // namespace
}  // namespace ardel
