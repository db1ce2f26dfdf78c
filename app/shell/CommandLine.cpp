/*
 * Sorts the words of argv into a CommandLine by exact matches; nothing is rejected here.
 */
#include "app/shell/CommandLine.h"

#include <string_view>

namespace ardel {

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // The bound check keeps argv[++i] inside the array. The extra step also stops the value
        // from being read as an option: "--snapshot --mcp" gives the path "--mcp" and leaves mcp
        // false.
        if (argument == "--snapshot" && i + 1 < argc)
            line.snapshotPath = argv[++i];
        else if (argument == "--mcp")
            line.mcp = true;
        else if (argument == "--play")
            line.play = true;
        else if (argument == "--timeline")
            line.timeline = true;
        else if (argument.size() >= 4 && argument.substr(0, 4) == "-psn")
            continue;
        else
            line.files.emplace_back(argument);
    }
    return line;
}

}  // namespace ardel
