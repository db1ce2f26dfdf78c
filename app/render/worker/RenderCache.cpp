#include <atomic>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <unistd.h>

#include "app/render/worker/FrameFingerprint.h"
#include "framework/imageformats/ImageFileFormat.h"

namespace ardel {

namespace {

std::string fileNameOf(std::uint64_t key) {
    return fmt::format("{:016x}.jpg", key);
}

// The key a cache file's name stands for: exactly what fileNameOf writes, so that every key
// taken in names a file the cache can load and clear. Leftovers of interrupted writes (a "."
// in the stem) and any other name give nothing.
std::optional<std::uint64_t> keyOfFileName(const std::string& name) {
    if (name.size() != 20 || !name.ends_with(".jpg"))
        return std::nullopt;
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const char c = name[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        key = key << 4 | std::uint64_t(digit);
    }
    if (key == 0)
        return std::nullopt;
    return key;
}

// A name no other writer uses at the same time, in this process or another, ending in
// ".part.jpg" so that the writer still picks JPEG and the listing skips it.
morvel::File partFileFor(const morvel::File& folder, std::uint64_t key) {
    static std::atomic<std::uint64_t> counter{0};
    return folder.getChildFile(fmt::format("{:016x}.{}-{}.part.jpg", key, ::getpid(), counter.fetch_add(1)));
}

}  // namespace

RenderCache::RenderCache(const morvel::File& folder) : folder_(folder) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder_.getPath(), error), end;
    for (; !error && it != end; it.increment(error)) {
        // Regular files only: a folder or a link named like a frame is not the cache's.
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || it->is_symlink(statusError))
            continue;
        if (const auto key = keyOfFileName(it->path().filename().string()))
            keys_.insert(*key);
    }
}

bool RenderCache::has(std::uint64_t key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return key != 0 && keys_.count(key) != 0;
}

morvel::Image RenderCache::load(std::uint64_t key) const {
    if (!has(key))
        return {};
    return morvel::ImageFileFormat::loadFrom(fileFor(key));
}

bool RenderCache::store(std::uint64_t key, const morvel::Image& image) {
    if (key == 0 || image.isNull())
        return false;
    folder_.createDirectory();
    const morvel::File part = partFileFor(folder_, key);
    std::error_code error;
    if (morvel::ImageFileFormat::saveTo(image, part))
        std::filesystem::rename(part.getPath(), fileFor(key).getPath(), error);
    else
        error = std::make_error_code(std::errc::io_error);
    if (error) {
        part.deleteFile();
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    keys_.insert(key);
    return true;
}

void RenderCache::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::uint64_t key : keys_)
        fileFor(key).deleteFile();
    keys_.clear();
}

std::uint64_t RenderCache::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return keys_.size();
}

morvel::File RenderCache::fileFor(std::uint64_t key) const {
    return folder_.getChildFile(fileNameOf(key));
}

}  // namespace ardel
