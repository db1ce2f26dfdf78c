// The MCP endpoint's restart over a real service: a port held by another listener gives way
// to a free one, a port text that is no number means any port, the switch off stops it, and
// an empty slot makes the restart do nothing.
#include <gtest/gtest.h>

#include "app/ai/GenerationTools.h"
#include "app/mcp/McpService.h"
#include "app/shell/McpRestart.h"
#include "app/shell/StartupChecks.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/shell/HeldPort.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

class McpRestartTest : public ::testing::Test {
protected:
    McpRestartTest() {
        env.set("ARDEL_MCP_PORT_FILE", (dir / "mcp.json").string());
        service = std::make_unique<McpService>(*editor, gen::fullToolTable());
    }
    ~McpRestartTest() override {
        service.reset();
        editor.reset();
    }
    int endpointPort() const {
        return morvel::String(editor->mcpEndpoint).fromLastOccurrenceOf(":", false, false).getIntValue();
    }

    test::TempDir dir;
    test::ScopedEnvironment env;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    std::unique_ptr<McpService> service;
};

TEST_F(McpRestartTest, APortHeldByAnotherListenerGivesWayToAFreeOne) {
    test::HeldPort held;
    ASSERT_GT(held.port, 0);
    env.set("ARDEL_MCP_PORT", std::to_string(held.port));
    editor->mcpPort = 1;  // the variable wins over the preference
    restartMcp(service, editor);
    ASSERT_FALSE(editor->mcpEndpoint.isEmpty());
    EXPECT_NE(endpointPort(), held.port);
    EXPECT_EQ(endpointPort(), service->httpPort());
    const CheckResult result = mcpCheck(editor->mcpServer, editor->mcpEndpoint);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.detail.toStdString(), "port " + std::to_string(service->httpPort()));
    // The port file names the port that was taken, read by Python.
    const test::CommandResult python =
        test::runPython("import json, sys; print(json.load(open(sys.argv[1]))['port'])", {(dir / "mcp.json").string()});
    EXPECT_EQ(python.output, std::to_string(service->httpPort()) + "\n");
}

TEST_F(McpRestartTest, PortTextsThatAreNoPortMeanAnyFreePort) {
    for (const char* text : {"abc", "70000", "-3", "4294967297"}) {
        SCOPED_TRACE(text);
        env.set("ARDEL_MCP_PORT", text);
        EXPECT_EQ(preferredMcpPort(*editor), 0);
        restartMcp(service, editor);
        EXPECT_GT(service->httpPort(), 0);
        EXPECT_FALSE(editor->mcpEndpoint.isEmpty());
    }
    env.set("ARDEL_MCP_PORT", "");
    editor->mcpPort = 47123;
    EXPECT_EQ(preferredMcpPort(*editor), 47123);
}

TEST_F(McpRestartTest, TheSwitchOffStopsTheEndpointAndRemovesThePortFile) {
    env.set("ARDEL_MCP_PORT", "0");
    restartMcp(service, editor);
    ASSERT_TRUE(std::filesystem::exists(dir / "mcp.json"));
    editor->mcpServer = false;
    restartMcp(service, editor);
    EXPECT_EQ(service->httpPort(), -1);
    EXPECT_TRUE(editor->mcpEndpoint.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(dir / "mcp.json"));
    EXPECT_EQ(mcpCheck(editor->mcpServer, editor->mcpEndpoint).detail.toStdString(), "off");
}

TEST_F(McpRestartTest, AnEmptySlotMakesTheRestartDoNothing) {
    env.set("ARDEL_MCP_PORT", "0");
    restartMcp(service, editor);
    const morvel::String endpoint = editor->mcpEndpoint;
    std::unique_ptr<McpService> noService;
    restartMcp(noService, editor);  // the shutdown's first stage has emptied it
    EXPECT_EQ(editor->mcpEndpoint, endpoint);
    std::unique_ptr<Editor> noEditor;
    restartMcp(service, noEditor);
    EXPECT_EQ(service->httpPort(), endpointPort());
}

}  // namespace
}  // namespace ardel
