// JSON::toString, JSON::escapeString and JSONStream: everything is appended to one growing
// buffer, and plain runs of a string are copied in one piece.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/core/JSON.h"
#include "framework/core/JSONStream.h"
#include "framework/core/NodeBlocks.h"
#include "framework/core/NumberFormat.h"
#include "framework/core/Unicode.h"
#include "framework/core/linux/LargePages.h"

namespace morvel {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// One bit for each of the 16 bytes that is written other than as itself: a double quote, a
// backslash, a control byte, and with `nonAscii` every byte of 80 hex or more.
inline unsigned escapeBits(__m128i v, bool nonAscii) noexcept {
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))), control);
    // movemask of the bytes themselves gives their top bits: the non-ASCII bytes.
    return unsigned(_mm_movemask_epi8(hit)) | (nonAscii ? unsigned(_mm_movemask_epi8(v)) : 0u);
}

// The first byte at or after p that is written other than as itself.
inline const char* findEscapeNeeded(const char* p, const char* end, bool nonAscii) noexcept {
    while (end - p >= 16) {
        if (const unsigned mask = escapeBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), nonAscii))
            return p + __builtin_ctz(mask);
        p += 16;
    }
    for (; p < end; ++p) {
        const uint8_t c = uint8_t(*p);
        if (c == '"' || c == '\\' || c < 0x20 || (nonAscii && c >= 0x80))
            break;
    }
    return p;
}

// The text being written: a cursor into a chunk of memory that has room ahead of it, so that
// small pieces are stored without a call per piece. Full chunks are kept as they are and
// copied once, at the end, into the text's own storage; large chunks and the final text ask
// for huge pages, since page faults are a good part of writing a large document.
class Output {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
        for (const auto& chunk : full_)
            std::free(chunk.bytes);
        std::free(begin_);
    }

    // Room for n more bytes at the returned position.
    char* reserve(size_t n) {
        if (size_t(end_ - cursor_) < n)
            startChunk(n);
        return cursor_;
    }
    void advance(size_t n) noexcept { cursor_ += n; }

    void put(char c) {
        *reserve(1) = c;
        ++cursor_;
    }
    void put(const char* bytes, size_t n) {
        if (n == 0)
            return;
        std::memcpy(reserve(n), bytes, n);
        cursor_ += n;
    }
    template <size_t N>
    void literal(const char (&text)[N]) {
        put(text, N - 1);
    }
    // Indentation: whole blocks of sixteen spaces, stored past n into the room reserved.
    void spaces(size_t n) {
        char* at = reserve(n + 16);
        const __m128i blanks = _mm_set1_epi8(' ');
        for (size_t i = 0; i < n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i), blanks);
        cursor_ += n;
    }

    String take() const {
        size_t length = size_t(cursor_ - begin_);
        for (const auto& chunk : full_)
            length += chunk.used;
        std::string text;
        text.reserve(length);
        platform::adviseLargePages(text.data(), length);
        for (const auto& chunk : full_)
            text.append(chunk.bytes, chunk.used);
        if (cursor_ != begin_)
            text.append(begin_, size_t(cursor_ - begin_));
        return String(std::move(text));
    }

private:
    // Chunks double from a size that suits a short message up to a few megabytes.
    static constexpr size_t kFirstChunk = 256;
    static constexpr size_t kLargestChunk = size_t(8) << 20;

    struct Chunk {
        char* bytes;
        size_t used;
    };

    void startChunk(size_t n) {
        const size_t previous = size_t(end_ - begin_);
        const size_t size = std::max(n, std::clamp(previous * 2, kFirstChunk, kLargestChunk));
        // Owned here until it is the current chunk: keeping the full one may fail too.
        std::unique_ptr<char, decltype(&std::free)> bytes(static_cast<char*>(std::malloc(size)), &std::free);
        if (!bytes)
            throw std::bad_alloc();
        platform::adviseLargePages(bytes.get(), size);
        if (begin_) {
            full_.push_back({begin_, size_t(cursor_ - begin_)});
        }
        begin_ = cursor_ = bytes.release();
        end_ = begin_ + size;
    }

    char* begin_ = nullptr;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    std::vector<Chunk> full_;
};

void putUnitEscape(Output& out, uint32_t unit) {
    const char text[6] = {'\\',
                          'u',
                          kHexDigits[(unit >> 12) & 15],
                          kHexDigits[(unit >> 8) & 15],
                          kHexDigits[(unit >> 4) & 15],
                          kHexDigits[unit & 15]};
    out.put(text, 6);
}

// For each byte below 80 hex, what follows the backslash of its escape: 0 for a byte written as
// itself, 'u' for a control byte without a short form.
constexpr auto kShortEscapes = [] {
    std::array<char, 128> table{};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    return table;
}();

// The escape of a double quote, a backslash or a control byte at `at`; past it.
inline char* putEscape(char* at, uint8_t c) noexcept {
    const char escape = kShortEscapes[c];
    at[0] = '\\';
    at[1] = escape;
    if (escape != 'u')
        return at + 2;
    at[2] = '0';
    at[3] = '0';
    at[4] = kHexDigits[c >> 4];
    at[5] = kHexDigits[c & 15];
    return at + 6;
}

// Escaping that leaves non-ASCII bytes as they are, sixteen bytes at a time, while 32 are left
// (where it stopped is returned): a block without an escape is stored whole; in one with
// escapes, the plain run before each is stored with one 16-byte copy, which may reach past the
// run (the excess is written over next) but not past the text. Text written indented into
// another document (a resource inside its reply) has an escape every few bytes, where looking
// for the next one afresh from each escape costs more than the bytes themselves.
const char* putEscapedBlocks(Output& out, const char* p, const char* const end) {
    // The longest escape of one byte, \u00XX.
    constexpr size_t kWidest = 6;
    while (end - p >= 32) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned mask = escapeBits(v, false);
        if (mask == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.reserve(16)), v);
            out.advance(16);
            p += 16;
            continue;
        }
        char* const start = out.reserve(16 * kWidest + 16);
        char* at = start;
        unsigned from = 0;
        do {
            const unsigned special = unsigned(__builtin_ctz(mask));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from)));
            at = putEscape(at + (special - from), uint8_t(p[special]));
            from = special + 1;
            mask &= mask - 1;
        } while (mask != 0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from)));
        out.advance(size_t(at - start) + (16 - from));
        p += 16;
    }
    return p;
}

void putEscaped(Output& out, std::string_view text, bool escapeNonAscii) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = escapeNonAscii ? begin : putEscapedBlocks(out, begin, end);
    for (;;) {
        const char* special = findEscapeNeeded(p, end, escapeNonAscii);
        out.put(p, size_t(special - p));
        if (special == end)
            return;
        const uint8_t c = uint8_t(*special);
        p = special + 1;
        if (c < 0x80) {
            char* const at = out.reserve(6);
            out.advance(size_t(putEscape(at, c) - at));
            continue;
        }
        // Non-ASCII with escaping asked for: one sequence (a malformed byte reads as U+FFFD), as
        // one unit or as a surrogate pair.
        size_t offset = size_t(special - begin);
        const char32_t codePoint = unicode::decodeUTF8(text, offset);
        p = begin + offset;
        if (codePoint < 0x10000) {
            putUnitEscape(out, codePoint);
        } else {
            putUnitEscape(out, 0xD800 + ((codePoint - 0x10000) >> 10));
            putUnitEscape(out, 0xDC00 + (codePoint & 0x3FF));
        }
    }
}

class Writer {
public:
    // How many elements ahead a container's storage is fetched.
    static constexpr size_t kLookAhead = 4;

    Writer(Output& out, const JSON::FormatOptions& options)
        : out_(out),
          options_(options),
          indented_(options.layout == JSON::Layout::indented),
          indent_(size_t(std::max(0, options.indent))) {}

    void write(const Var& value, int level) {
        switch (value.getKind()) {
            case Var::Kind::null:
                out_.literal("null");
                break;
            case Var::Kind::boolean:
                if (value.toBool())
                    out_.literal("true");
                else
                    out_.literal("false");
                break;
            case Var::Kind::integer:
                writeInteger(value.toInt64());
                break;
            case Var::Kind::floating:
                writeDouble(value.toDouble());
                break;
            case Var::Kind::string:
                writeText(*value.getStringPointer());
                break;
            case Var::Kind::binary: {
                const String base64 = value.getBinary()->toBase64Encoding();
                out_.put('"');
                out_.put(base64.data(), base64.sizeInBytes());
                out_.put('"');
                break;
            }
            case Var::Kind::array:
                writeArray(*value.getArray(), level);
                break;
            case Var::Kind::object:
                writeObject(*value.getObject(), level);
                break;
        }
    }

    // A key and its colon.
    void writeKey(std::string_view name) {
        writeString(name);
        keySeparator();
    }

    // Indented, a new line at the container depth `level`; compact, nothing.
    void lineBreak(size_t level) {
        if (!indented_)
            return;
        out_.put('\n');
        out_.spaces(level * indent_);
    }

private:
    void keySeparator() {
        if (indented_)
            out_.literal(": ");
        else
            out_.put(':');
    }

    void writeInteger(int64_t v) {
        char* at = out_.reserve(20);
        out_.advance(size_t(std::to_chars(at, at + 20, v).ptr - at));
    }

    void writeDouble(double v) {
        if (!std::isfinite(v)) {
            out_.literal("null");
            return;
        }
        if (options_.decimals >= 0) {
            const std::string text = numfmt::formatDoubleTrimmed(v, options_.decimals);
            out_.put(text.data(), text.size());
            return;
        }
        char* at = out_.reserve(numfmt::kMaxShortestLength + 2);
        const size_t length = numfmt::writeShortest(v, at);
        out_.advance(length);
        // Keep it a double when read back.
        if (std::none_of(at, at + length, [](char c) { return c == '.' || c == 'e' || c == 'E'; }))
            out_.literal(".0");
    }

    void writeString(std::string_view text) {
        out_.put('"');
        putEscaped(out_, text, options_.escapeNonAscii);
        out_.put('"');
    }

    // Most keys and many values are short and need no escape: those go in one 16-byte load and
    // store. A string's storage has room for its capacity and the terminator, so with a
    // capacity of 15 or more the 16 bytes at its start can be read whatever its length.
    void writeText(const String& text) {
        const std::string& bytes = text.toStdString();
        const size_t n = bytes.size();
        if (n <= 16 && bytes.capacity() >= 15) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
            if ((escapeBits(v, options_.escapeNonAscii) & ((1u << n) - 1)) == 0) {
                char* at = out_.reserve(18);
                at[0] = '"';
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 1), v);
                at[n + 1] = '"';
                out_.advance(n + 2);
                return;
            }
        }
        writeString(bytes);
    }

    void writeArray(const Var::Array& elements, int level) {
        detail::prefetchFollowingNodes(&elements);
        if (elements.empty()) {
            out_.literal("[]");
            return;
        }
        out_.put('[');
        const size_t count = elements.size();
        for (size_t i = 0; i < count; ++i) {
            if (i + kLookAhead < count)
                elements[i + kLookAhead].prefetchStorage();
            if (i > 0)
                out_.put(',');
            lineBreak(size_t(level) + 1);
            write(elements[i], level + 1);
        }
        lineBreak(size_t(level));
        out_.put(']');
    }

    void writePair(const Var::Object::Pair& pair, int level, bool first) {
        if (!first)
            out_.put(',');
        lineBreak(size_t(level) + 1);
        writeText(pair.key);
        keySeparator();
        write(pair.value, level + 1);
    }

    void writeObject(const Var::Object& object, int level) {
        detail::prefetchFollowingNodes(&object);
        if (object.isEmpty()) {
            out_.literal("{}");
            return;
        }
        out_.put('{');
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
            const size_t count = object.size();
            for (size_t i = 0; i < count; ++i) {
                if (i + kLookAhead < count)
                    object[i + kLookAhead].value.prefetchStorage();
                writePair(object[i], level, i == 0);
            }
        }
        lineBreak(size_t(level));
        out_.put('}');
    }

    Output& out_;
    const JSON::FormatOptions& options_;
    const bool indented_;
    const size_t indent_;
};

}  // namespace

String JSON::toString(const Var& value, const FormatOptions& options) {
    Output out;
    Writer(out, options).write(value, 0);
    return out.take();
}

String JSON::toString(const Var& value) {
    return toString(value, FormatOptions());
}

struct JSONStream::State {
    explicit State(const JSON::FormatOptions& formatOptions) : options(formatOptions) {}

    // What each open container has had: whether a comma goes before its next member.
    struct Open {
        bool object;
        bool any;
    };
    std::unique_ptr<Output> out = std::make_unique<Output>();
    std::vector<Open> open;
    bool afterKey = false;
    const JSON::FormatOptions options;

    Writer writer() { return Writer(*out, options); }

    // The comma after a sibling and, indented, the member's own line.
    void startMember() {
        if (open.back().any)
            out->put(',');
        open.back().any = true;
        writer().lineBreak(open.size());
    }
    // Before a value or a container.
    void startValue() {
        if (afterKey) {
            afterKey = false;
            return;
        }
        assert((open.empty() || !open.back().object) && "an object's values follow their keys");
        if (!open.empty())
            startMember();
    }
    void begin(bool object) {
        startValue();
        out->put(object ? '{' : '[');
        open.push_back({object, false});
    }
    void end(bool object) {
        assert(!open.empty() && open.back().object == object && !afterKey && "an end matches its begin");
        // A container with members closes on a line of its own; an empty one stays "{}" or "[]".
        if (open.back().any)
            writer().lineBreak(open.size() - 1);
        out->put(object ? '}' : ']');
        open.pop_back();
    }
};

JSONStream::JSONStream() : JSONStream(JSON::FormatOptions()) {}

JSONStream::JSONStream(const JSON::FormatOptions& options) : state_(std::make_unique<State>(options)) {}

JSONStream::~JSONStream() = default;

void JSONStream::beginObject() {
    state_->begin(true);
}

void JSONStream::endObject() {
    state_->end(true);
}

void JSONStream::beginArray() {
    state_->begin(false);
}

void JSONStream::endArray() {
    state_->end(false);
}

void JSONStream::key(std::string_view name) {
    State& s = *state_;
    assert(!s.open.empty() && s.open.back().object && !s.afterKey && "a key stands directly inside an object");
    s.startMember();
    s.writer().writeKey(name);
    s.afterKey = true;
}

void JSONStream::value(const Var& v) {
    state_->startValue();
    state_->writer().write(v, int(state_->open.size()));
}

String JSONStream::take() {
    State& s = *state_;
    String text = s.out->take();
    s.out = std::make_unique<Output>();
    s.open.clear();
    s.afterKey = false;
    return text;
}

String JSON::escapeString(std::string_view text, bool escapeNonAscii) {
    Output out;
    putEscaped(out, text, escapeNonAscii);
    return out.take();
}

}  // namespace morvel
