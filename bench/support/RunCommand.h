#pragma once
// Runs a peer program as a user would: its own process, no shell, waited for.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace benchpeer {

// True when the program ran and exited with status 0.
inline bool runCommand(const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace benchpeer
