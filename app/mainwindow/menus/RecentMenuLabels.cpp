/*
 * Checks whether a recent project's path still leads to something and builds its menu label,
 * cleaning the text before display.
 */
#include "app/mainwindow/menus/RecentMenuLabels.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace ardel::menus {
namespace {

morvel::String shownSafely(const std::string& bytes) {
    // Works on whole code points, because a UTF-8 byte such as the 0x89 in "É" would otherwise
    // look like a control character.
    std::u32string text = morvel::String(bytes).toUTF32();
    for (char32_t& c : text)
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            c = U'\uFFFD';
    return morvel::String(std::u32string_view(text));
}

}  // namespace

bool recentFileExists(const morvel::String& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path.toStdString(), error);
    return !error && std::filesystem::exists(status);
}

morvel::String recentLabel(const morvel::String& path) {
    const std::filesystem::path p(path.toStdString());
    return shownSafely(p.filename().string() + "   " + p.parent_path().string());
}

}  // namespace ardel::menus
