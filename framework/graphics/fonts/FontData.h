#pragma once
// The bytes of a font file or of a font handed over in memory: immutable, and shared by every
// face parsed from them and by the platform rasteriser, which reads them in place.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/system/File.h"
#include "framework/system/MappedFile.h"

namespace morvel {

class FontData {
public:
    explicit FontData(std::vector<std::uint8_t> bytes) : owned_(std::move(bytes)), bytes_(owned_) {}
    template <typename Iterator>
    FontData(Iterator first, Iterator last) : FontData(std::vector<std::uint8_t>(first, last)) {}
    explicit FontData(std::unique_ptr<const MappedFile> mapped)
        : mapped_(std::move(mapped)), bytes_(mapped_->bytes()) {}
    FontData(const FontData&) = delete;
    FontData& operator=(const FontData&) = delete;

    // A file's whole content: mapped where only the system can change the file (a face reads
    // a small part of its file, and a copy of the rest would cost more than the parse), read
    // otherwise. Null when the file cannot be read or is empty.
    static std::shared_ptr<const FontData> fromFile(const File& file);

    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> owned_;
    std::unique_ptr<const MappedFile> mapped_;
    std::span<const std::uint8_t> bytes_;
};

}  // namespace morvel
