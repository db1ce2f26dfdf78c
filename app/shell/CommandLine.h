#pragma once
// The program's command line, read in one pass.
#include <string>
#include <vector>

namespace ardel {

struct CommandLine {
    std::string snapshotPath;  // empty: no snapshot
    bool mcp = false;
    bool play = false;
    bool timeline = false;
    std::vector<std::string> files;  // in the order given
};

// argv[0] is skipped. "--snapshot" takes the next argument as its value (a last "--snapshot"
// is a file); "--mcp", "--play" and "--timeline" set their flags; the platform launcher's
// "-psn..." is dropped; anything else is a file, even a word that starts with "--".
CommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace ardel
