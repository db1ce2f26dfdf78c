#pragma once
// The interface language and the translation of user-visible English text. Texts are written
// in English in the source and passed through tr (plain texts) or trf (patterns with {}
// placeholders) when they are shown; in Turkish they are looked up in the built-in catalogue
// (TurkishCatalogue.h), byte for byte, and a text missing from it stays English.
#include <cstddef>
#include <string_view>

#include <fmt/format.h>

#include "framework/core/String.h"

namespace ardel {

enum class Language { English = 0, Turkish = 1 };

// The current language: English until setLanguage. Safe from any thread.
Language language();
// Set once at start-up, before any window shows.
void setLanguage(Language newLanguage);
// "tr" for Turkish, "en" for anything else.
const char* languageCode(Language lang);

// The language to use: $ARDEL_LANG replaces the preference when set and not empty; then
// exactly "tr" or "en" choose, and anything else ("auto", empty, ...) leaves it to the
// system language (SystemStats::getUserLanguage, Turkish when it begins with "tr").
Language resolveLanguage(std::string_view preference);

// In Turkish, the catalogue's text (valid for the whole run) when it has one; otherwise the
// pointer passed, null included. Copies nothing.
const char* tr(const char* text);
// The same rule, as a new text.
morvel::String tr(const morvel::String& text);

// Whether the catalogue has a Turkish text for it, whatever the current language.
bool hasTurkish(std::string_view text);
// The number of distinct English texts of the catalogue.
std::size_t turkishCatalogueSize();

namespace detail {
// The pattern formatted with the arguments; the pattern itself when they do not fit it.
morvel::String formatPattern(std::string_view pattern, fmt::format_args args);
}  // namespace detail

// tr of the pattern, formatted with the arguments ({fmt} rules). Every catalogued Turkish
// pattern has its English key's placeholders in the same order, so the same arguments fit.
template <typename... Args>
morvel::String trf(const char* pattern, const Args&... args) {
    return detail::formatPattern(morvel::detail::viewOf(tr(pattern)), fmt::make_format_args(args...));
}

}  // namespace ardel
