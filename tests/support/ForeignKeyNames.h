#pragma once
// Names of another system's keys and programs, which no text shown here may carry: Linux
// keyboards have Ctrl, Alt and Super, files are shown in the file manager, and nothing here asks
// for another system's version or settings. The stored
// forms of keys ("cmd + S") are not shown texts.
#include <regex>
#include <string>
#include <string_view>

namespace ardel::test {

// The first such name in the text; empty when there is none.
inline std::string foreignKeyOrProgram(std::string_view text) {
    // The Command, Option and Control signs as UTF-8.
    static const std::regex names(R"(\bCmd\b|\b(Command|Option|Control|Opt)[+-]|\b(Command|Option|Control) key|)"
                                  R"(\bFinder\b|\bmacOS\b|System Settings|System Preferences|)"
                                  "\xe2\x8c\x98|\xe2\x8c\xa5|\xe2\x8c\x83");
    std::match_results<std::string_view::const_iterator> found;
    if (!std::regex_search(text.begin(), text.end(), found, names))
        return {};
    return found.str();
}

}  // namespace ardel::test
