#pragma once
// Whether a background job still runs, for views that label their commands by it; the job
// records themselves stay private to the editor.
#include "app/editor/Editor.h"

namespace ardel {

// The Render In to Out job exists and has not set its done flag (read atomically).
bool renderRunning(const Editor& editor);

}  // namespace ardel
