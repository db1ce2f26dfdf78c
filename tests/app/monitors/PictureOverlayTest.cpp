// The overlay painted over the program monitor's picture: mask outlines in the target's and
// the others' colours, the transform box's 7 × 7 handles, the safe margins and the engine badge
// of the image path.
#include <gtest/gtest.h>

#include <functional>

#include "framework/graphics/raster/Graphics.h"
#include "tests/app/monitors/PictureTestSupport.h"

namespace ardel {
namespace {

using morvel::Colour;
using test::monitors::Pt;

class PictureOverlayTest : public test::monitors::PictureTest {
protected:
    morvel::Image overlay(bool info = false) {
        morvel::Image image(morvel::Image::ARGB, monitor->getWidth(), monitor->getHeight(), true);
        morvel::Graphics g(image);
        info ? monitor->paintOverlayInfo(g) : monitor->paintOverlay(g);
        return image;
    }
    // The most opaque pixel within `reach` of p.
    static Colour strongest(const morvel::Image& image, Pt p, int reach) {
        Colour best;
        for (int y = int(p.y) - reach; y <= int(p.y) + reach; ++y)
            for (int x = int(p.x) - reach; x <= int(p.x) + reach; ++x)
                if (image.getPixelAt(x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt(x, y);
        return best;
    }
    static bool anyPixel(const morvel::Image& image, morvel::Rectangle<int> area,
                         const std::function<bool(Colour)>& test) {
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                if (test(image.getPixelAt(x, y)))
                    return true;
        return false;
    }
};

TEST_F(PictureOverlayTest, TheTargetMaskIsBrighterThanTheOthersAndHandlesAreSevenPixels) {
    editor.select({clipId}, false);
    const int a = editor.addMask(clipId, 0, {}, -1);
    const int b = editor.addMask(clipId, 0, {}, -1);  // the target: added last
    editor.edit("Apart", [&](Sequence& s) {
        s.clip(clipId)->effects[std::size_t(a)].params[MaskParam::centerX].value = -170;
        s.clip(clipId)->effects[std::size_t(b)].params[MaskParam::centerX].value = 170;
    });
    // A point of each outline away from the size handles: 45 degrees round the ellipse.
    const auto& params = clip().effects[std::size_t(a)].params;
    const Pt onOutline{float(params[MaskParam::width].value / 2 * std::sqrt(0.5)),
                       float(-params[MaskParam::height].value / 2 * std::sqrt(0.5))};
    const morvel::Image image = overlay();
    const auto near = [](Colour c, std::uint32_t rgb) {
        return std::abs(c.getRed() - int(rgb >> 16)) <= 3 && std::abs(c.getGreen() - int((rgb >> 8) & 0xff)) <= 3 &&
               std::abs(c.getBlue() - int(rgb & 0xff)) <= 3;
    };
    const Colour target = strongest(image, monitor->maskPointOnScreen(clipId, b, onOutline), 2);
    const Colour other = strongest(image, monitor->maskPointOnScreen(clipId, a, onOutline), 2);
    EXPECT_TRUE(near(target, 0xffc83du)) << std::hex << target.getARGB();
    EXPECT_GE(target.getAlpha(), 0xe0);
    EXPECT_TRUE(near(other, 0xffc83du)) << std::hex << other.getARGB();
    EXPECT_GE(other.getAlpha(), 0x48);  // 0x90 over one pixel or shared by two
    EXPECT_LE(other.getAlpha(), 0x98);

    // The transform box's bottom-right handle: filled dark, outlined light, 7 px across.
    const Pt p = monitor->selectionHandles().points[3];
    EXPECT_EQ(image.getPixelAt(int(p.x), int(p.y)).getARGB(), 0xff1e1e1eu);
    EXPECT_EQ(image.getPixelAt(int(p.x) + 5, int(p.y) + 5).getAlpha(), 0);
    int brightest = 0;
    for (int x = int(p.x) + 2; x <= int(p.x) + 4; ++x)
        brightest = std::max<int>(brightest, image.getPixelAt(x, int(p.y)).getRed());
    EXPECT_GE(brightest, 0x90);  // the outline, 3.5 px from the centre, shared by two pixels
    // The pen hides the box, not the masks.
    editor.setTool(Tool::pen);
    const morvel::Image pen = overlay();
    EXPECT_NE(pen.getPixelAt(int(p.x), int(p.y)).getARGB(), 0xff1e1e1eu);
    EXPECT_TRUE(near(strongest(pen, monitor->maskPointOnScreen(clipId, b, onOutline), 2), 0xffc83du));
}

// The monitor keeps each outline's stroke between paintings: after a mask edit, a move of the
// clip and a resize its overlay is still, pixel for pixel, that of a monitor painting afresh.
TEST_F(PictureOverlayTest, KeptStrokesFollowTheMasksTheClipAndTheSize) {
    editor.select({clipId}, false);
    const int a = editor.addMask(clipId, 0, {}, -1);
    editor.addMask(clipId, 0, {}, -1);
    const auto sameAsAFreshMonitor = [&](const char* after) {
        const morvel::Image kept = overlay();
        ProgramMonitor fresh(editor);
        fresh.setSize(monitor->getWidth(), monitor->getHeight());
        morvel::Image painted(morvel::Image::ARGB, fresh.getWidth(), fresh.getHeight(), true);
        morvel::Graphics g(painted);
        fresh.paintOverlay(g);
        EXPECT_EQ(test::monitors::compareImages(kept, painted, "AE"), "0") << after;
    };
    overlay();  // the strokes are kept
    editor.edit("Wider",
                [&](Sequence& s) { s.clip(clipId)->effects[std::size_t(a)].params[MaskParam::width].value = 900; });
    sameAsAFreshMonitor("a mask edit");
    setMotion(0, 120);
    sameAsAFreshMonitor("a move of the clip");
    monitor->setSize(700, 500);
    sameAsAFreshMonitor("a resize");
}

TEST_F(PictureOverlayTest, SafeMarginsAtNinetyAndEightyPercentAndTheSoftwareBadge) {
    const morvel::Rectangle<float> r = monitor->imageRect();
    const Pt c = r.getCentre();
    const auto margin = [&](const morvel::Image& image, float share) {
        return strongest(image, {c.x - r.width * share / 2, c.y + 40}, 1);
    };
    EXPECT_EQ(margin(overlay(), 0.9f).getAlpha(), 0);
    monitor->setSafeMargins(true);
    const morvel::Image image = overlay();
    for (const float share : {0.9f, 0.8f}) {
        const Colour line = margin(image, share);
        EXPECT_EQ(line.getARGB() & 0xffffffu, 0xffffffu) << share;
        EXPECT_GE(line.getAlpha(), 0x50) << share;
        EXPECT_LE(line.getAlpha(), 0xb8) << share;
    }
    EXPECT_EQ(margin(image, 0.85f).getAlpha(), 0);

    const morvel::Rectangle<int> area = monitor->getVideoArea();
    const morvel::Image info = overlay(true);
    const morvel::Rectangle<int> badge{area.x + area.width - 64, area.y + 6, 58, 16};
    EXPECT_EQ(info.getPixelAt(badge.x + 2, badge.y + 8).getARGB(), 0xa0000000u);
    EXPECT_TRUE(anyPixel(info, badge, [](Colour p) {
        return p.getAlpha() > 0xe0 && std::abs(p.getRed() - 0xe0) < 12 && std::abs(p.getGreen() - 0xb0) < 12 &&
               std::abs(p.getBlue() - 0x50) < 12;
    }));
}

}  // namespace
}  // namespace ardel
