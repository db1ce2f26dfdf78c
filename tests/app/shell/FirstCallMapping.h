#pragma once
// Whether a library opened on first use is mapped only from its first call: run in a fresh
// process (a re-executed death-test child), since a library once mapped stays mapped.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace ardel::test {

// The mapped file is the soname's target, such as libavutil.so.57.28.100.
inline bool mapped(const std::string& soname) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/" + soname) != std::string::npos)
            return true;
    return false;
}

// Exits 0 when the library appears only with the first call, else names what went wrong.
template <class FirstCall>
[[noreturn]] void exitWhetherMappedFromFirstCall(const char* soname, FirstCall firstCall) {
    if (mapped(soname)) {
        std::fprintf(stderr, "%s mapped before its first call\n", soname);
        std::exit(1);
    }
    firstCall();
    if (!mapped(soname)) {
        std::fprintf(stderr, "%s not mapped after its first call\n", soname);
        std::exit(2);
    }
    std::exit(0);
}

}  // namespace ardel::test
