#include "app/shell/TimelineFill.h"

#include "app/editor/Editor.h"

namespace ardel {

void fillTimeline(Editor& editor, bool timeline) {
    if (!timeline)
        return;
    for (const MediaInfo& item : editor.mediaPool.all()) {
        editor.openInSource(item.id);
        editor.setPlayhead(editor.sequence.duration());
        // Media 0 is the source monitor's; -1 the playhead and the targeted tracks.
        editor.sourceToTimeline(true, 0, -1, -1, -1, false, false);
    }
    editor.setPlayhead(45);
    editor.zoomToFitRequest();
}

}  // namespace ardel
