#include "framework/video/VideoReader.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Saturating.h"
#include "framework/video/internal/NativeVideo.h"

namespace morvel {

void VideoReader::setOutputOptions(const VideoOutputOptions& options) {
    outputOptions = options;
}

void VideoReader::readAhead(FramePlan) {}

std::shared_ptr<VideoFrame> VideoReader::nativeFrameAt(double) {
    return nullptr;
}

String VideoReader::takeStats() {
    return {};
}

std::unique_ptr<VideoReader> VideoReader::open(const String& path, String& error) {
    error = String();
    if (path.isEmpty()) {
        error = "No file";
        return nullptr;
    }
    return video_detail::openNative(path, error);
}

bool VideoReader::hasVideoExtension(const String& path) {
    static constexpr std::string_view kExtensions[] = {".mp4", ".mov", ".m4v",  ".avi",  ".wmv", ".mkv",
                                                       ".mpg", ".mts", ".webm", ".mpeg", ".m2ts"};
    const std::string_view text = path.toStringView();
    const auto dot = text.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const String extension = String(text.substr(dot)).toLowerCase();
    return std::find(std::begin(kExtensions), std::end(kExtensions), extension.toStringView()) != std::end(kExtensions);
}

double VideoReader::normaliseFrameRate(double fps) {
    if (!(fps > 0) || !std::isfinite(fps))
        return 0;
    constexpr double kSnap = 0.002;
    const double whole = std::round(fps);
    if (std::abs(fps - whole) < kSnap)
        return whole;
    const double ntsc = std::round(fps * 1001.0 / 1000.0) * 1000.0 / 1001.0;
    if (std::abs(fps - ntsc) < kSnap)
        return ntsc;
    return fps;
}

std::int64_t VideoReader::frameIndexAt(double t) const {
    if (!(info.fps > 0) || std::isnan(t))
        return 0;
    return floorToInt64(std::fma(std::max(t, 0.0), info.fps, 0.000001));
}

double VideoReader::frameTime(std::int64_t frame) const {
    return info.fps > 0 ? double(frame) / info.fps : 0.0;
}

void VideoReader::fitSize(int maxWidth, int maxHeight, int& width, int& height) const {
    const double w = std::max(info.width, 1), h = std::max(info.height, 1);
    const double mw = std::max(maxWidth, 1), mh = std::max(maxHeight, 1);
    const double scale = std::min({mw / w, mh / h, 1.0});
    width = std::max(1, clampToInt(std::round(scale * w)));
    height = std::max(1, clampToInt(std::round(scale * h)));
}

}  // namespace morvel
