#pragma once
// The glyph atlas: one single-channel texture into which glyph coverage is packed (see
// GlyphPacker: rows with one-texel gaps, emptied and started again at (1, 1) when a glyph no
// longer fits; the texels are not cleared, only overwritten by later glyphs). Its owner is
// told before a reset, so that it can draw what it has batched from the old content before
// anything is overwritten (GL orders that draw before the upload).
#include <functional>
#include <memory>

#include "framework/graphics/text/GlyphCache.h"
#include "framework/opengl/GLFunctions.h"
#include "framework/opengl/GlyphPacker.h"
#include "framework/opengl/Texture.h"

namespace morvel::gl {

class GlyphAtlas {
public:
    using Slot = GlyphPacker::Slot;

    // A size × size texture, all zero, linear filtering, clamped.
    GlyphAtlas(const GLFunctions& gl, int size);

    // Forgets every glyph and starts packing at (1, 1); the generation moves on by one.
    void reset() { packer_.reset(); }
    // The glyph's slot, placing it on first use (a reset first when it no longer fits); false
    // for an empty glyph or one larger than size − 2 on either side.
    bool lookup(const std::shared_ptr<const CachedGlyph>& glyph, Slot& slot);
    // Called by lookup just before a reset that makes room for a glyph.
    void setBeforeReset(std::function<void()> beforeReset) { beforeReset_ = std::move(beforeReset); }

    const Texture& texture() const { return texture_; }
    int size() const { return packer_.size(); }
    int generation() const { return packer_.generation(); }
    std::size_t numGlyphs() const { return packer_.numGlyphs(); }

private:
    Texture texture_;
    GlyphPacker packer_;
    std::function<void()> beforeReset_;
};

}  // namespace morvel::gl
