/*
 * Turns the colour tags stored in FFmpeg structures into plain numbers, putting the enum's
 * "unspecified" in place of a value outside its range or one without a name.
 */
#include "framework/video/linux/internal/FfmpegLibraries.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace morvel::video_detail {

namespace {

// The field's number when it is below `count` and the libraries have a name for it.
template <typename Enum>
int namedValue(const Enum& field, int count, const char* (*name)(Enum), int unspecified) {
    const int value = storedValue(field);
    // The bounds are tested first, so the name lookup is given only numbers below `count`.
    return value >= 0 && value < count && name(Enum(value)) != nullptr ? value : unspecified;
}

}  // namespace

int primariesOf(const AVColorPrimaries& field) {
    return namedValue(field, AVCOL_PRI_NB, av_color_primaries_name, AVCOL_PRI_UNSPECIFIED);
}

int transferOf(const AVColorTransferCharacteristic& field) {
    return namedValue(field, AVCOL_TRC_NB, av_color_transfer_name, AVCOL_TRC_UNSPECIFIED);
}

int colourSpaceOf(const AVColorSpace& field) {
    return namedValue(field, AVCOL_SPC_NB, av_color_space_name, AVCOL_SPC_UNSPECIFIED);
}

int rangeOf(const AVColorRange& field) {
    const int value = storedValue(field);
    // Checked by bounds alone: -1 and AVCOL_RANGE_NB both come out unspecified.
    return value >= 0 && value < AVCOL_RANGE_NB ? value : AVCOL_RANGE_UNSPECIFIED;
}

}  // namespace morvel::video_detail
