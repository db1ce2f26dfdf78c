#pragma once
// The framework's pixel buffer: a small handle sharing one reference-counted Data block of
// pixels in one of three formats. Copying an Image shares its pixels; moving it leaves the
// source null. Ids, change counters and reference counts are atomic; pixel writes from
// several threads are the callers' business. The pixels are the image's own, or outside
// memory it was made over (wrapping), such as a segment a display server reads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/graphics/colour/Colour.h"
#include "framework/graphics/colour/PixelARGB.h"
#include "framework/graphics/geometry/Rectangle.h"

namespace morvel {

class Image {
public:
    enum Format : std::int32_t {
        UnknownFormat = 0,  // the null image only
        ARGB = 1,           // one premultiplied PixelARGB word
        RGB = 2,            // bytes red, green, blue; always opaque
        SingleChannel = 3,  // one alpha or coverage byte
    };

    // Filters of rescaled / ImageResampler::resample; any other value is a box of radius 0.5.
    enum ResamplingQuality : std::int32_t {
        nearest = 0,
        triangle = 1,
        catmullRom = 2,
        lanczos3 = 3,
    };

    // The widest row accepted: width × bytes per pixel.
    static constexpr std::int64_t kMaxRowBytes = 0x7FFFFFF0;

    // Bytes per pixel of a format (4, 3, or 1 for SingleChannel and any other value).
    static constexpr int bytesPerPixel(Format f) { return f == ARGB ? 4 : f == RGB ? 3 : 1; }

    // A fixed number of bytes that start as zeros without being written: they come from
    // calloc, whose large blocks are the system's untouched zero pages, so a decoder that
    // writes every pixel pays for no clearing pass. A borrowed buffer is outside memory it
    // never frees; a copy of any buffer owns its bytes.
    class PixelBuffer {
    public:
        PixelBuffer() = default;
        // size zero bytes; throws std::bad_alloc when they cannot be allocated.
        explicit PixelBuffer(std::size_t size);
        // The size bytes at bytes, not copied and never freed by the buffer.
        static PixelBuffer borrowing(std::uint8_t* bytes, std::size_t size) noexcept;
        PixelBuffer(const PixelBuffer& other);
        PixelBuffer& operator=(const PixelBuffer& other);
        PixelBuffer(PixelBuffer&& other) noexcept = default;
        PixelBuffer& operator=(PixelBuffer&& other) noexcept = default;

        std::uint8_t* data() noexcept { return bytes_.get(); }
        const std::uint8_t* data() const noexcept { return bytes_.get(); }
        std::size_t size() const noexcept { return size_; }
        bool empty() const noexcept { return size_ == 0; }
        bool isBorrowed() const noexcept { return !bytes_.get_deleter().owned; }
        std::uint8_t& operator[](std::size_t i) noexcept { return bytes_.get()[i]; }
        std::uint8_t operator[](std::size_t i) const noexcept { return bytes_.get()[i]; }
        std::uint8_t* begin() noexcept { return data(); }
        std::uint8_t* end() noexcept { return data() + size_; }
        const std::uint8_t* begin() const noexcept { return data(); }
        const std::uint8_t* end() const noexcept { return data() + size_; }

    private:
        struct Free {
            Free() noexcept : owned(true) {}
            explicit Free(bool ownsBytes) noexcept : owned(ownsBytes) {}
            bool owned;
            void operator()(std::uint8_t* p) const noexcept;
        };
        std::unique_ptr<std::uint8_t, Free> bytes_;
        std::size_t size_ = 0;
    };

    // The shared pixel block. Never copied implicitly; a copy takes a new id.
    class Data {
    public:
        const Format format;
        const std::int32_t width, height;
        const std::int32_t lineStride;  // width × bytes per pixel rounded up to 4
        PixelBuffer pixels;
        const std::uint64_t uniqueId;               // from a process-wide counter; the first is 1
        std::atomic<std::uint64_t> changeCount{0};  // raised by every write access

        // Adopts ready pixels, lineStride × height bytes.
        Data(Format f, std::int32_t w, std::int32_t h, std::int32_t stride, PixelBuffer bytes);
        Data(const Data& other);
        Data& operator=(const Data&) = delete;
    };

    // A plain, non-owning view of an image's pixels (all zero for the null image).
    struct BitmapData {
        std::uint8_t* data = nullptr;  // pixel (0, 0)
        std::int32_t width = 0, height = 0;
        std::int32_t lineStride = 0;
        std::int32_t pixelStride = 0;
        Format pixelFormat = UnknownFormat;

        std::uint8_t* getPixelPointer(int x, int y) const {
            return data + std::ptrdiff_t(y) * lineStride + std::ptrdiff_t(x) * pixelStride;
        }
        std::uint8_t* getLinePointer(int y) const { return data + std::ptrdiff_t(y) * lineStride; }
        // The pixel premultiplied (RGB opaque, SingleChannel v as v in all four bytes); no bounds check.
        PixelARGB getPixelARGB(int x, int y) const;
        // The pixel as a straight colour (SingleChannel v as white of alpha v); no bounds check.
        Colour getPixelColour(int x, int y) const;
        // Stores a colour (ARGB premultiplied, RGB its colour bytes, SingleChannel its alpha).
        void setPixelColour(int x, int y, Colour colour) const;
    };

    Image() = default;  // the null image
    // A new image cleared to zero bytes (transparent black) whatever clearImage says; the null
    // image when format is UnknownFormat, a size is below 1, the row is wider than
    // kMaxRowBytes or the pixels cannot be allocated.
    Image(Format format, int width, int height, bool clearImage);
    // Shares a ready Data block (null gives the null image).
    explicit Image(std::shared_ptr<Data> data) : data_(std::move(data)) {}

    // An image over outside pixels (lineStride × height bytes at pixels), neither copied nor
    // ever freed by the image. Lifetime: the memory must stay valid, and where it is, while any
    // Image shares this Data; an owner that must free it sooner calls detachFromOutsideMemory
    // first. Handles copied from it share the outside memory; createCopy, duplicateIfShared and
    // conversions to another format give heap pixels. The null image for a null pointer, an
    // unknown format, a size below 1, a row wider than kMaxRowBytes, or a line stride that is
    // shorter than the row or not a multiple of 4 (ARGB pixels must also be 4-byte aligned).
    static Image wrapping(Format format, int width, int height, int lineStride, std::uint8_t* pixels);
    // True when the pixels are outside memory (made by wrapping and not detached).
    bool wrapsOutsideMemory() const { return data_ != nullptr && data_->pixels.isBorrowed(); }
    // Moves this Data, and so every handle sharing it, from outside pixels onto a heap copy of
    // them, after which the outside memory may be freed. True when the Data no longer refers
    // to outside memory; false (still outside) when the copy cannot be allocated.
    bool detachFromOutsideMemory();

    Image(const Image&) = default;
    Image& operator=(const Image&) = default;
    Image(Image&& other) noexcept : data_(std::move(other.data_)) {}
    Image& operator=(Image&& other) noexcept;

    bool isNull() const { return data_ == nullptr; }
    bool isValid() const { return data_ != nullptr; }
    Format getFormat() const { return data_ ? data_->format : UnknownFormat; }
    bool isARGB() const { return getFormat() == ARGB; }
    bool isRGB() const { return getFormat() == RGB; }
    bool isSingleChannel() const { return getFormat() == SingleChannel; }
    bool hasAlphaChannel() const { return getFormat() != RGB; }
    int getWidth() const { return data_ ? data_->width : 0; }
    int getHeight() const { return data_ ? data_->height : 0; }
    Rectangle<int> getBounds() const { return {0, 0, getWidth(), getHeight()}; }
    std::uint64_t getUniqueId() const { return data_ ? data_->uniqueId : 0; }
    std::uint64_t getChangeCount() const { return data_ ? data_->changeCount.load() : 0; }
    // How many images share this one's Data (0 for the null image).
    long getReferenceCount() const { return data_ ? data_.use_count() : 0; }
    const std::shared_ptr<Data>& getData() const { return data_; }

    // A new image with its own copy of the pixels (null for the null image).
    Image createCopy() const;
    // Replaces a Data shared with other images by a private copy.
    void duplicateIfShared();

    // Write access: raises the change count and returns the view.
    BitmapData getBitmapData() const;
    // The same view without counting a change.
    BitmapData getBitmapDataForReading() const;

    // The straight colour at (x, y); 0 outside the image or for the null image.
    Colour getPixelAt(int x, int y) const;
    // Stores a colour (see BitmapData::setPixelColour); outside coordinates are ignored.
    void setPixelAt(int x, int y, Colour colour);

    // Replaces (not blends) the pixels of area, clipped to the image.
    void clear(const Rectangle<int>& area, Colour colour = Colour());
    // Multiplies every ARGB byte / every SingleChannel byte by amount; an RGB image becomes
    // ARGB first when amount < 1.
    void multiplyAllAlphas(float amount);
    // Each pixel's colour bytes become the grey (54 r + 183 g + 19 b) >> 8.
    void desaturate();
    // A copy in another format (the same shared Data when the format already matches).
    Image convertedToFormat(Format format) const;
    // A copy of the part inside area (null when it misses the image).
    Image getClippedImage(const Rectangle<int>& area) const;
    // A resized copy (ImageResampler); null for a size below 1; a private copy when the size
    // is unchanged.
    Image rescaled(int width, int height, ResamplingQuality quality = lanczos3) const;

private:
    std::shared_ptr<Data> data_;
};

}  // namespace morvel
