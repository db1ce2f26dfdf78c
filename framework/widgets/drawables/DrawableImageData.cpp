// Drawable::createFromImageData: pictures through the image codecs, SVG text through the SVG
// reader.
#include <span>
#include <string_view>

#include "framework/imageformats/ImageFileFormat.h"
#include "framework/widgets/drawables/Drawable.h"
#include "framework/widgets/drawables/DrawableImage.h"

namespace morvel {

std::unique_ptr<Drawable> Drawable::createFromImageData(const void* data, std::size_t size) {
    if (data == nullptr || size == 0)
        return nullptr;
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data), size);
    // A picture first: a PNG's text chunk or a JPEG's compressed bytes may hold "<svg" too.
    if (const ImageFileFormat* format = ImageFileFormat::findFormatForData(bytes)) {
        const Image picture = format->decode(bytes, nullptr);
        if (picture.isNull())
            return nullptr;
        auto drawable = std::make_unique<DrawableImage>();
        drawable->setImage(picture);
        return drawable;
    }
    const std::string_view text(static_cast<const char*>(data), size);
    if (text.find("<svg") != std::string_view::npos)
        return createFromSVG(text);
    return nullptr;
}

}  // namespace morvel
