// The back half of JpegFormat::decode: dequantisation and inverse transform of every block
// into sample planes, then upsampling with centred bilinear interpolation and colour
// conversion, row by row, into an RGB image.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/imageformats/JpegDecoder.h"
#include "framework/imageformats/JpegKernels.h"

namespace morvel::jpeg {

namespace {

constexpr int kRgbR = 82, kRgbG = 71, kRgbB = 66;  // component identifiers 'R', 'G', 'B'

bool transformsColour(const Decoder& d) {
    const auto& c = d.components;
    if (c.size() == 3) {
        if (d.adobeTransform >= 0)
            return d.adobeTransform != 0;
        return !(c[0].id == kRgbR && c[1].id == kRgbG && c[2].id == kRgbB);
    }
    if (c.size() == 4)
        return d.adobeTransform == 2;
    return false;
}

bool transformPlanes(Decoder& d, const Kernels& k) {
    for (Component& c : d.components) {
        const size_t stride = size_t(c.blocksPerLine) * 8;
        c.pixels = detail::ZeroedArray<std::uint8_t>::allocate(stride * size_t(c.blocksPerColumn) * 8);
        if (c.pixels.empty())
            return false;
        const std::uint16_t* quant = d.quant[c.tq];
        for (std::int64_t row = 0; row < c.blocksPerColumn; ++row) {
            std::uint8_t* out = c.pixels.data() + size_t(row) * 8 * stride;
            for (std::int64_t column = 0; column < c.blocksPerLine; ++column)
                k.inverseTransform(c.block(row, column), quant, out + column * 8, std::ptrdiff_t(stride));
        }
    }
    return true;
}

// One component's samples at every output column of a row: read from the plane directly when
// the component is at full resolution, else interpolated between the two nearest sample rows
// and columns, with sample centres aligned.
class ComponentSampler {
public:
    ComponentSampler(const Decoder& d, const Component& c, int width, const Kernels& k)
        : c_(c), k_(k), width_(width), stride_(size_t(c.blocksPerLine) * 8),
          direct_(c.h == d.maxH && c.v == d.maxV), half_(2 * c.h == d.maxH), maxV_(d.maxV), out_(size_t(width)) {
        if (direct_)
            return;
        lastColumn_ = std::min<int>(c.width, int(stride_)) - 1;
        const int lastColumn = lastColumn_;
        lastRow_ = std::min(c.height, c.blocksPerColumn * 8) - 1;
        x0_.resize(size_t(width));
        x1_.resize(size_t(width));
        fx_.resize(size_t(width));
        for (int x = 0; x < width; ++x) {
            const float sx = ((float(x) + 0.5f) * float(c.h)) / float(d.maxH) - 0.5f;
            const float fl = std::floor(sx);
            fx_[size_t(x)] = sx - fl;
            const int x0 = int(fl);
            x0_[size_t(x)] = std::clamp(x0, 0, lastColumn);
            x1_[size_t(x)] = std::clamp(x0 + 1, 0, lastColumn);
        }
        source_.resize(stride_);
        for (auto& slot : cache_)
            slot.values.resize(size_t(width));
    }

    const float* row(int y) {
        if (direct_) {
            k_.widen(c_.pixels.data() + size_t(y) * stride_, width_, out_.data());
            return out_.data();
        }
        const float sy = ((float(y) + 0.5f) * float(c_.v)) / float(maxV_) - 0.5f;
        const float fl = std::floor(sy);
        const float fy = sy - fl;
        const int y0 = int(fl);
        const float* top = interpolated(std::clamp(y0, 0, lastRow_), -1);
        const int topRow = std::clamp(y0, 0, lastRow_);
        const float* bottom = interpolated(std::clamp(y0 + 1, 0, lastRow_), topRow);
        k_.blendRows(top, bottom, fy, width_, out_.data());
        return out_.data();
    }

private:
    struct Slot {
        int sourceRow = -1;
        std::vector<float> values;
    };

    // The horizontally interpolated source row, from a two-row cache; `keep` is a row that must
    // stay cached (the other half of the pair being built).
    const float* interpolated(int sourceRow, int keep) {
        for (Slot& s : cache_)
            if (s.sourceRow == sourceRow)
                return s.values.data();
        Slot& s = cache_[0].sourceRow == keep ? cache_[1] : cache_[0];
        k_.widen(c_.pixels.data() + size_t(sourceRow) * stride_, int(stride_), source_.data());
        if (half_)
            k_.interpolateHalf(source_.data(), lastColumn_, width_, s.values.data());
        else
            k_.interpolateRow(source_.data(), x0_.data(), x1_.data(), fx_.data(), width_, s.values.data());
        s.sourceRow = sourceRow;
        return s.values.data();
    }

    const Component& c_;
    const Kernels& k_;
    int width_;
    size_t stride_;
    bool direct_;
    bool half_;  // half the horizontal resolution: the common 4:2:0 and 4:2:2 chroma
    int maxV_;
    int lastRow_ = 0, lastColumn_ = 0;
    std::vector<std::int32_t> x0_, x1_;
    std::vector<float> fx_, source_, out_;
    Slot cache_[2];
};

}  // namespace

Image reconstruct(Decoder& d) {
    const Kernels& k = kernels();
    if (!transformPlanes(d, k))
        return {};
    Image image(Image::RGB, d.width, d.height, true);
    if (image.isNull())
        return {};
    const Image::BitmapData pixels = image.getBitmapData();
    const int count = int(d.components.size());
    const ColourSpec spec{count, transformsColour(d), d.adobeTransform >= 0};

    // A grey frame at full resolution needs no arithmetic at all.
    const Component& first = d.components[0];
    if (count == 1 && first.h == d.maxH && first.v == d.maxV) {
        const size_t stride = size_t(first.blocksPerLine) * 8;
        for (int y = 0; y < d.height; ++y) {
            const std::uint8_t* src = first.pixels.data() + size_t(y) * stride;
            std::uint8_t* out = pixels.getLinePointer(y);
            for (int x = 0; x < d.width; ++x, out += 3)
                out[0] = out[1] = out[2] = src[x];
        }
        return image;
    }

    std::vector<ComponentSampler> samplers;
    samplers.reserve(size_t(count));
    for (const Component& c : d.components)
        samplers.emplace_back(d, c, d.width, k);
    for (int y = 0; y < d.height; ++y) {
        const float* rows[4] = {};
        for (int i = 0; i < count; ++i)
            rows[i] = samplers[size_t(i)].row(y);
        k.convertRow(spec, rows, d.width, pixels.getLinePointer(y));
    }
    return image;
}

}  // namespace morvel::jpeg
