// Timecode text in both directions.
#include <gtest/gtest.h>

#include <cmath>

#include "ModelChecks.h"
#include "app/model/values/Timecode.h"

namespace ardel {
namespace {

TEST(Timecode, Formats) {
    struct Case {
        std::int64_t frames;
        double rate;
        const char* text;
    } cases[] = {
        {0, 30, "00:00:00:00"},
        {29, 30, "00:00:00:29"},
        {30, 30, "00:00:01:00"},
        {-1, 30, "-00:00:00:01"},
        {-45, 25, "-00:00:01:20"},
        {2700001, 30, "25:00:00:01"},
        {1000, 29.97, "00:00:33:10"},
        {1000, 23.976, "00:00:41:16"},
        {7, 0.5, "00:00:07:00"},
        {7, std::nan(""), "00:00:07:00"},
        {360000 * 100, 1, "10000:00:00:00"},
        {150, 200, "00:00:00:150"},
        {INT64_MIN, 1, "-2562047788015215:30:08:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timecode(c.frames, c.rate), c.text) << c.frames << " at " << c.rate;
}

TEST(Timecode, Parses) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> frames;
    } cases[] = {
        {"00:01:02:03", 1553},
        {"1:2:3", 1553},
        {"10203", 1553},
        {"5", 5},
        {"150", 75},
        {"1;00", 25},
        {"1.00", 25},
        {"01:", 25},
        {"12 : 05", 305},
        {"1 2", 12},
        {"00:00:90:00", 2250},
        {"0:0:0:30", 30},
        {"1:2:3:4:5", 184605},  // the leftmost group is ignored
        {"", std::nullopt},
        {":::", std::nullopt},
        {"-1:00", std::nullopt},
        {"1:0a", std::nullopt},
        {"+5", std::nullopt},
        {"99999999999999999999", std::nullopt},      // a group past 64 bits
        {"9223372036854775807", 4976957},            // read as 54:77:58:07
        {"999999999999999:00:00:00", std::nullopt},  // the total past 64 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTimecode(c.text, 25.0), c.frames) << '"' << c.text << '"';
}

TEST(Timecode, RoundTripsAtEveryCommonRate) {
    for (double rate : {23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 59.94, 60.0}) {
        for (std::int64_t frames :
             {std::int64_t(0), std::int64_t(1), std::int64_t(23), std::int64_t(59), std::int64_t(60),
              std::int64_t(1799), std::int64_t(86399), std::int64_t(5184000), std::int64_t(123456789)}) {
            const morvel::String text = timecode(frames, rate);
            EXPECT_EQ(parseTimecode(text.toStringView(), rate), frames) << text.toStringView() << " at " << rate;
        }
        // Rates that round alike count alike: 29.97 and 30, 59.94 and 60, 23.976 and 24.
        EXPECT_EQ(timecode(100000, rate), timecode(100000, std::round(rate)));
    }
}

}  // namespace
}  // namespace ardel
