// Every tool schema of the published catalogue, reduced for Gemini's function declarations,
// passes a Python check of the subset Gemini takes, with every property kept.
#include <gtest/gtest.h>

#include "app/ai/ConversationLoops.h"
#include "app/mcp/tools/ArdelTools.h"
#include "framework/core/JSON.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

TEST(GeminiSchema, EveryCatalogueSchemaReducesToWhatGeminiTakes) {
    morvel::Var pairs = morvel::Var::array();
    for (const auto& entry : mcp::toolCatalogue()) {
        const morvel::Var schema = morvel::JSON::fromString(entry.schema);
        ASSERT_TRUE(schema.isObject()) << entry.name;
        pairs.append(morvel::Var::array({morvel::String(entry.name), schema, geminiSchema(schema)}));
    }
    ASSERT_EQ(pairs.size(), 62u);
    const auto check =
        test::runPythonScript("app/ai/check_gemini_schema.py", {}, morvel::JSON::toString(pairs).toStdString());
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.output, "");
}

}  // namespace
}  // namespace ardel
