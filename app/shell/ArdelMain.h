#pragma once
// The whole program behind main: the command line, the log, the terminate handler and the
// mode it runs in: the interactive editor (splash, checks, main window, staged shutdown), the
// off-screen snapshot (`--snapshot PATH`), or `--mcp`, which relays to a running editor's
// endpoint or runs a headless editor that serves MCP on standard input and output.
#include <string>
#include <vector>

#include "framework/core/String.h"

namespace ardel {

class Editor;

// The process's exit status.
int ardelMain(int argc, char** argv);

// A terminate handler that logs "FATAL: unhandled C++ exception: <what>" and aborts.
void installCrashHandlers();

// Opens the ".ardel" paths in order, then imports every other path in one call; failures are
// printed on standard error, one a line. A project another running editor has open is not
// opened. Returns what the projects' opening reported (a failure, or the missing-media
// notice), each as the path, an empty line and the text, for the window to show.
std::vector<morvel::String> openArgs(Editor& editor, const std::vector<std::string>& paths);

}  // namespace ardel
