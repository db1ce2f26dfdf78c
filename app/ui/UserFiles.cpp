/*
 * Cleans names for use as file names, and opens the file manager without blocking the caller.
 */
#include "app/ui/UserFiles.h"

#include <thread>

namespace ardel {

morvel::String safeFileName(std::string_view name) {
    const morvel::String legal = morvel::File::createLegalFileName(name);
    std::string_view text = legal.toStringView();
    while (!text.empty() && (text.front() == '.' || text.front() == ' '))
        text.remove_prefix(1);
    return text.empty() ? morvel::String("Untitled") : morvel::String(text);
}

void revealInFileManager(const morvel::File& file) {
    // The lambda copies file because the detached thread can outlive the caller's reference.
    std::thread([file] { file.revealToUser(); }).detach();
}

}  // namespace ardel
