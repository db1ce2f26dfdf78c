/*
 * Refuses an empty path, makes a missing parent folder, then leaves the write to
 * morvel::replaceFileContent, whose result is the answer.
 */
#include "app/ai/PrivateFile.h"

#include <sys/stat.h>

#include "framework/system/PendingFile.h"

namespace ardel {

bool writePrivateFile(const morvel::File& file, std::string_view text) {
    if (file.getFullPathName().isEmpty())
        return false;
    const morvel::File folder = file.getParentDirectory();
    // A folder that already exists keeps its mode.
    if (!folder.isDirectory()) {
        folder.createDirectory();
        ::chmod(folder.getFullPathName().data(), 0700);
    }
    morvel::PendingFile::Options options;
    options.ownerOnly = true;
    options.sync = true;
    return morvel::replaceFileContent(file, text, options).succeeded();
}

}  // namespace ardel
