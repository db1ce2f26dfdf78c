// The editing tools under hostile arguments (the fuzz target's kept batches): every call gets a
// tool result, never a protocol error or a crash, and the project they leave still saves and
// reads back equal, in our loader and in Python's json.
#include <gtest/gtest.h>

#include "app/model/io/ProjectFile.h"
#include "framework/core/JSON.h"
#include "tests/app/mcp/protocol/McpTestSupport.h"
#include "tests/app/mcp/tools/EditingToolFixture.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

class HostileEditingArguments : public EditingToolTest {};

TEST_F(HostileEditingArguments, GetResultsAndLeaveAProjectThatSavesAndLoads) {
    for (const char* batch : {"transport.json", "export.json", "markers.json", "sound.json", "generator.json"}) {
        SCOPED_TRACE(batch);
        const std::string text = ardel::test::readFile(ardel::test::dataDir() / "fuzz" / "mcp_tools" / batch);
        Session session;
        const morvel::Var replies = morvel::JSON::fromString(server->handle(text, session).toStringView());
        ASSERT_GT(replies.size(), 0u);
        for (size_t i = 0; i < replies.size(); ++i) {
            EXPECT_TRUE(replies[i]["result"].isObject()) << morvel::JSON::toString(replies[i]).toStdString();
            EXPECT_TRUE(replies[i]["result"]["content"].isArray());
        }
    }
    for (int index = int(editor->exportQueue.size()) - 1; index >= 0; --index)
        editor->removeFromQueue(index);

    const std::filesystem::path file = scratch() / "hostile.ardel";
    ASSERT_EQ(editor->saveProject(file.string()), "");
    const morvel::Result<ProjectData> loaded = loadProject(morvel::File(file.string()));
    ASSERT_TRUE(loaded.succeeded()) << loaded.getError().toStdString();
    EXPECT_TRUE(loaded.getValue().sequence == editor->sequence);
    EXPECT_TRUE(loaded.getValue().sequences == editor->sequences);
    const std::string saved = ardel::test::readFile(file);
    EXPECT_EQ(pythonCompact({saved})[0], morvel::JSON::toString(morvel::JSON::fromString(saved)).toStdString());
}

}  // namespace
}  // namespace ardel::mcp::test
