#pragma once
// The small dialogs that edit one thing each: the speed of the selected clips, the attributes
// pasted onto or removed from them, a marker, a caption, the caption style and the sequence
// settings. Each reads the Editor when it opens, returns at once, and applies its OK through
// the Editor's named steps. One that finds its object changed by someone else meanwhile (the
// MCP tools, the assistant) writes nothing, says so and closes with 0.
#include "framework/gui/Component.h"

namespace ardel {

class Editor;

// The primary selected clip's speed, duration and reversal, applied to the selection with its
// links; nothing without a primary clip.
void showSpeedDialog(Editor& editor, morvel::Component* parent);
// Paste (remove false) or remove the chosen attributes on the selection with its links.
void showAttributesDialog(Editor& editor, morvel::Component* parent, bool remove);
// The marker at the index of the active sequence; nothing for an index outside the list.
void showMarkerDialog(Editor& editor, int index, morvel::Component* parent);
// The caption at the index of the active sequence; nothing for an index outside the list.
void showCaptionDialog(Editor& editor, int index, morvel::Component* parent);
void showCaptionStyleDialog(Editor& editor, morvel::Component* parent);
void showSequenceSettings(Editor& editor, morvel::Component* parent);

}  // namespace ardel
