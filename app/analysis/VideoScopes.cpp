#include "app/analysis/VideoScopes.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ardel {

namespace {

using morvel::Image;
using morvel::PixelARGB;

// A frame is scoped from about this many samples, whatever its size.
constexpr double kTargetSamples = 230000;
constexpr int kMinScopeSide = 16;
constexpr int kMaxVectorscopeSide = 512;
constexpr int kLevels = 256;
constexpr float kInverseChromaSpan = 0.89285713f;  // 1 / 1.12
constexpr float kBackground[3] = {11.0f / 255, 11.0f / 255, 13.0f / 255};

float luma(float r, float g, float b) {
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}
float chromaB(float r, float g, float b) {
    return -0.1146f * r - 0.3854f * g + 0.5f * b;
}
float chromaR(float r, float g, float b) {
    return 0.5f * r - 0.4542f * g - 0.0458f * b;
}

float clampf(float v, float lo, float hi) {
    return v > lo ? (v < hi ? v : hi) : lo;  // NaN gives lo
}

// std::round of a value that is not negative, without the library call.
float roundUp(float v) {
    const float whole = float(int(v));
    return v - whole >= 0.5f ? whole + 1 : whole;
}

// lo is never negative, so above it truncating is flooring.
int floorClamped(float v, int lo, int hi) {
    return v > float(lo) ? (v < float(hi) ? int(v) : hi) : lo;
}

// A straight colour, 0 .. 1, of one premultiplied pixel; null for a transparent one.
struct Sample {
    bool visible = false;
    float r = 0, g = 0, b = 0;
};

// v / 255 for every byte: an opaque pixel's straight components.
const std::array<float, 256> kUnit = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[std::size_t(i)] = float(i) / 255;
    return t;
}();

// A translucent pixel, apart so that the opaque path stays small enough to inline.
[[gnu::noinline]] Sample translucentSample(PixelARGB p, std::uint32_t a) {
    const float k = 255.0f / float(a);
    return {true, float(morvel::pixelRed(p)) * k / 255, float(morvel::pixelGreen(p)) * k / 255,
            float(morvel::pixelBlue(p)) * k / 255};
}

inline Sample sampleOf(PixelARGB p) {
    const std::uint32_t a = morvel::pixelAlpha(p);
    if (a == 255)
        return {true, kUnit[morvel::pixelRed(p)], kUnit[morvel::pixelGreen(p)], kUnit[morvel::pixelBlue(p)]};
    if (a == 0)
        return {};
    return translucentSample(p, a);
}

// Every k-th pixel of every k-th row.
struct Sampling {
    int k = 1, columns = 1, rows = 1;
    explicit Sampling(const Image& frame) {
        const double pixels = double(frame.getWidth()) * double(frame.getHeight());
        k = std::max(int(std::floor(std::sqrt(pixels / kTargetSamples))), 1);
        columns = std::max((frame.getWidth() + k - 1) / k, 1);
        rows = std::max((frame.getHeight() + k - 1) / k, 1);
    }
    double count() const { return double(columns) * double(rows); }

    // The scope column of each sampled column when `scopeColumns` share them out.
    std::vector<int> columnMap(int scopeColumns) const {
        std::vector<int> map(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i)
            map[std::size_t(i)] = std::min(int(std::int64_t(i) * scopeColumns / columns), scopeColumns - 1);
        return map;
    }

    // fn(sampled column index, pixel) for every sampled pixel.
    template <typename Fn>
    void forEachPixel(const Image& frame, Fn&& fn) const {
        const auto bd = frame.getBitmapDataForReading();
        for (int y = 0; y < bd.height; y += k) {
            const auto* row = reinterpret_cast<const PixelARGB*>(bd.getLinePointer(y));
            for (int x = 0, i = 0; x < bd.width; x += k, ++i)
                fn(i, row[x]);
        }
    }

    // fn(sampled column index, sample) for every sample.
    template <typename Fn>
    void forEach(const Image& frame, Fn&& fn) const {
        forEachPixel(frame, [&fn](int i, PixelARGB p) { fn(i, sampleOf(p)); });
    }

    // The same over the sampled columns [from, to) only.
    template <typename Fn>
    void forEachInColumns(const Image& frame, int from, int to, Fn&& fn) const {
        const auto bd = frame.getBitmapDataForReading();
        for (int y = 0; y < bd.height; y += k) {
            const auto* row = reinterpret_cast<const PixelARGB*>(bd.getLinePointer(y));
            for (int i = from; i < to; ++i)
                fn(i, sampleOf(row[i * k]));
        }
    }
};

// Hit counts per cell.
struct Accum {
    int width, height;
    std::vector<float> count;
    Accum(int w, int h) : width(w), height(h), count(std::size_t(w) * std::size_t(h), 0.0f) {}
    std::size_t at(int row, int column) const { return std::size_t(row) * std::size_t(width) + std::size_t(column); }
    void add(int row, int column, float weight) { count[at(row, column)] += weight; }
};

// Hit counts and the summed colours of the hits per cell, side by side in memory.
struct ColourAccum {
    struct Cell {
        float count = 0, red = 0, green = 0, blue = 0;
    };
    int width, height;
    std::vector<Cell> cells;
    ColourAccum(int w, int h) : width(w), height(h), cells(std::size_t(w) * std::size_t(h)) {}
    Cell& at(int row, int column) { return cells[std::size_t(row) * std::size_t(width) + std::size_t(column)]; }
    void add(int row, int column, float weight) { at(row, column).count += weight; }
    void addColour(int row, int column, float weight, const Sample& s) {
        Cell& c = at(row, column);
        c.count += weight;
        c.red += s.r * weight, c.green += s.g * weight, c.blue += s.b * weight;
    }
};

// Light added over the background, per pixel and component.
class Canvas {
public:
    // One float spare at the end, read (and ignored) by the glow's four-lane pixels.
    Canvas(int w, int h) : width(w), height(h), light(std::size_t(w) * std::size_t(h) * 3 + 1, 0.0f) {}

    float* at(int x, int y) { return light.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3; }

    // Adds strength × a (2r + 1)-box blur of itself, horizontal then vertical, edges repeating.
    void glow(int radius, float strength) {
        if (radius < 1 || !(strength > 0))
            return;
        std::vector<float> across(light.size()), sums;
        const std::size_t rowLength = std::size_t(width) * 3;
        for (int y = 0; y < height; ++y)
            boxPixels(light.data() + std::size_t(y) * rowLength, across.data() + std::size_t(y) * rowLength, width,
                      radius);
        float* out = light.data();
        boxLine(across.data(), height, rowLength, rowLength, radius, sums,
                [out, strength](std::size_t at, float value) { out[at] += strength * value; });
    }

    Image toImage() const {
        Image image(Image::ARGB, width, height, false);
        const auto bd = image.getBitmapData();
        const std::size_t rowLength = std::size_t(width) * 3;
        std::vector<float> backgroundRow(rowLength);
        for (std::size_t i = 0; i < rowLength; ++i)
            backgroundRow[i] = kBackground[i % 3];
        std::vector<std::int32_t> bytes(rowLength);
        for (int y = 0; y < height; ++y) {
            const float* src = light.data() + std::size_t(y) * rowLength;
            std::size_t i = 0;
            // Four at a time (SSE2, the baseline): the compiler keeps the branches of the
            // scalar form, whose results these match bit for bit (NaN gives 0 as in clampf).
            for (; i + 4 <= rowLength; i += 4) {
                const __m128 v = _mm_add_ps(_mm_loadu_ps(src + i), _mm_loadu_ps(backgroundRow.data() + i));
                const __m128 clamped = _mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), _mm_min_ps(v, _mm_set1_ps(1)));
                const __m128 scaled = _mm_mul_ps(clamped, _mm_set1_ps(255));
                const __m128i whole = _mm_cvttps_epi32(scaled);
                const __m128 up = _mm_cmpge_ps(_mm_sub_ps(scaled, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.5f));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes.data() + i),
                                 _mm_sub_epi32(whole, _mm_castps_si128(up)));
            }
            for (; i < rowLength; ++i)
                bytes[i] = std::int32_t(roundUp(clampf(src[i] + backgroundRow[i], 0, 1) * 255));
            auto* row = reinterpret_cast<PixelARGB*>(bd.getLinePointer(y));
            for (int x = 0; x < width; ++x) {
                const std::int32_t* b = bytes.data() + std::size_t(x) * 3;
                row[x] = morvel::makePixelARGB(255, std::uint32_t(b[0]), std::uint32_t(b[1]), std::uint32_t(b[2]));
            }
        }
        return image;
    }

    const int width, height;

private:
    // The running (2r + 1)-box of n elements `stride` apart, each of `lanes` floats side by
    // side, handed to emit(offset, value); the lanes run together so that a row of them
    // vectorises.
    // The same along a row of n pixels of three floats, a pixel in the lanes of one SSE2
    // register: the fourth lane reads the next float and is dropped, and each pixel's store
    // runs one float over, into the next pixel (written after it) or the spare.
    static void boxPixels(const float* in, float* out, int n, int radius) {
        const auto pixel = [in](int i) { return _mm_loadu_ps(in + std::size_t(i) * 3); };
        __m128 sum = _mm_setzero_ps();
        for (int j = -radius; j <= radius; ++j)
            sum = _mm_add_ps(sum, pixel(std::clamp(j, 0, n - 1)));
        const __m128 span = _mm_set1_ps(float(2 * radius + 1));
        for (int i = 0; i < n; ++i) {
            _mm_storeu_ps(out + std::size_t(i) * 3, _mm_div_ps(sum, span));
            sum = _mm_add_ps(sum, _mm_sub_ps(pixel(std::min(i + radius + 1, n - 1)), pixel(std::max(i - radius, 0))));
        }
    }

    template <typename Emit>
    static void boxLine(const float* in, int n, std::size_t lanes, std::size_t stride, int radius,
                        std::vector<float>& sums, Emit&& emit) {
        sums.assign(lanes, 0.0f);
        float* sum = sums.data();
        const auto element = [&](int i) { return in + std::size_t(i) * stride; };
        for (int j = -radius; j <= radius; ++j) {
            const float* e = element(std::clamp(j, 0, n - 1));
            for (std::size_t l = 0; l < lanes; ++l)
                sum[l] += e[l];
        }
        const float span = float(2 * radius + 1);
        for (int i = 0; i < n; ++i) {
            const std::size_t at = std::size_t(i) * stride;
            const float* next = element(std::min(i + radius + 1, n - 1));
            const float* gone = element(std::max(i - radius, 0));
            for (std::size_t l = 0; l < lanes; ++l) {
                emit(at + l, sum[l] / span);
                sum[l] += next[l] - gone[l];
            }
        }
    }

    std::vector<float> light;
};

Image background(int w, int h) {
    Image image(Image::ARGB, w, h, false);
    image.clear(image.getBounds(), morvel::Colour(kScopeBackground));
    return image;
}

Image sized(const Image& image, int w, int h) {
    if (image.getWidth() == w && image.getHeight() == h)
        return image;
    return image.rescaled(w, h, Image::triangle);
}

// The vertical position of a level (white at row 0), split between two rows.
struct RowSplit {
    int r0;
    float f;
};
RowSplit rowOf(float value) {
    const float v = (1 - value) * 255;
    const int r0 = floorClamped(v, 0, kLevels - 1);
    return {r0, clampf(v - float(r0), 0, 1)};
}

Image waveform(const Image& frame, const Sampling& s, int w, int h) {
    const int cols = std::min(w, s.columns);
    const std::vector<int> columnOf = s.columnMap(cols);
    ColourAccum acc(cols, kLevels);
    const auto add = [&](int i, const Sample& sample) {
        const int column = columnOf[std::size_t(i)];
        if (!sample.visible) {
            acc.add(kLevels - 1, column, 1);
            return;
        }
        const RowSplit row = rowOf(luma(sample.r, sample.g, sample.b));
        acc.addColour(row.r0, column, 1 - row.f, sample);
        if (row.f > 0)
            acc.addColour(std::min(row.r0 + 1, kLevels - 1), column, row.f, sample);
    };
    // In strips of whole scope columns whose cells stay in the cache; each cell still takes
    // its samples in the frame's order.
    constexpr int kStripColumns = 32;
    for (int from = 0; from < s.columns;) {
        const int end = std::min(columnOf[std::size_t(from)] + kStripColumns, cols);
        int to = from;
        while (to < s.columns && columnOf[std::size_t(to)] < end)
            ++to;
        s.forEachInColumns(frame, from, to, add);
        from = to;
    }
    const float gain = float(std::max(s.count() / cols / kLevels * 1.6, 0.5));
    constexpr float base[3] = {0.74f, 0.86f, 0.80f};
    Canvas canvas(cols, kLevels);
    for (int y = 0; y < kLevels; ++y)
        for (int x = 0; x < cols; ++x) {
            const ColourAccum::Cell& cell = acc.at(y, x);
            const float n = cell.count;
            if (!(n > 0))
                continue;
            const float average[3] = {cell.red / n, cell.green / n, cell.blue / n};
            const float m = std::max({average[0], average[1], average[2], 0.0001f});
            const float h5 = clampf(5 * m, 0, 1), a = 1 - std::exp(-n / gain);
            float* out = canvas.at(x, y);
            for (int c = 0; c < 3; ++c) {
                const float tint = 0.22f + 0.78f * average[c] / m;
                out[c] = a * (base[c] + (tint - base[c]) * h5);
            }
        }
    canvas.glow(2, 0.55f);
    return sized(canvas.toImage(), w, h);
}

Image parade(const Image& frame, const Sampling& s, int requestedWidth, int w, int h) {
    const int pw = std::min(requestedWidth > 50 ? requestedWidth / 3 : kMinScopeSide, s.columns);
    const int e = int(std::round(float(pw) * 0.03f));
    const int iw = std::max(pw - 2 * e, 1);
    const float gain = float(std::max(s.count() / iw / kLevels * 1.6, 0.5));
    constexpr float bases[3][3] = {{1.0f, 0.27f, 0.25f}, {0.30f, 0.95f, 0.36f}, {0.32f, 0.52f, 1.0f}};
    Canvas canvas(3 * pw, kLevels);
    const std::vector<int> columnOf = s.columnMap(iw);
    for (int c = 0; c < 3; ++c) {
        Accum acc(iw, kLevels);
        s.forEach(frame, [&](int i, const Sample& sample) {
            const int column = columnOf[std::size_t(i)];
            if (!sample.visible) {
                acc.add(kLevels - 1, column, 1);
                return;
            }
            const RowSplit row = rowOf(c == 0 ? sample.r : c == 1 ? sample.g : sample.b);
            acc.add(row.r0, column, 1 - row.f);
            if (row.f > 0)
                acc.add(std::min(row.r0, kLevels - 2) + 1, column, row.f);
        });
        for (int y = 0; y < kLevels; ++y)
            for (int x = 0; x < iw; ++x) {
                const float n = acc.count[acc.at(y, x)];
                if (!(n > 0))
                    continue;
                const float strength = 1 - std::exp(-n / gain), whiten = 0.35f * strength * strength;
                float* out = canvas.at(c * pw + e + x, y);
                for (int k = 0; k < 3; ++k)
                    out[k] = strength * (bases[c][k] + (1 - bases[c][k]) * whiten);
            }
    }
    canvas.glow(2, 0.5f);
    return sized(canvas.toImage(), w, h);
}

Image vectorscope(const Image& frame, const Sampling& s, int w, int h) {
    const int side = std::min(w, h), n = std::min(side, kMaxVectorscopeSide);
    const float last = float(n - 1);
    Accum acc(n, n);
    const auto spread = [&](float x, float y) {
        const int c0 = floorClamped(x, 0, n - 1), r0 = floorClamped(y, 0, n - 1);
        const int c1 = std::min(c0 + 1, n - 1), r1 = std::min(r0 + 1, n - 1);
        const float fx = clampf(x - float(c0), 0, 1), fy = clampf(y - float(r0), 0, 1);
        acc.add(r0, c0, (1 - fx) * (1 - fy));
        acc.add(r0, c1, fx * (1 - fy));
        acc.add(r1, c0, (1 - fx) * fy);
        acc.add(r1, c1, fx * fy);
    };
    s.forEach(frame, [&](int, const Sample& sample) {
        if (!sample.visible) {
            spread(last / 2, last / 2);
            return;
        }
        const morvel::Point<float> p = vectorscopePoint(sample.r, sample.g, sample.b);
        spread(p.x * last, p.y * last);
    });
    const float gain = float(std::max(s.count() / (double(n) * n) * 6, 0.35));
    Canvas canvas(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float hits = acc.count[acc.at(i, j)];
            if (!(hits > 0))
                continue;
            const float cb = (float(j) / last - 0.5f) * 1.12f, cr = (0.5f - float(i) / last) * 1.12f;
            const morvel::Colour hue = vectorscopeHue(cb, cr);
            const float hueRgb[3] = {float(hue.getRed()) / 255, float(hue.getGreen()) / 255,
                                     float(hue.getBlue()) / 255};
            const float t = clampf(9 * std::hypot(cb, cr), 0, 1), a = 1 - std::exp(-hits / gain);
            float* out = canvas.at(j, i);
            for (int c = 0; c < 3; ++c)
                out[c] = a * (0.88f + (hueRgb[c] - 0.88f) * t);
        }
    canvas.glow(std::max(n / 170, 1), 0.6f);
    const Image scope = sized(canvas.toImage(), side, side);
    Image result = background(w, h);
    const auto dst = result.getBitmapData();
    const auto src = scope.getBitmapDataForReading();
    const int x0 = (w - side) / 2, y0 = (h - side) / 2;
    for (int y = 0; y < side; ++y)
        std::copy_n(reinterpret_cast<const PixelARGB*>(src.getLinePointer(y)), side,
                    reinterpret_cast<PixelARGB*>(dst.getPixelPointer(x0, y0 + y)));
    return result;
}

int binOf(float value) {
    return int(clampf(roundUp(std::max(value * 255, 0.0f)), 0, 255));
}

// Counts one sample in the luma, red, green and blue bins (a transparent one in bin 0 of all).
template <typename Bins>
void count(Bins& bins, const Sample& s) {
    if (!s.visible) {
        for (auto& b : bins)
            b[0] += 1;
        return;
    }
    bins[0][std::size_t(binOf(luma(s.r, s.g, s.b)))] += 1;
    bins[1][std::size_t(binOf(s.r))] += 1;
    bins[2][std::size_t(binOf(s.g))] += 1;
    bins[3][std::size_t(binOf(s.b))] += 1;
}

// The bin of each byte of an opaque pixel.
const std::array<std::uint8_t, 256> kUnitBin = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t i = 0; i < 256; ++i)
        t[i] = std::uint8_t(binOf(kUnit[i]));
    return t;
}();

// The same for a pixel, its components' bins looked up when it is opaque.
template <typename Bins>
void count(Bins& bins, PixelARGB p) {
    if (morvel::pixelAlpha(p) != 255) {
        count(bins, sampleOf(p));
        return;
    }
    const std::uint32_t r = morvel::pixelRed(p), g = morvel::pixelGreen(p), b = morvel::pixelBlue(p);
    bins[0][std::size_t(binOf(luma(kUnit[r], kUnit[g], kUnit[b])))] += 1;
    bins[1][kUnitBin[r]] += 1;
    bins[2][kUnitBin[g]] += 1;
    bins[3][kUnitBin[b]] += 1;
}

Image histogram(const Image& frame, const Sampling& s, int w, int h) {
    // Counted in integers (exact in a float below 2^24 samples), then as floats.
    std::array<std::array<std::int32_t, 256>, 4> counts{};
    s.forEachPixel(frame, [&](int, PixelARGB p) { count(counts, p); });
    std::array<std::array<float, 256>, 4> bins{};
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t i = 0; i < 256; ++i)
            bins[k][i] = float(counts[k][i]);
    float peak = 1;
    for (const auto& b : bins)
        peak = std::max(peak, *std::max_element(b.begin() + 1, b.begin() + 255));
    const float usable = float(h - 3);
    std::vector<std::array<float, 4>> levels(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        const float p = float(x) / float(w - 1) * 255;
        const int b0 = floorClamped(p, 0, 255), b1 = std::min(b0, 254) + 1;
        const float f = p - float(b0);
        for (std::size_t k = 0; k < 4; ++k) {
            const float value = bins[k][std::size_t(b0)] * (1 - f) + bins[k][std::size_t(b1)] * f;
            levels[std::size_t(x)][k] = std::min(value / peak, 1.0f) * usable;
        }
    }
    constexpr float colours[3][3] = {{0.92f, 0.16f, 0.14f}, {0.12f, 0.86f, 0.22f}, {0.20f, 0.36f, 1.0f}};
    // Each column's bar tops and luma line, then the canvas filled a row at a time (the same
    // sums per pixel as column by column, in the cache's order).
    struct Column {
        int tops[3];
        int from, to;
    };
    std::vector<Column> columns(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        Column& column = columns[std::size_t(x)];
        for (int c = 0; c < 3; ++c)
            column.tops[c] = h - 1 - int(std::round(levels[std::size_t(x)][std::size_t(c) + 1]));
        const float a = levels[std::size_t(x)][0], b = levels[std::size_t(std::min(x + 1, w - 1))][0];
        column.from = std::max(h - 1 - int(std::round(std::max(a, b))), 0);
        column.to = std::min(h - 1 - int(std::round(std::min(a, b))), h - 1);
    }
    Canvas canvas(w, h);
    for (int y = 0; y < h; ++y) {
        float* out = canvas.at(0, y);
        for (int x = 0; x < w; ++x, out += 3) {
            const Column& column = columns[std::size_t(x)];
            for (int c = 0; c < 3; ++c) {
                const int top = column.tops[c];
                if (y < std::max(top, 0))
                    continue;
                const float weight = y <= top + 1 ? 1.0f : 0.5f;
                for (int k = 0; k < 3; ++k)
                    out[k] += colours[c][k] * weight;
            }
            if (y >= column.from && y <= column.to)
                for (int k = 0; k < 3; ++k)
                    out[k] = 0.8f + 0.35f * out[k];
        }
    }
    return canvas.toImage();
}

}  // namespace

Image renderScope(ScopeType type, const Image& frame, int width, int height) {
    const int w = std::max(width, kMinScopeSide), h = std::max(height, kMinScopeSide);
    if (frame.getWidth() < 1 || frame.getHeight() < 1)
        return background(w, h);
    const Image argb = frame.isARGB() ? frame : frame.convertedToFormat(Image::ARGB);
    const Sampling sampling(argb);
    switch (type) {
        case ScopeType::waveform:
            return waveform(argb, sampling, w, h);
        case ScopeType::rgbParade:
            return parade(argb, sampling, width, w, h);
        case ScopeType::vectorscope:
            return vectorscope(argb, sampling, w, h);
        case ScopeType::histogram:
            return histogram(argb, sampling, w, h);
    }
    return background(w, h);
}

morvel::Point<float> vectorscopePoint(float r, float g, float b) {
    return {0.5f + chromaB(r, g, b) * kInverseChromaSpan, 0.5f - chromaR(r, g, b) * kInverseChromaSpan};
}

morvel::Colour vectorscopeHue(float cb, float cr) {
    const float d = std::max(std::hypot(cb, cr), 0.00001f);
    cb = cb / d * 0.35f, cr = cr / d * 0.35f;
    float r = 0.5f + 1.5748f * cr, g = 0.5f - 0.1873f * cb - 0.4681f * cr, b = 0.5f + 1.8556f * cb;
    const float lo = std::min({r, g, b, 0.0f});
    r -= lo, g -= lo, b -= lo;
    const float hi = std::max({r, g, b, 0.0001f});
    return morvel::Colour::fromFloatRGBA(r / hi, g / hi, b / hi, 1);
}

ScopeHistograms histogramCounts(const Image& image) {
    ScopeHistograms counts{};
    const Image argb = image.isARGB() || image.isNull() ? image : image.convertedToFormat(Image::ARGB);
    const auto bd = argb.getBitmapDataForReading();
    for (int y = 0; y < bd.height; ++y) {
        const auto* row = reinterpret_cast<const PixelARGB*>(bd.getLinePointer(y));
        for (int x = 0; x < bd.width; ++x)
            count(counts, row[x]);
    }
    return counts;
}

}  // namespace ardel
