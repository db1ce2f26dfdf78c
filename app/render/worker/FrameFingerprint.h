#pragma once
// Preview frames kept on disk. FrameFingerprint gives every frame of a sequence a 64-bit key
// that changes whenever anything that can change its picture changes: the clips and their
// settings, the transition state, the media and LUT files on disk, nested sequences and the
// tracks that matte a layer. RenderCache keeps rendered frames as JPEG files named by key.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "app/model/values/Sequence.h"
#include "app/render/MediaAccess.h"
#include "framework/graphics/image/Image.h"
#include "framework/system/File.h"

namespace ardel {

class FrameFingerprint {
public:
    // The sequence, media and library must stay alive, and the sequence unchanged, while the
    // fingerprint is used. A clip is hashed when a key first needs it, so that a fingerprint
    // made after every edit costs what the frames asked for, not the whole sequence. Any
    // thread, several at once.
    FrameFingerprint(const Sequence& sequence, MediaAccess& media, const SequenceMap* library = nullptr);

    // The frame's key; 0 when it shows no layer, never 0 otherwise.
    std::uint64_t key(std::int64_t frame) const;
    // Worth caching: more than two layers, a nest or adjustment layer, or an enabled Gaussian
    // Blur, Chroma Key, Warp Stabilizer or LUT.
    bool heavy(std::int64_t frame) const;

private:
    // The stored hash of a clip of the sequence, made on first use.
    std::uint64_t clipHashOf(const Clip& clip) const;

    const Sequence* sequence_;
    MediaAccess* media_;
    const SequenceMap* library_;
    std::uint64_t base_ = 0;
    mutable std::mutex mutex_;  // guards clipHashes_
    mutable std::map<std::int32_t, std::uint64_t> clipHashes_;
};

class RenderCache {
public:
    // Takes in the keys of the "{:016x}.jpg" files the folder holds.
    explicit RenderCache(const morvel::File& folder);

    bool has(std::uint64_t key) const;
    // Null when not cached or unreadable.
    morvel::Image load(std::uint64_t key) const;
    // Writes the frame under a temporary name and renames it into place; false for key 0, a
    // null image or a file-system failure.
    bool store(std::uint64_t key, const morvel::Image& image);
    // Deletes the files of the keys held; other files stay.
    void clear();
    std::uint64_t count() const;
    morvel::File fileFor(std::uint64_t key) const;

private:
    morvel::File folder_;
    mutable std::mutex mutex_;  // guards keys_
    std::set<std::uint64_t> keys_;
};

}  // namespace ardel
