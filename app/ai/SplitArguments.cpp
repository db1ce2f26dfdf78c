/*
 * Splits text into words in a single pass, where quote holds the open quote character, or 0
 * outside quotes, and decides how the next character is read.
 */
#include <string>

#include "app/ai/AiSettings.h"

namespace ardel {

morvel::StringArray splitArguments(std::string_view text) {
    morvel::StringArray words;
    std::string word;
    bool started = false;  // a quote opened in this word counts even when nothing follows
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else if (quote == '"' && c == '\\' && i + 1 < text.size())
                word += text[++i];
            else
                word += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            // For a "" b the result is three words, the middle one empty.
            if (started || !word.empty())
                words.add(std::move(word));
            // A moved-from string has an unspecified value.
            word.clear();
            started = false;
        } else if (c == '"' || c == '\'') {
            quote = c;
            started = true;
        } else {
            word += c;
        }
    }
    // An unclosed quote still yields its word.
    if (started || !word.empty())
        words.add(std::move(word));
    return words;
}

}  // namespace ardel
