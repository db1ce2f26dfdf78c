#pragma once
// The messages of a log file the shell wrote, without the time and thread columns.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace ardel::test::shell {

inline std::vector<std::string> logMessages(const std::filesystem::path& file) {
    std::vector<std::string> messages;
    std::istringstream lines(readFile(file));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t thread = line.find("  [t");
        const std::size_t end = thread == std::string::npos ? thread : line.find("] ", thread);
        if (end != std::string::npos)
            messages.push_back(line.substr(end + 2));
    }
    return messages;
}

}  // namespace ardel::test::shell
