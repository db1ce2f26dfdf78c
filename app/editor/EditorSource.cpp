#include <algorithm>
#include <tuple>

#include "app/editor/Editor.h"

namespace ardel {

void Editor::openInSource(std::int32_t mediaId) {
    if (sourcePlaying)
        stopPlayback();
    if (mediaId == sourceMedia) {
        notify(&Listener::sourceChanged);
        return;
    }
    if (sourceMedia != 0) {
        if (sourceIn >= 0.0 || sourceOut >= 0.0)
            savedSourceMarks[sourceMedia] = {sourceIn, sourceOut};
        else
            savedSourceMarks.erase(sourceMedia);
    }
    sourceMedia = mediaId;
    sourcePosition = 0.0;
    sourceIn = sourceOut = -1.0;
    if (const auto saved = savedSourceMarks.find(mediaId); saved != savedSourceMarks.end()) {
        std::tie(sourceIn, sourceOut) = saved->second;
        if (sourceIn >= 0.0)
            sourcePosition = sourceIn;
    }
    notify(&Listener::sourceChanged);
}

void Editor::setSourcePosition(double seconds) {
    const std::optional<MediaInfo> item = mediaPool.info(sourceMedia);
    if (!item)
        return;
    sourcePosition = std::clamp(seconds, 0.0, std::max(item->duration, 0.0));
    if (sourcePlaying)
        engine.setPosition(sourcePosition);
    notify(&Listener::sourceChanged);
}

double Editor::interpretedSpeed(std::int32_t mediaId) {
    const auto interpreted = projectItems.interpretFps.find(mediaId);
    if (interpreted == projectItems.interpretFps.end())
        return 1.0;
    const std::optional<MediaInfo> item = mediaPool.info(mediaId);
    return item && item->fps > 0.0 ? interpreted->second / item->fps : 1.0;
}

}  // namespace ardel
