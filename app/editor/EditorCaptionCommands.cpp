// The caption commands of the timeline and the captions panel.
#include "app/editor/Editor.h"
#include "app/model/edit/CaptionEdits.h"

namespace ardel {

void Editor::deleteCaption(int index) {
    if (index < 0 || index >= int(sequence.captions.size()))
        return;
    edit("Delete Caption", [&](Sequence& s) { edit::removeCaption(s, index); });
    selectedCaption = -1;
    notify(&Listener::selectionChanged);
}

}  // namespace ardel
