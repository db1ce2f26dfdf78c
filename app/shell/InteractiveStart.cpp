/*
 * Passes the start on to startWith with the real timers, devices and dialogs.
 */
#include "app/shell/InteractiveStart.h"

#include <utility>

#include "app/shell/StartSteps.h"

namespace ardel {

void startInteractive(const CommandLine& line, StartOwners owners, StartHooks hooks) {
    startWith(line, owners, std::move(hooks), StartSeams::real());
}

}  // namespace ardel
