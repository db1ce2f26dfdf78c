// The inputs shared by the rounds of a benchmark run: made once, read back by later callers,
// never left half-made.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/SharedFixtures.h"

namespace {

namespace fs = std::filesystem;

// The folder a run names; fixed at the first use in this process, as in a benchmark.
const fs::path& runFolder() {
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / ("ardel-shared-fixtures-test-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
        ::setenv("ARDEL_BENCH_FIXTURES", path.c_str(), 1);
        std::atexit([] { fs::remove_all(runFolder()); });
        return path;
    }();
    return folder;
}

TEST(SharedFixtures, MadeOnceThenReadBack) {
    runFolder();
    int made = 0;
    const auto make = [&made] {
        ++made;
        return std::vector<std::uint8_t>{1, 2, 3, 0, 255};
    };
    const auto first = benchpeer::sharedBytes("bytes.bin", make);
    const auto again = benchpeer::sharedBytes("bytes.bin", make);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first, (std::vector<std::uint8_t>{1, 2, 3, 0, 255}));
    EXPECT_EQ(again, first);
    EXPECT_TRUE(fs::is_regular_file(runFolder() / "bytes.bin"));

    // A file stored by an earlier process of the run is taken as it is.
    std::ofstream(runFolder() / "earlier.txt") << "from round 1";
    const fs::path path = benchpeer::sharedFile("earlier.txt", [](const fs::path&) {
        ADD_FAILURE() << "made again";
        return false;
    });
    EXPECT_EQ(path, runFolder() / "earlier.txt");
}

TEST(SharedFixtures, AFailedMakeLeavesNothing) {
    runFolder();
    const fs::path path = benchpeer::sharedFile("movie.mp4", [](const fs::path& partial) {
        EXPECT_EQ(partial.extension(), ".mp4");  // makers pick the format by it
        std::ofstream(partial) << "half a movie";
        return false;
    });
    EXPECT_TRUE(path.empty());
    for (const auto& entry : fs::directory_iterator(runFolder()))
        EXPECT_EQ(entry.path().filename().string().find("movie"), std::string::npos) << entry.path();
    // The next caller tries again.
    const fs::path second = benchpeer::sharedFile("movie.mp4", [](const fs::path& partial) {
        std::ofstream(partial) << "a movie";
        return true;
    });
    EXPECT_EQ(second, runFolder() / "movie.mp4");
}

}  // namespace
