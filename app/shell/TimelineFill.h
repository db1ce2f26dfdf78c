#pragma once
// The --timeline fill: every media item overwritten onto the end of the active sequence.
namespace ardel {

class Editor;

// Without `timeline` nothing. Otherwise each item of the media pool, in id order, goes
// through the source monitor onto the end of the sequence as its own overwrite step; then
// the playhead goes to frame 45 and the views are asked to zoom to fit.
void fillTimeline(Editor& editor, bool timeline);

}  // namespace ardel
