// Any floats as an "RGB Curves" effect's data: reading never crashes, every curve it keeps is
// sorted, in 0 .. 1 and at least two points long, and its tables stay in 0 .. 1.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/render/colour/ToneCurves.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<float> floats(size / sizeof(float));
    if (!floats.empty())
        std::memcpy(floats.data(), data, floats.size() * sizeof(float));
    const ardel::CurveSet set = ardel::CurveSet::fromData(floats);
    for (const auto* curve : {&set.master, &set.red, &set.green, &set.blue}) {
        if (curve->size() < 2 || !std::is_sorted(curve->begin(), curve->end()))
            std::abort();
        for (const ardel::CurvePoint& p : *curve)
            if (!(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1))
                std::abort();
    }
    if (!(ardel::CurveSet::fromData(set.toData()) == set))
        std::abort();
    for (float v : ardel::curveTables(set))
        if (!(v >= 0 && v <= 1))
            std::abort();
    return 0;
}
