// Imports: pictures decoded at once, sound measured now and decoded by a job, movies and picture
// sequences measured through their readers; offline records and relinks.
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/media/MediaLimits.h"
#include "app/media/MediaPool.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "framework/system/File.h"

namespace ardel {

namespace {

std::string fileNameOf(const morvel::String& path) {
    return morvel::File(path).getFileName().toStdString();
}

const char* transferName(std::int32_t transfer) {
    return transfer == 1 ? "HLG" : transfer == 2 ? "PQ" : "";
}

}  // namespace

std::int32_t MediaPool::importFile(const morvel::String& path, morvel::String& error, std::int32_t id) {
    if (id < 1) {
        std::lock_guard lock(mutex_);
        for (const auto& [existingId, existing] : entries_)
            if (existing.info.path == path)
                return existingId;
    }
    std::optional<Entry> measured = measure(path, error);
    return measured ? admit(std::move(*measured), id, path) : 0;
}

bool MediaPool::replaceFile(std::int32_t id, const morvel::String& path, morvel::String& error,
                            const std::function<morvel::String(const MediaInfo&)>& refuse) {
    const std::optional<MediaInfo> old = info(id);
    if (!old) {
        error = tr("media not found");
        return false;
    }
    std::optional<Entry> measured = measure(path, error);
    if (measured && refuse)
        if (morvel::String reason = refuse(measured->info); reason.isNotEmpty()) {
            error = std::move(reason);
            return false;
        }
    return admitAgain(id, std::move(measured), path, old->proxy);
}

bool MediaPool::admitAgain(std::int32_t id, std::optional<Entry> measured, const morvel::String& path,
                           const morvel::String& proxy) {
    if (!measured)
        return false;
    admit(std::move(*measured), id, path);
    if (proxy.isNotEmpty())
        setProxy(id, proxy);
    return true;
}

std::optional<MediaPool::Entry> MediaPool::measure(const morvel::String& path, morvel::String& error) {
    std::error_code statusError;
    const auto status = std::filesystem::status(path.toStdString(), statusError);
    if (statusError || !std::filesystem::exists(status)) {
        error = trf("File not found: {}", path.toStringView());
        log::info("Import FAILED: file not found '{}'", path.toStringView());
        return std::nullopt;
    }
    // The readers open what they are given and wait: a named pipe would hold them at their open
    // for ever, a device would never end.
    if (!std::filesystem::is_regular_file(status)) {
        error = trf("Could not open the file: {}", fmt::format("{} (not a regular file)", path.toStringView()));
        log::info("Import FAILED: not a regular file '{}'", path.toStringView());
        return std::nullopt;
    }

    Entry entry;
    entry.info.path = path;
    entry.info.name = morvel::File(path).getFileName();
    const morvel::String ext = lowerExt(path);
    MediaInfo& record = entry.info;
    if (isImageExt(ext)) {
        morvel::String message;
        const morvel::Image picture = morvel::ImageFileFormat::loadFrom(morvel::File(path), &message);
        if (picture.isNull()) {
            error = trf("Could not read image: {}", message.toStringView());
            return std::nullopt;
        }
        entry.image = std::make_shared<const morvel::Image>(picture.convertedToFormat(morvel::Image::ARGB));
        record.kind = MediaKind::image;
        record.hasVideo = true;
        record.width = entry.image->getWidth();
        record.height = entry.image->getHeight();
    } else if (isAudioExt(ext)) {
        auto opened = formats().createReaderFor(std::filesystem::path(path.toStdString()));
        if (!opened) {
            error = trf("Could not read audio file: {}", opened.getError().toStringView());
            log::info("Import FAILED '{}': {}", path.toStringView(), opened.getError().toStringView());
            return std::nullopt;
        }
        const auto reader = opened.takeValue();
        if (reader->lengthInSamples > media::kMaxFrames) {
            error = trf("Could not read audio file: {}", "its length is past the longest a file may have");
            log::info("Import FAILED '{}': {} frames claimed", path.toStringView(), reader->lengthInSamples);
            return std::nullopt;
        }
        const double rate = reader->sampleRate;
        // A rate that is not positive gives no length rather than an infinite one.
        const double seconds = rate > 0 ? double(reader->lengthInSamples) / rate : 0.0;
        log::info("Import audio '{}': {} Hz, {} ch, {:.2f} s", fileNameOf(path), rate, reader->numChannels, seconds);
        record.kind = MediaKind::audio;
        record.hasAudio = true;
        record.duration = seconds;
        entry.audioPending = true;
    } else {
        morvel::String message;
        const auto reader = morvel::VideoReader::open(path, message);
        if (!reader) {
            error = trf("Could not open video: {}", message.toStringView());
            log::info("Import FAILED '{}': {}", path.toStringView(), message.toStringView());
            return std::nullopt;
        }
        const morvel::VideoInfo& video = reader->info;
        const char* transfer = transferName(video.transfer);
        log::info("Import video '{}': codec {} {}x{} {:.3f} fps {:.2f} s, audio {}, {}-bit {}", fileNameOf(path),
                  video.codec.toStringView(), video.width, video.height, video.fps, video.duration, video.hasAudio,
                  video.bitDepth, *transfer != '\0' ? transfer : "SDR");
        if (!(video.duration > 0))
            log::info("WARNING: '{}' reports no duration - it will have no frames", fileNameOf(path));
        record.kind = MediaKind::video;
        record.hasVideo = true;
        record.hasAudio = video.hasAudio;
        record.duration = video.duration;
        record.width = video.width;
        record.height = video.height;
        record.codec = video.codec;
        record.bitDepth = video.bitDepth;
        record.fps = morvel::VideoReader::normaliseFrameRate(video.fps);
        record.transfer = transfer;
        entry.audioPending = video.hasAudio;
    }

    return entry;
}

std::int32_t MediaPool::admit(Entry entry, std::int32_t id, const morvel::String& path) {
    const bool decode = entry.audioPending;
    const Stored stored = store(std::move(entry), id, false);
    if (id >= 1)
        forgetThumbnails(stored.id);
    if (decode)
        decodeQueue_.add([this, stored, path] {
            try {
                decodeAudio(stored.id, path, stored.generation);
            } catch (const std::bad_alloc&) {
                // Nothing may leave a job; the sound's own allocations are handled inside.
            }
        });
    notify(stored.id, false);
    return stored.id;
}

std::optional<MediaPool::Entry> MediaPool::measureSequence(const morvel::String& path, double fps,
                                                           morvel::String& error) {
    morvel::String message;
    const auto reader = morvel::VideoReader::openImageSequence(path, fps, message);
    if (!reader) {
        error = trf("Could not read image sequence: {}", message.toStringView());
        return std::nullopt;
    }
    const morvel::StringArray files = morvel::VideoReader::imageSequenceFiles(path);
    Entry entry;
    MediaInfo& record = entry.info;
    record.path = files.isEmpty() ? path : files[0];
    record.name = morvel::File(record.path).getFileName() + " (sequence)";
    record.kind = MediaKind::video;
    record.hasVideo = true;
    record.imageSequence = true;
    record.fps = fps;
    record.duration = reader->info.duration;
    record.width = reader->info.width;
    record.height = reader->info.height;
    record.codec = "imgseq";
    return entry;
}

std::int32_t MediaPool::importImageSequence(const morvel::String& path, double fps, morvel::String& error,
                                            std::int32_t id) {
    std::optional<Entry> measured = measureSequence(path, fps, error);
    if (!measured)
        return 0;
    const Stored stored = store(std::move(*measured), id, true);
    if (stored.generation == 0)
        return stored.id;  // that sequence is in the pool already
    if (id >= 1)
        forgetThumbnails(stored.id);
    notify(stored.id, false);
    return stored.id;
}

std::int32_t MediaPool::addOffline(const MediaInfo& record) {
    Entry entry;
    entry.info = record;
    entry.info.offline = true;
    const Stored stored = store(std::move(entry), record.id, false);
    forgetThumbnails(stored.id);
    notify(stored.id, false);
    return stored.id;
}

bool MediaPool::relink(std::int32_t id, const morvel::String& path, morvel::String& error) {
    MediaInfo old;
    {
        Entry erased;  // its sound and picture go outside the lock
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(id);
        if (found == entries_.end()) {
            error = tr("media not found");
            return false;
        }
        old = found->second.info;
        erased = std::move(found->second);
        entries_.erase(found);
        ++revision_;
    }
    // A sequence restored without a rate opens at the rate its readers use.
    std::optional<Entry> measured =
        old.imageSequence ? measureSequence(path, old.fps > 0 ? old.fps : media::kDefaultSequenceFps, error)
                          : measure(path, error);
    if (admitAgain(id, std::move(measured), path, old.proxy))
        return true;
    addOffline(old);
    return false;
}

}  // namespace ardel
