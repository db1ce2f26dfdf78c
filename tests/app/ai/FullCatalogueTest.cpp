// The whole published tool list, as the program registers it: the tool layer's groups and the
// generation tools, every one of the 62 in catalogue order with the catalogue's hints. The
// names are held against the fixture taken from the published texts, not the C++ catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/ai/GenerationTools.h"
#include "app/mcp/tools/ArdelTools.h"
#include "framework/core/JSON.h"
#include "framework/system/File.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using morvel::Var;

std::vector<std::string> publishedNames() {
    const std::optional<morvel::String> text =
        morvel::File(morvel::String((test::dataDir() / "mcp" / "tool_texts.json").string())).loadFileAsString();
    if (!text)
        return {};
    const Var rows = morvel::JSON::parse(text->toStringView()).takeValue();
    std::vector<std::string> names;
    for (size_t i = 0; i < rows.size(); ++i)
        names.push_back(rows[i][0].toString().toStdString());
    return names;
}

TEST(FullCatalogue, EverySixtyTwoToolsArePublishedInOrderWithTheirHints) {
    gen::installGenerationTools();
    const auto bench = mcp::test::makeToolBench(false);
    const Var tools = mcp::test::request(*bench.server, "tools/list")["result"]["tools"];
    const std::vector<std::string> expected = publishedNames();
    ASSERT_EQ(expected.size(), 62u);
    std::vector<std::string> names;
    for (size_t i = 0; i < tools.size(); ++i)
        names.push_back(tools[i]["name"].toString().toStdString());
    ASSERT_EQ(names, expected);

    const auto catalogue = mcp::toolCatalogue();
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const Var& hints = tools[i]["annotations"];
        const bool readOnly = (catalogue[i].hints & mcp::kReadOnly) != 0;
        const bool background = (catalogue[i].hints & mcp::kBackground) != 0;
        EXPECT_EQ(hints["readOnlyHint"].toBool(), readOnly) << names[i];
        EXPECT_EQ(hints["destructiveHint"].toBool(), (catalogue[i].hints & mcp::kDestructive) != 0) << names[i];
        EXPECT_EQ(hints["idempotentHint"].toBool(), readOnly && !background) << names[i];
        EXPECT_EQ(bench.server->tools()[i].background, background) << names[i];
    }
    // The four generation tools are the background ones, list_voices the only read-only one.
    for (const char* name : {"list_voices", "generate_speech", "generate_image", "generate_video"}) {
        const auto at = size_t(std::find(names.begin(), names.end(), name) - names.begin());
        EXPECT_TRUE(bench.server->tools()[at].background) << name;
    }
}

}  // namespace
}  // namespace ardel
