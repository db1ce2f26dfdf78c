// The movie reader's read-ahead: every planned picture, and every request off the plan, the
// same bytes as a reader without one making the same requests, with the same decoder starts;
// and a reader torn down while its read-ahead decodes or waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/video/VideoReader.h"
#include "framework/video/linux/internal/LinuxVideoReader.h"
#include "tests/framework/video/VideoTestUtil.h"

namespace {

using namespace ardel::test::video;
using morvel::FramePlan;
using morvel::Image;
using morvel::VideoReader;
using morvel::video_detail::LinuxVideoReader;

constexpr double kNtscFrame = 1001.0 / 30000.0;

int starts(const VideoReader& reader) {
    return dynamic_cast<const LinuxVideoReader&>(reader).decoderStarts();
}

// One request: a picture at t in a box, or (box 0) a native frame.
struct Request {
    double t;
    int width, height;
};

// A reader's answer: a picture's size and bytes, or a native frame's size and time; all zero
// for nothing.
struct Answer {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    double time = 0;
    bool operator==(const Answer&) const = default;
    bool empty() const { return width == 0; }
};

std::vector<Answer> answers(VideoReader& reader, const std::vector<Request>& requests) {
    std::vector<Answer> out;
    for (const Request& r : requests) {
        if (r.width == 0) {
            const auto frame = reader.nativeFrameAt(r.t);
            out.push_back(frame == nullptr ? Answer{} : Answer{frame->width, frame->height, {}, frame->time});
            continue;
        }
        const Image picture = reader.frameAt(r.t, r.width, r.height);
        Bgra bytes = picture.isNull() ? Bgra{} : bgraOf(picture);
        out.push_back({bytes.width, bytes.height, std::move(bytes.pixels), 0});
    }
    return out;
}

TEST(MovieReadAhead, PlannedPicturesAreThoseOfThePlainPath) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* why;
        const char* movie;
        std::int64_t count;
        std::function<double(std::int64_t)> timeOf;
        int width, height;
    } cases[] = {
        {"every frame, a quarter in", "h264", 90, [](std::int64_t k) { return (double(k) + 0.25) * kNtscFrame; }, 32,
         24},
        {"every frame at full size", "h264", 90, [](std::int64_t k) { return (double(k) + 0.25) * kNtscFrame; }, 64,
         48},
        {"a frame in four, from the middle", "gop", 20, [](std::int64_t k) { return 1.3 + 0.16 * double(k); }, 48, 36},
        {"twice each frame", "h264", 40, [](std::int64_t k) { return double(k / 2) * kNtscFrame; }, 32, 24},
        // No two steps one way by less than a second: the reader without a plan does not decode
        // ahead of these, which would spare it starts.
        {"jumps back and far ahead", "gop", 6, [](std::int64_t k) { return k % 2 == 0 ? 3.6 - 0.8 * k : 2.5 * k; }, 32,
         24},
        {"outside the movie", "h264", 6, [nan](std::int64_t k) { return k == 1 ? nan : 1.5 * double(k) - 1.0; }, 32,
         24},
        {"past the last picture", "vp9", 8, [](std::int64_t k) { return 0.6 + 0.2 * double(k); }, 32, 24},
        {"before a late first frame", "late", 8, [](std::int64_t k) { return 0.1 * double(k); }, 32, 24},
        {"turned", "rotated90", 10, [](std::int64_t k) { return 0.3 * double(k); }, 24, 32},
        {"turned, full size", "rotated270", 10, [](std::int64_t k) { return 0.3 * double(k); }, 48, 64},
    };
    for (const auto& c : cases) {
        std::vector<Request> requests;
        for (std::int64_t k = 0; k < c.count; ++k)
            requests.push_back({c.timeOf(k), c.width, c.height});
        auto plain = openFixture(c.movie), ahead = openFixture(c.movie);
        ASSERT_TRUE(plain != nullptr && ahead != nullptr);
        ahead->readAhead({c.count, c.timeOf, c.width, c.height});
        const std::vector<Answer> expected = answers(*plain, requests), got = answers(*ahead, requests);
        ahead->readAhead({});  // ends it, so that the hook may be read
        EXPECT_EQ(got, expected) << c.why;
        EXPECT_EQ(starts(*ahead), starts(*plain)) << c.why;
        EXPECT_NE(std::count_if(expected.begin(), expected.end(), [](const Answer& a) { return !a.empty(); }), 0)
            << c.why;
    }
}

TEST(MovieReadAhead, RequestsOffThePlanEndItAndAreServedAsUsual) {
    const auto planned = [](std::int64_t k) { return (double(k) + 0.25) * kNtscFrame; };
    const double f = kNtscFrame;
    // Ten planned requests, then the departure, then the plan's next times again.
    const struct {
        const char* why;
        std::vector<Request> departure;
        std::function<void(VideoReader&)> change;
    } cases[] = {
        {"another time", {{30.5 * f, 32, 24}}, {}},
        {"a time back", {{2.25 * f, 32, 24}}, {}},
        {"another box", {{10.25 * f, 64, 48}}, {}},
        {"a native frame", {{10.25 * f, 0, 0}}, {}},
        {"new output options",
         {},
         [](VideoReader& r) {
             r.setOutputOptions({false, 1});
         }},
        {"a new plan",
         {},
         [&](VideoReader& r) {
             r.readAhead({5, planned, 16, 12});
         }},
        {"an empty plan", {}, [](VideoReader& r) { r.readAhead({}); }},
    };
    for (const auto& c : cases) {
        auto plain = openFixture("h264"), ahead = openFixture("h264");
        ASSERT_TRUE(plain != nullptr && ahead != nullptr);
        ahead->readAhead({60, planned, 32, 24});
        std::vector<Request> before, after;
        for (std::int64_t k = 0; k < 10; ++k)
            before.push_back({planned(k), 32, 24});
        for (std::int64_t k = 10; k < 20; ++k)
            after.push_back({planned(k), 32, 24});
        std::vector<Answer> expected = answers(*plain, before), got = answers(*ahead, before);
        for (auto* reader : {plain.get(), ahead.get()})
            if (c.change)
                c.change(*reader);
        for (const auto& [reader, out] : {std::pair{plain.get(), &expected}, std::pair{ahead.get(), &got}})
            for (const auto& list : {c.departure, after}) {
                const std::vector<Answer> more = answers(*reader, list);
                out->insert(out->end(), more.begin(), more.end());
            }
        EXPECT_EQ(got, expected) << c.why;
    }
}

TEST(MovieReadAhead, TornDownWhileDecodingOrWaiting) {
    const auto everyFrame = [](std::int64_t k) { return (double(k) + 0.25) * kNtscFrame; };
    for (int taken : {0, 1, 3, 40}) {
        auto reader = openFixture("h264");
        ASSERT_NE(reader, nullptr);
        reader->readAhead({std::numeric_limits<std::int64_t>::max(), everyFrame, 32, 24});
        for (int k = 0; k < taken; ++k)
            ASSERT_TRUE(reader->frameAt(everyFrame(k), 32, 24).isValid()) << k;
        const Image held = taken > 0 ? reader->frameAt(everyFrame(taken), 32, 24) : Image();
        const std::vector<std::uint8_t> pixels = held.isNull() ? std::vector<std::uint8_t>() : bgraOf(held).pixels;
        reader.reset();
        // A picture handed out outlives its reader, untouched.
        if (held.isValid()) {
            EXPECT_EQ(bgraOf(held).pixels, pixels);
        }
    }
}

}  // namespace
