// A scripted edit session of the official SDK client over HTTP; the project it saves opens in a
// fresh editor with the timeline the client saw last.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "app/mcp/tools/internal/Views.h"
#include "framework/core/JSON.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/MediaFixtures.h"
#include "tests/app/mcp/transports/TransportFixture.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

// Skips, instead of failing, when the Node packages or the generated media are missing, and checks
// both before it starts a server. After that a Node process does the editing and this test judges
// only the two files it leaves behind.
TEST(McpEditSession, TheOfficialClientsEditsOpenAgainAsTheySaved) {
    const std::filesystem::path modules = ARDEL_NPM_MCP_CLIENTS;
    if (!std::filesystem::exists(modules / "@modelcontextprotocol/sdk"))
        GTEST_SKIP() << "the Node packages of tools/npm/mcp-clients are missing; tools/setup.sh installs them";
    const auto& media = ardel::test::editor::MediaFixtures::get();
    if (!media.ok)
        GTEST_SKIP() << "ffmpeg or sox is missing";
    ardel::test::TempDir folder;
    const std::string project = (folder / "session.ardel").string();
    const std::string timeline = (folder / "timeline.json").string();
    {
        // Lives only in this block, so the service is gone before the project is opened below and
        // the fresh editor has nothing but the saved file to go by.
        LiveService live;
        const std::string url = live.start();
        ASSERT_FALSE(url.empty());
        const std::string script = ardel::test::testScript("app/mcp/sdk_editing.mjs").string();
        // The client runs on a second thread because this one has to keep pumping until it exits.
        auto run = std::async(std::launch::async, [&] {
            return ardel::test::run(
                {"node", script, modules.string(), url, media.file("ten.mp4").string(), project, timeline}, {}, true);
        });
        const ardel::test::CommandResult result = pumpUntil(run);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        ASSERT_EQ(result.output, "ok\n");
    }
    auto fresh = ardel::test::editor::headlessEditor();
    ASSERT_EQ(fresh->openProject(project), "");
    // Compared as text, so key order and number format must agree as well as the values.
    EXPECT_EQ(morvel::JSON::toString(timelineVar(*fresh, false)).toStdString(), ardel::test::readFile(timeline));
    EXPECT_EQ(fresh->sequence.video[0].clips.size(), 3u);
}

}  // namespace
}  // namespace ardel::mcp::test
