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

}  // namespace ardel
