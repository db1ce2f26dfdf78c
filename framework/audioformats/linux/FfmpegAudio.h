#pragma once
// The WAVE speaker mask of an FFmpeg channel layout, for the readers over FFmpeg.
#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace morvel::formats::ffmpeg {

// The WAVE speaker mask of a layout of `channels` channels: front centre for mono and front
// left and right for stereo unless the layout says otherwise; for more channels the layout's
// own mask when it names exactly that many of the 18 WAVE speakers in their order, else 0.
std::uint32_t channelMask(const AVChannelLayout& layout, int channels);

}  // namespace morvel::formats::ffmpeg
