// JSON::parse: one pass of recursive descent over the bytes, with no look-back other than the
// surrogate-pair check. The elements of open arrays wait on one shared stack, so each array
// is allocated once at its final size.
#include <emmintrin.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/core/JSON.h"
#include "framework/core/NumberFormat.h"
#include "framework/core/Unicode.h"

namespace morvel {
namespace {

inline bool isWhitespace(char c) noexcept { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
inline bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

inline int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The first byte at or after p that ends a plain run of string bytes: a double quote, a
// backslash or a control byte; `end` when there is none.
inline const char* findStringSpecial(const char* p, const char* end) noexcept {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v);
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
        if (const int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
    while (p < end && *p != '"' && *p != '\\' && uint8_t(*p) >= 0x20)
        ++p;
    return p;
}

class Reader {
public:
    explicit Reader(std::string_view text) noexcept
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    Result<Var> run() {
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
            p_ += 3;
        Var value;
        if (!readValue(value))
            return Result<Var>::fail(errorText());
        skipWhitespace();
        if (p_ != end_) {
            fail(p_, "trailing characters");
            return Result<Var>::fail(errorText());
        }
        return Result<Var>::ok(std::move(value));
    }

private:
    bool fail(const char* at, const char* message) noexcept {
        errorAt_ = at;
        message_ = message;
        return false;
    }

    // "message (line L, column C)": lines count line feeds, columns count bytes.
    String errorText() const {
        size_t line = 1;
        const char* lineStart = begin_;
        for (const char* q = begin_; q < errorAt_;) {
            const void* lf = std::memchr(q, '\n', size_t(errorAt_ - q));
            if (!lf)
                break;
            ++line;
            q = lineStart = static_cast<const char*>(lf) + 1;
        }
        return String(fmt::format("{} (line {}, column {})", message_, line, errorAt_ - lineStart + 1));
    }

    void skipWhitespace() noexcept {
        while (p_ < end_ && isWhitespace(*p_))
            ++p_;
    }

    bool readValue(Var& out) {
        if (depth_ >= JSON::kMaxDepth)
            return fail(p_, "nesting too deep");
        skipWhitespace();
        if (p_ == end_)
            return fail(p_, "unexpected end");
        ++depth_;
        bool ok;
        switch (*p_) {
            case '"': {
                std::string text;
                ok = readString(text);
                if (ok)
                    out = Var(String(std::move(text)));
                break;
            }
            case '[': ok = readArray(out); break;
            case '{': ok = readObject(out); break;
            case 't': ok = readLiteral("true", 4, out, Var(true)); break;
            case 'f': ok = readLiteral("false", 5, out, Var(false)); break;
            case 'n': ok = readLiteral("null", 4, out, Var()); break;
            default: ok = readNumber(out); break;
        }
        --depth_;
        return ok;
    }

    bool readLiteral(const char* word, size_t length, Var& out, Var value) {
        if (size_t(end_ - p_) < length || std::memcmp(p_, word, length) != 0)
            return fail(p_, "bad literal");
        p_ += length;
        out = std::move(value);
        return true;
    }

    bool readArray(Var& out) {
        ++p_;
        skipWhitespace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            out = Var::array();
            return true;
        }
        const size_t base = stack_.size();
        for (;;) {
            Var element;
            if (!readValue(element))
                return false;
            stack_.push_back(std::move(element));
            skipWhitespace();
            if (p_ == end_)
                return fail(p_, "expected ',' or ']'");
            const char c = *p_++;
            if (c == ',')
                continue;
            if (c == ']')
                break;
            return fail(p_ - 1, "expected ',' or ']'");
        }
        Var::Array elements(std::make_move_iterator(stack_.begin() + ptrdiff_t(base)),
                            std::make_move_iterator(stack_.end()));
        stack_.resize(base);
        out = Var(std::move(elements));
        return true;
    }

    bool readObject(Var& out) {
        ++p_;
        skipWhitespace();
        Var::Object object;
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            out = Var(std::move(object));
            return true;
        }
        for (;;) {
            skipWhitespace();
            if (p_ == end_ || *p_ != '"')
                return fail(p_, "expected key");
            std::string key;
            if (!readString(key))
                return false;
            skipWhitespace();
            if (p_ == end_ || *p_ != ':')
                return fail(p_, "expected ':'");
            ++p_;
            Var value;
            if (!readValue(value))
                return false;
            // A repeated key keeps its first place and takes the last value.
            object.set(String(std::move(key)), std::move(value));
            skipWhitespace();
            if (p_ == end_)
                return fail(p_, "expected ',' or '}'");
            const char c = *p_++;
            if (c == ',')
                continue;
            if (c == '}')
                break;
            return fail(p_ - 1, "expected ',' or '}'");
        }
        out = Var(std::move(object));
        return true;
    }

    // Four hex digits after a "\u" (p just after the "u"); advances p past them.
    bool readHex4(const char*& p, uint32_t& unit) noexcept {
        if (end_ - p < 4)
            return fail(p, "bad \\u escape");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int v = hexValue(p[i]);
            if (v < 0)
                return fail(p + i + 1, "bad \\u escape");
            unit = (unit << 4) | uint32_t(v);
        }
        p += 4;
        return true;
    }

    // A string at p_ (on its opening quote); the bytes are not validated as UTF-8.
    bool readString(std::string& out) {
        const char* p = p_ + 1;
        const char* run = p;
        for (;;) {
            p = findStringSpecial(p, end_);
            if (p == end_)
                return fail(end_, "unterminated string");
            const char c = *p;
            if (c == '"') {
                out.append(run, size_t(p - run));
                p_ = p + 1;
                return true;
            }
            if (c != '\\')
                return fail(p, "control character in string");
            out.append(run, size_t(p - run));
            if (p + 1 == end_)
                return fail(end_, "unterminated string");
            const char letter = p[1];
            p += 2;
            switch (letter) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t unit;
                    if (!readHex4(p, unit))
                        return false;
                    char32_t codePoint = unit;
                    if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p >= 2 && p[0] == '\\' && p[1] == 'u') {
                        const char* second = p;
                        p += 2;
                        uint32_t low;
                        if (!readHex4(p, low))
                            return false;
                        if (low >= 0xDC00 && low <= 0xDFFF)
                            codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        else
                            p = second;  // read again as an escape of its own
                    }
                    unicode::appendUTF8(out, codePoint);  // a lone surrogate becomes U+FFFD
                    break;
                }
                default: return fail(p, "bad escape");
            }
            run = p;
        }
    }

    // The longest run that the number grammar accepts; integers that fit in 64 bits stay
    // integers, everything else is the nearest double.
    bool readNumber(Var& out) {
        const char* start = p_;
        const char* p = p_;
        const bool negative = p < end_ && *p == '-';
        if (negative)
            ++p;
        if (p == end_ || !isDigit(*p))
            return fail(p, "bad number");
        while (p < end_ && *p == '0')
            ++p;
        const char* digits = p;
        uint64_t magnitude = 0;
        while (p < end_ && isDigit(*p))
            magnitude = magnitude * 10 + uint64_t(*p++ - '0');
        const size_t digitCount = size_t(p - digits);
        bool integral = true;
        if (p < end_ && *p == '.') {
            ++p;
            if (p == end_ || !isDigit(*p))
                return fail(p, "bad number");
            while (p < end_ && isDigit(*p))
                ++p;
            integral = false;
        }
        if (p < end_ && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end_ && (*p == '+' || *p == '-'))
                ++p;
            if (p == end_ || !isDigit(*p))
                return fail(p, "bad number");
            while (p < end_ && isDigit(*p))
                ++p;
            integral = false;
        }
        p_ = p;
        // Nineteen digits always fit in the unsigned accumulator.
        constexpr uint64_t kMaxPositive = uint64_t(std::numeric_limits<int64_t>::max());
        if (integral && digitCount <= 19 && magnitude <= kMaxPositive + (negative ? 1 : 0)) {
            out = Var(negative ? int64_t(0 - magnitude) : int64_t(magnitude));
            return true;
        }
        double value = 0;
        const auto parsed = std::from_chars(start, p, value);
        if (parsed.ec != std::errc() || parsed.ptr != p) {
            // Out of range: the C library rounds to infinity, zero or a subnormal as it should.
            size_t consumed = 0;
            value = numfmt::scanDouble(std::string_view(start, size_t(p - start)), consumed);
        }
        out = Var(value);
        return true;
    }

    const char* const begin_;
    const char* p_;
    const char* const end_;
    int depth_ = 0;
    const char* errorAt_ = nullptr;
    const char* message_ = "";
    std::vector<Var> stack_;
};

}  // namespace

Result<Var> JSON::parse(std::string_view text) { return Reader(text).run(); }

Var JSON::fromString(std::string_view text) {
    auto result = parse(text);
    return result ? result.takeValue() : Var();
}

}  // namespace morvel
