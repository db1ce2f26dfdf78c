#pragma once
// An InputStream reading a file through C stdio. A stream that failed to open stays usable
// and inert: length 0, exhausted, reads give 0 bytes.
#include <cstdio>

#include "framework/system/File.h"
#include "framework/system/InputStream.h"

namespace morvel {

class FileInputStream : public InputStream {
public:
    // Opens at once and measures the length.
    explicit FileInputStream(const File& file);
    ~FileInputStream() override;
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    bool isOpen() const { return handle_ != nullptr; }
    const File& getFile() const { return file_; }

    // The length measured at opening.
    int64_t getTotalLength() override { return totalLength_; }
    bool isExhausted() override { return position_ >= totalLength_; }
    int64_t read(void* destination, int64_t maxBytes) override;
    int64_t getPosition() override { return position_; }
    // Clamps into 0 ... length; false only when not open or the seek fails.
    bool setPosition(int64_t position) override;

private:
    File file_;
    std::FILE* handle_ = nullptr;
    int64_t totalLength_ = 0;
    int64_t position_ = 0;
};

}  // namespace morvel
