#include "framework/core/XmlDocument.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/NodeBlocks.h"
#include "framework/core/Unicode.h"

namespace morvel {

namespace {

using ParseResult = Result<std::unique_ptr<XmlElement>>;

// Start tags with more attributes than this find repeated names through a hash index, so a
// hostile tag with many thousands of attributes stays linear.
constexpr size_t kLinearAttributeSearch = 16;
// A ";" that ends an entity or character reference lies at most this many bytes after "&".
constexpr size_t kMaxReferenceSpan = 12;

constexpr bool isWhitespace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr std::array<bool, 256> kNameCharacters = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '-' ||
                   c == '.' || c == '_' || c >= 0x80;
    return table;
}();

bool isAllWhitespace(std::string_view text) noexcept {
    for (char c : text)
        if (!isWhitespace(c))
            return false;
    return true;
}

// The five predefined entities and character references; false for any other name.
bool appendReference(std::string_view name, std::string& out) {
    if (name == "lt") {
        out += '<';
    } else if (name == "gt") {
        out += '>';
    } else if (name == "amp") {
        out += '&';
    } else if (name == "quot") {
        out += '"';
    } else if (name == "apos") {
        out += '\'';
    } else if (!name.empty() && name[0] == '#') {
        // Digits up to the first non-digit; the rest is ignored; overflow wraps.
        uint32_t value = 0;
        if (name.size() > 1 && (name[1] == 'x' || name[1] == 'X')) {
            for (size_t i = 2; i < name.size() && unicode::hexDigitValue(name[i]) >= 0; ++i)
                value = value * 16u + static_cast<uint32_t>(unicode::hexDigitValue(name[i]));
        } else {
            for (size_t i = 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
                value = value * 10u + static_cast<uint32_t>(name[i] - '0');
        }
        unicode::appendUTF8(out, value);
    } else {
        return false;
    }
    return true;
}

struct TextRun {
    size_t end;          // the offset of the next "<", or the text length
    bool allWhitespace;  // every byte before it is whitespace
    bool hasReference;   // an "&" lies before it
};

// One pass over a text run, sixteen bytes at a time: where it ends and what it holds.
TextRun scanText(std::string_view text, size_t pos) noexcept {
    const char* const begin = text.data();
    const char* p = begin + pos;
    const char* const end = begin + text.size();
    const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&');
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    unsigned other = 0, refs = 0;
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lt)));
        const __m128i ws = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)),
                                        _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        const unsigned before = stop != 0 ? (stop & (0u - stop)) - 1 : 0xFFFFu;  // the bytes ahead of it
        other |= ~static_cast<unsigned>(_mm_movemask_epi8(ws)) & before;
        refs |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, amp))) & before;
        if (stop != 0)
            return {static_cast<size_t>(p - begin) + static_cast<size_t>(__builtin_ctz(stop)), other == 0, refs != 0};
        p += 16;
    }
    for (; p < end && *p != '<'; ++p) {
        other |= isWhitespace(*p) ? 0u : 1u;
        refs |= *p == '&' ? 1u : 0u;
    }
    return {static_cast<size_t>(p - begin), other == 0, refs != 0};
}

class XmlParser {
public:
    XmlParser(std::string_view text, bool ignoreWhitespaceText) noexcept
        : text_(text), ignoreWhitespaceText_(ignoreWhitespaceText) {}

    ParseResult document() {
        if (text_.size() > 2 && text_.starts_with("\xEF\xBB\xBF"))
            pos_ = 3;
        std::unique_ptr<XmlElement> root;
        if (!skipMisc() || !element(root) || !skipMisc())
            return ParseResult::fail(Error::at(String(std::move(error_)), errorOffset_));
        if (pos_ != text_.size())
            return ParseResult::fail(Error::at("content after the root element", std::int64_t(pos_)));
        return ParseResult::ok(std::move(root));
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    std::int64_t errorOffset_ = -1;
    bool ignoreWhitespaceText_;
    std::string error_;

    // An element whose content is being read; its children so far are pending_[firstChild...].
    struct OpenElement {
        XmlElement* element;
        size_t firstChild;
    };
    std::vector<OpenElement> open_;  // root first
    // Finished children wait here until their parent closes and takes them in one exact
    // allocation: no child list grows, and parsing frees nothing.
    std::vector<std::unique_ptr<XmlElement>> pending_;
    std::string textRun_;                                          // the open element's text accumulator
    std::vector<std::string_view> names_;                          // the start tag's attribute names, in text_
    std::unordered_map<std::string_view, size_t> attributeIndex_;  // names_ by name, for long tags

    bool atEnd() const noexcept { return pos_ >= text_.size(); }
    bool lookingAt(std::string_view bytes) const noexcept { return text_.substr(pos_).starts_with(bytes); }

    bool fail(std::string_view message) {
        if (error_.empty()) {
            error_.append(message).append(" at offset ");
            error_ += std::to_string(pos_);
            errorOffset_ = std::int64_t(pos_);
        }
        return false;
    }

    void skipWhitespace() noexcept {
        while (pos_ < text_.size() && isWhitespace(text_[pos_]))
            ++pos_;
    }

    std::string_view name() noexcept {
        const size_t start = pos_;
        while (pos_ < text_.size() && kNameCharacters[static_cast<unsigned char>(text_[pos_])])
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Skips a comment or processing instruction; the search starts at its opening "<".
    bool skipUntil(std::string_view terminator) {
        const size_t found = text_.find(terminator, pos_);
        if (found == std::string_view::npos)
            return fail("unterminated construct");
        pos_ = found + terminator.size();
        return true;
    }

    // Prolog and epilogue: whitespace, comments, processing instructions, a DOCTYPE.
    bool skipMisc() {
        for (;;) {
            skipWhitespace();
            const size_t remaining = text_.size() - pos_;
            if (remaining < 2)
                return true;
            if (remaining >= 4 && lookingAt("<!--")) {
                if (!skipUntil("-->"))
                    return false;
            } else if (lookingAt("<?")) {
                if (!skipUntil("?>"))
                    return false;
            } else if (remaining >= 9 && (lookingAt("<!DOCTYPE") || lookingAt("<!doctype"))) {
                skipDoctype();
            } else {
                return true;
            }
        }
    }

    // Up to the first ">" outside brackets; quotes are not considered; the end stops it.
    void skipDoctype() noexcept {
        long brackets = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '[')
                ++brackets;
            else if (c == ']')
                --brackets;
            else if (c == '>' && brackets <= 0)
                return;
        }
    }

    // Text runs and attribute values: "&" references decoded, every other byte kept.
    static void decode(std::string_view run, std::string& out) {
        size_t i = 0;
        while (i < run.size()) {
            const auto* amp = static_cast<const char*>(std::memchr(run.data() + i, '&', run.size() - i));
            if (amp == nullptr) {
                out.append(run, i, run.size() - i);
                return;
            }
            const size_t ampAt = static_cast<size_t>(amp - run.data());
            out.append(run, i, ampAt - i);
            const size_t window = std::min(run.size() - ampAt - 1, kMaxReferenceSpan);
            const auto* semi = static_cast<const char*>(std::memchr(amp + 1, ';', window));
            if (semi == nullptr) {
                out += '&';
                i = ampAt + 1;
                continue;
            }
            const size_t semiAt = static_cast<size_t>(semi - run.data());
            if (!appendReference(run.substr(ampAt + 1, semiAt - ampAt - 1), out))
                out.append(run, ampAt, semiAt - ampAt + 1);
            i = semiAt + 1;
        }
    }

    // A run of text up to the next "<" (or the end). When nothing is pending and the run ends
    // where the text is flushed (a closing tag or a child element), it becomes a text node
    // straight from the input, or is dropped when ignorable, without passing the accumulator.
    void readText() {
        const TextRun run = scanText(text_, pos_);
        const std::string_view bytes = text_.substr(pos_, run.end - pos_);
        pos_ = run.end;
        if (textRun_.empty() && flushesHere()) {
            if (run.allWhitespace && ignoreWhitespaceText_)
                return;
            if (!run.hasReference) {
                pending_.push_back(XmlElement::createTextElement(String(bytes)));
                return;
            }
        }
        decode(bytes, textRun_);
    }

    // True when the markup at the offset ends the text run: "</" or the start of a child
    // element, not a comment, CDATA section or processing instruction.
    bool flushesHere() const noexcept {
        return pos_ + 1 < text_.size() && text_[pos_ + 1] != '!' && text_[pos_ + 1] != '?';
    }

    // Ends the open element's text run: a text node, unless it is empty or ignorable.
    void flushText() {
        if (textRun_.empty())
            return;
        if (!(ignoreWhitespaceText_ && isAllWhitespace(textRun_)))
            pending_.push_back(XmlElement::createTextElement(String(std::move(textRun_))));
        textRun_.clear();
    }

    void adoptChildren(const OpenElement& open) {
        if (open.firstChild == pending_.size())
            return;
        const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(open.firstChild);
        open.element->children.assign(std::make_move_iterator(first), std::make_move_iterator(pending_.end()));
        pending_.erase(first, pending_.end());
    }

    // "<", the tag and the attributes. Returns the element, or null on failure; selfClosed
    // tells an empty-element tag.
    std::unique_ptr<XmlElement> startTag(bool& selfClosed) {
        if (atEnd() || text_[pos_] != '<') {
            fail("expected '<'");
            return nullptr;
        }
        ++pos_;
        const std::string_view tag = name();
        if (tag.empty()) {
            fail("expected tag name");
            return nullptr;
        }
        auto element = std::make_unique<XmlElement>(String(tag));
        names_.clear();
        if (!attributeIndex_.empty())
            attributeIndex_.clear();

        for (;;) {
            skipWhitespace();
            if (atEnd()) {
                fail("unexpected end in tag");
                return nullptr;
            }
            if (lookingAt("/>")) {
                pos_ += 2;
                selfClosed = true;
                return element;
            }
            if (text_[pos_] == '>') {
                ++pos_;
                selfClosed = false;
                return element;
            }
            const std::string_view attributeName = name();
            if (attributeName.empty()) {
                fail("bad attribute");
                return nullptr;
            }
            skipWhitespace();
            if (atEnd() || text_[pos_] != '=') {
                fail("expected '='");
                return nullptr;
            }
            ++pos_;
            skipWhitespace();
            if (atEnd() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
                fail("expected quote");
                return nullptr;
            }
            const char quote = text_[pos_++];
            const size_t close = text_.find(quote, pos_);
            if (close == std::string_view::npos) {
                fail("unterminated attribute");
                return nullptr;
            }
            std::string value;
            decode(text_.substr(pos_, close - pos_), value);
            pos_ = close + 1;
            setAttribute(*element, attributeName, std::move(value));
        }
    }

    // A repeated name keeps its first place and takes the new value.
    void setAttribute(XmlElement& element, std::string_view attributeName, std::string value) {
        auto& index = attributeIndex_;
        size_t found = names_.size();
        if (names_.size() < kLinearAttributeSearch) {
            for (size_t i = 0; i < names_.size(); ++i)
                if (names_[i] == attributeName) {
                    found = i;
                    break;
                }
        } else {
            if (index.empty())
                for (size_t i = 0; i < names_.size(); ++i)
                    index.emplace(names_[i], i);
            found = index.emplace(attributeName, names_.size()).first->second;
        }
        if (found < names_.size()) {
            element.attributes[found].value = String(std::move(value));
            return;
        }
        names_.push_back(attributeName);
        element.attributes.push_back({String(attributeName), String(std::move(value))});
    }

    bool closingTag(const XmlElement& element) {
        flushText();
        pos_ += 2;
        const std::string_view closing = name();
        if (closing != element.tagName.toStringView()) {
            std::string message = "mismatched closing tag </";
            message.append(closing).append("> for <").append(element.tagName.toStringView()).append(">");
            return fail(message);
        }
        skipWhitespace();
        if (atEnd() || text_[pos_] != '>')
            return fail("expected '>'");
        ++pos_;
        return true;
    }

    // The root element and everything inside it. Nesting is walked with a stack of open
    // elements, not by recursion, so any thread's stack will do.
    bool element(std::unique_ptr<XmlElement>& root) {
        bool selfClosed = false;
        root = startTag(selfClosed);
        if (root == nullptr)
            return false;
        if (!selfClosed)
            open_.push_back({root.get(), 0});

        while (!open_.empty()) {
            if (atEnd())
                return fail("unexpected end of document");
            if (text_[pos_] != '<') {
                readText();
            } else if (lookingAt("</")) {
                if (!closingTag(*open_.back().element))
                    return false;
                adoptChildren(open_.back());
                open_.pop_back();
            } else if (lookingAt("<!--")) {
                if (!skipUntil("-->"))
                    return false;
            } else if (lookingAt("<![CDATA[")) {
                pos_ += 9;
                const size_t end = text_.find("]]>", pos_);
                if (end == std::string_view::npos)
                    return fail("unterminated CDATA");
                textRun_.append(text_, pos_, end - pos_);
                pos_ = end + 3;
            } else if (lookingAt("<?")) {
                if (!skipUntil("?>"))
                    return false;
            } else {
                flushText();
                if (open_.size() >= static_cast<size_t>(XmlDocument::kMaxNestingLevels))
                    return fail("nesting too deep");
                auto child = startTag(selfClosed);
                if (child == nullptr)
                    return false;
                XmlElement* opened = child.get();
                pending_.push_back(std::move(child));
                if (!selfClosed)
                    open_.push_back({opened, pending_.size()});
            }
        }
        return true;
    }
};

}  // namespace

ParseResult XmlDocument::parse(std::string_view text, const Options& options) {
    // Hostile input can ask for more memory than there is; that is a failure like any other.
    try {
        NodeBlocks nodes;
        return XmlParser(text, options.ignoreWhitespaceText).document();
    } catch (const std::bad_alloc&) {
        return ParseResult::fail("out of memory");
    }
}

ParseResult XmlDocument::parse(std::string_view text) {
    return parse(text, Options());
}

}  // namespace morvel
