#include "framework/graphics/fonts/SystemFontScanner.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/graphics/fonts/FontLimits.h"
#include "framework/graphics/fonts/internal/FontBytes.h"
#include "framework/graphics/fonts/internal/FontNames.h"
#include "framework/system/FileInputStream.h"

namespace morvel {

using detail::fontTag;

namespace {

constexpr const char* kFontPatterns = "*.ttf;*.otf;*.ttc;*.otc";

// Exact reads at absolute offsets; every read must lie inside the file.
class FaceReader {
public:
    explicit FaceReader(const File& file)
        : stream_(file), length_(uint64_t(std::max<int64_t>(0, stream_.getTotalLength()))) {}

    bool isOpen() const { return stream_.isOpen(); }
    uint64_t length() const { return length_; }
    bool contains(uint64_t offset, uint64_t size) const { return offset <= length_ && size <= length_ - offset; }

    bool read(uint64_t offset, uint64_t size, std::vector<uint8_t>& out) {
        out.resize(size);
        return contains(offset, size) && stream_.setPosition(int64_t(offset)) &&
               stream_.readFully(out.data(), int64_t(size));
    }

private:
    FileInputStream stream_;
    uint64_t length_;
};

// One face at its offset table; false when it does not qualify or cannot be read.
bool readFace(FaceReader& reader, uint64_t offset, SystemFontScanner::FaceInfo& face) {
    std::vector<uint8_t> buffer;
    if (!reader.read(offset, 12, buffer))
        return false;
    detail::FontBytes b(buffer.data(), buffer.size());
    const uint32_t version = b.u32(0);
    if (version != 0x00010000 && version != fontTag("true") && version != fontTag("OTTO"))
        return false;
    const uint32_t numTables = b.u16(4);
    if (numTables == 0 || !reader.read(offset + 12, 16 * uint64_t(numTables), buffer))
        return false;

    b = detail::FontBytes(buffer.data(), buffer.size());
    bool outlines = false, head = false, name = false, os2 = false;
    uint64_t nameOffset = 0, nameLength = 0, os2Offset = 0, os2Length = 0;
    for (uint32_t i = 0; i < numTables; ++i) {
        const uint64_t record = 16 * uint64_t(i);
        const uint32_t tag = b.u32(record);
        const uint64_t tableOffset = b.u32(record + 8), tableLength = b.u32(record + 12);
        if (!reader.contains(tableOffset, tableLength))
            continue;
        if (tag == fontTag("glyf") || tag == fontTag("CFF "))
            outlines = true;
        else if (tag == fontTag("head"))
            head = true;
        else if (tag == fontTag("name")) {
            name = true;
            nameOffset = tableOffset;
            nameLength = tableLength;
        } else if (tag == fontTag("OS/2")) {
            os2 = true;
            os2Offset = tableOffset;
            os2Length = tableLength;
        }
    }
    if (!outlines || !head || !name || nameLength < uint64_t(fontlimits::kMinNameTableBytes) ||
        nameLength > uint64_t(fontlimits::kMaxNameTableBytes))
        return false;

    face.weight = 400;
    face.italic = false;
    if (os2 && os2Length >= 64) {
        if (!reader.read(os2Offset, 64, buffer))
            return false;
        b = detail::FontBytes(buffer.data(), buffer.size());
        face.weight = b.u16(4);
        face.italic = (b.u8(63) & 0x01) != 0;
    }
    if (!reader.read(nameOffset, nameLength, buffer))
        return false;
    detail::FamilyAndStyle names = detail::decodeFamilyAndStyle({buffer.data(), buffer.size()});
    face.family = String(std::move(names.family));
    face.style = String(std::move(names.style));
    return face.family.isNotEmpty();
}

}  // namespace

std::vector<SystemFontScanner::FaceInfo> SystemFontScanner::readFaces(const File& file) {
    std::vector<FaceInfo> faces;
    FaceReader reader(file);
    std::vector<uint8_t> buffer;
    if (!reader.isOpen() || !reader.read(0, 12, buffer))
        return faces;
    detail::FontBytes header(buffer.data(), buffer.size());
    std::vector<uint64_t> offsets;
    if (header.u32(0) == fontTag("ttcf")) {
        const uint32_t count = std::min<uint32_t>(header.u32(8), uint32_t(fontlimits::kMaxFacesPerFile));
        if (!reader.read(12, 4 * uint64_t(count), buffer))
            return faces;
        const detail::FontBytes list(buffer.data(), buffer.size());
        for (uint32_t i = 0; i < count; ++i)
            offsets.push_back(list.u32(4 * uint64_t(i)));
    } else {
        offsets.push_back(0);
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
        FaceInfo face;
        face.faceIndex = int(i);
        if (readFace(reader, offsets[i], face))
            faces.push_back(std::move(face));
    }
    return faces;
}

void SystemFontScanner::scanFolders(const std::vector<String>& folders, const Visitor& visitor) {
    // Files in natural order of their paths, not in the file system's hash order, so that
    // faces which tie in the registry's style match (DejaVu Sans Bold and Condensed Bold)
    // resolve the same way on every machine.
    for (const String& folder : folders) {
        for (const File& file : File(folder).findChildFiles(File::files, true, kFontPatterns)) {
            if (!file.existsAsFile())  // opening a FIFO or a device named like a font would wait
                continue;
            // A file too short for a header gives no faces.
            std::vector<FaceInfo> faces = readFaces(file);
            if (!faces.empty())
                visitor(file.getFullPathName(), faces);
        }
    }
}

}  // namespace morvel
