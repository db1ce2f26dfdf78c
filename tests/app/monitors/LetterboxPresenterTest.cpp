// The letterboxing presenter on the GPU device (llvmpipe, off-screen): a 4:3 texture in a 16:9
// drawable keeps black bars left and right, and a frame handed over after its view went asks
// nothing of it; a texture that fills the drawable texel for texel is presented as it is, or
// copied where the surface cannot present it, and one of that size with other proportions is
// still letterboxed.
#include <gtest/gtest.h>

#include "app/monitors/LetterboxPresenter.h"
#include "framework/metal/Device.h"
#include "framework/metal/linux/GpuCommands.h"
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

// A 320 × 180 picture of four coloured quarters.
std::shared_ptr<morvel::metal::Texture> quarters() {
    morvel::Image picture(morvel::Image::ARGB, 320, 180, false);
    const std::uint32_t colours[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffff00u};
    for (int q = 0; q < 4; ++q)
        picture.clear({(q % 2) * 160, (q / 2) * 90, 160, 90}, morvel::Colour(colours[q]));
    return std::make_shared<morvel::metal::Texture>(
        morvel::metal::Texture::fromImage(picture, morvel::metal::Texture::Usage::shaderRead));
}

TEST(LetterboxPresenter, AWholeFrameTextureIsPresentedOrCopiedAndOtherProportionsAreLetterboxed) {
    REQUIRE_GPU();
    const std::shared_ptr<morvel::metal::Texture> picture = quarters();
    const morvel::Image expected = picture->toImage(nullptr);
    const morvel::metal::ObjectRef queue = morvel::metal::Device::getShared()->newCommandQueue();
    auto* platformQueue =
        dynamic_cast<morvel::platform::CommandQueue*>(static_cast<morvel::platform::GpuObject*>(queue.get()));
    ASSERT_NE(platformQueue, nullptr);
    struct Case {
        const char* name;
        double aspect;
        bool slot;            // the surface takes a texture in place of its drawable
        bool presentedAsIs;   // the slot holds the picture itself
        bool barsAtTheSides;  // 4:3 in 16:9
    };
    for (const Case& c :
         {Case{"presented", 16.0 / 9.0, true, true, false}, Case{"copied", 16.0 / 9.0, false, false, false},
          Case{"other proportions", 4.0 / 3.0, true, false, true}}) {
        SCOPED_TRACE(c.name);
        morvel::metal::Texture drawable = morvel::metal::Texture::create(
            320, 180, morvel::metal::Texture::Usage::renderTarget, morvel::metal::Texture::Format::bgra8Unorm);
        ASSERT_FALSE(drawable.isEmpty());
        LetterboxPresenter presenter;
        presenter.setAspect(c.aspect);
        presenter.set(picture);
        auto buffer = platformQueue->commandBuffer();
        morvel::metal::Texture instead;
        presenter.renderMetal({drawable, buffer.get(), queue.get(), 320, 180, 1.0f, c.slot ? &instead : nullptr});
        buffer->commit();
        EXPECT_EQ(instead.handle.get(), c.presentedAsIs ? picture->handle.get() : nullptr);
        if (c.presentedAsIs)
            continue;
        const morvel::Image shown = drawable.toImage(queue.get());
        if (c.barsAtTheSides) {
            EXPECT_EQ(shown.getPixelAt(10, 90).getARGB(), 0xff000000u);
            EXPECT_EQ(shown.getPixelAt(310, 90).getARGB(), 0xff000000u);
        } else {
            EXPECT_TRUE(metaltest::sameBytes(shown, expected));
        }
    }
}

}  // namespace
}  // namespace ardel
