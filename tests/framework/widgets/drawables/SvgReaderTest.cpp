// The SVG reader: a corpus of small documents drawn by us and by rsvg-convert at the same size
// (judged by ImageMagick's PSNR), every CSS colour name against rsvg-convert's pixel, the
// trees the reader builds for the cases of its subset, and the value grammar (numbers,
// colours, transform lists against numpy) with a comma-decimal locale in force.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <sstream>

#include "framework/graphics/colour/Colours.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "framework/system/File.h"
#include "framework/widgets/drawables/DrawablePath.h"
#include "framework/widgets/drawables/DrawableText.h"
#include "framework/widgets/drawables/internal/SvgReader.h"
#include "framework/widgets/drawables/internal/SvgValues.h"
#include "tests/framework/widgets/ImageFiles.h"
#include "tests/support/TestSupport.h"

using namespace morvel;
using ardel::test::run;

namespace {

// The document drawn over white into an image of its own size.
Image render(const Drawable& drawable, int width, int height) {
    Image image(Image::ARGB, width, height, true);
    // White matches the background that rsvg-convert is told to use in the corpus test, so
    // transparent parts compare equal.
    image.clear(image.getBounds(), Colour(0xffffffff));
    Graphics g(image);
    drawable.draw(g, 1.0f);
    return image;
}

// A failed read is reported with the reader's message but does not stop the test, and the result
// is then null. Callers have to assert that it is not null before using it.
std::unique_ptr<DrawableComposite> readSvg(const std::string& text) {
    auto read = svg::read(text);
    EXPECT_TRUE(read) << read.getError().toStdString();
    return read ? read.takeValue() : nullptr;
}

template <typename Kind>
const Kind& child(const DrawableComposite& composite, std::size_t index) {
    // An index past the end throws from at(), and a child of another kind throws below. A function
    // returning a reference cannot use the ASSERT macros, so the exception is what ends the test.
    // The reference is valid while the composite lives.
    const Kind* found = dynamic_cast<const Kind*>(composite.drawables.at(index).get());
    if (found == nullptr)
        throw std::runtime_error("child " + std::to_string(index) + " is of another kind");
    return *found;
}

}  // namespace

TEST(SvgReader, CorpusMatchesRsvgConvert) {
    ardel::test::TempDir dir;
    const auto files = ardel::test::filesIn(ardel::test::dataDir() / "svg");
    // Without this a missing or emptied folder would let the loop pass with nothing compared.
    ASSERT_GE(files.size(), 7u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string text = ardel::test::readFile(file);
        const auto document = readSvg(text);
        ASSERT_NE(document, nullptr);
        const auto reference = dir / (file.stem().string() + ".png");
        ASSERT_EQ(run({"rsvg-convert", "-b", "white", "-o", reference.string(), file.string()}, {}, true).exitCode, 0);
        const Image theirs = ImageFileFormat::loadFrom(File(reference.string()));
        ASSERT_FALSE(theirs.isNull());
        const auto ours = dir / (file.stem().string() + ".ppm");
        // We draw at the size rsvg-convert chose, since the two images must have the same size to
        // be compared pixel by pixel.
        widgettest::writePpm(render(*document, theirs.getWidth(), theirs.getHeight()), ours);
        const auto compared = run({"compare", "-metric", "PSNR", ours.string(), reference.string(), "null:"}, {}, true);
        // Output beginning with "inf" means that there is no difference at all, and it is turned
        // into a number far above the limit. Otherwise atof reads the leading number and ignores
        // what follows; an error message would give 0 and fail the check.
        const double psnr = compared.output.starts_with("inf") ? 1000.0 : std::atof(compared.output.c_str());
        EXPECT_GE(psnr, 30.0) << compared.output;
    }
}

TEST(SvgReader, EveryColourNameAsRsvgConvertPaintsIt) {
    // One 1 x 1 rectangle a name, in a row.
    std::string text =
        "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(Colours::kNamedCount) + "' height='1'>";
    // The name at index i is painted in column i, which is how the loop below finds its pixel
    // again.
    for (std::size_t i = 0; i < Colours::kNamedCount; ++i)
        text +=
            "<rect x='" + std::to_string(i) + "' y='0' width='1' height='1' fill='" + Colours::kNamed[i].name + "'/>";
    text += "</svg>";
    ardel::test::TempDir dir;
    ardel::test::writeFile(dir / "names.svg", text);
    // No background is asked for here, so a name that paints nothing leaves a pixel with alpha 0.
    ASSERT_EQ(run({"rsvg-convert", "-o", (dir / "names.png").string(), (dir / "names.svg").string()}).exitCode, 0);
    const Image painted = ImageFileFormat::loadFrom(File((dir / "names.png").string()));
    ASSERT_EQ(painted.getWidth(), int(Colours::kNamedCount));
    for (std::size_t i = 0; i < Colours::kNamedCount; ++i) {
        const Colour ours = svg::parseColour(Colours::kNamed[i].name);
        const Colour theirs = painted.getPixelAt(int(i), 0);
        // With alpha 0 the colour channels of the painted pixel carry no meaning, so the alpha
        // alone is compared.
        if (theirs.getAlpha() == 0)
            EXPECT_EQ(ours.getAlpha(), 0) << Colours::kNamed[i].name;
        else
            EXPECT_EQ(ours.getARGB(), theirs.getARGB()) << Colours::kNamed[i].name;
    }
    // Names are matched without regard to case.
    EXPECT_EQ(svg::parseColour(" DarkSlateGray ").getARGB(), 0xff2f4f4fu);
}

TEST(SvgReader, DocumentTransformFromTheViewBox) {
    struct Case {
        const char* attributes;
        AffineTransform transform;
    };
    // A 24 x 24 view box in 48 x 96 could grow by 2 or by 4; the smaller factor is taken and the
    // spare height is not used for centring. The view box's corner is scaled too: (10, 5) times 2
    // moves the content by (-20, -10). With just one of width and height, or a negative one, the
    // scale stays 1, and a view box with three numbers or no height is ignored.
    const Case cases[] = {
        {"viewBox='0 0 24 24' width='48' height='96'", AffineTransform::scale(2.0f)},
        {"viewBox='0 0 24 24'", AffineTransform()},
        {"viewBox='10 5 20 10' width='40' height='20'", AffineTransform::scale(2.0f).translated(-20.0f, -10.0f)},
        {"viewBox='10 5 20 10' width='40'", AffineTransform::translation(-10.0f, -5.0f)},
        {"viewBox='0 0 24 0' width='48'", AffineTransform()},
        {"viewBox='0 0 24' width='48'", AffineTransform()},
        {"width='48' height='48'", AffineTransform()},
        {"viewBox='0,0,10,10' width='-5' height='30px'", AffineTransform::scale(1.0f)},
    };
    for (const Case& c : cases) {
        // The element is closed at once, so the document has a transform and no children.
        const auto document = readSvg(std::string("<svg ") + c.attributes + "/>");
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->transform, c.transform) << c.attributes;
        EXPECT_TRUE(document->drawables.empty());
    }
}

TEST(SvgReader, ShapesStylesAndFills) {
    // The raw string needs its own delimiter, because url(#nowhere) followed by a quote would end
    // a plain one early.
    const auto document = readSvg(R"svg(<svg>
        <rect width="10" height="10" rx="5"/>
        <rect width="6" height="20" rx="5"/>
        <g opacity="0.5"><path d="M0 0 L1 1" fill="#ff0000" fill-opacity="0.5"/></g>
        <rect width="1" height="1" fill="green" style="fill : red ;stroke:blue"/>
        <line x2="10" y2="10"/>
        <line x2="10" y2="10" stroke="black"/>
        <rect x="10" y="20" width="30" height="10"><stop/></rect>
        <rect width="4" height="4" fill="url(#nowhere)" stroke="black"/>
        <text x="5" y="20" font-size="10">Hi<tspan>there</tspan></text>
        <rect width="0" height="4"/><circle r="-1"/><ellipse rx="2"/><polyline points="1 2 3"/><unknown/>
        <path d="M 0 0 L"/>
    </svg>)svg");
    ASSERT_NE(document, nullptr);
    // Eight of the elements give a drawable. Left out are the line without a stroke, the rect of
    // width 0, the circle with a negative radius, the ellipse with one radius, the polyline with a
    // single whole point, the unknown element and the path whose last command has no coordinates.
    // None of them makes the document fail.
    ASSERT_EQ(document->drawables.size(), 8u);
    // Corners of radius 5; with width 6 they become 3 (the rounded rectangle's box is unchanged).
    EXPECT_EQ(child<DrawablePath>(*document, 0).path.getBounds(), (Rectangle<float>{0, 0, 10, 10}));
    Path rounded;
    rounded.addRoundedRectangle(0, 0, 6, 20, 3, 3);
    // The path data is compared because the bounds would be the same for any corner radius.
    EXPECT_EQ(child<DrawablePath>(*document, 1).path.toSvgPathData(), rounded.toSvgPathData());
    // 255 x 0.5 x 0.5 = 63.75, to the nearest byte 64; the group composite stays opaque.
    const auto& group = child<DrawableComposite>(*document, 2);
    EXPECT_EQ(group.opacity, 1.0f);
    EXPECT_EQ(child<DrawablePath>(group, 0).fill.colour.getARGB(), 0x40ff0000u);
    const auto& styled = child<DrawablePath>(*document, 3);
    // The style wins over the attribute, so the fill is red and not green, and the spaces around
    // its colon do no harm.
    EXPECT_EQ(styled.fill.colour.getARGB(), 0xffff0000u);
    EXPECT_EQ(styled.strokeFill.colour.getARGB(), 0xff0000ffu);
    EXPECT_EQ(styled.stroke.thickness, 1.0f);
    // The line without a stroke is left out; the stroked one is never filled.
    const auto& line = child<DrawablePath>(*document, 4);
    EXPECT_FALSE(line.fillEnabled);
    EXPECT_EQ(line.stroke.thickness, 1.0f);
    // The stop inside this rect is passed over, and without a stroke the bounds are exactly the
    // rectangle's.
    EXPECT_EQ(child<DrawablePath>(*document, 5).getDrawableBounds(), (Rectangle<float>{10, 20, 30, 10}));
    // An unknown id leaves the shape unfilled; its stroke is still drawn.
    const auto& unfilled = child<DrawablePath>(*document, 6);
    EXPECT_FALSE(unfilled.fillEnabled);
    EXPECT_EQ(unfilled.strokeFill.colour.getARGB(), 0xff000000u);
    // The stroke has the default width of 1 and reaches 0.5 outwards, so the 4 x 4 square at the
    // origin becomes 5 x 5 at (-0.5, -0.5).
    EXPECT_EQ(unfilled.getDrawableBounds(), (Rectangle<float>{-0.5f, -0.5f, 5, 5}));
    // The element's own text only; the width counts its bytes.
    const auto& text = child<DrawableText>(*document, 7);
    EXPECT_EQ(text.text, "Hi");
    // The y in the document is the baseline, so the box's top is 20 - 10 = 10. Its width is 2
    // bytes times the font size of 10.
    EXPECT_EQ(text.bounds, (Rectangle<float>{5, 10, 20, 13}));
    EXPECT_EQ(text.font.getHeight(), 10.0f);
    EXPECT_EQ(text.colour.getARGB(), 0xff000000u);
}

TEST(SvgReader, Gradients) {
    // The delimiter is needed here as well, since the fills contain a closing bracket followed by
    // a quote.
    const auto document = readSvg(R"svg(<svg xmlns:xlink="http://www.w3.org/1999/xlink">
        <defs>
            <linearGradient id="a"><stop offset="0%" stop-color="red"/><stop offset="100%" stop-color="blue"/></linearGradient>
            <linearGradient id="b" xlink:href="#a" x1="0" x2="0" y2="1"/>
            <radialGradient id="c" gradientUnits="userSpaceOnUse" cx="50" cy="60" r="25">
                <stop offset="1.5" style="stop-color: #00ff00; stop-opacity: 0.5"/><stop offset="-1"/>
            </radialGradient>
        </defs>
        <rect x="10" y="20" width="40" height="30" fill="url(#a)"/>
        <rect x="10" y="20" width="40" height="30" fill="url(#b)" opacity="0.5"/>
        <rect width="1" height="1" fill="url(#c)"/>
    </svg>)svg");
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->drawables.size(), 3u);
    const FillType& across = child<DrawablePath>(*document, 0).fill;
    // Asserted, because the lines below follow the gradient pointer.
    ASSERT_TRUE(across.isGradient());
    // The plain colour beside a gradient is opaque black; the shape's colours come from the stops.
    EXPECT_EQ(across.colour.getARGB(), 0xff000000u);
    EXPECT_FALSE(across.gradientFill->isRadial);
    EXPECT_EQ(across.gradientFill->point1, (Point<float>{10, 20}));  // the box's left edge
    EXPECT_EQ(across.gradientFill->point2, (Point<float>{50, 20}));  // to its right edge
    ASSERT_EQ(across.gradientFill->stops.size(), 2u);
    EXPECT_EQ(across.gradientFill->stops[1].colour.getARGB(), 0xff0000ffu);
    // The stops of the element referred to, the coordinates of the referring one.
    const FillType& down = child<DrawablePath>(*document, 1).fill;
    // The second gradient runs from y 0 to 1 with x at 0, as fractions of the shape's box: the end
    // is at x 10 and y 20 + 30 = 50.
    EXPECT_EQ(down.gradientFill->point2, (Point<float>{10, 50}));
    // The shape's opacity is worked into the stops: 255 x 0.5 = 127.5 is rounded up to 128, which
    // is 80 in hex.
    EXPECT_EQ(down.gradientFill->stops[0].colour.getARGB(), 0x80ff0000u);
    const FillType& radial = child<DrawablePath>(*document, 2).fill;
    ASSERT_TRUE(radial.gradientFill->isRadial);
    EXPECT_EQ(radial.gradientFill->point1, (Point<float>{50, 60}));
    // The second point lies one radius to the right of the centre, 50 + 25 = 75. The units are
    // those of the user space, so the box of the 1 x 1 rect that uses this gradient plays no part.
    EXPECT_EQ(radial.gradientFill->point2, (Point<float>{75, 60}));
    // The offsets 1.5 and -1 are clamped to 1 and 0, and the stops are kept in order of position,
    // so the one written second comes first. It names no colour and is therefore black.
    ASSERT_EQ(radial.gradientFill->stops.size(), 2u);
    EXPECT_EQ(radial.gradientFill->stops[0].position, 0.0f);  // black, clamped to 0
    EXPECT_EQ(radial.gradientFill->stops[0].colour.getARGB(), 0xff000000u);
    EXPECT_EQ(radial.gradientFill->stops[1].position, 1.0f);
    EXPECT_EQ(radial.gradientFill->stops[1].colour.getARGB(), 0x8000ff00u);
}

TEST(SvgReader, RefusesWhatIsNoSvg) {
    // Among these are well-formed documents with the wrong root: html, a prefixed svg and one in
    // capitals. They are refused just like text that is not XML.
    for (const char* text : {"", "<svg", "<svg><g></svg>", "<html/>", "<svg:svg/>", "<SVG/>", "plain text"}) {
        const auto read = svg::read(text);
        EXPECT_FALSE(read) << text;
        EXPECT_FALSE(read.getError().isEmpty()) << text;
        // The drawable's own entry point drops the message and answers with null.
        EXPECT_EQ(Drawable::createFromSVG(text), nullptr) << text;
    }
    EXPECT_EQ(svg::read("<html/>").getError(), "not an svg document");
    // An svg without any content is still a document and gives a drawable, not null.
    EXPECT_NE(Drawable::createFromSVG("<svg/>"), nullptr);
}

TEST(SvgValues, Colours) {
    struct Case {
        const char* text;
        std::uint32_t argb;
    };
    // Channels are clamped and rounded: 300 becomes 255, -5 becomes 0 and 12.5 becomes 13, while
    // nan counts as 0. Numbers after the third are ignored for rgb. Two numbers, or no brackets,
    // give opaque black, whereas an unknown word or a hex colour of four digits gives transparent
    // black.
    const Case cases[] = {
        {"rgb(100%, 0%, 50%)", 0xffff0080},  // 127.5 rounds up
        {"rgba(0 0 0 / 50%)", 0x80000000},
        {"rgba(10,20,30,0.5)", 0x800a141e},
        {"rgb(300, -5, 12.5)", 0xffff000d},
        {"rgb(1, 2, 3, 4, 5)", 0xff010203},
        {"rgb(1 2)", 0xff000000},
        {"rgb 1 2 3", 0xff000000},
        {"rgb(nan, 2, 3)", 0xff000203},
        {"#abc", 0xffaabbcc},
        {"#11223380", 0x80112233},
        {"#a1b2c3", 0xffa1b2c3},
        {"#1g2h3i", 0xff010203},  // each pair read up to its first non-digit
        {"#g00", 0xff000000},
        {"#abcd", 0x00000000},
        {"  #FFF\t", 0xffffffff},
        {"red", 0xffff0000},
        {"transparent", 0x00000000},
        {"no such colour", 0x00000000},
        {"\xc2\xa0red", 0x00000000},  // a no-break space is no white space here
        {"", 0x00000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(svg::parseColour(c.text).getARGB(), c.argb) << c.text;
}

TEST(SvgValues, NumbersLengthsAndTrim) {
    // Unit letters after a number are skipped and do not end the list.
    EXPECT_EQ(svg::numbers("10px,20"), (std::vector<float>{10, 20}));
    // A sign starts a new number even without a separator, empty places between commas add
    // nothing, and an exponent without digits is dropped, so "4e" is 4.
    EXPECT_EQ(svg::numbers("1e2 -.5+3 , ,4e"), (std::vector<float>{100, -0.5f, 3, 4}));
    // A hexadecimal number is read as one value, and a word that is no number adds nothing to the
    // list.
    EXPECT_EQ(svg::numbers("0x10 abc"), (std::vector<float>{16}));
    // Values that are not finite are passed on to the caller, which has to cope with them.
    EXPECT_TRUE(std::isnan(svg::numbers("nan")[0]));
    EXPECT_EQ(svg::numbers("1e39")[0], INFINITY);
    EXPECT_TRUE(svg::numbers("").empty());
    // The percent sign is dropped like a unit: the result is 12.5 and not a share of anything.
    EXPECT_EQ(svg::length("12.5%", 7), 12.5f);
    // The second argument is the answer when the text holds no number.
    EXPECT_EQ(svg::length("px", 7), 7.0f);
    // ASCII white space only: bytes above 0x7F stay, whatever the locale calls them.
    EXPECT_EQ(svg::trim(" \t\r\n\v\fa b\n"), "a b");
    EXPECT_EQ(svg::trim("\xa0x\xa0"), "\xa0x\xa0");
    EXPECT_EQ(svg::trim("\xe3\x80\x80"), "\xe3\x80\x80");
}

TEST(SvgValues, CommaDecimalLocaleChangesNothing) {
    // The locale is in force while this object lives, so it has to stay in scope for the whole
    // test.
    ardel::test::TurkishLocale locale;
    // If the locale could not be set, the checks below would pass without testing anything.
    ASSERT_TRUE(locale.error().empty()) << locale.error();
    // A reader that followed the locale would take the comma as a decimal point and the full stop
    // as the end of the number.
    EXPECT_EQ(svg::numbers("0.5,1"), (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(svg::parseColour("rgba(0, 0, 0, 0.5)").getARGB(), 0x80000000u);
    EXPECT_EQ(svg::parseTransform("scale(0.5)"), AffineTransform::scale(0.5f));
    const auto document = readSvg("<svg><rect width='2.5' height='1.5' opacity='0.5'/></svg>");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(child<DrawablePath>(*document, 0).path.getBounds(), (Rectangle<float>{0, 0, 2.5f, 1.5f}));
    // The black default fill takes the opacity of 0.5, which gives an alpha of 128.
    EXPECT_EQ(child<DrawablePath>(*document, 0).fill.colour.getARGB(), 0x80000000u);
}

TEST(SvgValues, TransformListsAsNumpyMultipliesThem) {
    // Besides plain lists there are stray commas, an unknown function, functions with too few
    // numbers and a missing closing bracket. The script defines what is expected for those too, so
    // its rules and the parser's have to be changed together.
    const std::vector<std::string> lists = {
        "translate(10,0) scale(2)",
        "rotate(90)",
        "rotate(30 5 7) translate(-3)",
        "matrix(1 2 3 4 5 6) skewX(20) skewY(-35)",
        ", scale(2 0.5),translate(1 2)  rotate(-45,1,1)",
        "scale(3) unknown(1) translate() rotate(10 2)",
        "translate(4 5",
        "skewX(45) matrix(1,0,0,1,2) scale(-1,1)",
    };
    // The script gets one list a line and answers with six numbers for each, in the same order.
    std::string input;
    for (const std::string& list : lists)
        input += list + "\n";
    const auto reference = ardel::test::runPythonScript("framework/widgets/drawables/svg_transforms.py", {}, input);
    ASSERT_EQ(reference.exitCode, 0) << reference.output;
    std::istringstream lines(reference.output);
    for (const std::string& list : lists) {
        float want[6];
        for (float& v : want)
            lines >> v;
        const AffineTransform got = svg::parseTransform(list);
        // The order is the matrix's first row and then its second, and it must match the order in
        // which the script prints them.
        const float values[6] = {got.m00, got.m01, got.m02, got.m10, got.m11, got.m12};
        // The tolerance is 0.0001 for values up to 1 and grows with the value beyond that, so 200
        // may be off by 0.02.
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(values[i], want[i], 1e-4f * std::max(1.0f, std::abs(want[i]))) << list << " [" << i << "]";
    }
    // The function written last acts first: (1, 1) is scaled to (2, 2) and then moved to (12, 2).
    // The other order would give (22, 2).
    const Point<float> mapped = svg::parseTransform("translate(10,0) scale(2)").transformPoint({1, 1});
    EXPECT_EQ(mapped, (Point<float>{12, 2}));
    const Point<float> turned = svg::parseTransform("rotate(90)").transformPoint({1, 0});
    // The cosine of 90 degrees does not come out as exactly 0 in floating point, so this is
    // compared with a small tolerance.
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
}
