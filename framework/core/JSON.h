#pragma once
// JSON text to Var and back. The reader is strict about the grammar (with a leading byte
// order mark and leading zeros allowed) and reports the first fault with its line and column;
// the writer has a compact form for messages and an indented form for files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Var.h"

namespace morvel {

struct JSON {
    // Values nested inside this many arrays or objects are refused.
    static constexpr int kMaxDepth = 512;

    enum class Layout : uint8_t { compact = 0, indented = 1 };

    struct FormatOptions {
        // Line breaks, indentation and the space after a key's colon.
        Layout layout = Layout::compact;
        // Spaces per nesting level in the indented layout (negative counts as 0).
        int32_t indent = 2;
        // Object pairs in ascending byte order of their keys instead of insertion order.
        bool sortKeys = false;
        // Every non-ASCII character as a \u escape (surrogate pairs above U+FFFF).
        bool escapeNonAscii = false;
        // Decimal places for doubles, trailing zeros removed; negative: the shortest text
        // that reads back exactly, with ".0" added when it would read as an integer.
        int32_t decimals = -1;
    };

    struct ParseOptions {
        // Values read at most (every scalar, array, object and member value counts one); past
        // it the parse fails with kTooManyValues, so that the memory a text can cost is bounded
        // by more than its length.
        std::size_t maxValues = std::size_t(-1);
    };
    // The failure text (before its position) of a parse stopped by ParseOptions::maxValues.
    static constexpr std::string_view kTooManyValues = "too many values";

    // The value of a JSON text, or a failure such as "expected key (line 3, column 7)" (or
    // "out of memory"; nothing throws).
    // Integers that fit in 64 bits read as integers, every other number as a double.
    static Result<Var> parse(std::string_view text);
    static Result<Var> parse(std::string_view text, const ParseOptions& options);

    // The value of a JSON text, or null when it does not parse.
    static Var fromString(std::string_view text);

    // The text of a value, without a trailing line break. Never fails: NaN and infinities are
    // written as null, binaries as Base64 strings.
    static String toString(const Var& value, const FormatOptions& options);
    // The compact form with the default options.
    static String toString(const Var& value);

    // The text escaped for use between double quotes (the quotes are not added).
    static String escapeString(std::string_view text, bool escapeNonAscii = false);
};

}  // namespace morvel
