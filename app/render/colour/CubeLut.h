#pragma once
// Three-dimensional colour lookup tables from ".cube" files: the parsed table with its
// trilinear lookup, the reader, the loader with its process-wide cache keyed by path and
// modification time, and the folder of built-in LUTs that projects name as "builtin:Group/File".
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/String.h"

namespace ardel {

struct CubeLut {
    std::int32_t size = 0;                    // lattice edge N, 2 .. 256
    std::vector<float> data;                  // N³ r, g, b triples, red index fastest, then green, then blue
    std::array<float, 3> domainMin{0, 0, 0};  // input of lattice index 0, per channel
    std::array<float, 3> domainMax{1, 1, 1};  // input of lattice index N − 1
    std::string title;

    // Where one channel's input falls on the lattice: the lower index of its cell and the
    // fraction towards the next (the top of the range is the last cell at fraction 1).
    struct Cell {
        std::size_t index = 0;
        float fraction = 0;
    };
    Cell cell(int channel, float value) const noexcept;

    // The looked-up colour of a straight (r, g, b), unclamped; the input itself when the
    // table is incomplete.
    void sample(float r, float g, float b, float out[3]) const noexcept;
    // The same lookup from cells worked out before (for inputs that repeat).
    void sampleCells(Cell r, Cell g, Cell b, float out[3]) const noexcept;
    bool isComplete() const noexcept {
        return size >= 2 && data.size() == std::size_t(size) * std::size_t(size) * std::size_t(size) * 3;
    }
};

// Reads ".cube" text; null on failure, with the (translated) reason through error when given.
std::shared_ptr<const CubeLut> parseCubeLut(std::string_view text, morvel::String* error);

// Loads a LUT reference (a file path or "builtin:..."), parsing the file only when it is not
// cached under its current modification time. Safe from any thread.
std::shared_ptr<const CubeLut> loadCubeLut(const std::filesystem::path& ref, morvel::String* error);

// A "builtin:Camera/<file>" or "builtin:Creative/<file>" reference inside the built-in folder
// (empty for any other "builtin:" text, or a file that links out of the folder); any other
// reference as a path unchanged.
std::filesystem::path resolveLutPath(std::string_view ref);

// The built-in folder: $ARDEL_LUT_DIR when set and not empty, else the folder last set here.
void setBuiltinLutDir(const std::filesystem::path& dir);
std::filesystem::path builtinLutDir();

struct BuiltinLut {
    std::string group;  // "Camera" or "Creative"
    std::string name;   // the file name without its extension
    std::string ref;    // "builtin:" + group + "/" + file name
};

// The ".cube" files of the folder's "Camera" then "Creative" groups, each sorted by name.
std::vector<BuiltinLut> builtinLuts();

// The name shown for a reference: its file name without the extension ("" for none).
std::string lutDisplayName(std::string_view ref);

inline CubeLut::Cell CubeLut::cell(int channel, float value) const noexcept {
    const float lo = domainMin[std::size_t(channel)], hi = domainMax[std::size_t(channel)];
    float t = (value - lo) / std::max(hi - lo, 1e-6f);
    t = (t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f) * float(size - 1);  // NaN goes to 0
    const std::size_t top = std::size_t(std::max(size, 2) - 2);
    const std::size_t index = std::min(std::size_t(t), top);
    return {index, t - float(index)};
}

inline void CubeLut::sampleCells(Cell r, Cell g, Cell b, float out[3]) const noexcept {
    const std::size_t n = std::size_t(size);
    const std::size_t dg = 3 * n, db = 3 * n * n;
    const float* c000 = data.data() + 3 * r.index + dg * g.index + db * b.index;
    const float fr = r.fraction, fg = g.fraction, fb = b.fraction;
    for (int c = 0; c < 3; ++c) {
        const float* p = c000 + c;
        const auto lerp = [](float a, float z, float f) { return a + (z - a) * f; };
        const float c00 = lerp(p[0], p[3], fr), c10 = lerp(p[dg], p[dg + 3], fr);
        const float c01 = lerp(p[db], p[db + 3], fr), c11 = lerp(p[db + dg], p[db + dg + 3], fr);
        out[c] = lerp(lerp(c00, c10, fg), lerp(c01, c11, fg), fb);
    }
}

inline void CubeLut::sample(float r, float g, float b, float out[3]) const noexcept {
    if (!isComplete()) {
        out[0] = r, out[1] = g, out[2] = b;
        return;
    }
    sampleCells(cell(0, r), cell(1, g), cell(2, b), out);
}

}  // namespace ardel
