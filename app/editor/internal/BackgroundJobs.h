#pragma once
// What the background jobs of the editor share: their limits, the steady clock they time
// refreshes by, the progress callback of an analysis and the source range of a clip.
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

#include "app/analysis/AnalysisProgress.h"
#include "app/media/MediaPool.h"
#include "app/model/values/Clip.h"
#include "framework/system/File.h"

namespace ardel::jobs {

inline constexpr std::int32_t kProxyWidth = 960;
inline constexpr double kProxyBitRate = 6'000'000.0;
inline constexpr double kProxyDefaultFps = 30.0;
inline constexpr int kMaxCacheWidth = 1920;
inline constexpr int kMaxCacheHeight = 1080;
// How often a running job redraws its progress, and how long a finished one's text stays.
inline constexpr double kRefreshSeconds = 0.25;
inline constexpr double kMessageSeconds = 6.0;
inline constexpr double kReframeStepSeconds = 0.25;
// Tracked pictures are decoded no larger than this.
inline constexpr int kTrackFrameSize = 640;
inline constexpr int kColourMatchWidth = 384;
inline constexpr int kColourMatchMinHeight = 16;
inline constexpr std::uint32_t kSceneMarkerColour = 0xFF3A8BE8;

// Seconds of the steady clock.
double steadySeconds();

// ARDEL_CACHE_DIR when set and not empty.
std::optional<morvel::File> cacheOverride();

// Stores each value into `progress` and asks to go on while `cancel` is clear.
AnalysisProgress progressInto(std::atomic<float>& progress, const std::atomic<bool>& cancel);

// The media of a video clip when it is a video item that is not offline.
std::optional<MediaInfo> videoMediaOf(const Clip* clip, MediaPool& pool);

// The source seconds a clip shows over its length at the sequence rate, smaller first.
std::pair<double, double> sourceRange(const Clip& clip, double fps);

}  // namespace ardel::jobs
