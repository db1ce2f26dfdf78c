#include "framework/compression/DeflateTables.h"

#include <cstddef>

namespace morvel::detail::deflate {

const SymbolTables& tables() {
    static const SymbolTables built = [] {
        SymbolTables t;
        for (int code = 0; code < kNumLengthCodes; ++code) {
            int end = code + 1 < kNumLengthCodes ? kLenBase[code + 1] : kMaxMatch + 1;
            for (int length = kLenBase[code]; length < end; ++length)
                t.lengthCode[length] = uint8_t(code);
        }
        for (int code = 0; code < kNumDistCodes; ++code) {
            int end = code + 1 < kNumDistCodes ? kDistBase[code + 1] : kMaxDistance + 1;
            for (int d = kDistBase[code] - 1; d < end - 1; ++d)
                t.distanceCodes[std::size_t(d < 256 ? d : 256 + (d >> 7))] = uint8_t(code);
        }
        return t;
    }();
    return built;
}

}  // namespace morvel::detail::deflate
