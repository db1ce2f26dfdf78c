// The letterboxing presenter on the GPU device (llvmpipe, off-screen): a 4:3 texture in a 16:9
// drawable keeps black bars left and right, and a frame handed over after its view went asks
// nothing of it.
#include <gtest/gtest.h>

#include "app/monitors/LetterboxPresenter.h"
#include "framework/metal/Device.h"
#include "tests/framework/metal/MetalTestSupport.h"

namespace ardel {
namespace {

TEST(LetterboxPresenter, AFourByThreeTextureIsLetterboxedInAWideDrawable) {
    REQUIRE_GPU();
    auto white = std::make_shared<morvel::metal::Texture>();
    {
        morvel::Image picture(morvel::Image::ARGB, 40, 30, false);
        picture.clear({0, 0, 40, 30}, morvel::Colour(0xffffffffu));
        *white = morvel::metal::Texture::fromImage(picture, morvel::metal::Texture::Usage::shaderRead);
    }
    morvel::metal::Texture drawable = morvel::metal::Texture::create(
        320, 180, morvel::metal::Texture::Usage::renderTarget, morvel::metal::Texture::Format::bgra8Unorm);
    ASSERT_FALSE(drawable.isEmpty());
    const morvel::metal::ObjectRef queue = morvel::metal::Device::getShared()->newCommandQueue();

    LetterboxPresenter presenter;
    presenter.setAspect(4.0 / 3.0);
    presenter.set(white);  // no view: counted, nothing asked of a view
    EXPECT_EQ(presenter.framesReceived.load(), 1);
    presenter.renderMetal({drawable, nullptr, queue.get(), 320, 180, 2.0f});
    const morvel::Image shown = drawable.toImage(queue.get());
    // 160 × 90 points at scale 2: the picture is 120 × 90 points, 240 × 180 pixels, centred.
    EXPECT_EQ(shown.getPixelAt(20, 90).getARGB(), 0xff000000u);
    EXPECT_EQ(shown.getPixelAt(300, 90).getARGB(), 0xff000000u);
    EXPECT_EQ(shown.getPixelAt(160, 90).getARGB(), 0xffffffffu);
    EXPECT_EQ(shown.getPixelAt(45, 90).getARGB(), 0xffffffffu);
    EXPECT_EQ(shown.getPixelAt(35, 90).getARGB(), 0xff000000u);

    presenter.clear();
    presenter.renderMetal({drawable, nullptr, queue.get(), 320, 180, 2.0f});
    EXPECT_EQ(drawable.toImage(queue.get()).getPixelAt(160, 90).getARGB(), 0xff000000u);
}

}  // namespace
}  // namespace ardel
