// The tool fuzz target calls save_project and open_project, which remember the file in the
// recent-projects list of the user's settings: run with a HOME of the test's, it must leave
// nothing there (fuzz targets keep a private home of their own).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

TEST(FuzzTargetHome, SavingAProjectLeavesTheCallersHomeAsItWas) {
    const ardel::test::TempDir home;
    const ardel::test::TempDir inputs;
    // A built tools/call (odd first byte) of tool 8, save_project, with a "path" in the target's
    // scratch folder whose name ends in ".ardel", and no stray key.
    ardel::test::writeFile(inputs / "save", std::string("\x01\x08\x01\x00\x01\x00", 6));
    const auto result =
        ardel::test::run({"env", "-u", "XDG_CONFIG_HOME", "-u", "XDG_STATE_HOME", "-u", "XDG_CACHE_HOME", "-u",
                          "XDG_DATA_HOME", "-u", "ARDEL_RECENT_FILE", "-u", "ARDEL_LOG_FILE",
                          "HOME=" + home.path().string(), ARDEL_FUZZ_MCP_TOOLS, (inputs / "save").string()},
                         {}, true);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("replayed 1 inputs"), std::string::npos) << result.output;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
        left.push_back(entry.path().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
}  // namespace ardel::mcp::test
