#pragma once
// The numbers the libraries' enum fields hold, as a file stored them.
#include <cstring>
#include <type_traits>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace morvel::video_detail {

// The number an FFmpeg enum field holds. Demuxers and decoders pass on what a file says, which
// may be a value the enum does not name, and loading that as the enum is undefined.
template <typename Enum>
int storedValue(const Enum& field) {
    std::underlying_type_t<Enum> value;
    std::memcpy(&value, &field, sizeof value);
    return int(value);
}

// Colour tags as numbers; a value the libraries do not name counts as unspecified (2, or 0 for
// the range).
int primariesOf(const AVColorPrimaries& field);
int transferOf(const AVColorTransferCharacteristic& field);
int colourSpaceOf(const AVColorSpace& field);
int rangeOf(const AVColorRange& field);

}  // namespace morvel::video_detail
