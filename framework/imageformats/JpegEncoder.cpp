// JpegFormat::encode: one baseline sequential frame with the Annex K tables scaled by quality,
// no restart markers, 4:2:0 chroma when asked. The image is converted one band of MCU rows at a
// time, so only 8 or 16 rows of float samples are held at once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "framework/imageformats/JpegFormat.h"
#include "framework/imageformats/JpegKernels.h"
#include "framework/imageformats/JpegTables.h"

namespace morvel {

namespace {

using jpeg::kZigzag;

struct Codes {
    std::uint16_t code[256] = {};
    std::uint8_t size[256] = {};
};

Codes makeCodes(const jpeg::HuffmanSpec& spec) {
    Codes codes;
    std::uint32_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < spec.counts[length - 1]; ++i, ++k, ++code) {
            codes.code[spec.symbols[k]] = std::uint16_t(code);
            codes.size[spec.symbols[k]] = std::uint8_t(length);
        }
        code <<= 1;
    }
    return codes;
}

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
    // The low n bits of value, most significant first; every FF byte is followed by 00.
    void bits(std::uint32_t value, int n) {
        acc_ = (acc_ << n) | (value & ((1u << n) - 1));
        count_ += n;
        while (count_ >= 8) {
            const std::uint8_t byte = std::uint8_t(acc_ >> (count_ - 8));
            out_.push_back(byte);
            if (byte == 0xFF)
                out_.push_back(0);
            count_ -= 8;
        }
    }
    void symbol(const Codes& codes, int s) { bits(codes.code[s], codes.size[s]); }
    // Pads the last byte with one bits.
    void finish() {
        if (count_ > 0)
            bits(0x7F, 8 - count_);
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint32_t acc_ = 0;
    int count_ = 0;
};

int bitLength(std::uint32_t v) { return v == 0 ? 0 : 32 - __builtin_clz(v); }

void encodeBlock(Writer& w, const jpeg::Kernels& k, const float* samples, const float* divisors, std::int32_t& predictor,
                 const Codes& dc, const Codes& ac) {
    float f[64];
    k.forwardTransform(samples, f);
    std::int32_t natural[64], z[64];
    k.quantise(f, divisors, natural);
    for (int i = 0; i < 64; ++i)
        z[i] = natural[kZigzag[size_t(i)]];
    const std::int32_t diff = z[0] - predictor;
    predictor = z[0];
    const int category = bitLength(std::uint32_t(std::abs(diff)));
    w.symbol(dc, category);
    if (category > 0)
        w.bits(std::uint32_t(diff < 0 ? diff - 1 : diff), category);
    int run = 0;
    for (int i = 1; i < 64; ++i) {
        if (z[i] == 0) {
            ++run;
            continue;
        }
        for (; run >= 16; run -= 16)
            w.symbol(ac, 0xF0);
        const int size = bitLength(std::uint32_t(std::abs(z[i])));
        w.symbol(ac, run * 16 + size);
        w.bits(std::uint32_t(z[i] < 0 ? z[i] - 1 : z[i]), size);
        run = 0;
    }
    if (run > 0)
        w.symbol(ac, 0x00);
}

void scaledTable(const std::uint8_t* base, int quality, std::uint8_t* out) {
    const int q = std::clamp(quality, 1, 100);
    const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
    for (int i = 0; i < 64; ++i)
        out[i] = std::uint8_t(std::clamp((base[i] * scale + 50) / 100, 1, 255));
}

void segment(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
    out.insert(out.end(), bytes);
}

void quantSegment(std::vector<std::uint8_t>& out, int index, const std::uint8_t* table) {
    segment(out, {0xFF, 0xDB, 0x00, 0x43, std::uint8_t(index)});
    for (int i = 0; i < 64; ++i)
        out.push_back(table[kZigzag[size_t(i)]]);
}

void huffmanSegment(std::vector<std::uint8_t>& out, std::uint8_t classIndex, const jpeg::HuffmanSpec& spec) {
    const int length = 2 + 1 + 16 + spec.symbolCount;
    segment(out, {0xFF, 0xC4, std::uint8_t(length >> 8), std::uint8_t(length), classIndex});
    out.insert(out.end(), spec.counts, spec.counts + 16);
    out.insert(out.end(), spec.symbols, spec.symbols + spec.symbolCount);
}

// Float samples of one band of image rows (the rows of one MCU row, clamped to the image).
struct Band {
    int width = 0, rows = 0, firstRow = 0, height = 0;
    std::vector<float> planes[3];
    float at(int plane, int y, int x) const {
        y = std::min(y, height - 1);
        x = std::min(x, width - 1);
        return planes[plane][size_t(y - firstRow) * size_t(width) + size_t(x)];
    }
};

void fillBand(Band& band, const Image::BitmapData& pixels, bool grey, const jpeg::Kernels& k, std::vector<std::uint8_t>& rgb) {
    for (int r = 0; r < band.rows; ++r) {
        const int y = std::min(band.firstRow + r, band.height - 1);
        const size_t offset = size_t(r) * size_t(band.width);
        const std::uint8_t* line = pixels.getLinePointer(y);
        if (grey) {
            k.widen(line, band.width, band.planes[0].data() + offset);
            continue;
        }
        const std::uint8_t* source = line;
        if (pixels.pixelFormat == Image::ARGB) {
            for (int x = 0; x < band.width; ++x) {
                PixelARGB p;
                std::memcpy(&p, line + size_t(x) * 4, 4);
                const int lift = 255 - int(pixelAlpha(p));  // the colour laid over white
                rgb[size_t(x) * 3] = std::uint8_t(std::min(255, pixelRed(p) + lift));
                rgb[size_t(x) * 3 + 1] = std::uint8_t(std::min(255, pixelGreen(p) + lift));
                rgb[size_t(x) * 3 + 2] = std::uint8_t(std::min(255, pixelBlue(p) + lift));
            }
            source = rgb.data();
        } else if (pixels.pixelFormat != Image::RGB) {
            for (int x = 0; x < band.width; ++x) {
                const PixelARGB p = pixels.getPixelARGB(x, y);
                const int lift = 255 - int(pixelAlpha(p));
                rgb[size_t(x) * 3] = std::uint8_t(std::min(255, pixelRed(p) + lift));
                rgb[size_t(x) * 3 + 1] = std::uint8_t(std::min(255, pixelGreen(p) + lift));
                rgb[size_t(x) * 3 + 2] = std::uint8_t(std::min(255, pixelBlue(p) + lift));
            }
            source = rgb.data();
        }
        k.rgbToYCbCr(source, band.width, band.planes[0].data() + offset, band.planes[1].data() + offset,
                     band.planes[2].data() + offset);
    }
}

// Level-shifted samples of the block at (x0, y0), every `step`-th pixel, averaging step × step.
void fetchBlock(const Band& band, int plane, int x0, int y0, int step, float* s) {
    // Inside the image no sample needs clamping.
    if (x0 + 8 * step <= band.width && y0 + 8 * step <= band.height) {
        const float* base = band.planes[plane].data() + size_t(y0 - band.firstRow) * size_t(band.width) + size_t(x0);
        const size_t w = size_t(band.width);
        for (int n = 0; n < 8; ++n) {
            const float* row = base + size_t(n * step) * w;
            for (int k = 0; k < 8; ++k) {
                if (step == 1) {
                    s[n * 8 + k] = row[k] / 1.0f - 128.0f;
                } else {
                    const float* p = row + 2 * k;
                    s[n * 8 + k] = ((p[0] + p[1]) + p[w]) + p[w + 1];
                    s[n * 8 + k] = s[n * 8 + k] / 4.0f - 128.0f;
                }
            }
        }
        return;
    }
    for (int n = 0; n < 8; ++n)
        for (int k = 0; k < 8; ++k) {
            const int y = y0 + n * step, x = x0 + k * step;
            float value;
            if (step == 1)
                value = band.at(plane, y, x);
            else
                value = ((band.at(plane, y, x) + band.at(plane, y, x + 1)) + band.at(plane, y + 1, x)) + band.at(plane, y + 1, x + 1);
            s[n * 8 + k] = value / float(step * step) - 128.0f;
        }
}

}  // namespace

std::vector<std::uint8_t> JpegFormat::encode(const Image& image) const {
    if (image.isNull() || image.getWidth() > 65535 || image.getHeight() > 65535)
        return {};
    try {
        const jpeg::Kernels& k = jpeg::kernels();
        const Image::BitmapData pixels = image.getBitmapDataForReading();
        const int width = pixels.width, height = pixels.height;
        const bool grey = pixels.pixelFormat == Image::SingleChannel;
        const bool subsample = subsampleChroma && !grey;
        std::uint8_t luminance[64], chrominance[64];
        scaledTable(jpeg::kLuminanceQuant, quality, luminance);
        scaledTable(jpeg::kChrominanceQuant, quality, chrominance);
        float lumaDivisors[64], chromaDivisors[64];
        for (int i = 0; i < 64; ++i)
            lumaDivisors[i] = luminance[i], chromaDivisors[i] = chrominance[i];

        std::vector<std::uint8_t> out;
        out.reserve(size_t(width) * size_t(height) / 4 + 1024);
        segment(out, {0xFF, 0xD8});
        segment(out, {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
        quantSegment(out, 0, luminance);
        if (!grey)
            quantSegment(out, 1, chrominance);
        const std::uint8_t hi = std::uint8_t(height >> 8), lo = std::uint8_t(height), whi = std::uint8_t(width >> 8),
                           wlo = std::uint8_t(width);
        if (grey)
            segment(out, {0xFF, 0xC0, 0x00, 0x0B, 0x08, hi, lo, whi, wlo, 0x01, 0x01, 0x11, 0x00});
        else
            segment(out, {0xFF, 0xC0, 0x00, 0x11, 0x08, hi, lo, whi, wlo, 0x03, 0x01, std::uint8_t(subsample ? 0x22 : 0x11),
                          0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01});
        huffmanSegment(out, 0x00, jpeg::kDcLuminance);
        huffmanSegment(out, 0x10, jpeg::kAcLuminance);
        if (!grey) {
            huffmanSegment(out, 0x01, jpeg::kDcChrominance);
            huffmanSegment(out, 0x11, jpeg::kAcChrominance);
            segment(out, {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
        } else {
            segment(out, {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
        }

        const Codes dcY = makeCodes(jpeg::kDcLuminance), acY = makeCodes(jpeg::kAcLuminance);
        const Codes dcC = makeCodes(jpeg::kDcChrominance), acC = makeCodes(jpeg::kAcChrominance);
        const int mcu = subsample ? 16 : 8;
        Band band;
        band.width = width;
        band.height = height;
        band.rows = mcu;
        for (int p = 0; p < (grey ? 1 : 3); ++p)
            band.planes[p].resize(size_t(width) * size_t(mcu));
        std::vector<std::uint8_t> rgb(grey ? 0 : size_t(width) * 3);
        Writer w(out);
        std::int32_t predictors[3] = {};
        float s[64];
        for (int y0 = 0; y0 < height; y0 += mcu) {
            band.firstRow = y0;
            fillBand(band, pixels, grey, k, rgb);
            for (int x0 = 0; x0 < width; x0 += mcu) {
                for (int by = 0; by < mcu; by += 8)
                    for (int bx = 0; bx < mcu; bx += 8) {
                        fetchBlock(band, 0, x0 + bx, y0 + by, 1, s);
                        encodeBlock(w, k, s, lumaDivisors, predictors[0], dcY, acY);
                    }
                if (grey)
                    continue;
                const int step = subsample ? 2 : 1;
                for (int plane = 1; plane <= 2; ++plane) {
                    fetchBlock(band, plane, x0, y0, step, s);
                    encodeBlock(w, k, s, chromaDivisors, predictors[plane], dcC, acC);
                }
            }
        }
        w.finish();
        segment(out, {0xFF, 0xD9});
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace morvel
