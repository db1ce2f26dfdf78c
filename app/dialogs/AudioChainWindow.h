#pragma once
// The effect chain and sends of one audio track, or one mixer bus (name, return level, mute,
// chain), edited on a private copy that reaches the sequence only through Apply, as one step.
#include "framework/gui/Component.h"

namespace ardel {

class Editor;

// Opens the window of the bus or the audio track at the index of the active sequence in a
// dialog over the parent and returns at once; the dialog owns the window.
void showAudioChain(Editor& editor, morvel::Component* parent, bool isBus, int index);

}  // namespace ardel
