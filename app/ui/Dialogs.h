#pragma once
// How every small window of the application opens and closes, and how it tells the user
// something: asynchronously, never in a nested loop. The caller builds the content, launches
// it and returns at once.
#include <memory>

#include "framework/core/String.h"
#include "framework/gui/Component.h"

namespace ardel {

// The background of every dialog.
inline constexpr morvel::Colour kDialogBackground{0xff1e1e1e};

// Shows the content in a modal dialog that owns it: the title (translated by the caller),
// centred over the parent's window (the primary display without a parent), not resizable,
// closed with 0 by Escape or its close button.
void launch(std::unique_ptr<morvel::Component> content, const morvel::String& title, morvel::Component* parent);

// Ends the dialog holding the component with the result (1 confirmed, 0 dismissed, others
// the dialog's own); nothing when the component is in no dialog.
void closeDialog(morvel::Component* inside, int result);

// An information box with the title, the message and one "OK" button, over the parent's
// window when there is one; returns at once, and nothing answers the button.
void showMessage(morvel::Component* parent, const morvel::String& title, const morvel::String& message);

}  // namespace ardel
