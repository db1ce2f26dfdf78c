/*
 * Reports a render as running while its job exists without its done flag.
 */
#include "app/editor/JobStates.h"

#include "app/editor/internal/JobRecords.h"

namespace ardel {

bool renderRunning(const Editor& editor) {
    return editor.renderJob != nullptr && !editor.renderJob->done.load(std::memory_order_acquire);
}

}  // namespace ardel
