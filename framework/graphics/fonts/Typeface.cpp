#include "framework/graphics/fonts/Typeface.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "framework/system/File.h"

namespace morvel {

namespace {

constexpr uint64_t kSlotMask = Typeface::kCacheSize - 1;
constexpr uint64_t kMaxTag = 0xFFFFFFFFu;

uint64_t load(const std::atomic<uint64_t>& slot) {
    return slot.load(std::memory_order_relaxed);
}
void store(std::atomic<uint64_t>& slot, uint64_t value) {
    slot.store(value, std::memory_order_relaxed);
}

// OpenType glyph indices are 16-bit: larger ones share one empty outline instead of filling
// the cache.
const Path& emptyPath() {
    static const Path path;
    return path;
}

}  // namespace

Typeface::Typeface(std::shared_ptr<const OpenTypeFont> face) : face_(std::move(face)) {
    double a = face_->getAscender(), d = face_->getDescender();
    const double units = face_->getUnitsPerEm();
    double span = a - d;
    if (span <= 0.0) {
        a = 0.8 * units;
        d = -0.2 * units;
        span = units;
    }
    ascent_ = float(a / span);
    descent_ = float(-d / span);
    emSize_ = float(units / span);
    unitScale_ = float(1.0 / span);
}

std::shared_ptr<const Typeface> Typeface::createFromFont(std::shared_ptr<const OpenTypeFont> face) {
    if (face == nullptr)
        return nullptr;
    return std::shared_ptr<const Typeface>(new Typeface(std::move(face)));
}

std::shared_ptr<const Typeface> Typeface::createFromMemory(const void* data, size_t size, int faceIndex) {
    if (data == nullptr && size > 0)
        return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    auto shared = std::make_shared<const OpenTypeFont::Data>(bytes, bytes + size);
    return createFromFont(OpenTypeFont::create(std::move(shared), faceIndex));
}

std::shared_ptr<const Typeface> Typeface::createFromFile(const String& path, int faceIndex) {
    std::shared_ptr<const FontData> bytes = FontData::fromFile(File(path));
    if (bytes == nullptr)
        return nullptr;
    return createFromFont(OpenTypeFont::create(std::move(bytes), faceIndex));
}

uint32_t Typeface::getGlyphIndex(uint32_t codePoint) const {
    const uint64_t tag = uint64_t(codePoint) + 1;
    std::atomic<uint64_t>& slot = glyphCache_[(codePoint ^ (codePoint >> 9)) & kSlotMask];
    const uint64_t entry = load(slot);
    if ((entry >> 32) == tag)
        return uint32_t(entry);
    const uint32_t glyph = face_->getGlyphIndex(codePoint);
    if (tag <= kMaxTag)
        store(slot, (tag << 32) | glyph);
    return glyph;
}

float Typeface::getGlyphAdvance(uint32_t glyph) const {
    const uint64_t tag = uint64_t(glyph) + 1;
    std::atomic<uint64_t>& slot = advanceCache_[glyph & kSlotMask];
    const uint64_t entry = load(slot);
    if ((entry >> 32) == tag)
        return std::bit_cast<float>(uint32_t(entry));
    const float advance = unitScale_ * float(face_->getAdvanceWidth(glyph));
    if (tag <= kMaxTag)
        store(slot, (tag << 32) | std::bit_cast<uint32_t>(advance));
    return advance;
}

float Typeface::getKerning(uint32_t left, uint32_t right) const {
    const bool cacheable = left < 65536 && right < 65536 && (left | right) != 0;
    if (!cacheable)
        return unitScale_ * float(face_->getKerning(left, right));
    const uint64_t key = (uint64_t(left) << 16) | right;
    std::atomic<uint64_t>& slot = kerningCache_[((key >> 13) ^ (right >> 7) ^ right) & kSlotMask];
    const uint64_t entry = load(slot);
    if ((entry >> 32) == key)
        return std::bit_cast<float>(uint32_t(entry));
    const float kerning = unitScale_ * float(face_->getKerning(left, right));
    store(slot, (key << 32) | std::bit_cast<uint32_t>(kerning));
    return kerning;
}

const Path* Typeface::getGlyphPath(uint32_t glyph) const {
    if (glyph > 0xFFFF)
        return &emptyPath();
    std::lock_guard<std::mutex> lock(pathMutex_);
    std::unique_ptr<Path>& slot = paths_[glyph];
    if (slot == nullptr) {
        slot = std::make_unique<Path>(face_->getGlyphOutline(glyph));
        slot->applyTransform(AffineTransform::scale(unitScale_, -unitScale_));
        slot->setUsingNonZeroWinding(true);
    }
    return slot.get();
}

const std::pair<float, float>* Typeface::measureLatinHeights() const {
    std::call_once(latinOnce_, [this] {
        const auto heightOf = [this](uint32_t codePoint) {
            const uint32_t glyph = getGlyphIndex(codePoint);
            if (glyph == 0)
                return 0.0f;
            const Rectangle<float> bounds = getGlyphPath(glyph)->getBounds();
            return bounds.height > 0.0f ? std::max(-bounds.y, 0.0f) : 0.0f;
        };
        latinHeights_ = {heightOf('x'), heightOf('H')};
    });
    return &latinHeights_;
}

}  // namespace morvel
