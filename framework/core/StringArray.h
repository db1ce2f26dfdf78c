#pragma once
// An ordered list of Strings (duplicates and empty strings allowed) with a tokenizer, a line
// splitter, joining, de-duplication and stable plain or natural sorting. Indexes are 0-based;
// a search that finds nothing gives -1. Break, quote and line-break characters are single bytes.
#include <climits>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/String.h"

namespace morvel {

class StringArray {
public:
    StringArray() = default;
    StringArray(std::initializer_list<String> items) : strings_(items) {}
    explicit StringArray(std::vector<String> items) noexcept : strings_(std::move(items)) {}

    // A new list filled by addTokens / addLines.
    static StringArray fromTokens(std::string_view text, std::string_view breakCharacters,
                                  std::string_view quoteCharacters);
    static StringArray fromLines(std::string_view text);

    // Appends the tokens: split at break bytes outside quotes, quotes kept, empty tokens kept;
    // an empty text adds nothing. Returns the number appended.
    int addTokens(std::string_view text, std::string_view breakCharacters, std::string_view quoteCharacters);
    // Appends the lines ended by "\n", "\r" or "\r\n"; a final unterminated line only when not
    // empty. Returns the number appended.
    int addLines(std::string_view text);

    // ---- Access ----
    int size() const noexcept { return static_cast<int>(strings_.size()); }
    bool isEmpty() const noexcept { return strings_.empty(); }
    // The element, or an empty string for an index out of range.
    const String& operator[](int index) const noexcept;
    // The element; the index must be in range.
    String& getReference(int index) noexcept { return strings_[static_cast<std::size_t>(index)]; }
    const std::vector<String>& getStrings() const noexcept { return strings_; }
    auto begin() const noexcept { return strings_.begin(); }
    auto end() const noexcept { return strings_.end(); }
    auto begin() noexcept { return strings_.begin(); }
    auto end() noexcept { return strings_.end(); }
    friend bool operator==(const StringArray&, const StringArray&) = default;

    // ---- Changing ----
    void add(String s) { strings_.push_back(std::move(s)); }
    void clear() noexcept { strings_.clear(); }
    // Appends unless an equal element exists (byte-wise, or compareIgnoreCase 0); true if added.
    bool addIfNotAlreadyThere(const String& s, bool ignoreCase = false);
    // Inserts before the element at index; an index beyond the end (or negative) appends.
    void insert(int index, String s);
    // Removes the element at index; out of range does nothing.
    void remove(int index);
    // Removes every element equal to the text; the others keep their order.
    void removeString(std::string_view text, bool ignoreCase = false);
    // Removes empty elements, or with the flag every element without a non-whitespace character.
    void removeEmptyStrings(bool removeWhitespaceStrings = true);
    // Keeps the first of every group of equal elements, in order.
    void removeDuplicates(bool ignoreCase);
    // Replaces every element by its trim.
    void trim();

    // ---- Searching, joining, sorting ----
    // Index of the first equal element at or after startIndex, or -1.
    int indexOf(std::string_view text, bool ignoreCase = false, int startIndex = 0) const;
    bool contains(std::string_view text, bool ignoreCase = false) const { return indexOf(text, ignoreCase) >= 0; }
    // Elements from start, at most count of them (INT_MAX: to the end), separator between.
    String joinIntoString(std::string_view separator, int start = 0, int count = INT_MAX) const;
    // Stable ascending sort by compareIgnoreCase or compare.
    void sort(bool ignoreCase);
    // Stable ascending sort by compareNatural.
    void sortNatural();

private:
    std::vector<String> strings_;
};

}  // namespace morvel
