#include "framework/graphics/image/Image.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "framework/core/Saturating.h"
#include "framework/graphics/image/ImageResampler.h"
#include "framework/graphics/raster/internal/SpanBlend.h"

namespace morvel {

namespace {

std::atomic<std::uint64_t> gLastImageId{0};

std::int32_t strideFor(Image::Format format, std::int32_t width) {
    const std::int64_t bytes = std::int64_t(width) * Image::bytesPerPixel(format);
    return std::int32_t((bytes + 3) & ~std::int64_t(3));
}

PixelARGB loadWord(const std::uint8_t* p) {
    PixelARGB v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void storeWord(std::uint8_t* p, PixelARGB v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace

Image::PixelBuffer::PixelBuffer(std::size_t size) {
    if (size == 0)
        return;
    bytes_.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
    if (!bytes_)
        throw std::bad_alloc();
    size_ = size;
}

Image::PixelBuffer Image::PixelBuffer::borrowing(std::uint8_t* bytes, std::size_t size) noexcept {
    PixelBuffer buffer;
    if (bytes == nullptr || size == 0)
        return buffer;
    buffer.bytes_ = std::unique_ptr<std::uint8_t, Free>(bytes, Free{false});
    buffer.size_ = size;
    return buffer;
}

Image::PixelBuffer::PixelBuffer(const PixelBuffer& other) : PixelBuffer(other.size_) {
    if (size_ != 0)
        std::memcpy(bytes_.get(), other.bytes_.get(), size_);
}

Image::PixelBuffer& Image::PixelBuffer::operator=(const PixelBuffer& other) {
    if (this != &other)
        *this = PixelBuffer(other);
    return *this;
}

void Image::PixelBuffer::Free::operator()(std::uint8_t* p) const noexcept {
    if (owned)
        std::free(p);
}

Image::Data::Data(Format f, std::int32_t w, std::int32_t h, std::int32_t stride, PixelBuffer bytes)
    : format(f), width(w), height(h), lineStride(stride), pixels(std::move(bytes)), uniqueId(++gLastImageId) {}

Image::Data::Data(const Data& other)
    : format(other.format),
      width(other.width),
      height(other.height),
      lineStride(other.lineStride),
      pixels(other.pixels),
      uniqueId(++gLastImageId) {}

PixelARGB Image::BitmapData::getPixelARGB(int x, int y) const {
    const std::uint8_t* p = getPixelPointer(x, y);
    switch (pixelFormat) {
        case ARGB:
            return loadWord(p);
        case RGB:
            return makePixelARGB(255, p[0], p[1], p[2]);
        case SingleChannel:
            return PixelARGB(p[0]) * 0x01010101u;
        default:
            return 0;
    }
}

Colour Image::BitmapData::getPixelColour(int x, int y) const {
    const std::uint8_t* p = getPixelPointer(x, y);
    switch (pixelFormat) {
        case ARGB:
            return Colour::fromPixelARGB(loadWord(p));
        case RGB:
            return Colour::fromRGB(p[0], p[1], p[2]);
        case SingleChannel:
            return Colour((std::uint32_t(p[0]) << 24) | 0xFFFFFFu);
        default:
            return {};
    }
}

void Image::BitmapData::setPixelColour(int x, int y, Colour colour) const {
    std::uint8_t* p = getPixelPointer(x, y);
    switch (pixelFormat) {
        case ARGB:
            storeWord(p, colour.getPixelARGB());
            break;
        case RGB:
            p[0] = colour.getRed();
            p[1] = colour.getGreen();
            p[2] = colour.getBlue();
            break;
        case SingleChannel:
            p[0] = colour.getAlpha();
            break;
        default:
            break;
    }
}

Image::Image(Format format, int width, int height, bool /*clearImage: pixels always start cleared*/) {
    if (format == UnknownFormat || width < 1 || height < 1 ||
        std::int64_t(width) * bytesPerPixel(format) > kMaxRowBytes)
        return;
    const std::int32_t stride = strideFor(format, width);
    try {
        PixelBuffer pixels(std::size_t(stride) * std::size_t(height));
        data_ = std::make_shared<Data>(format, width, height, stride, std::move(pixels));
    } catch (const std::bad_alloc&) {
        data_.reset();
    } catch (const std::length_error&) {
        data_.reset();
    }
}

Image Image::wrapping(Format format, int width, int height, int lineStride, std::uint8_t* pixels) {
    if (pixels == nullptr || format == UnknownFormat || width < 1 || height < 1 ||
        std::int64_t(width) * bytesPerPixel(format) > kMaxRowBytes ||
        std::int64_t(lineStride) < std::int64_t(width) * bytesPerPixel(format) || lineStride % 4 != 0 ||
        (format == ARGB && reinterpret_cast<std::uintptr_t>(pixels) % 4 != 0))
        return {};
    try {
        return Image(
            std::make_shared<Data>(format, width, height, lineStride,
                                   PixelBuffer::borrowing(pixels, std::size_t(lineStride) * std::size_t(height))));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool Image::detachFromOutsideMemory() {
    if (!wrapsOutsideMemory())
        return true;
    try {
        data_->pixels = PixelBuffer(data_->pixels);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

Image& Image::operator=(Image&& other) noexcept {
    data_ = std::move(other.data_);
    other.data_.reset();
    return *this;
}

Image Image::createCopy() const {
    if (!data_)
        return {};
    return Image(std::make_shared<Data>(*data_));
}

void Image::duplicateIfShared() {
    if (data_ && data_.use_count() > 1)
        data_ = std::make_shared<Data>(*data_);
}

Image::BitmapData Image::getBitmapData() const {
    if (data_)
        ++data_->changeCount;
    return getBitmapDataForReading();
}

Image::BitmapData Image::getBitmapDataForReading() const {
    if (!data_)
        return {};
    return {data_->pixels.data(),         data_->width, data_->height, data_->lineStride,
            bytesPerPixel(data_->format), data_->format};
}

Colour Image::getPixelAt(int x, int y) const {
    if (!data_ || x < 0 || y < 0 || x >= data_->width || y >= data_->height)
        return {};
    return getBitmapDataForReading().getPixelColour(x, y);
}

void Image::setPixelAt(int x, int y, Colour colour) {
    if (!data_ || x < 0 || y < 0 || x >= data_->width || y >= data_->height)
        return;
    getBitmapData().setPixelColour(x, y, colour);
}

void Image::clear(const Rectangle<int>& area, Colour colour) {
    if (!data_)
        return;
    const Rectangle<int> r = area.getIntersection(getBounds());
    if (r.isEmpty())
        return;
    const BitmapData bd = getBitmapData();
    if (bd.pixelFormat == ARGB) {
        spanblend::fillRect(reinterpret_cast<PixelARGB*>(bd.getPixelPointer(r.x, r.y)), bd.lineStride,
                            std::size_t(r.width), std::size_t(r.height), colour.getPixelARGB());
        return;
    }
    for (int y = r.y; y < r.getBottom(); ++y) {
        std::uint8_t* p = bd.getPixelPointer(r.x, y);
        if (bd.pixelFormat == RGB) {
            for (int x = 0; x < r.width; ++x, p += 3) {
                p[0] = colour.getRed();
                p[1] = colour.getGreen();
                p[2] = colour.getBlue();
            }
        } else {
            std::memset(p, colour.getAlpha(), std::size_t(r.width));
        }
    }
}

void Image::multiplyAllAlphas(float amount) {
    if (!data_)
        return;
    if (data_->format == RGB) {
        if (!(amount < 1.0f))
            return;
        *this = convertedToFormat(ARGB);
        if (!data_)
            return;
    }
    const auto m = std::uint8_t(clampToInt(std::round(double(amount) * 255.0), 0, 255));
    const BitmapData bd = getBitmapData();
    for (int y = 0; y < bd.height; ++y) {
        std::uint8_t* row = bd.getLinePointer(y);
        if (bd.pixelFormat == ARGB) {
            auto* pixels = reinterpret_cast<PixelARGB*>(row);
            spanblend::scalePixels(pixels, pixels, std::size_t(bd.width), m);
        } else {
            spanblend::scaleMask(row, row, m, std::size_t(bd.width));
        }
    }
}

void Image::desaturate() {
    if (!data_ || (data_->format != ARGB && data_->format != RGB))
        return;
    const BitmapData bd = getBitmapData();
    for (int y = 0; y < bd.height; ++y) {
        std::uint8_t* p = bd.getLinePointer(y);
        for (int x = 0; x < bd.width; ++x, p += bd.pixelStride) {
            // ARGB bytes in memory are blue, green, red, alpha; RGB bytes red, green, blue.
            const int r = bd.pixelFormat == ARGB ? p[2] : p[0];
            const int b = bd.pixelFormat == ARGB ? p[0] : p[2];
            const auto grey = std::uint8_t((54 * r + 183 * p[1] + 19 * b) >> 8);
            p[0] = p[1] = p[2] = grey;
        }
    }
}

Image Image::convertedToFormat(Format format) const {
    if (!data_ || data_->format == format)
        return *this;
    Image result(format, data_->width, data_->height, true);
    if (result.isNull())
        return result;
    const BitmapData src = getBitmapDataForReading();
    const BitmapData dst = result.getBitmapData();
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x) {
            const PixelARGB p = src.getPixelARGB(x, y);
            std::uint8_t* d = dst.getPixelPointer(x, y);
            if (format == ARGB) {
                storeWord(d, p);
            } else if (format == RGB) {
                d[0] = pixelRed(p);
                d[1] = pixelGreen(p);
                d[2] = pixelBlue(p);
            } else {
                d[0] = pixelAlpha(p);
            }
        }
    }
    return result;
}

Image Image::getClippedImage(const Rectangle<int>& area) const {
    if (!data_)
        return {};
    const Rectangle<int> r = area.getIntersection(getBounds());
    if (r.isEmpty())
        return {};
    Image result(data_->format, r.width, r.height, false);
    if (result.isNull())
        return result;
    const BitmapData src = getBitmapDataForReading();
    const BitmapData dst = result.getBitmapData();
    const std::size_t rowBytes = std::size_t(r.width) * std::size_t(src.pixelStride);
    for (int y = 0; y < r.height; ++y)
        std::memcpy(dst.getLinePointer(y), src.getPixelPointer(r.x, r.y + y), rowBytes);
    return result;
}

Image Image::rescaled(int width, int height, ResamplingQuality quality) const {
    if (!data_ || width < 1 || height < 1)
        return {};
    if (width == data_->width && height == data_->height)
        return createCopy();
    return ImageResampler::resample(*this, width, height, quality);
}

}  // namespace morvel
