// JSON::parse: one pass of recursive descent over the bytes, with no look-back other than the
// surrogate-pair check. The elements and pairs of open containers wait on shared stacks, so
// each array and object is allocated once at its final size.
#include <emmintrin.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/core/JSON.h"
#include "framework/core/NodeBlocks.h"
#include "framework/core/NumberFormat.h"
#include "framework/core/Unicode.h"

namespace morvel {
namespace {

inline bool isWhitespace(char c) noexcept {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}
inline bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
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

// A stack whose elements never move while it grows, so a value can be read straight into
// its slot while the values nested in it are pushed above it. Chunks are kept for reuse.
template <typename T>
class StableStack {
public:
    size_t size() const noexcept { return size_; }
    T& operator[](size_t i) noexcept { return chunks_[i / kChunk][i % kChunk]; }

    T& push() {
        if (size_ == chunks_.size() * kChunk)
            chunks_.push_back(std::make_unique<T[]>(kChunk));
        return (*this)[size_++];
    }

    // Moves the elements from `base` up into a vector and drops them from the stack.
    template <typename Vector>
    Vector popFrom(size_t base) {
        Vector out;
        out.reserve(size_ - base);
        for (size_t i = base; i < size_; ++i)
            out.push_back(std::move((*this)[i]));
        size_ = base;
        return out;
    }

    // Drops the elements from `base` up (moved-from elements stay for reuse).
    void truncate(size_t base) noexcept { size_ = base; }

private:
    static constexpr size_t kChunk = 256;
    std::vector<std::unique_ptr<T[]>> chunks_;
    size_t size_ = 0;
};

}  // namespace

namespace detail {

class JsonReader {
public:
    JsonReader(std::string_view text, std::size_t maxValues) noexcept
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), valuesLeft_(maxValues) {}

    Result<Var> run() {
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
            p_ += 3;
        Var value;
        if (!readValue(value))
            return Result<Var>::fail(error());
        skipWhitespace();
        if (p_ != end_) {
            fail(p_, "trailing characters");
            return Result<Var>::fail(error());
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
    Error error() const {
        size_t line = 1;
        const char* lineStart = begin_;
        for (const char* q = begin_; q < errorAt_;) {
            const void* lf = std::memchr(q, '\n', size_t(errorAt_ - q));
            if (!lf)
                break;
            ++line;
            q = lineStart = static_cast<const char*>(lf) + 1;
        }
        const auto column = errorAt_ - lineStart + 1;
        return Error::atLine(String(fmt::format("{} (line {}, column {})", message_, line, column)), errorAt_ - begin_,
                             int(std::min<size_t>(line, INT32_MAX)), int(std::min<std::ptrdiff_t>(column, INT32_MAX)));
    }

    void skipWhitespace() noexcept {
        if (p_ == end_ || !isWhitespace(*p_))
            return;
        // Indented text: a line break and a run of spaces, sixteen bytes at a time.
        const __m128i space = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r'), tab = _mm_set1_epi8('\t');
        while (end_ - p_ >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            const __m128i ws = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, lf)),
                                            _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, tab)));
            const unsigned other = ~unsigned(_mm_movemask_epi8(ws)) & 0xFFFF;
            if (other != 0) {
                p_ += __builtin_ctz(other);
                return;
            }
            p_ += 16;
        }
        while (p_ < end_ && isWhitespace(*p_))
            ++p_;
    }

    bool readValue(Var& out) {
        if (depth_ >= JSON::kMaxDepth)
            return fail(p_, "nesting too deep");
        skipWhitespace();
        if (p_ == end_)
            return fail(p_, "unexpected end");
        if (valuesLeft_ == 0)
            return fail(p_, JSON::kTooManyValues.data());
        --valuesLeft_;
        ++depth_;
        bool ok;
        switch (*p_) {
            case '"':
                ok = readString(out);
                break;
            case '[':
                ok = readArray(out);
                break;
            case '{':
                ok = readObject(out);
                break;
            case 't':
                ok = readLiteral("true", 4, out, Var(true));
                break;
            case 'f':
                ok = readLiteral("false", 5, out, Var(false));
                break;
            case 'n':
                ok = readLiteral("null", 4, out, Var());
                break;
            default:
                ok = readNumber(out);
                break;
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

    // Steps over the opening bracket and the white space after it; true, with the closing
    // bracket taken too, when the container is empty.
    bool openEmpty(char close) noexcept {
        ++p_;
        skipWhitespace();
        if (p_ < end_ && *p_ == close) {
            ++p_;
            return true;
        }
        return false;
    }

    // The ',' or the closing bracket after a member (closed tells which); anything else fails
    // with `expected`.
    bool readSeparator(char close, const char* expected, bool& closed) noexcept {
        skipWhitespace();
        if (p_ == end_)
            return fail(p_, expected);
        const char c = *p_++;
        if (c == ',')
            return true;
        closed = c == close;
        return closed || fail(p_ - 1, expected);
    }

    bool readArray(Var& out) {
        if (openEmpty(']')) {
            out = Var::array();
            return true;
        }
        const size_t base = elements_.size();
        for (bool closed = false; !closed;)
            if (!readValue(elements_.push()) || !readSeparator(']', "expected ',' or ']'", closed))
                return false;
        out = Var(elements_.popFrom<Var::Array>(base));
        return true;
    }

    bool readObject(Var& out) {
        if (openEmpty('}')) {
            out = Var::object();
            return true;
        }
        const size_t base = pairs_.size();
        for (bool closed = false; !closed;) {
            skipWhitespace();
            if (p_ == end_ || *p_ != '"')
                return fail(p_, "expected key");
            Var::Object::Pair& pair = pairs_.push();
            if (!readString(pair.key))
                return false;
            skipWhitespace();
            if (p_ == end_ || *p_ != ':')
                return fail(p_, "expected ':'");
            ++p_;
            if (!readValue(pair.value) || !readSeparator('}', "expected ',' or '}'", closed))
                return false;
        }
        // One allocation for the object and its pairs; a repeated key keeps its first place
        // and takes the last value.
        Var object = Var::objectWithCapacity(pairs_.size() - base);
        Var::Object& pairs = *object.getObject();
        for (size_t i = base; i < pairs_.size(); ++i)
            pairs.appendUnchecked(std::move(pairs_[i].key), std::move(pairs_[i].value));
        pairs.keepFirstOfRepeats();
        pairs_.truncate(base);
        out = std::move(object);
        return true;
    }

    // Four hex digits after a "\u" (p just after the "u"); advances p past them.
    bool readHex4(const char*& p, uint32_t& unit) noexcept {
        if (end_ - p < 4)
            return fail(p, "bad \\u escape");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int v = unicode::hexDigitValue(p[i]);
            if (v < 0)
                return fail(p + i + 1, "bad \\u escape");
            unit = (unit << 4) | uint32_t(v);
        }
        p += 4;
        return true;
    }

    // A string at p_ (on its opening quote) into a key or a value; the bytes are not
    // validated as UTF-8. A string without escapes is made in one piece from the input.
    // A string at p_ (on its opening quote), as a key or as a value; the bytes are not
    // validated as UTF-8. A string without escapes is copied from the input in one piece,
    // straight into its place.
    bool readString(String& key) {
        // Key slots on the pair stack are always empty (their text was moved out).
        return readStringInto([&](std::string_view plain) { key += plain; },
                              [&](std::string&& text) { key = String(std::move(text)); });
    }

    bool readString(Var& value) {
        // Value slots are null, so the text is made in the union's place.
        return readStringInto(
            [&](std::string_view plain) {
                new (&value.u_.string) String(plain);
                value.kind_ = Var::Kind::string;
            },
            [&](std::string&& text) { value = Var(String(std::move(text))); });
    }

    template <typename TakePlain, typename TakeEscaped>
    bool readStringInto(TakePlain takePlain, TakeEscaped takeEscaped) {
        const char* start = p_ + 1;
        const char* p = findStringSpecial(start, end_);
        if (p < end_ && *p == '"') {
            takePlain(std::string_view(start, size_t(p - start)));
            p_ = p + 1;
            return true;
        }
        std::string text;
        if (!readEscapedString(start, p, text))
            return false;
        takeEscaped(std::move(text));
        return true;
    }

    // The rest of a string whose plain run [run, p) ends at a byte other than the closing quote.
    bool readEscapedString(const char* run, const char* p, std::string& out) {
        for (;;) {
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
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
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
                default:
                    return fail(p, "bad escape");
            }
            run = p;
            p = findStringSpecial(p, end_);
        }
    }

    // Steps p over a run of digits; false when none stands there.
    bool skipDigits(const char*& p) const noexcept {
        if (p == end_ || !isDigit(*p))
            return false;
        while (p < end_ && isDigit(*p))
            ++p;
        return true;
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
            if (!skipDigits(p))
                return fail(p, "bad number");
            integral = false;
        }
        if (p < end_ && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end_ && (*p == '+' || *p == '-'))
                ++p;
            if (!skipDigits(p))
                return fail(p, "bad number");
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
    std::size_t valuesLeft_;
    const char* errorAt_ = nullptr;
    const char* message_ = "";
    StableStack<Var> elements_;             // elements of the open arrays
    StableStack<Var::Object::Pair> pairs_;  // pairs of the open objects
};

}  // namespace detail

Result<Var> JSON::parse(std::string_view text) {
    return parse(text, ParseOptions());
}

Result<Var> JSON::parse(std::string_view text, const ParseOptions& options) {
    // Hostile input can ask for more memory than there is; that is a failure like any other.
    try {
        const NodeBlocks nodes;
        return detail::JsonReader(text, options.maxValues).run();
    } catch (const std::bad_alloc&) {
        return Result<Var>::fail("out of memory");
    }
}

Var JSON::fromString(std::string_view text) {
    auto result = parse(text);
    return result ? result.takeValue() : Var();
}

}  // namespace morvel
