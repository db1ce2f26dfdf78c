/*
 * Maps image ids to textures so that an unchanged image is not uploaded again. get finds or makes
 * the entry, stamps it with the current frame and calls upload when anything differs; endFrame
 * advances that frame counter and evicts by the stamps. totalBytes_ follows the entries' storage,
 * so code that changes an entry's bytes must adjust it too.
 */
#include "framework/opengl/TextureCache.h"

#include <algorithm>
#include <vector>

namespace morvel::gl {

const Texture* TextureCache::get(const Image& image) {
    if (image.isNull())
        return nullptr;
    // A new id gets an empty entry here, whose null texture leads on to upload.
    Entry& entry = entries_[image.getUniqueId()];
    entry.lastUsed = frame_;
    if (entry.texture != nullptr && entry.changeCount == image.getChangeCount() && entry.width == image.getWidth() &&
        entry.height == image.getHeight()) {
        ++hits_;
        return entry.texture.get();
    }
    upload(entry, image);
    return entry.texture.get();
}

void TextureCache::upload(Entry& entry, const Image& image) {
    const Image argb = image.isARGB() ? image : image.convertedToFormat(Image::ARGB);
    const Image::BitmapData bitmap = argb.getBitmapDataForReading();
    const int width = image.getWidth(), height = image.getHeight();
    if (entry.texture == nullptr || entry.width != width || entry.height != height) {
        if (entry.texture == nullptr)
            entry.texture = std::make_unique<Texture>(*gl_);
        // The old storage is taken off before the new is added: a 100 x 50 texture resized to 200
        // x 50 swaps 20000 bytes for 40000.
        totalBytes_ -= std::min(totalBytes_, entry.bytes);
        entry.texture->create(width, height, Texture::Format::rgba, nullptr, true, false);
        entry.bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
        totalBytes_ += entry.bytes;
    }
    entry.texture->update(0, 0, width, height, bitmap.data, bitmap.lineStride / 4);
    entry.width = width;
    entry.height = height;
    entry.changeCount = image.getChangeCount();
    ++uploads_;
}

void TextureCache::endFrame() {
    ++frame_;
    auto drop = [this](std::unordered_map<std::uint64_t, Entry>::iterator it) {
        totalBytes_ -= std::min(totalBytes_, it->second.bytes);
        return entries_.erase(it);
    };
    for (auto it = entries_.begin(); it != entries_.end();)
        it = frame_ - it->second.lastUsed > kIdleFrames ? drop(it) : std::next(it);
    if (totalBytes_ <= kByteBudget)
        return;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> order;  // (last used, image id)
    order.reserve(entries_.size());
    for (const auto& [id, entry] : entries_)
        order.emplace_back(entry.lastUsed, id);
    std::sort(order.begin(), order.end());
    for (const auto& [lastUsed, id] : order) {
        // The order is oldest first, so the first entry stamped frame_ - 1, the frame just ended,
        // stops the loop even if the total is still above the budget.
        if (totalBytes_ <= kByteBudget || lastUsed + 1 >= frame_)
            break;
        drop(entries_.find(id));
    }
}

void TextureCache::clear() {
    entries_.clear();
    totalBytes_ = 0;
}

}  // namespace morvel::gl
