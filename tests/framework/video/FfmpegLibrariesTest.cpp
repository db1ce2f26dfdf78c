// What the Linux layer reads out of the libraries' enum fields: the colour tags a file states,
// and unspecified for numbers the enums do not name (which a damaged file can leave there).
#include <gtest/gtest.h>

#include <cstring>

#include "framework/video/linux/internal/FfmpegLibraries.h"

namespace {

using namespace morvel::video_detail;

// A field holding a number, whatever its enum names; read only through a reference.
struct Fields {
    AVColorPrimaries primaries;
    AVColorTransferCharacteristic transfer;
    AVColorSpace space;
    AVColorRange range;

    explicit Fields(int value) {
        for (void* field : {static_cast<void*>(&primaries), static_cast<void*>(&transfer), static_cast<void*>(&space),
                            static_cast<void*>(&range)})
            std::memcpy(field, &value, sizeof value);
    }
};

TEST(FfmpegLibraries, ColourTagsAsStored) {
    const struct {
        int stored, primaries, transfer, space, range;
    } cases[] = {
        {1, 1, 1, 1, 1},                     // BT.709 everywhere; limited range
        {9, 9, 9, 9, 0},                     // BT.2020 primaries and matrix, a logarithmic transfer; no such range
        {18, 2, 18, 2, 0},                   // HLG is a transfer only
        {3, 3, 3, 3, 0},                     // named "reserved", which the callers' own rules treat as unspecified
        {224, 2, 2, 2, 0},                   // what a damaged file held
        {-7, 2, 2, 2, 0},  {2, 2, 2, 2, 2},  // full range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const Fields fields(c.stored);
        EXPECT_EQ(primariesOf(fields.primaries), c.primaries);
        EXPECT_EQ(transferOf(fields.transfer), c.transfer);
        EXPECT_EQ(colourSpaceOf(fields.space), c.space);
        EXPECT_EQ(rangeOf(fields.range), c.range);
    }
}

}  // namespace
