#include "framework/core/XmlElement.h"

#include <algorithm>

#include "framework/core/NodeBlocks.h"

namespace morvel {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

void appendDecimal(std::string& out, unsigned value) {
    if (value >= 10)
        out += char('0' + value / 10);
    out += char('0' + value % 10);
}

// The escape table: "&", "<", ">", carriage return and the other bytes below 32 always;
// quotes, tab and line feed only inside attribute values. Runs without escapes are copied
// in one piece.
void appendEscaped(std::string& out, std::string_view text, bool forAttribute) {
    size_t runStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::string_view replacement;
        switch (byte) {
            case '&':
                replacement = "&amp;";
                break;
            case '<':
                replacement = "&lt;";
                break;
            case '>':
                replacement = "&gt;";
                break;
            case '"':
                if (forAttribute)
                    replacement = "&quot;";
                break;
            case '\'':
                if (forAttribute)
                    replacement = "&apos;";
                break;
            case '\t':
                if (forAttribute)
                    replacement = "&#9;";
                break;
            case '\n':
                if (forAttribute)
                    replacement = "&#10;";
                break;
            default:
                break;
        }
        const bool control = byte < 32 && byte != '\t' && byte != '\n';
        if (replacement.empty() && !control)
            continue;
        out.append(text, runStart, i - runStart);
        runStart = i + 1;
        if (control) {
            out += "&#";
            appendDecimal(out, byte);
            out += ';';
        } else {
            out += replacement;
        }
    }
    out.append(text, runStart, text.size() - runStart);
}

void appendSpaces(std::string& out, long count) {
    if (count > 0)
        out.append(static_cast<size_t>(count), ' ');
}

}  // namespace

// ---- Creation and ownership ----

void* XmlElement::operator new(std::size_t size) {
    return detail::allocateNode(size);
}

void XmlElement::operator delete(void* node, std::size_t size) noexcept {
    detail::freeNode(node, size);
}

XmlElement::XmlElement(const XmlElement& other)
    : tagName(other.tagName), isTextNode(other.isTextNode), text(other.text), attributes(other.attributes) {
    children.reserve(other.children.size());
    for (const auto& child : other.children)
        children.push_back(std::make_unique<XmlElement>(*child));
}

XmlElement& XmlElement::operator=(const XmlElement& other) {
    if (this != &other) {
        // Copy first: other may live inside this element's own subtree.
        XmlElement copy(other);
        *this = std::move(copy);
    }
    return *this;
}

std::unique_ptr<XmlElement> XmlElement::createTextElement(String text) {
    std::unique_ptr<XmlElement> node(new XmlElement());
    node->isTextNode = true;
    node->text = std::move(text);
    return node;
}

// ---- Children ----

XmlElement* XmlElement::createNewChildElement(String tag) {
    return children.emplace_back(std::make_unique<XmlElement>(std::move(tag))).get();
}

void XmlElement::addTextElement(String text) {
    children.push_back(createTextElement(std::move(text)));
}

XmlElement* XmlElement::addChildElement(std::unique_ptr<XmlElement> child) {
    if (child == nullptr)
        return nullptr;
    return children.emplace_back(std::move(child)).get();
}

void XmlElement::insertChildElement(std::unique_ptr<XmlElement> child, std::size_t index) {
    if (child == nullptr)
        return;
    index = std::min(index, children.size());
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

std::unique_ptr<XmlElement> XmlElement::removeChildElement(const XmlElement* child) {
    auto found =
        std::find_if(children.begin(), children.end(), [child](const auto& own) { return own.get() == child; });
    if (child == nullptr || found == children.end())
        return nullptr;
    std::unique_ptr<XmlElement> detached = std::move(*found);
    children.erase(found);
    return detached;
}

// ---- Attributes ----

const XmlElement::Attribute* XmlElement::findAttribute(std::string_view name) const noexcept {
    for (const auto& attribute : attributes)
        if (attribute.name == name)
            return &attribute;
    return nullptr;
}

bool XmlElement::hasAttribute(std::string_view name) const noexcept {
    return findAttribute(name) != nullptr;
}

String XmlElement::getStringAttribute(std::string_view name, const String& defaultValue) const {
    const Attribute* attribute = findAttribute(name);
    return attribute != nullptr ? attribute->value : defaultValue;
}

int XmlElement::getIntAttribute(std::string_view name, int defaultValue) const {
    const Attribute* attribute = findAttribute(name);
    return attribute != nullptr ? attribute->value.trim().getIntValue() : defaultValue;
}

double XmlElement::getDoubleAttribute(std::string_view name, double defaultValue) const {
    const Attribute* attribute = findAttribute(name);
    return attribute != nullptr ? attribute->value.trim().getDoubleValue() : defaultValue;
}

bool XmlElement::getBoolAttribute(std::string_view name, bool defaultValue) const {
    const Attribute* attribute = findAttribute(name);
    if (attribute == nullptr)
        return defaultValue;
    const String value = attribute->value.trim();
    return value.compareIgnoreCase("true") == 0 || value.compareIgnoreCase("yes") == 0 ||
           value.compareIgnoreCase("y") == 0 || value == "1";
}

void XmlElement::setAttribute(std::string_view name, String value) {
    for (auto& attribute : attributes)
        if (attribute.name == name) {
            attribute.value = std::move(value);
            return;
        }
    attributes.push_back({String(name), std::move(value)});
}

void XmlElement::removeAttribute(std::string_view name) {
    std::erase_if(attributes, [name](const Attribute& attribute) { return attribute.name == name; });
}

// ---- Search and text ----

XmlElement* XmlElement::getChildByName(std::string_view tag) noexcept {
    return const_cast<XmlElement*>(std::as_const(*this).getChildByName(tag));
}

const XmlElement* XmlElement::getChildByName(std::string_view tag) const noexcept {
    for (const auto& child : children)
        if (!child->isTextNode && child->tagName == tag)
            return child.get();
    return nullptr;
}

XmlElement* XmlElement::getChildByAttribute(std::string_view name, std::string_view value) noexcept {
    return const_cast<XmlElement*>(std::as_const(*this).getChildByAttribute(name, value));
}

const XmlElement* XmlElement::getChildByAttribute(std::string_view name, std::string_view value) const noexcept {
    for (const auto& child : children) {
        if (child->isTextNode)
            continue;
        const Attribute* attribute = child->findAttribute(name);
        if ((attribute != nullptr ? attribute->value.toStringView() : std::string_view()) == value)
            return child.get();
    }
    return nullptr;
}

void XmlElement::appendAllSubText(std::string& out) const {
    if (isTextNode) {
        out += text.toStringView();
        return;
    }
    for (const auto& child : children)
        child->appendAllSubText(out);
}

String XmlElement::getAllSubText() const {
    if (isTextNode)
        return text;
    std::string out;
    appendAllSubText(out);
    return String(std::move(out));
}

String XmlElement::getChildElementAllSubText(std::string_view tag, const String& defaultValue) const {
    const XmlElement* child = getChildByName(tag);
    return child != nullptr ? child->getAllSubText() : defaultValue;
}

bool XmlElement::isEquivalentTo(const XmlElement& other, bool anyAttributeOrder) const noexcept {
    if (isTextNode != other.isTextNode)
        return false;
    if (isTextNode)
        return text == other.text;
    if (tagName != other.tagName || attributes.size() != other.attributes.size() ||
        children.size() != other.children.size())
        return false;
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (anyAttributeOrder) {
            const Attribute* match = other.findAttribute(attributes[i].name);
            if (match == nullptr || match->value != attributes[i].value)
                return false;
        } else if (attributes[i].name != other.attributes[i].name || attributes[i].value != other.attributes[i].value) {
            return false;
        }
    }
    for (size_t i = 0; i < children.size(); ++i)
        if (!children[i]->isEquivalentTo(*other.children[i], anyAttributeOrder))
            return false;
    return true;
}

// ---- Writing ----

String XmlElement::escape(std::string_view text, bool forAttribute) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text, forAttribute);
    return String(std::move(out));
}

void XmlElement::write(std::string& out, const TextFormat& format, int depth) const {
    if (isTextNode) {
        appendEscaped(out, text, false);
        return;
    }
    const long indent = std::max(0, format.indentSize);
    out += '<';
    out += tagName.toStringView();

    const bool wrap = !format.singleLine && format.attributeWrapWidth >= 1;
    size_t count = 0;
    for (const auto& attribute : attributes) {
        if (wrap && count > static_cast<size_t>(format.attributeWrapWidth)) {
            out += format.newline.toStringView();
            appendSpaces(out, indent * depth + static_cast<long>(tagName.sizeInBytes()) + 1);
            count = 0;
        }
        const size_t start = out.size();
        out += ' ';
        out += attribute.name.toStringView();
        out += "=\"";
        appendEscaped(out, attribute.value, true);
        out += '"';
        count += out.size() - start;
    }

    if (children.empty()) {
        out += "/>";
        return;
    }
    out += '>';

    bool allText = true;
    bool anyTextWithContent = false;
    for (const auto& child : children) {
        allText = allText && child->isTextNode;
        anyTextWithContent = anyTextWithContent || (child->isTextNode && child->text.containsNonWhitespaceChars());
    }
    if (format.singleLine || allText || anyTextWithContent) {
        for (const auto& child : children)
            child->write(out, format, depth + 1);
    } else {
        // Block layout: one element a line; whitespace-only text would only add blank lines.
        for (const auto& child : children) {
            if (child->isTextNode)
                continue;
            out += format.newline.toStringView();
            appendSpaces(out, indent * (depth + 1));
            child->write(out, format, depth + 1);
        }
        out += format.newline.toStringView();
        appendSpaces(out, indent * depth);
    }
    out += "</";
    out += tagName.toStringView();
    out += '>';
}

String XmlElement::toString(const TextFormat& format) const {
    std::string out;
    if (format.declaration) {
        out += kDeclaration;
        if (!format.singleLine)
            out += format.newline.toStringView();
    }
    if (format.prologue.isNotEmpty()) {
        out += format.prologue.toStringView();
        if (!format.singleLine)
            out += format.newline.toStringView();
    }
    write(out, format, 0);
    if (!format.singleLine)
        out += format.newline.toStringView();
    return String(std::move(out));
}

String XmlElement::toString() const {
    return toString(TextFormat());
}

}  // namespace morvel
