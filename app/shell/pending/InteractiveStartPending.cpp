// Stands in for the interactive start until its own source joins the folder: the window modes
// then end at once, as the program did before it had them.
#include <cstdio>

#include "app/shell/InteractiveStart.h"
#include "framework/gui/Application.h"

namespace ardel {

void startInteractive(const CommandLine&, StartOwners, StartHooks) {
    std::fputs("ardel: this build has no interactive start yet; only `ardel --mcp` runs\n", stderr);
    morvel::quitApp();
}

}  // namespace ardel
