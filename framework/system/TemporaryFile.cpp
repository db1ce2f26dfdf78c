#include "framework/system/TemporaryFile.h"

namespace morvel {
namespace {

// The pending file, or none when it could not be made (writing to the empty name then fails).
PendingFile madeOrNone(Result<PendingFile> made) {
    return made.succeeded() ? made.takeValue() : PendingFile();
}

}  // namespace

TemporaryFile::TemporaryFile(std::string_view suffix)
    : pending_(madeOrNone(PendingFile::temporary("morvel_", suffix))) {}

TemporaryFile::TemporaryFile(const File& target) : pending_(madeOrNone(PendingFile::beside(target))), target_(target) {}

bool TemporaryFile::deleteTemporaryFile() const {
    pending_.discard();
    return !getFile().exists();
}

bool TemporaryFile::overwriteTargetFileWithTemporary() const {
    if (target_.getFullPathName().isEmpty() || !getFile().existsAsFile())
        return false;
    return pending_.commit().succeeded();
}

}  // namespace morvel
