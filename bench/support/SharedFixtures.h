#pragma once
// Inputs that take seconds to make (an encoded photo, ten minutes of MP3) are made once for all
// the rounds of a tools/bench.sh run: it names an empty folder in ARDEL_BENCH_FIXTURES, the
// first process that needs an input stores it there, and later rounds read it back. Without
// the variable every process makes its own, in a scratch folder of its own.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace benchpeer {

namespace fixtures {

inline const std::filesystem::path& folder() {
    struct Scratch {
        std::filesystem::path path;
        bool own = false;
        Scratch() {
            if (const char* shared = std::getenv("ARDEL_BENCH_FIXTURES"); shared != nullptr && *shared != '\0') {
                path = shared;
            } else {
                path = std::filesystem::temp_directory_path() / ("ardel-bench-" + std::to_string(::getpid()));
                own = true;
            }
            std::error_code ec;
            std::filesystem::create_directories(path, ec);
        }
        ~Scratch() {
            std::error_code ec;
            if (own)
                std::filesystem::remove_all(path, ec);
        }
    };
    static const Scratch scratch;
    return scratch.path;
}

}  // namespace fixtures

// The file called `name` in the fixture folder, made by `make` (which writes the path it is
// given) when no earlier process stored it. Made under a name of its own and renamed into
// place, so that two rounds making it at once never read half a file. Empty when `make` fails.
inline std::filesystem::path sharedFile(const std::string& name,
                                        const std::function<bool(const std::filesystem::path&)>& make) {
    const std::filesystem::path path = fixtures::folder() / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec))
        return path;
    // The partial name keeps the extension: the makers (ffmpeg) choose the format by it.
    const std::filesystem::path partial = fixtures::folder() / (std::to_string(::getpid()) + ".partial-" + name);
    if (!make(partial)) {
        std::filesystem::remove(partial, ec);
        return {};
    }
    std::filesystem::rename(partial, path, ec);
    return ec ? std::filesystem::path() : path;
}

// The bytes stored under `name`, made by `make` when no earlier process stored them.
inline std::vector<std::uint8_t> sharedBytes(const std::string& name,
                                             const std::function<std::vector<std::uint8_t>()>& make) {
    std::vector<std::uint8_t> made;
    bool madeHere = false;
    const std::filesystem::path path = sharedFile(name, [&](const std::filesystem::path& partial) {
        made = make();
        madeHere = true;
        std::ofstream out(partial, std::ios::binary);
        out.write(reinterpret_cast<const char*>(made.data()), std::streamsize(made.size()));
        return bool(out.flush());
    });
    if (madeHere)
        return made;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() || bytes.empty() ? make() : bytes;
}

}  // namespace benchpeer
