#pragma once
// Textures of the images a renderer draws, kept across frames by image id and uploaded again
// only when the image's change count moves (its pixels replaced in place when its size is
// unchanged). Images unused for kIdleFrames frames are forgotten; beyond kByteBudget the least
// recently used go first, but never one used in the frame that just ended.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "framework/graphics/image/Image.h"
#include "framework/opengl/GLFunctions.h"
#include "framework/opengl/Texture.h"

namespace morvel::gl {

class TextureCache {
public:
    static constexpr std::uint64_t kIdleFrames = 600;
    static constexpr std::uint64_t kByteBudget = std::uint64_t(256) * 1024 * 1024;

    struct Entry {
        std::unique_ptr<Texture> texture;
        std::uint64_t changeCount = 0;  // the image's at upload
        std::uint64_t lastUsed = 0;     // frame counter
        int width = 0, height = 0;
        std::uint64_t bytes = 0;
    };

    // The entry points are not owned and must outlive the cache.
    explicit TextureCache(const GLFunctions& gl) : gl_(&gl) {}
    ~TextureCache() { clear(); }
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The image's texture, uploaded when missing or out of date; null for a null image.
    const Texture* get(const Image& image);
    // Uploads the image (as ARGB) into the entry's texture.
    void upload(Entry& entry, const Image& image);
    // Ends a frame: counts it and evicts idle entries, then least recently used ones while
    // the total is above the budget.
    void endFrame();
    // Drops every entry and its texture.
    void clear();

    int uploads() const { return uploads_; }
    int hits() const { return hits_; }
    std::uint64_t totalBytes() const { return totalBytes_; }
    std::size_t size() const { return entries_.size(); }
    std::uint64_t frameCounter() const { return frame_; }

private:
    const GLFunctions* gl_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::uint64_t frame_ = 0;
    std::uint64_t totalBytes_ = 0;
    int uploads_ = 0, hits_ = 0;
};

}  // namespace morvel::gl
