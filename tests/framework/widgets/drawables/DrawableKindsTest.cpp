// The drawable kinds: a composite's one transparency layer, a path's bounds with and without
// its stroke, deep copies (an image's pixels shared), a picture scaled into its bounds with
// its overlay, and createFromImageData choosing between the image codecs and the SVG reader.
#include <gtest/gtest.h>

#include "framework/core/Crc32.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/graphics/raster/SoftwareRenderer.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "framework/widgets/drawables/DrawableComposite.h"
#include "framework/widgets/drawables/DrawableImage.h"
#include "framework/widgets/drawables/DrawablePath.h"
#include "framework/widgets/drawables/DrawableText.h"

using namespace morvel;

namespace {

// Notes the opacity of each layer that is begun and then passes the call on, so the test can count
// layers while the pixels are still composited as usual.
class LayerCounter final : public SoftwareRenderer {
public:
    using SoftwareRenderer::SoftwareRenderer;
    void beginTransparencyLayer(float opacity) override {
        opacities.push_back(opacity);
        // The call must reach the base class as well, since the pixel check in the test depends on
        // the layer really being blended.
        SoftwareRenderer::beginTransparencyLayer(opacity);
    }
    std::vector<float> opacities;
};

// A size of 0 is allowed and gives a path without area, which the bounds test uses.
std::unique_ptr<DrawablePath> square(float x, float y, float size, Colour colour) {
    auto path = std::make_unique<DrawablePath>();
    path->path.addRectangle(x, y, size, size);
    path->fill = FillType(colour);
    return path;
}

// The image has an alpha channel, and clear sets every pixel to the colour given, so a later pixel
// check knows its background exactly.
Image filled(int w, int h, Colour colour) {
    Image image(Image::ARGB, w, h, true);
    image.clear(image.getBounds(), colour);
    return image;
}

// A PNG with a tEXt chunk holding the text, right after its header chunk.
std::vector<std::uint8_t> pngWithText(const Image& image, const std::string& text) {
    std::vector<std::uint8_t> png = ImageFileFormat::findFormatForFileExtension("png")->encode(image);
    // The four zeros hold the place of the length, which is filled in below; the chunk's type
    // follows them.
    std::vector<std::uint8_t> chunk = {0, 0, 0, 0, 't', 'E', 'X', 't'};
    const std::uint32_t length = std::uint32_t(text.size());
    // PNG stores its integers with the high byte first, so the shifts run 24, 16, 8, 0. A text of
    // 24 bytes gives 0, 0, 0, 24.
    for (int i = 0; i < 4; ++i)
        chunk[std::size_t(i)] = std::uint8_t(length >> (24 - 8 * i));
    chunk.insert(chunk.end(), text.begin(), text.end());
    // The checksum of a PNG chunk covers its type and data but not its length, hence the skip of
    // four bytes at the front. A wrong value here could make a decoder refuse the file, and the
    // test would then fail for another reason.
    const std::uint32_t crc = Crc32::update(0, chunk.data() + 4, chunk.size() - 4);
    for (int i = 0; i < 4; ++i)
        chunk.push_back(std::uint8_t(crc >> (24 - 8 * i)));
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // 8 signature bytes, 25 of IHDR
    return png;
}

}  // namespace

TEST(DrawableKinds, ACompositeBelowFullOpacityDrawsInOneLayer) {
    for (const float opacity : {0.5f, 1.0f}) {
        DrawableComposite group;
        group.opacity = opacity;
        // The squares cover x 0 to 5 and 3 to 8, so pixel (4, 2) lies in both, with the blue one
        // added last and therefore on top.
        group.addDrawable(square(0, 0, 6, Colour(0xffff0000)));
        group.addDrawable(square(3, 0, 6, Colour(0xff0000ff)));
        Image image = filled(10, 6, Colour(0xffffffff));
        LayerCounter renderer(image);
        Graphics g(renderer);
        group.draw(g, 1.0f);
        // At full opacity the list must stay empty: the children are drawn straight onto the
        // target without a layer.
        EXPECT_EQ(renderer.opacities, opacity < 1 ? std::vector<float>{0.5f} : std::vector<float>{});
        // The overlap shows the top square only, at the group's opacity.
        EXPECT_EQ(image.getPixelAt(4, 2).getARGB(), opacity < 1 ? 0xff7f7fffu : 0xff0000ffu) << opacity;
    }
}

TEST(DrawableKinds, BoundsOfPathsAndComposites) {
    DrawablePath path;
    path.path.addRectangle(10, 10, 20, 10);
    // A stroke reaches half its thickness beyond the outline, here 2 on each side: 10 - 2 = 8 for
    // the corner, 20 + 4 = 24 and 10 + 4 = 14 for the size.
    path.stroke.thickness = 4;
    EXPECT_EQ(path.getDrawableBounds(), (Rectangle<float>{10, 10, 20, 10}));  // transparent stroke fill
    path.strokeFill = FillType(Colour(0xff000000));
    EXPECT_EQ(path.getDrawableBounds(), (Rectangle<float>{8, 8, 24, 14}));
    // The colour is still opaque black, so this shows that the fill's own opacity of 0 is enough
    // to leave the stroke out of the bounds.
    path.strokeFill.opacity = 0;
    EXPECT_EQ(path.getDrawableBounds(), (Rectangle<float>{10, 10, 20, 10}));

    DrawableComposite group;
    EXPECT_EQ(group.getDrawableBounds(), (Rectangle<float>{}));
    group.addDrawable(square(0, 0, 4, Colour(0xff000000)));
    auto moved = square(0, 0, 4, Colour(0xff000000));
    // The scale is applied first and the move second: the square of 4 becomes one of 8 at (10,
    // 20), ending at (18, 28). Joined with the first square at the origin this gives 0, 0, 18, 28.
    moved->transform = AffineTransform::scale(2).translated(10, 20);
    group.addDrawable(std::move(moved));
    // If this one were counted, the union would reach out to (100, 100).
    group.addDrawable(square(100, 100, 0, Colour(0xff000000)));  // no area: left out
    EXPECT_EQ(group.getDrawableBounds(), (Rectangle<float>{0, 0, 18, 28}));
}

TEST(DrawableKinds, CopiesAreDeepButShareAPicture) {
    DrawableText text;
    text.setText("Ağ");
    text.setFont(Font(22.0f, Font::bold));
    text.colour = Colour(0xff336699);
    text.justification = Justification::centred;
    text.bounds = {1, 2, 30, 40};
    text.transform = AffineTransform::translation(3, 4);
    // This sets the component's place on screen, which is separate from the bounds field above
    // that says where the text lies in the drawing. The copy takes the field and not the place.
    text.setBounds(5, 6, 70, 80);
    const auto copied = text.createCopy();
    const auto* copy = dynamic_cast<const DrawableText*>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text, "Ağ");
    EXPECT_EQ(copy->font.getHeight(), 22.0f);
    EXPECT_TRUE(copy->font.isBold());
    EXPECT_EQ(copy->colour, text.colour);
    EXPECT_EQ(copy->justification.getFlags(), Justification::centred);
    EXPECT_EQ(copy->bounds, text.bounds);
    EXPECT_EQ(copy->transform, text.transform);
    EXPECT_EQ(copy->getBounds(), (Rectangle<int>{}));  // not placed on screen

    DrawableComposite group;
    group.opacity = 0.25f;
    auto picture = std::make_unique<DrawableImage>();
    // Setting the image also sets the bounds to its size at the origin, which is where the 3 x 2
    // expected of the copy comes from.
    picture->setImage(filled(3, 2, Colour(0xff00ff00)));
    picture->overlayColour = Colour(0x80ff0000);
    group.addDrawable(std::move(picture));
    group.addDrawable(square(1, 1, 1, Colour(0xff000000)));
    const auto groupCopy = group.createCopy();
    // A cast to a reference throws when the copy is of another kind, so the test fails there
    // instead of going on with a null pointer.
    auto& copiedGroup = dynamic_cast<DrawableComposite&>(*groupCopy);
    ASSERT_EQ(copiedGroup.drawables.size(), 2u);
    EXPECT_EQ(copiedGroup.opacity, 0.25f);
    const auto& copiedPicture = dynamic_cast<const DrawableImage&>(*copiedGroup.drawables[0]);
    const auto& original = dynamic_cast<const DrawableImage&>(*group.drawables[0]);
    EXPECT_NE(&copiedPicture, &original);
    // Equal data pointers prove that both drawables read the same pixels, although the drawables
    // themselves are two objects.
    EXPECT_EQ(copiedPicture.image.getBitmapDataForReading().data, original.image.getBitmapDataForReading().data);
    EXPECT_EQ(copiedPicture.overlayColour, original.overlayColour);
    EXPECT_EQ(copiedPicture.bounds, (Rectangle<float>{0, 0, 3, 2}));
}

TEST(DrawableKinds, APictureScaledIntoItsBoundsWithItsOverlay) {
    DrawableImage picture;
    EXPECT_EQ(picture.getDrawableBounds(), (Rectangle<float>{}));
    Image empty = filled(4, 4, Colour(0xffffffff));
    {
        Graphics g(empty);
        picture.draw(g, 1.0f);  // no picture: nothing
    }
    EXPECT_EQ(empty.getPixelAt(1, 1).getARGB(), 0xffffffffu);

    picture.setImage(filled(2, 2, Colour(0xff0000ff)));
    // The bounds are set after the image because setImage replaces them. The 2 x 2 picture is now
    // stretched by 2 and covers x 2 to 5.
    picture.bounds = {2, 0, 4, 4};
    picture.opacity = 0.5f;
    picture.overlayColour = Colour(0xffff0000);
    Image image = filled(8, 4, Colour(0xffffffff));
    Graphics g(image);
    picture.draw(g, 1.0f);
    EXPECT_EQ(image.getPixelAt(0, 1).getARGB(), 0xffffffffu);
    // Half blue over white, then the opaque overlay through the picture's alpha.
    EXPECT_EQ(image.getPixelAt(3, 1).getARGB(), 0xffff0000u);
    // A default colour switches the overlay off, leaving blue at half opacity over white: red and
    // green fall from 255 to 127.
    picture.overlayColour = Colour();
    Image plain = filled(8, 4, Colour(0xffffffff));
    Graphics h(plain);
    picture.draw(h, 1.0f);
    EXPECT_EQ(plain.getPixelAt(3, 1).getARGB(), 0xff7f7fffu);
    // The picture ends at 2 + 4 = 6, so column 6 is the first one to its right and stays white.
    EXPECT_EQ(plain.getPixelAt(6, 1).getARGB(), 0xffffffffu);
}

TEST(DrawableKinds, ImageDataGoesToTheCodecsOrTheSvgReader) {
    const Image picture = filled(5, 3, Colour(0xff804020));
    const std::vector<std::uint8_t> png = ImageFileFormat::findFormatForFileExtension("png")->encode(picture);
    const std::vector<std::uint8_t> jpeg = ImageFileFormat::findFormatForFileExtension("jpg")->encode(picture);
    // The length is given because the string holds a zero byte, where a plain literal would end.
    // It counts 8 bytes for the keyword with its zero and 16 for the svg text.
    const std::vector<std::uint8_t> pngHoldingSvg = pngWithText(picture, std::string("Comment\0<svg width='9'/>", 24));
    const std::string svgAfterText =
        "<?xml version='1.0'?>\n<!-- drawn by hand -->\n<svg><rect width='2' height='2'/></svg>";
    const std::string capitals = "<SVG><rect width='2' height='2'/></SVG>";
    struct Case {
        const char* name;
        std::string bytes;
        const char* kind;  // "image", "composite" or null
    };
    const auto text = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    // The PNG cut at 40 bytes keeps its signature and its whole header chunk, 33 bytes together,
    // but no pixels. It must give null, even though its first bytes are those of a good file.
    const Case cases[] = {
        {"png", text(png), "image"},
        {"jpeg", text(jpeg), "image"},
        {"png with <svg in a text chunk", text(pngHoldingSvg), "image"},
        {"svg after other text", svgAfterText, "composite"},
        {"<SVG in capitals", capitals, nullptr},
        {"a png cut short", text(png).substr(0, 40), nullptr},
        {"plain text", "no picture here", nullptr},
        {"<svg alone", "<svg", nullptr},
        {"<sv", "<sv", nullptr},
        {"empty", "", nullptr},
    };
    for (const Case& c : cases) {
        const auto drawable = Drawable::createFromImageData(c.bytes.data(), c.bytes.size());
        if (c.kind == nullptr) {
            EXPECT_EQ(drawable, nullptr) << c.name;
        } else if (std::string(c.kind) == "image") {
            // The cast of a null drawable is null too, so the next line catches both a refusal and
            // a drawable of the wrong kind.
            const auto* image = dynamic_cast<const DrawableImage*>(drawable.get());
            ASSERT_NE(image, nullptr) << c.name;
            EXPECT_EQ(image->bounds, (Rectangle<float>{0, 0, 5, 3})) << c.name;
        } else {
            EXPECT_NE(dynamic_cast<const DrawableComposite*>(drawable.get()), nullptr) << c.name;
        }
    }
    // Confirms that the PNG really contains the svg tag; otherwise its case above would prove
    // nothing about the choice between codecs and SVG reader.
    EXPECT_NE(text(pngHoldingSvg).find("<svg"), std::string::npos);
    // A null pointer must give null even when the size claims there are bytes to read.
    EXPECT_EQ(Drawable::createFromImageData(nullptr, 10), nullptr);
}
