// Any bytes: parse never crashes or hangs; a failure names its line and column; whatever
// parses writes out compact and indented and reads back equal (infinities come back as null).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/core/JSON.h"

namespace {

bool sameValue(const morvel::Var& a, const morvel::Var& b) {
    if (a.isDouble() && !std::isfinite(a.toDouble()))
        return b.isNull();
    if (a.isArray() && b.isArray() && a.size() == b.size()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i]))
                return false;
        return true;
    }
    if (a.isObject() && b.isObject() && a.size() == b.size()) {
        for (const auto& pair : *a.getObject())
            if (!b.hasProperty(pair.key) || !sameValue(pair.value, b[pair.key.toStringView()]))
                return false;
        return true;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using morvel::JSON;
    auto parsed = JSON::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parsed.failed()) {
        if (!parsed.getError().contains(" (line ") || !parsed.getError().endsWith(")"))
            std::abort();
        return 0;
    }
    JSON::FormatOptions options;
    options.layout = size & 1 ? JSON::Layout::indented : JSON::Layout::compact;
    options.sortKeys = (size & 2) != 0;
    if (!sameValue(parsed.getValue(), JSON::fromString(JSON::toString(parsed.getValue(), options))))
        std::abort();
    options.escapeNonAscii = true;
    options.decimals = int(size % 5);
    if (JSON::parse(JSON::toString(parsed.getValue(), options)).failed())
        std::abort();
    return 0;
}
