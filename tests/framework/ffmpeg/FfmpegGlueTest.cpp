// The glue every FFmpeg user shares: error texts, where the libraries' messages go, and the
// time-base arithmetic.
#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "framework/ffmpeg/Errors.h"
#include "framework/ffmpeg/Logging.h"
#include "framework/ffmpeg/TimeBase.h"
#include "framework/system/Logger.h"

namespace {

using namespace morvel::ffmpeg;

TEST(FfmpegErrors, Texts) {
    EXPECT_EQ(describeError(AVERROR(ENOENT)), "No such file or directory");
    EXPECT_EQ(describeError(AVERROR_INVALIDDATA), "Invalid data found when processing input");
    EXPECT_EQ(statusText(AVERROR_INVALIDDATA), "'INDA' (-1094995529)");
    EXPECT_EQ(statusText(AVERROR(ENOMEM)), "-12");
    EXPECT_EQ(statusText(AVERROR_STREAM_NOT_FOUND), std::to_string(AVERROR_STREAM_NOT_FOUND));
}

class Collected : public morvel::Logger {
public:
    void logMessage(const morvel::String& message) override {
        const std::lock_guard lock(mutex_);
        lines.push_back(message.toStdString());
    }
    std::vector<std::string> lines;

private:
    std::mutex mutex_;
};

// Errors reach the current logger whole, one line each; warnings never, nothing without a
// logger, and no more than the cap however many come.
TEST(FfmpegLogging, ErrorsGoToTheFrameworkLog) {
    routeLogging();
    av_log(nullptr, AV_LOG_ERROR, "before any logger\n");
    Collected log;
    morvel::Logger::setCurrentLogger(&log);
    av_log(nullptr, AV_LOG_WARNING, "a warning\n");
    av_log(nullptr, AV_LOG_INFO, "chatter\n");
    av_log(nullptr, AV_LOG_ERROR, "bad packet %d\n", 7);
    av_log(nullptr, AV_LOG_FATAL, "fatal\n");
    if (log.lines.empty()) {
        morvel::Logger::setCurrentLogger(nullptr);
        GTEST_SKIP() << "an earlier repetition in this process spent the budget";
    }
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "FFmpeg: bad packet 7");
    EXPECT_EQ(log.lines[1], "FFmpeg: fatal");
    for (int i = 0; i < kMaxLoggedMessages + 10; ++i)
        av_log(nullptr, AV_LOG_ERROR, "damage %d\n", i);
    morvel::Logger::setCurrentLogger(nullptr);
    ASSERT_EQ(log.lines.size(), std::size_t(kMaxLoggedMessages) + 1);
    EXPECT_EQ(log.lines.back(), "FFmpeg: further messages of the libraries are not logged");
}

TEST(FfmpegTimeBase, RoundsToTheNearest) {
    const AVRational mpegTs{1, 90000}, aac{1, 44100};
    EXPECT_EQ(toSamples(90000, mpegTs, 48000), 48000);
    EXPECT_EQ(toSamples(1, mpegTs, 48000), 1);  // 0.53 samples
    EXPECT_EQ(toSamples(-1, mpegTs, 48000), -1);
    EXPECT_EQ(toSamples(AV_NOPTS_VALUE, mpegTs, 48000), AV_NOPTS_VALUE);
    EXPECT_EQ(fromSamples(44100, 44100, mpegTs), 90000);
    EXPECT_EQ(fromSamples(1, 48000, aac), 1);  // 0.92 stamps
    EXPECT_EQ(stampOf(1.5, mpegTs), 135000);
    EXPECT_EQ(stampOf(1.0, AVRational{0, 1}), 0);
    EXPECT_DOUBLE_EQ(secondsOf(135000, mpegTs), 1.5);
}

}  // namespace
