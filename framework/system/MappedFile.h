#pragma once
// A file's bytes mapped read-only into memory: the pages are read as they are touched, with no
// copy. Only for files that no one but the system's administrator can change: a mapped file that
// someone shortens meanwhile faults whoever reads past its new end.
#include <cstdint>
#include <memory>
#include <span>

#include "framework/system/File.h"

namespace morvel {

class MappedFile {
public:
    // Null unless the file is a regular file of 1 to maxBytes bytes, owned by the administrator
    // and writable by no one else, that maps.
    static std::unique_ptr<const MappedFile> mapSystemFile(const File& file, std::int64_t maxBytes);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> bytes() const { return {address_, size_}; }

private:
    MappedFile(const std::uint8_t* address, std::size_t size) : address_(address), size_(size) {}

    const std::uint8_t* address_;
    std::size_t size_;
};

}  // namespace morvel
