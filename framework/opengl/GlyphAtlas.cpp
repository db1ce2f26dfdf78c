#include "framework/opengl/GlyphAtlas.h"

#include <vector>

namespace morvel::gl {

GlyphAtlas::GlyphAtlas(const GLFunctions& gl, int size) : texture_(gl), packer_(size) {
    const int side = packer_.size();
    const std::vector<std::uint8_t> zeros(std::size_t(side) * std::size_t(side), 0);
    texture_.create(side, side, Texture::Format::red, zeros.data(), true, false);
}

bool GlyphAtlas::lookup(const std::shared_ptr<const CachedGlyph>& glyph, Slot& slot) {
    return packer_.lookup(glyph, slot, beforeReset_, [&](const Slot& placed) {
        texture_.update(placed.x, placed.y, placed.width, placed.height, glyph->coverage.data(), placed.width);
        return true;
    });
}

}  // namespace morvel::gl
