// The SVG reader: a fixed subset of SVG 1.1 (shapes, paths, groups, transforms, solid colours,
// linear and radial gradients, presentation attributes and `style`, single-line text) turned
// into drawables. Everything outside the subset is left out without a message.
#include "framework/widgets/drawables/internal/SvgReader.h"

#include <algorithm>
#include <new>
#include <optional>
#include <unordered_map>

#include "framework/core/XmlDocument.h"
#include "framework/graphics/paths/Path.h"
#include "framework/widgets/drawables/DrawablePath.h"
#include "framework/widgets/drawables/DrawableText.h"
#include "framework/widgets/drawables/internal/SvgValues.h"

namespace morvel::svg {

namespace {

// What an element draws with, inherited from its parent and changed by its own attributes.
// The texts point into the XML tree, which outlives the reading.
struct Style {
    // The values that hold where neither the element nor an ancestor sets the property: a black
    // fill and no stroke.
    std::string_view fill = "black";
    std::string_view stroke = "none";
    float strokeWidth = 1.0f;
    float opacity = 1.0f;  // the one property that multiplies down the tree
    float fillOpacity = 1.0f;
    float strokeOpacity = 1.0f;
    float miterLimit = 4.0f;
    PathStroke::Join lineJoin = PathStroke::Join::mitre;
    PathStroke::Cap lineCap = PathStroke::Cap::butt;
    bool evenOdd = false;
    float fontSize = 16.0f;
};

// Only names listed here are read as attributes, and each also needs its branch in applyProperty.
// Their order does not matter, as each sets a different field.
constexpr std::string_view kPresentationAttributes[] = {
    "fill",      "stroke",    "stroke-width",    "opacity",       "fill-opacity", "stroke-opacity", "stroke-miterlimit",
    "fill-rule", "font-size", "stroke-linejoin", "stroke-linecap"};

// Skipped with everything inside them when drawing. collectDefs still enters them, so a gradient
// inside "defs" can be found by its id.
constexpr std::string_view kNotDrawn[] = {"defs",     "desc",           "title",          "style", "metadata",
                                          "clipPath", "linearGradient", "radialGradient", "mask"};

// The value of the first attribute of that name, or nothing.
const String* attribute(const XmlElement& element, std::string_view name) {
    for (const XmlElement::Attribute& a : element.attributes)
        if (a.name.toStringView() == name)
            return &a.value;
    return nullptr;
}

// A missing attribute and an empty one look the same to the caller.
std::string_view attributeText(const XmlElement& element, std::string_view name) {
    const String* value = attribute(element, name);
    return value != nullptr ? value->toStringView() : std::string_view();
}

// A single-number attribute; a missing one gives the default.
float lengthOf(const XmlElement& element, std::string_view name, float defaultValue) {
    const String* value = attribute(element, name);
    return value != nullptr ? length(*value, defaultValue) : defaultValue;
}

// Changes one field and ignores names it does not know. The fill and stroke values are kept as
// views, so the value passed in must point into the XML tree. Opacity is multiplied into the
// inherited one: a shape at 0.5 in a group at 0.5 is drawn at 0.25.
void applyProperty(Style& style, std::string_view name, std::string_view value) {
    if (name == "fill")
        style.fill = value;
    else if (name == "stroke")
        style.stroke = value;
    else if (name == "stroke-width")
        style.strokeWidth = length(value, 1.0f);
    else if (name == "opacity")
        style.opacity *= length(value, 1.0f);
    else if (name == "fill-opacity")
        style.fillOpacity = length(value, 1.0f);
    else if (name == "stroke-opacity")
        style.strokeOpacity = length(value, 1.0f);
    else if (name == "stroke-miterlimit")
        style.miterLimit = length(value, 4.0f);
    else if (name == "fill-rule")
        style.evenOdd = value == "evenodd";
    else if (name == "font-size")
        style.fontSize = length(value, 16.0f);
    else if (name == "stroke-linejoin")
        style.lineJoin = value == "round"   ? PathStroke::Join::rounded
                         : value == "bevel" ? PathStroke::Join::bevel
                                            : PathStroke::Join::mitre;
    else if (name == "stroke-linecap")
        style.lineCap = value == "round"    ? PathStroke::Cap::rounded
                        : value == "square" ? PathStroke::Cap::square
                                            : PathStroke::Cap::butt;
}

Style styleFor(const XmlElement& element, const Style& parent) {
    // Starting from a copy of the parent's style is what makes properties inherit; siblings do not
    // affect each other.
    Style style = parent;
    for (const std::string_view name : kPresentationAttributes)
        if (const String* value = attribute(element, name))
            applyProperty(style, name, trim(*value));
    // Declarations in `style` win over the attributes, later ones over earlier ones.
    std::string_view declarations = attributeText(element, "style");
    while (!declarations.empty()) {
        // The last declaration needs no ";": with none found, the piece is all that is left and
        // the loop ends after it.
        const std::size_t end = declarations.find(';');
        const std::string_view piece = declarations.substr(0, end);
        declarations = end == std::string_view::npos ? std::string_view() : declarations.substr(end + 1);
        // The split is at the first colon, so a value may hold further ones. A piece without a
        // colon is skipped.
        if (const std::size_t colon = piece.find(':'); colon != std::string_view::npos)
            applyProperty(style, trim(piece.substr(0, colon)), trim(piece.substr(colon + 1)));
    }
    return style;
}

FillType solid(Colour colour, float opacity) {
    return FillType(colour.withMultipliedAlpha(opacity));
}

// The text between the first "#" and the first ")" of a "url(#id)" reference.
std::optional<std::string_view> referencedId(std::string_view spec) {
    // In "url(#a)" the "#" is at 4 and the ")" at 6, which leaves the one character at 5, "a".
    const std::size_t hash = spec.find('#'), close = spec.find(')');
    if (hash == std::string_view::npos || close == std::string_view::npos || close < hash)
        return std::nullopt;
    return spec.substr(hash + 1, close - hash - 1);
}

// Turns the XML tree into drawables in two passes. collectDefs must run over the whole tree first,
// because a shape may refer to a gradient that comes after it in the text; parseChildren then
// builds the drawables and only looks ids up.
class Parser {
public:
    void collectDefs(const XmlElement& element) {
        // Depth first, each id's last element kept; the root itself is not entered.
        for (const auto& child : element.children) {
            // Text nodes have no id and no children to look through.
            if (child->isTextNode)
                continue;
            if (const std::string_view id = attributeText(*child, "id"); !id.empty())
                defs_[id] = child.get();
            collectDefs(*child);
        }
    }

    // Calls parseElement for each child, which calls back here for groups, so the drawables nest
    // as the elements do and keep the document's order.
    void parseChildren(const XmlElement& element, DrawableComposite& composite, const Style& style) const {
        for (const auto& child : element.children)
            if (!child->isTextNode)
                parseElement(*child, composite, style);
    }

private:
    // Adds at most one drawable to the composite. Nothing is added for an unknown tag or for a
    // shape without usable geometry, and the elements after it are still read.
    void parseElement(const XmlElement& element, DrawableComposite& composite, const Style& parentStyle) const {
        const std::string_view tag = element.tagName.toStringView();
        if (std::find(std::begin(kNotDrawn), std::end(kNotDrawn), tag) != std::end(kNotDrawn))
            return;
        const Style style = styleFor(element, parentStyle);
        std::unique_ptr<Drawable> made;
        if (tag == "g" || tag == "svg" || tag == "a") {
            // The group's composite stays at opacity 1: the group's own opacity is already in the
            // style handed to its children and ends up in their colours.
            auto group = std::make_unique<DrawableComposite>();
            parseChildren(element, *group, style);
            made = std::move(group);
        } else if (tag == "text") {
            made = text(element, style);
        } else if (std::optional<Path> outline = shape(element, tag, style)) {
            // A line has no interior, so it is never filled, whatever fill it inherits.
            made = pathDrawable(std::move(*outline), style, tag == "line");
        }
        if (made == nullptr)
            return;
        // Set on the finished drawable, so the path and its gradients stay in the element's own
        // coordinates, and a group's transform moves its children with it.
        if (const String* transform = attribute(element, "transform"))
            made->transform = parseTransform(*transform);
        // Appended directly, not through addDrawable, as a tree still being built needs no
        // repaint.
        composite.drawables.push_back(std::move(made));
    }

    // Builds the outline in the element's own coordinates. An empty result means either a tag that
    // is no shape or a shape with nothing to draw; the caller treats both alike.
    static std::optional<Path> shape(const XmlElement& e, std::string_view tag, const Style& style) {
        Path path;
        if (tag == "rect") {
            const float x = lengthOf(e, "x", 0), y = lengthOf(e, "y", 0);
            const float w = lengthOf(e, "width", 0), h = lengthOf(e, "height", 0);
            // Written as a negated comparison so that NaN is turned away along with zero and
            // negative sizes.
            if (!(w > 0) || !(h > 0))
                return std::nullopt;
            const float rx = lengthOf(e, "rx", -1);
            // The -1 default marks a missing "rx", and only then is "ry" used. An "rx" of 0 counts
            // as given and leaves the corners square.
            const float r = rx < 0 ? lengthOf(e, "ry", -1) : rx;
            if (r > 0) {
                // The radius is held to half the shorter side: a 100 by 20 rectangle with "rx" 15
                // gets a radius of 10.
                const float radius = std::min(std::min(w, h) * 0.5f, r);
                path.addRoundedRectangle(x, y, w, h, radius, radius);
            } else {
                path.addRectangle(x, y, w, h);
            }
        } else if (tag == "circle") {
            const float cx = lengthOf(e, "cx", 0), cy = lengthOf(e, "cy", 0), r = lengthOf(e, "r", 0);
            if (!(r > 0))
                return std::nullopt;
            // The ellipse is given by its box: a centre of 50 and a radius of 20 make a box from
            // 30, 40 wide.
            path.addEllipse(cx - r, cy - r, 2 * r, 2 * r);
        } else if (tag == "ellipse") {
            const float cx = lengthOf(e, "cx", 0), cy = lengthOf(e, "cy", 0);
            const float rx = lengthOf(e, "rx", 0), ry = lengthOf(e, "ry", 0);
            if (!(rx > 0) || !(ry > 0))
                return std::nullopt;
            path.addEllipse(cx - rx, cy - ry, 2 * rx, 2 * ry);
        } else if (tag == "line") {
            // Without a stroke nothing of a line would show, so no drawable is made for it.
            if (style.stroke == "none")
                return std::nullopt;
            path.startNewSubPath(lengthOf(e, "x1", 0), lengthOf(e, "y1", 0));
            path.lineTo(lengthOf(e, "x2", 0), lengthOf(e, "y2", 0));
        } else if (tag == "polyline" || tag == "polygon") {
            const std::vector<float> points = numbers(attributeText(e, "points"));
            // Four numbers are two points, the least that makes a line.
            if (points.size() < 4)
                return std::nullopt;
            path.startNewSubPath(points[0], points[1]);
            // An odd number at the end is dropped: "0 0 10 0 10" gives the start point and one
            // line to (10, 0).
            for (std::size_t i = 2; i + 1 < points.size(); i += 2)
                path.lineTo(points[i], points[i + 1]);
            // Closing adds the edge from the last point back to the first, which a polyline's
            // stroke does not have.
            if (tag == "polygon")
                path.closeSubPath();
        } else if (tag == "path") {
            // When the path data cannot be read, the whole element is left out.
            std::optional<Path> read = Path::fromSvgPathData(attributeText(e, "d"));
            if (!read)
                return std::nullopt;
            path = std::move(*read);
        } else {
            return std::nullopt;
        }
        return path;
    }

    std::unique_ptr<Drawable> pathDrawable(Path path, const Style& style, bool neverFilled) const {
        auto drawable = std::make_unique<DrawablePath>();
        path.setUsingNonZeroWinding(!style.evenOdd);
        // Taken before the path is moved away below. This is the box of the bare outline, without
        // the stroke, and gradients of both fill and stroke are placed by it.
        const Rectangle<float> bounds = path.getBounds();
        drawable->path = std::move(path);
        const std::optional<FillType> fill =
            neverFilled ? std::nullopt : paint(style.fill, style.opacity * style.fillOpacity, bounds);
        // Without a paint the interior is switched off, since DrawablePath would otherwise fill it
        // with its default black.
        drawable->fillEnabled = fill.has_value();
        if (fill)
            drawable->fill = *fill;
        // With no stroke paint, the zero thickness set by DrawablePath's constructor remains and
        // no stroke is drawn.
        if (const std::optional<FillType> stroke = paint(style.stroke, style.opacity * style.strokeOpacity, bounds)) {
            drawable->strokeFill = *stroke;
            drawable->stroke = PathStroke(style.strokeWidth, style.lineJoin, style.lineCap, style.miterLimit);
        }
        return drawable;
    }

    std::unique_ptr<Drawable> text(const XmlElement& element, const Style& style) const {
        // The element's own text runs; a tspan's text is skipped with it.
        std::string joined;
        for (const auto& child : element.children)
            if (child->isTextNode)
                joined += child->text.toStringView();
        auto drawable = std::make_unique<DrawableText>();
        drawable->setText(std::string(trim(joined)));
        drawable->setFont(Font(style.fontSize));
        if (const std::optional<FillType> fill = paint(style.fill, style.opacity * style.fillOpacity, {}))
            drawable->colour = fill->colour;
        const float x = lengthOf(element, "x", 0), y = lengthOf(element, "y", 0);
        // "y" is the text's baseline, so the box starts one font size above it. The width allows
        // one font size for each byte, a generous guess in place of measuring. At size 16, "Hello"
        // at y = 50 gets a box from 34, 80 wide and 20.8 high.
        drawable->bounds = {x, y - style.fontSize, float(joined.size()) * style.fontSize, 1.3f * style.fontSize};
        return drawable;
    }

    // Turns a fill or stroke value into a fill type with the opacity worked into its colours. An
    // empty result means nothing is painted, which also covers a reference to an unknown id or to
    // an element that is no gradient. Only gradients use the bounds.
    std::optional<FillType> paint(std::string_view spec, float opacity, Rectangle<float> bounds) const {
        if (spec.empty() || spec == "none" || spec == "transparent")
            return std::nullopt;
        if (spec.starts_with("url(")) {
            const std::optional<std::string_view> id = referencedId(spec);
            if (!id)
                return std::nullopt;
            const auto found = defs_.find(*id);
            if (found == defs_.end())
                return std::nullopt;
            return gradient(*found->second, opacity, bounds);
        }
        // Taken as black, because the "color" property it refers to is not among those read.
        if (spec == "currentColor")
            return solid(Colour(0xff000000), opacity);
        return solid(parseColour(spec), opacity);
    }

    // Builds a gradient fill for one shape. Positions and units come from this element, while the
    // stops may come from another one.
    std::optional<FillType> gradient(const XmlElement& element, float opacity, Rectangle<float> bounds) const {
        const std::string_view tag = element.tagName.toStringView();
        const bool radial = tag == "radialGradient";
        if (!radial && tag != "linearGradient")
            return std::nullopt;
        const XmlElement* stops = &element;
        const String* reference = attribute(element, "href");
        if (reference == nullptr)
            reference = attribute(element, "xlink:href");
        // Only a reference within the document, starting with "#", is followed, and only one step,
        // so a gradient that refers to itself cannot loop. An id that is not found leaves the
        // element's own stops in use.
        if (reference != nullptr && reference->toStringView().starts_with('#'))
            if (const auto found = defs_.find(reference->toStringView().substr(1)); found != defs_.end())
                stops = found->second;

        const bool userSpace = attributeText(element, "gradientUnits") == "userSpaceOnUse";
        // Gives a position in the shape's coordinates. Unless the units are user space, the value
        // is a fraction of the shape's box: "50%" becomes 0.5, which in a box from x = 20 and 200
        // wide is 120.
        const auto coordinate = [&](std::string_view name, float defaultValue, bool isX) {
            const std::string_view text = attributeText(element, name);
            float v = length(text, defaultValue);
            if (trim(text).ends_with('%'))
                v /= 100.0f;
            if (userSpace)
                return v;
            return isX ? bounds.x + v * bounds.width : bounds.y + v * bounds.height;
        };

        // A new gradient is made for each use, as the shape's bounds and opacity are worked into
        // it; two shapes with the same reference do not share one.
        auto fill = std::make_shared<ColourGradient>();
        fill->isRadial = radial;
        if (radial) {
            const float cx = coordinate("cx", 0.5f, true), cy = coordinate("cy", 0.5f, false);
            const float r = length(attributeText(element, "r"), 0.5f);
            fill->point1 = {cx, cy};
            // The second point lies one radius to the right of the centre. With the default of 0.5
            // and a box 200 wide, that is 100 away.
            fill->point2 = {cx + (userSpace ? r : r * bounds.width), cy};
        } else {
            // Without any coordinates the gradient runs from the left edge of the box to the right
            // edge.
            fill->point1 = {coordinate("x1", 0, true), coordinate("y1", 0, false)};
            fill->point2 = {coordinate("x2", 1, true), coordinate("y2", 0, false)};
        }
        for (const auto& child : stops->children)
            if (!child->isTextNode && child->tagName.toStringView() == "stop")
                addStop(*fill, *child, opacity);

        FillType made;
        made.kind = FillType::gradient;
        made.gradientFill = std::move(fill);
        return made;
    }

    // Adds one stop to the gradient. The colour and opacity are first read from the attributes,
    // then replaced by those in "style" where it has them.
    static void addStop(ColourGradient& fill, const XmlElement& stop, float opacity) {
        const std::string_view offsetText = attributeText(stop, "offset");
        float offset = length(offsetText, 0.0f);
        if (trim(offsetText).ends_with('%'))
            offset /= 100.0f;
        // Holds the offset within 0 to 1: "150%" becomes 1.5 and then 1.
        offset = offset > 0.0f ? std::min(offset, 1.0f) : 0.0f;  // NaN too
        std::string_view colourText = attributeText(stop, "stop-color");
        float stopOpacity = float(stop.getDoubleAttribute("stop-opacity", 1.0));
        const std::string_view style = attributeText(stop, "style");
        if (const std::size_t at = style.find("stop-color:"); at != std::string_view::npos) {
            // 11 is the length of "stop-color:", so the value starts right after the colon and
            // runs to the next ";" or the end.
            const std::string_view rest = style.substr(at + 11);
            colourText = trim(rest.substr(0, rest.find(';')));
        }
        if (const std::size_t at = style.find("stop-opacity:"); at != std::string_view::npos)
            stopOpacity = length(style.substr(at + 13), 1.0f);
        if (colourText.empty())
            colourText = "black";
        // The shape's opacity goes into each stop's alpha: a shape at 0.5 with a stop at 0.5 gives
        // 0.25.
        fill.addColour(offset, parseColour(colourText).withMultipliedAlpha(opacity * stopOpacity));
    }

    // Both the ids and the elements belong to the XML tree, which has to outlive the parser.
    std::unordered_map<std::string_view, const XmlElement*> defs_;
};

// Parses the text, collects the ids, builds the drawables and then sets the transform for the view
// box. Text that is no XML, or whose root is not "svg", gives a failure with a message.
Result<std::unique_ptr<DrawableComposite>> readDocument(std::string_view text) {
    XmlDocument::Options options;
    options.ignoreWhitespaceText = true;
    Result<std::unique_ptr<XmlElement>> parsed = XmlDocument::parse(text, options);
    if (!parsed)
        return Result<std::unique_ptr<DrawableComposite>>::fail(parsed.error());
    // The tree stays alive in "parsed" until the return. The drawables hold their own texts, paths
    // and colours, so they can outlive it.
    const XmlElement& root = *parsed.getValue();
    if (root.tagName.toStringView() != "svg")
        return Result<std::unique_ptr<DrawableComposite>>::fail(String("not an svg document"));
    Parser parser;
    parser.collectDefs(root);
    auto document = std::make_unique<DrawableComposite>();
    parser.parseChildren(root, *document, Style{});

    // The view box scaled uniformly into the width and height, its origin at (0, 0).
    const std::vector<float> box = numbers(attributeText(root, "viewBox"));
    // Without four numbers and a positive size, the content keeps its own coordinates and the
    // width and height are not used.
    if (box.size() == 4 && box[2] > 0 && box[3] > 0) {
        float w = length(attributeText(root, "width"), box[2]);
        float h = length(attributeText(root, "height"), box[3]);
        // A width or height that is zero, negative or NaN falls back to the view box's own size,
        // which keeps the scale above zero.
        if (!(w > 0))
            w = box[2];
        if (!(h > 0))
            h = box[3];
        // The smaller ratio makes the whole box fit. A view box of "10 0 100 50" in 200 by 200
        // gives 2, not 4, and a shift of -20, so x = 10 lands at 0. Space left over stays at the
        // right or the bottom.
        const float s = std::min(w / box[2], h / box[3]);
        document->transform = AffineTransform::scale(s).translated(-box[0] * s, -box[1] * s);
    }
    return Result<std::unique_ptr<DrawableComposite>>::ok(std::move(document));
}

}  // namespace

// Running out of memory while reading becomes an ordinary failure; any other exception passes on
// to the caller.
Result<std::unique_ptr<DrawableComposite>> read(std::string_view text) {
    try {
        return readDocument(text);
    } catch (const std::bad_alloc&) {
        return Result<std::unique_ptr<DrawableComposite>>::fail(String("out of memory"));
    }
}

}  // namespace morvel::svg

namespace morvel {

// Each kind of failure that read reports becomes null here, and its message is dropped.
std::unique_ptr<Drawable> Drawable::createFromSVG(std::string_view text) {
    auto read = svg::read(text);
    if (!read)
        return nullptr;
    return read.takeValue();
}

}  // namespace morvel
