#pragma once
// The form from which the active sequence is exported: docked in the main window (it follows
// the sequence, "Cancel" shows only while an export runs) or as the "Export Media" dialog.
#include <memory>

#include "framework/gui/Component.h"

namespace ardel {

class Editor;

// The docked panel in a scrolling viewport.
std::unique_ptr<morvel::Component> makeExportPanel(Editor& editor);
// The dialog over the parent; a message instead when the sequence is empty.
void showExportDialog(Editor& editor, morvel::Component* parent);

}  // namespace ardel
