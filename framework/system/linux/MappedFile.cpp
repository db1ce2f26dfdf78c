#include "framework/system/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvel {

std::unique_ptr<const MappedFile> MappedFile::mapSystemFile(const File& file, std::int64_t maxBytes) {
    const int fd = ::open(file.getFullPathName().data(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The descriptor's own facts, so that the file checked is the file mapped.
    struct stat facts {};
    void* address = MAP_FAILED;
    if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_uid == 0 &&
        (facts.st_mode & (S_IWGRP | S_IWOTH)) == 0 && facts.st_size > 0 && facts.st_size <= maxBytes)
        address = ::mmap(nullptr, std::size_t(facts.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (address == MAP_FAILED)
        return nullptr;
    return std::unique_ptr<const MappedFile>(
        new MappedFile(static_cast<const std::uint8_t*>(address), std::size_t(facts.st_size)));
}

MappedFile::~MappedFile() {
    ::munmap(const_cast<std::uint8_t*>(address_), size_);
}

}  // namespace morvel
