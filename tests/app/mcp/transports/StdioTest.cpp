// The stdio transport and `ardel --mcp`, judged from outside by a Python client.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

TEST(McpStdio, AnswersLinesInOrderAndEndsWithItsInputOrItsReader) {
    const auto result =
        ardel::test::runPythonScript("app/mcp/transports/stdio_transport.py", {ARDEL_MCP_HARNESS, ARDEL_PROGRAM});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "ok\n");
}

// A crash's autosave is never deleted by a session without a window: get_project reports it,
// and open_project restores or discards it.
TEST(McpStdio, ACrashedSessionsAutosaveIsReportedAndRestoredOrDiscarded) {
    const auto result =
        ardel::test::runPythonScript("app/mcp/transports/headless_recovery.py",
                                     {ARDEL_PROGRAM, (ardel::test::dataDir() / "model" / "full.ardel").string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "ok\n");
}

// A project of absurd sizes and rates, a save to a folder or into a missing one, and two
// sessions on one project, each told of the other through the lock beside it.
TEST(McpStdio, ProjectFilesRefuseAbsurdValuesFoldersAndAnotherSessionsProject) {
    const auto result =
        ardel::test::runPythonScript("app/mcp/transports/project_sessions.py",
                                     {ARDEL_PROGRAM, (ardel::test::dataDir() / "model" / "full.ardel").string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "ok\n");
}

}  // namespace
}  // namespace ardel::mcp::test
