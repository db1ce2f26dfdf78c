// The decode job: an item's sound decoded (or scanned for streaming) on a decode worker and
// handed to its entry, unless the entry has changed since the job was queued.
#include "app/base/Log.h"
#include "app/media/MediaPool.h"
#include "framework/system/File.h"

namespace ardel {

void MediaPool::decodeAudio(std::int32_t id, const morvel::String& path, std::uint64_t generation) {
    if (!entryMatches(id, path, generation))
        return;  // cleared, removed, relinked or imported again while queued
    if (beforeDecode)
        beforeDecode(id);
    const std::shared_ptr<AudioData> data = AudioData::decodeFile(path, streamThreshold.load(), *alive_);
    if (!alive_->load())
        return;
    const std::string name = morvel::File(path).getFileName().toStdString();
    double seconds = 0;
    if (data) {
        seconds = data->sampleRate > 0 ? double(data->frames()) / data->sampleRate : 0.0;
        log::info("Audio decoded '{}': {} Hz, {:.2f} s{}", name, data->sampleRate, seconds,
                  data->stream ? " (streamed)" : "");
    } else {
        log::info("Audio decode FAILED '{}': no audio reader for this file (clip will be silent)", name);
    }
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(id);
        if (found == entries_.end() || found->second.generation != generation)
            return;  // the item changed while its sound was read: this result is not its sound
        Entry& entry = found->second;
        entry.audioPending = false;
        entry.audioFailed = !data;
        entry.audio = data;
        if (!data)
            entry.info.hasAudio = entry.info.kind == MediaKind::audio;
        else if (entry.info.kind == MediaKind::audio)
            entry.info.duration = seconds;
        ++revision_;
    }
    audioSettled_.notify_all();
    notify(id, false);
}

}  // namespace ardel
