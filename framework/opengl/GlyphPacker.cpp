#include "framework/opengl/GlyphPacker.h"

#include <algorithm>

namespace morvel::gl {

void GlyphPacker::reset() {
    slots_.clear();
    held_.clear();
    cursorX_ = cursorY_ = 1;
    rowHeight_ = 0;
    ++generation_;
}

bool GlyphPacker::lookup(const std::shared_ptr<const CachedGlyph>& glyph, Slot& slot,
                         const std::function<void()>& beforeReset, const std::function<bool(const Slot&)>& write) {
    if (glyph == nullptr)
        return false;
    if (const auto found = slots_.find(glyph.get()); found != slots_.end()) {
        slot = found->second;
        return true;
    }
    const int w = glyph->width, h = glyph->height;
    if (w <= 0 || h <= 0 || size_ < w + 2 || size_ < h + 2 || glyph->coverage.size() < std::size_t(w) * std::size_t(h))
        return false;
    if (cursorX_ + w >= size_) {
        cursorX_ = 1;
        cursorY_ += rowHeight_ + 1;
        rowHeight_ = 0;
    }
    if (cursorY_ + h >= size_) {
        if (beforeReset)
            beforeReset();
        reset();
    }
    const Slot placed{cursorX_, cursorY_, w, h};
    if (!write(placed))
        return false;
    slot = placed;
    cursorX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    slots_.emplace(glyph.get(), slot);
    held_.push_back(glyph);
    return true;
}

}  // namespace morvel::gl
