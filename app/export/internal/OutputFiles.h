#pragma once
// Files an export writes without ever exposing a half-written one: each is created
// exclusively (never through a link) under a name no other file has, and either renamed over
// its target when complete or removed.
#include <cstdint>
#include <memory>

#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/system/File.h"
#include "framework/system/OutputStream.h"

namespace ardel::exporting {

class PendingFile {
public:
    // A hidden sibling of the target in its folder, with the target's extension (writers pick
    // their format by it): ".name.<8 hex>.ext". Fails with the system's reason.
    static morvel::Result<PendingFile> beside(const morvel::File& target);
    // prefix + tick + "-" + 8 random hex digits + suffix in the temporary folder, readable and
    // writable by the owner only.
    static morvel::Result<PendingFile> temporary(std::string_view prefix, std::int64_t tick, std::string_view suffix);

    PendingFile() = default;
    // Removes the file unless it was committed or released.
    ~PendingFile();
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const morvel::File& file() const { return file_; }
    // A stream over the descriptor opened at creation, so that no one can swap the name.
    std::unique_ptr<morvel::OutputStream> takeStream();
    // Gives the file the mode of the file it replaces and renames it over the target in one
    // step; a link at the target is replaced by the file.
    morvel::Result<void> commit(const morvel::File& target);
    // Removes the file now (errors ignored).
    void discard();
    // Forgets the file: it is neither removed nor committed.
    void release();

private:
    PendingFile(morvel::File file, int fd) : file_(std::move(file)), fd_(fd) {}
    void closeDescriptor();

    morvel::File file_;
    int fd_ = -1;
    bool owned_ = true;
};

}  // namespace ardel::exporting
