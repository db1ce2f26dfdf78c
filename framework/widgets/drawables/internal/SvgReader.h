#pragma once
// The SVG reader behind Drawable::createFromSVG, with the reason for a refusal.
#include <memory>
#include <string_view>

#include "framework/core/Result.h"
#include "framework/widgets/drawables/DrawableComposite.h"

namespace morvel::svg {

// The document's drawable tree; the XML reader's error for text it cannot read, "not an svg
// document" for another root, "out of memory".
Result<std::unique_ptr<DrawableComposite>> read(std::string_view text);

}  // namespace morvel::svg
