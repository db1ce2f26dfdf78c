// JSON::toString and JSON::escapeString: everything is appended to one growing text, and
// plain runs of a string are copied in one piece.
#include <emmintrin.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "framework/core/JSON.h"
#include "framework/core/NumberFormat.h"
#include "framework/core/Unicode.h"

namespace morvel {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendUnitEscape(std::string& out, uint32_t unit) {
    const char text[6] = {'\\', 'u', kHexDigits[(unit >> 12) & 15], kHexDigits[(unit >> 8) & 15],
                          kHexDigits[(unit >> 4) & 15], kHexDigits[unit & 15]};
    out.append(text, 6);
}

// The first byte at or after p that is written other than as itself: a double quote, a
// backslash, a control byte, and with `nonAscii` every byte of 80 hex or more.
inline const char* findEscapeNeeded(const char* p, const char* end, bool nonAscii) noexcept {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const int highMask = nonAscii ? 0xFFFF : 0;
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v);
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
        // movemask of the bytes themselves gives their top bits: the non-ASCII bytes.
        if (const int mask = _mm_movemask_epi8(hit) | (_mm_movemask_epi8(v) & highMask))
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
    for (; p < end; ++p) {
        const uint8_t c = uint8_t(*p);
        if (c == '"' || c == '\\' || c < 0x20 || (nonAscii && c >= 0x80))
            break;
    }
    return p;
}

void appendEscaped(std::string& out, std::string_view text, bool escapeNonAscii) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    for (;;) {
        const char* special = findEscapeNeeded(p, end, escapeNonAscii);
        out.append(p, size_t(special - p));
        if (special == end)
            return;
        const uint8_t c = uint8_t(*special);
        p = special + 1;
        switch (c) {
            case '"': out.append("\\\"", 2); break;
            case '\\': out.append("\\\\", 2); break;
            case '\b': out.append("\\b", 2); break;
            case '\t': out.append("\\t", 2); break;
            case '\n': out.append("\\n", 2); break;
            case '\f': out.append("\\f", 2); break;
            case '\r': out.append("\\r", 2); break;
            default:
                if (c < 0x20) {
                    appendUnitEscape(out, c);
                } else {
                    // Non-ASCII with escaping asked for: one sequence (a malformed byte reads
                    // as U+FFFD), as one unit or as a surrogate pair.
                    size_t offset = size_t(special - begin);
                    const char32_t codePoint = unicode::decodeUTF8(text, offset);
                    p = begin + offset;
                    if (codePoint < 0x10000) {
                        appendUnitEscape(out, codePoint);
                    } else {
                        appendUnitEscape(out, 0xD800 + ((codePoint - 0x10000) >> 10));
                        appendUnitEscape(out, 0xDC00 + (codePoint & 0x3FF));
                    }
                }
                break;
        }
    }
}

class Writer {
public:
    Writer(std::string& out, const JSON::FormatOptions& options)
        : out_(out), options_(options), indented_(options.layout == JSON::Layout::indented),
          indent_(std::max(0, options.indent)) {}

    void write(const Var& value, int level) {
        switch (value.getKind()) {
            case Var::Kind::null: out_.append("null", 4); break;
            case Var::Kind::boolean:
                if (value.toBool())
                    out_.append("true", 4);
                else
                    out_.append("false", 5);
                break;
            case Var::Kind::integer: writeInteger(value.toInt64()); break;
            case Var::Kind::floating: writeDouble(value.toDouble()); break;
            case Var::Kind::string: writeString(value.getStringPointer()->toStringView()); break;
            case Var::Kind::binary:
                out_ += '"';
                out_ += value.getBinary()->toBase64Encoding().toStringView();
                out_ += '"';
                break;
            case Var::Kind::array: writeArray(*value.getArray(), level); break;
            case Var::Kind::object: writeObject(*value.getObject(), level); break;
        }
    }

private:
    void lineBreak(int level) {
        out_ += '\n';
        out_.append(size_t(level) * size_t(indent_), ' ');
    }

    void writeInteger(int64_t v) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, size_t(result.ptr - buffer));
    }

    void writeDouble(double v) {
        if (!std::isfinite(v)) {
            out_.append("null", 4);
            return;
        }
        if (options_.decimals >= 0) {
            out_ += numfmt::formatDoubleTrimmed(v, options_.decimals);
            return;
        }
        char buffer[numfmt::kMaxShortestLength];
        const size_t length = numfmt::writeShortest(v, buffer);
        out_.append(buffer, length);
        // Keep it a double when read back.
        if (std::find_if(buffer, buffer + length, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) ==
            buffer + length)
            out_.append(".0", 2);
    }

    void writeString(std::string_view text) {
        out_ += '"';
        appendEscaped(out_, text, options_.escapeNonAscii);
        out_ += '"';
    }

    void writeArray(const Var::Array& elements, int level) {
        if (elements.empty()) {
            out_.append("[]", 2);
            return;
        }
        out_ += '[';
        bool first = true;
        for (const Var& element : elements) {
            if (!first)
                out_ += ',';
            first = false;
            if (indented_)
                lineBreak(level + 1);
            write(element, level + 1);
        }
        if (indented_)
            lineBreak(level);
        out_ += ']';
    }

    void writePair(const Var::Object::Pair& pair, int level, bool first) {
        if (!first)
            out_ += ',';
        if (indented_)
            lineBreak(level + 1);
        writeString(pair.key.toStringView());
        if (indented_)
            out_.append(": ", 2);
        else
            out_ += ':';
        write(pair.value, level + 1);
    }

    void writeObject(const Var::Object& object, int level) {
        if (object.isEmpty()) {
            out_.append("{}", 2);
            return;
        }
        out_ += '{';
        if (options_.sortKeys) {
            std::vector<const Var::Object::Pair*> sorted;
            sorted.reserve(object.size());
            for (const auto& pair : object)
                sorted.push_back(&pair);
            // Plain byte order of the UTF-8 keys: a prefix first, upper case before lower case.
            std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
                return a->key.toStringView() < b->key.toStringView();
            });
            for (size_t i = 0; i < sorted.size(); ++i)
                writePair(*sorted[i], level, i == 0);
        } else {
            bool first = true;
            for (const auto& pair : object) {
                writePair(pair, level, first);
                first = false;
            }
        }
        if (indented_)
            lineBreak(level);
        out_ += '}';
    }

    std::string& out_;
    const JSON::FormatOptions& options_;
    const bool indented_;
    const int indent_;
};

}  // namespace

String JSON::toString(const Var& value, const FormatOptions& options) {
    std::string out;
    Writer(out, options).write(value, 0);
    return String(std::move(out));
}

String JSON::toString(const Var& value) { return toString(value, FormatOptions()); }

String JSON::escapeString(std::string_view text, bool escapeNonAscii) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text, escapeNonAscii);
    return String(std::move(out));
}

}  // namespace morvel
