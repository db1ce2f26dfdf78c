#include "framework/ffmpeg/Logging.h"

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string_view>

extern "C" {
#include <libavutil/log.h>
}

#include "framework/system/Logger.h"

namespace morvel::ffmpeg {

namespace {

std::atomic<int> logged{0};

void forward(void* object, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR || Logger::getCurrentLogger() == nullptr)
        return;
    // A message may come in pieces; the prefix (the object's name) starts each new line.
    thread_local int printPrefix = 1;
    char line[1024];
    av_log_format_line2(object, level, format, arguments, line, sizeof line, &printPrefix);
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (text.empty())
        return;
    const int count = logged.fetch_add(1, std::memory_order_relaxed);
    if (count < kMaxLoggedMessages)
        Logger::writeToLog(String("FFmpeg: ") + String(text));
    else if (count == kMaxLoggedMessages)
        Logger::writeToLog("FFmpeg: further messages of the libraries are not logged");
}

}  // namespace

void routeLogging() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&forward); });
}

}  // namespace morvel::ffmpeg
