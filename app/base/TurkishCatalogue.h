#pragma once
// The built-in English/Turkish text catalogue: constant rows compiled into the program, read
// only by the lookups of Language.h. A repeated English text always carries the same Turkish
// text, and the first row of a text is the one that counts.
#include <cstddef>
#include <span>
#include <string_view>

namespace ardel {

struct CatalogueRow {
    std::string_view english;  // the lookup key, matched byte for byte
    const char* turkish;       // zero-terminated UTF-8
};

// Every row of the table, in its order.
std::span<const CatalogueRow> turkishCatalogueRows();

inline constexpr std::size_t kTurkishCatalogueRows = 1367;
inline constexpr std::size_t kTurkishCatalogueTexts = 1265;

}  // namespace ardel
