// SVG from outside is hostile: nesting to the XML reader's limit, a million-point polyline,
// sizes of 1e38, "nan" and "inf" numbers, every prefix of a real document, bytes that are no
// UTF-8. Each gives a drawable or null with the reader's error, and the drawable draws.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/XmlDocument.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/drawables/internal/SvgReader.h"
#include "tests/support/TestSupport.h"

using namespace morvel;

namespace {

// Reads and, when there is a drawable, draws it at its own transform and fitted into a box.
bool readsAndDraws(const std::string& text) {
    auto read = svg::read(text);
    // A refusal passes as well, as long as it comes with a message. A test that needs the document
    // to be accepted must check that separately.
    if (!read)
        return !read.getError().isEmpty();
    const std::unique_ptr<DrawableComposite> document = read.takeValue();
    Image image(Image::ARGB, 48, 48, true);
    Graphics g(image);
    document->draw(g, 1.0f);
    // The second drawing takes another path: it scales the content into the box by its bounds,
    // which may be huge, empty or not a number here.
    document->drawWithin(g, {0, 0, 48, 48}, Justification::centred, 0.5f);
    (void)document->getDrawableBounds();
    (void)document->createCopy();
    // Getting this far without a crash or an exception is the whole check; the pixels are not
    // looked at.
    return true;
}

// Builds the svg element, levels - 1 groups inside it and a rect in the innermost one, so the rect
// sits at depth levels + 1. With 3 levels that is svg, g, g, rect.
std::string nested(int levels) {
    std::string text = "<svg>";
    for (int i = 1; i < levels; ++i)
        text += "<g opacity='0.99'>";
    text += "<rect width='4' height='4'/>";
    for (int i = 1; i < levels; ++i)
        text += "</g>";
    return text + "</svg>";
}

}  // namespace

TEST(SvgHostile, NestingToTheReadersLimit) {
    const int limit = XmlDocument::kMaxNestingLevels;
    auto deepest = svg::read(nested(limit - 1));  // the rect is the last level allowed
    // Asserted apart from readsAndDraws, which would also be content with a refusal.
    ASSERT_TRUE(deepest) << deepest.getError().toStdString();
    EXPECT_TRUE(readsAndDraws(nested(limit - 1)));
    // One more group puts the rect a level past the limit, and the reader has to report it.
    const auto tooDeep = svg::read(nested(limit));
    ASSERT_FALSE(tooDeep);
    EXPECT_TRUE(tooDeep.getError().startsWith("nesting too deep")) << tooDeep.getError().toStdString();
}

TEST(SvgHostile, AMillionPointPolyline) {
    std::string points;
    // A pair takes at most 8 characters, as in "996,990 ", so the text never outgrows this and is
    // not moved while it is built.
    points.reserve(12'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        points += std::to_string(i % 997) + "," + std::to_string((i * 7) % 991) + " ";
    // The same points are used twice, once for an open line that is just stroked and once for a
    // closed shape with the default fill.
    const std::string text =
        "<svg><polyline fill='none' stroke='red' points='" + points + "'/><polygon points='" + points + "'/></svg>";
    auto read = svg::read(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.getValue()->drawables.size(), 2u);
    EXPECT_TRUE(readsAndDraws(text));
}

TEST(SvgHostile, HugeAndUnreadableNumbers) {
    // A float ends near 3.4e38, so 1e38 can still be read but overflows to infinity once it is
    // multiplied or divided by the tiny view box; 1e39 is too large from the start. Some cases run
    // over several literals, which the compiler joins, so a comma lost between two cases would
    // merge them silently.
    const char* cases[] = {
        "<svg width='1e38' height='1e38' viewBox='0 0 1e-38 1e-38'><rect width='1e38' height='1e38'/></svg>",
        "<svg viewBox='-1e38 -1e38 1e38 1e38'><circle r='1e38' stroke='blue' stroke-width='1e38'/></svg>",
        "<svg><rect x='nan' y='nan' width='10' height='10'/><rect width='nan' height='nan'/></svg>",
        "<svg><rect width='inf' height='inf' rx='inf'/><ellipse rx='inf' ry='nan'/></svg>",
        "<svg><polyline points='nan nan inf -inf 1e39 2 0x1p3 4' stroke='red' stroke-width='nan'/></svg>",
        "<svg><g transform='scale(nan) rotate(inf) matrix(1e38 1e38 1e38 1e38 1e38 1e38)'>"
        "<rect width='5' height='5'/></g><rect width='5' height='5' transform='scale(0)'/></svg>",
        "<svg><rect width='5' height='5' opacity='nan' fill-opacity='inf' stroke='red' stroke-opacity='-1'"
        " stroke-miterlimit='nan' stroke-linejoin='round'/></svg>",
        "<svg><text x='nan' y='inf' font-size='nan'>nan</text><text font-size='1e38'>huge</text>"
        "<text font-size='-5'>negative</text></svg>",
        "<svg><linearGradient id='g' x1='nan' x2='inf' y1='1e38'><stop offset='nan' stop-opacity='nan'/>"
        "<stop offset='inf' style='stop-color:rgb(nan,inf,1e38);stop-opacity:nan'/></linearGradient>"
        "<radialGradient id='r' r='nan' cx='inf'><stop/></radialGradient>"
        "<rect width='5' height='5' fill='url(#g)' stroke='url(#r)'/></svg>",
        "<svg><path d='M nan nan L 1e38 1e38 A 1e38 1e38 0 1 1 -1e38 5 Z' stroke='black'/></svg>",
        "<svg><rect width='1' height='1' rx='1e-45' ry='-0'/><circle r='1e-45'/></svg>",
    };
    for (const char* text : cases)
        EXPECT_TRUE(readsAndDraws(text)) << text;
}

TEST(SvgHostile, EveryPrefixOfADocument) {
    const std::string text = ardel::test::readFile(ardel::test::dataDir() / "svg" / "gradients.svg");
    int refused = 0;
    // The loop runs up to and including the full size, so both the empty text and the whole
    // document are among the prefixes.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        ASSERT_TRUE(readsAndDraws(text.substr(0, n))) << n;
        refused += svg::read(text.substr(0, n)).failed() ? 1 : 0;
    }
    // At least one cut must be refused, and the whole file must be accepted below; together they
    // show that the loop went through both outcomes of readsAndDraws.
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(svg::read(text).succeeded());
}

TEST(SvgHostile, BytesThatAreNoUtf8) {
    const std::string bad = "\xff\xfe\xc0\x80\xed\xa0\x80\xf8";
    // The bytes are put in turn into text, attribute values, a style's name and value, a
    // transform's function name, path data, an id and the reference to it, and an element's name.
    // Last they stand alone as the whole document.
    const std::string cases[] = {
        "<svg><text>" + bad + "</text><rect width='4" + bad + "' height='4' fill='" + bad + "'/></svg>",
        "<svg><rect width='4' height='4' style='" + bad + ":" + bad + ";fill:\x80red'/></svg>",
        "<svg><g transform='" + bad + "(1)'><path d='M0 0 L" + bad + "'/></g></svg>",
        "<svg><rect width='4' height='4' fill='url(#" + bad + ")'/><linearGradient id='" + bad + "'/></svg>",
        "<svg" + bad + "/>",
        bad,
    };
    for (const std::string& text : cases)
        EXPECT_TRUE(readsAndDraws(text));
}
