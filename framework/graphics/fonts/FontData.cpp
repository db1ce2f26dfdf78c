#include "framework/graphics/fonts/FontData.h"

#include <optional>

#include "framework/graphics/fonts/FontLimits.h"

namespace morvel {

std::shared_ptr<const FontData> FontData::fromFile(const File& file) {
    if (std::unique_ptr<const MappedFile> mapped = MappedFile::mapSystemFile(file, fontlimits::kMaxFontFileBytes))
        return std::make_shared<const FontData>(std::move(mapped));
    std::optional<std::vector<std::uint8_t>> content = file.loadFileAsData();
    if (!content.has_value() || content->empty())
        return nullptr;
    return std::make_shared<const FontData>(std::move(*content));
}

}  // namespace morvel
