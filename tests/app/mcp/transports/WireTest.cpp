// The endpoint as clients meet it on the wire: raw HTTP from Python, the SDK's own client, and
// another local user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/app/mcp/tools/ToolTestSupport.h"
#include "tests/app/mcp/transports/TransportFixture.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

// The Python client runs on a worker thread and this one pumps the message loop. If this thread
// waited for the script directly, calls that hop to the message thread would find nobody to run
// them.
TEST(McpWire, StatusesHeadersAndTheListeningAddressAreWhatClientsExpect) {
    if (!ardel::test::haveProgram("ss"))
        GTEST_SKIP() << "ss (iproute2) is not installed; tools/setup.sh installs it";
    LiveService live;
    ASSERT_FALSE(live.start().empty());
    const std::string port = std::to_string(live.service().httpPort());
    const auto result =
        whilePumping([&] { return ardel::test::runPythonScript("app/mcp/transports/http_wire.py", {port}); });
    // The script's output goes into the failure message, since it is where a failed check can
    // explain itself.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "ok\n");
}

// Runs the client under a real second account, because the endpoint judges a connection by the
// user who holds its other end.
TEST(McpWire, AnotherLocalUserIsTurnedAway) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a second user with useradd needs root (CI runs as root)";
    const std::string user = "ardel-mcp-peer";
    // The result is not looked at, so an account left by an earlier run does not stop the test
    // here.
    ardel::test::run({"useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", user});
    LiveService live;
    ASSERT_FALSE(live.start().empty());
    const std::string port = std::to_string(live.service().httpPort());
    const std::string script = ardel::test::testScript("app/mcp/transports/http_wire.py").string();
    // The same wire script is used as for the owner, with a flag that makes being refused the
    // outcome it expects.
    const auto result = whilePumping([&] {
        return ardel::test::run({"runuser", "-u", user, "--", ardel::test::kPython, script, port, "--expect-forbidden"},
                                {}, true);
    });
    // The account is removed before the outcome is judged, so it goes whether the script passed or
    // not.
    ardel::test::run({"userdel", user});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "ok\n");
}

// Connections of another uid are closed as they are accepted, before the server reads a byte:
// they take no connection slot and no part of the body budget from the owner.
TEST(McpWire, AnotherUserHoldsNeitherTheBodyBudgetNorTheConnectionSlots) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as the user nobody needs root (CI runs as root)";
    // Each mode gets a fresh service, so connections from the first cannot count against the
    // limits of the second.
    for (const std::string mode : {"budget", "slots"}) {
        LiveService live;
        ASSERT_FALSE(live.start().empty());
        const std::string port = std::to_string(live.service().httpPort());
        const auto result = whilePumping([&] {
            return ardel::test::runPythonScript("app/mcp/transports/other_user.py", {port, mode});
        });
        EXPECT_EQ(result.exitCode, 0) << result.output;
        // The number of connections the other user tries, 4 in budget mode and 64 in slots mode.
        // All must be closed and none continued, and the owner must still get a 200 afterwards.
        const std::string held = mode == "budget" ? "4" : "64";
        EXPECT_EQ(result.output, "other continued 0 closed " + held + "\nowner 200\n") << mode;
    }
}

// Tests that run the official SDK under Node.
class McpWireSdk : public testing::Test {
protected:
    // A skip raised in SetUp also keeps the test's body from running, so the tests need no check
    // of their own.
    void SetUp() override {
        if (!std::filesystem::exists(modules / "@modelcontextprotocol/sdk"))
            GTEST_SKIP() << "the Node packages of tools/npm/mcp-clients are missing from " << modules
                         << "; tools/setup.sh installs them";
    }
    const std::filesystem::path modules = ARDEL_NPM_MCP_CLIENTS;
};

TEST_F(McpWireSdk, TheOfficialClientGetsEveryAnswerItExpects) {
    LiveService live;
    const std::string url = live.start();
    ASSERT_FALSE(url.empty());
    // Pins the exact length in bytes, so an edit of the instructions has to change this number
    // too.
    EXPECT_EQ(live.service().server().instructions().sizeInBytes(), 630u);
    // Placed beside the port file, in the fixture's own folder, so it is deleted with the fixture.
    const std::filesystem::path instructions =
        std::filesystem::path(live.portFilePath()).parent_path() / "instructions";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before Node starts. Binary mode keeps its bytes as they are.
    std::ofstream(instructions, std::ios::binary) << live.service().server().instructions().toStdString();
    const std::string script = ardel::test::testScript("app/mcp/transports/sdk_client.mjs").string();
    const auto result = whilePumping([&] {
        return ardel::test::run({"node", script, modules.string(), url, instructions.string(), ARDEL_MCP_HARNESS}, {},
                                true);
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "ok\n");
}

TEST_F(McpWireSdk, TheOfficialClientReadsTheProjectThroughTheReadingToolsAndResources) {
    LiveService live;
    // The project is loaded before the service listens, so a client cannot meet the editor without
    // it.
    loadInto(live.editor(), fixtureProjectPath());
    // Zero stands for none found yet. The loop takes the first clip of the first video track that
    // has one and passes over empty tracks; the assertion below catches a project without video
    // clips.
    std::int32_t clipId = 0;
    for (const Track& track : live.editor().sequence.video)
        if (clipId == 0 && !track.clips.empty())
            clipId = track.clips.front().id;
    ASSERT_NE(clipId, 0);
    const std::string url = live.start();
    ASSERT_FALSE(url.empty());
    const std::string script = ardel::test::testScript("app/mcp/transports/sdk_reading.mjs").string();
    const auto result = whilePumping([&] {
        return ardel::test::run({"node", script, modules.string(), url, std::to_string(clipId)}, {}, true);
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "ok\n");
}

// No editor or service lives in this process, so the script is run directly and no message loop
// has to be pumped.
TEST_F(McpWireSdk, TheBridgeReadsAnIndependentServersEventStreams) {
    ardel::test::TempDir folder;
    // Only a path; nothing is written there on this side. The script gets the same path as an
    // argument that the environment variable names.
    const std::string portFile = (folder / "mcp.json").string();
    ::setenv("ARDEL_MCP_PORT_FILE", portFile.c_str(), 1);
    const std::string script = ardel::test::testScript("app/mcp/transports/bridge_sse.mjs").string();
    const auto result = ardel::test::run({"node", script, modules.string(), ARDEL_PROGRAM, portFile}, {}, true);
    ::unsetenv("ARDEL_MCP_PORT_FILE");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "ok\n");
}

}  // namespace
}  // namespace ardel::mcp::test
