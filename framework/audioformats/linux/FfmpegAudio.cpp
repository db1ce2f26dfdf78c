#include "framework/audioformats/linux/FfmpegAudio.h"

#include <bit>

namespace morvel::formats::ffmpeg {

namespace {
// The speakers of the WAVE mask; FFmpeg's native order is theirs, bit for bit.
constexpr int kWaveSpeakers = 18;
constexpr std::uint64_t kWaveSpeakerBits = (std::uint64_t(1) << kWaveSpeakers) - 1;
}  // namespace

std::uint32_t channelMask(const AVChannelLayout& layout, int channels) {
    std::uint64_t mask = 0;
    if (layout.nb_channels == channels) {
        if (layout.order == AV_CHANNEL_ORDER_NATIVE) {
            mask = layout.u.mask;
        } else if (layout.order == AV_CHANNEL_ORDER_CUSTOM) {
            // Speakers named one by one count only in ascending order, as they are delivered.
            int previous = -1;
            for (int i = 0; i < channels; ++i) {
                const int id = layout.u.map[i].id;
                if (id <= previous || id >= kWaveSpeakers) {
                    mask = 0;
                    break;
                }
                mask |= std::uint64_t(1) << id;
                previous = id;
            }
        }
    }
    const bool valid = mask != 0 && (mask & ~kWaveSpeakerBits) == 0 && std::popcount(mask) == channels;
    if (channels == 1 && (!valid || mask == AV_CH_FRONT_CENTER))
        return 4;
    if (channels == 2 && (!valid || mask == AV_CH_LAYOUT_STEREO))
        return 3;
    return valid ? std::uint32_t(mask) : 0;
}

}  // namespace morvel::formats::ffmpeg
