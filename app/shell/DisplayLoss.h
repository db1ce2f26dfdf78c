#pragma once
// The interactive program's end when its display goes away: no window is left to ask about
// unsaved work, so the work goes to the autosave at once, the MCP port file goes (no later
// `ardel --mcp` relays to an editor nobody sees), and the process exits with a failure status
// without the staged shutdown, whose Editor would remove that autosave. Its writer gone, the
// next start offers it.
#include "app/shell/InteractiveStart.h"

namespace ardel {

inline constexpr int kDisplayLostStatus = 1;

// Logs what it keeps and why the process ends, then exits with kDisplayLostStatus. Message
// thread only.
[[noreturn]] void endForLostDisplay(const StartOwners& owners);

}  // namespace ardel
