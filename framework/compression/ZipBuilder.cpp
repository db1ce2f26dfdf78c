#include "framework/compression/ZipBuilder.h"

#include <algorithm>
#include <optional>
#include <span>

#include "framework/compression/Zlib.h"
#include "framework/core/Crc32.h"
#include "framework/system/FileOutputStream.h"
#include "framework/system/OutputStream.h"
#include "framework/system/TemporaryFile.h"

namespace morvel {

namespace {

// Little-endian appends to a record buffer.
struct Le {
    static void u16(std::vector<uint8_t>& out, uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    static void u32(std::vector<uint8_t>& out, uint32_t v) {
        u16(out, v & 0xFFFF);
        u16(out, v >> 16);
    }
    static void u64(std::vector<uint8_t>& out, uint64_t v) {
        u32(out, uint32_t(v));
        u32(out, uint32_t(v >> 32));
    }
};

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint16_t kUtf8Names = 0x0800;
constexpr uint16_t kMadeByUnix45 = 0x032D;
constexpr uint32_t kRegularFile0644 = 0x81A40000;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

struct DosDateTime {
    uint16_t date = 33;  // 1 January 1980
    uint16_t time = 0;
};

DosDateTime toDos(Time t) {
    DosDateTime dos;
    int year = t.getYear(true);
    if (year < 1980)
        return dos;
    dos.date = uint16_t((year - 1980) * 512 + (t.getMonth(true) + 1) * 32 + t.getDayOfMonth(true));
    dos.time = uint16_t(t.getHours(true) * 2048 + t.getMinutes(true) * 32 + t.getSeconds(true) / 2);
    return dos;
}

}  // namespace

ZipBuilder::ZipBuilder() = default;
ZipBuilder::~ZipBuilder() = default;
ZipBuilder::ZipBuilder(ZipBuilder&&) noexcept = default;
ZipBuilder& ZipBuilder::operator=(ZipBuilder&&) noexcept = default;

void ZipBuilder::addFile(const File& file, int level, std::string_view storedPath) {
    Item item;
    item.sourceFile = file;
    item.level = level;
    item.storedName = String(storedPath).replaceCharacter('\\', '/');
    item.modificationTime = file.getLastModificationTime();
    items_.push_back(std::move(item));
}

void ZipBuilder::addEntry(std::vector<uint8_t> bytes, int level, std::string_view storedPath, Time time) {
    Item item;
    item.data = std::move(bytes);
    item.level = level;
    item.storedName = String(storedPath).replaceCharacter('\\', '/');
    item.modificationTime = time;
    items_.push_back(std::move(item));
}

void ZipBuilder::addEntry(std::string_view text, int level, std::string_view storedPath, Time time) {
    addEntry(std::vector<uint8_t>(text.begin(), text.end()), level, storedPath, time);
}

void ZipBuilder::addDirectory(const File& folder, int level, std::string_view storedPrefix) {
    String prefix = storedPrefix.empty() ? folder.getFileName() : String(storedPrefix);
    for (const File& file : folder.findChildFiles(File::files, true, "*"))
        addFile(file, level, (prefix + "/" + file.getRelativePathFrom(folder)).toStdString());
}

bool ZipBuilder::writeToStream(OutputStream& stream, double* progress) const {
    // Offsets count from the archive's start, wherever the stream stood when writing began.
    uint64_t offset = 0;
    std::vector<uint8_t> central;
    std::vector<uint8_t> header;
    size_t written = 0;

    for (const Item& item : items_) {
        std::optional<std::vector<uint8_t>> loaded;
        if (!item.sourceFile.getFullPathName().isEmpty()) {
            loaded = item.sourceFile.loadFileAsData();
            if (!loaded)
                return false;
        }
        const std::vector<uint8_t>& bytes = loaded ? *loaded : item.data;
        const uint32_t crc = Crc32::update(0, bytes.data(), bytes.size());

        std::vector<uint8_t> packed;
        if (!bytes.empty() && item.level != 0)
            packed = zlib::compress(bytes, item.level, CompressionFormat::raw);
        // An empty result means memory ran out: store instead.
        const bool deflated = !packed.empty() && packed.size() < bytes.size();
        std::span<const uint8_t> entryData = deflated ? std::span<const uint8_t>(packed) : std::span<const uint8_t>(bytes);
        const uint16_t method = deflated ? kMethodDeflated : kMethodStored;
        const DosDateTime dos = toDos(item.modificationTime);
        const uint64_t size = bytes.size();
        const uint64_t dataSize = entryData.size();
        const bool zip64 = size > kMax32 || dataSize > kMax32 || offset > kMax32;
        const std::string& name = item.storedName.toStdString();

        header.clear();
        Le::u32(header, kLocalSignature);
        Le::u16(header, zip64 ? 45 : 20);
        Le::u16(header, kUtf8Names);
        Le::u16(header, method);
        Le::u16(header, dos.time);
        Le::u16(header, dos.date);
        Le::u32(header, crc);
        Le::u32(header, zip64 ? 0xFFFFFFFF : uint32_t(dataSize));
        Le::u32(header, zip64 ? 0xFFFFFFFF : uint32_t(size));
        Le::u16(header, uint32_t(name.size()));
        Le::u16(header, zip64 ? 20 : 0);
        header.insert(header.end(), name.begin(), name.end());
        if (zip64) {
            Le::u16(header, kZip64ExtraId);
            Le::u16(header, 16);
            Le::u64(header, size);
            Le::u64(header, dataSize);
        }
        if (!stream.write(header.data(), int64_t(header.size())) ||
            !stream.write(entryData.data(), int64_t(entryData.size())))
            return false;

        Le::u32(central, kCentralSignature);
        Le::u16(central, kMadeByUnix45);
        Le::u16(central, zip64 ? 45 : 20);
        Le::u16(central, kUtf8Names);
        Le::u16(central, method);
        Le::u16(central, dos.time);
        Le::u16(central, dos.date);
        Le::u32(central, crc);
        Le::u32(central, zip64 ? 0xFFFFFFFF : uint32_t(dataSize));
        Le::u32(central, zip64 ? 0xFFFFFFFF : uint32_t(size));
        Le::u16(central, uint32_t(name.size()));
        Le::u16(central, zip64 ? 28 : 0);
        Le::u16(central, 0);  // comment length
        Le::u16(central, 0);  // disk number start
        Le::u16(central, 0);  // internal attributes
        Le::u32(central, kRegularFile0644);
        Le::u32(central, zip64 ? 0xFFFFFFFF : uint32_t(offset));
        central.insert(central.end(), name.begin(), name.end());
        if (zip64) {
            Le::u16(central, kZip64ExtraId);
            Le::u16(central, 24);
            Le::u64(central, size);
            Le::u64(central, dataSize);
            Le::u64(central, offset);
        }

        offset += header.size() + dataSize;
        ++written;
        if (progress != nullptr)
            *progress = double(written) / double(std::max<size_t>(1, items_.size()));
    }

    if (!stream.write(central.data(), int64_t(central.size())))
        return false;

    const uint64_t count = items_.size();
    const uint64_t centralOffset = offset;
    const uint64_t centralSize = central.size();
    const bool zip64 = count > kMaxEntries || centralOffset > kMax32;
    std::vector<uint8_t> end;
    if (zip64) {
        Le::u32(end, kZip64EndSignature);
        Le::u64(end, 44);
        Le::u16(end, 45);
        Le::u16(end, 45);
        Le::u32(end, 0);
        Le::u32(end, 0);
        Le::u64(end, count);
        Le::u64(end, count);
        Le::u64(end, centralSize);
        Le::u64(end, centralOffset);
        Le::u32(end, kZip64LocatorSignature);
        Le::u32(end, 0);
        Le::u64(end, centralOffset + centralSize);
        Le::u32(end, 1);
    }
    Le::u32(end, kEndSignature);
    Le::u16(end, 0);
    Le::u16(end, 0);
    Le::u16(end, zip64 ? 0xFFFF : uint32_t(count));
    Le::u16(end, zip64 ? 0xFFFF : uint32_t(count));
    Le::u32(end, zip64 ? 0xFFFFFFFF : uint32_t(centralSize));
    Le::u32(end, zip64 ? 0xFFFFFFFF : uint32_t(centralOffset));
    Le::u16(end, 0);  // comment length
    if (!stream.write(end.data(), int64_t(end.size())))
        return false;
    stream.flush();
    return true;
}

bool ZipBuilder::writeToFile(const File& target) const {
    TemporaryFile temporary(target);
    {
        FileOutputStream out(temporary.getFile(), FileOutputStream::overwrite);
        if (!out.isOpen())
            return false;
        // A write that failed only when the buffer was flushed counts as failed too.
        if (!writeToStream(out, nullptr) || out.failedToWrite())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

}  // namespace morvel
