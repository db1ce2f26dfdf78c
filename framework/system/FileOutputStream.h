#pragma once
// An OutputStream writing a file through C stdio. Opening creates the parent folder first.
// A stream that failed to open stays usable and inert: every write answers false.
#include <cstdio>

#include "framework/system/File.h"
#include "framework/system/OutputStream.h"

namespace morvel {

class FileOutputStream : public OutputStream {
public:
    enum Mode {
        overwrite = 0,  // created or truncated at opening
        appendOnly = 1  // created when missing; every write goes to the end
    };

    explicit FileOutputStream(const File& file, Mode mode = overwrite);
    // Closes the file, which flushes it.
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    bool isOpen() const { return handle_ != nullptr; }
    // A short write happened.
    bool failedToWrite() const { return failed_; }
    const File& getFile() const { return file_; }

    // All bytes or false (and the failure flag set).
    bool write(const void* bytes, int64_t count) override;
    void flush() override;
    int64_t getPosition() override { return position_; }
    bool setPosition(int64_t position) override;

private:
    File file_;
    std::FILE* handle_ = nullptr;
    int64_t position_ = 0;
    bool failed_ = false;
};

}  // namespace morvel
