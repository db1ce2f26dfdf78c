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

}  // namespace
}  // namespace ardel::mcp::test
