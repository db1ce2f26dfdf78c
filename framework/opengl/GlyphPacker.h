#pragma once
// Where glyphs go in a square atlas of single-channel coverage: packed in rows, with at least
// one empty texel between glyphs and along the atlas edges (the first row and column stay
// empty), so linear filtering never bleeds a neighbour in. When a glyph no longer fits, the
// atlas is emptied and packing starts again at (1, 1); its owner is told first, so that it can
// draw what it has batched from the old content before anything is overwritten. The packer
// only places: its owner writes the coverage into its texture.
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/graphics/text/GlyphCache.h"

namespace morvel::gl {

class GlyphPacker {
public:
    struct Slot {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Slot&) const = default;
    };

    explicit GlyphPacker(int size) : size_(size < 1 ? 1 : size) {}

    // Forgets every glyph and starts packing at (1, 1); the generation moves on by one.
    void reset();
    // The glyph's slot, placing it on first use: a glyph that no longer fits calls beforeReset
    // (when given), then resets, and is placed at (1, 1); write puts its coverage at the slot
    // and may refuse it (nothing is placed then). False for an empty glyph, one larger than
    // size − 2 on either side, or a refused one.
    bool lookup(const std::shared_ptr<const CachedGlyph>& glyph, Slot& slot, const std::function<void()>& beforeReset,
                const std::function<bool(const Slot&)>& write);

    int size() const { return size_; }
    int generation() const { return generation_; }
    std::size_t numGlyphs() const { return slots_.size(); }

private:
    int size_;
    int cursorX_ = 1, cursorY_ = 1, rowHeight_ = 0;
    int generation_ = 0;
    std::unordered_map<const CachedGlyph*, Slot> slots_;
    // Held so that the keys stay valid and unique until the next reset.
    std::vector<std::shared_ptr<const CachedGlyph>> held_;
};

}  // namespace morvel::gl
