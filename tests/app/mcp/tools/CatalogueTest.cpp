// The published tool catalogue as data: its texts against the fixture, its schemas against
// Python's jsonschema and ajv, its hints, and what the server publishes of the tools that are
// registered.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "app/mcp/tools/ArdelTools.h"
#include "framework/core/JSON.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp {
namespace {

using morvel::Var;

// The order counts: the publishing test compares these by index with the start of the tools/list
// reply.
constexpr std::string_view kReadingTools[] = {"get_project", "list_media",   "get_timeline",
                                              "get_clip",    "list_effects", "render_frame"};

// The process id keeps test processes running at the same time apart. Clearing first removes what
// an earlier process with the same id left behind, so a glob over the folder finds just this run's
// files. The caller removes the folder when done.
std::filesystem::path scratchFolder(const std::string& name) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("ardel-mcp-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The catalogue is written out as one JSON array and judged by a Python script against the text
// fixture, so the check does not depend on the server's own reading of its schemas.
TEST(ToolCatalogue, TextsAndSchemasPassTheIndependentChecks) {
    if (!ardel::test::havePythonModules({"jsonschema"}))
        GTEST_SKIP() << "python3-jsonschema is missing (tools/setup.sh installs it)";
    Var list = Var::array();
    for (const CatalogueEntry& entry : toolCatalogue()) {
        Var item = Var::object();
        item.setProperty("name", entry.name);
        item.setProperty("title", entry.title);
        item.setProperty("description", entry.description);
        // Passed on as the schema's text, not as a parsed value, so the script receives the
        // characters the catalogue holds.
        item.setProperty("schema", entry.schema);
        list.append(std::move(item));
    }
    const auto folder = scratchFolder("catalogue");
    ardel::test::writeFile(folder / "catalogue.json", morvel::JSON::toString(list).toStdString());
    const auto result = ardel::test::runPythonScript(
        "app/mcp/tools/check_catalogue.py",
        {(folder / "catalogue.json").string(), (ardel::test::dataDir() / "mcp" / "tool_texts.json").string()});
    // An EXPECT and not an ASSERT: a failure must still reach the removal of the folder below.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::filesystem::remove_all(folder);
}

TEST(ToolCatalogue, EverySchemaCompilesWithAjv) {
    const std::filesystem::path ajv = std::filesystem::path(ARDEL_NPM_DIR) / "ajv" / "node_modules" / ".bin" / "ajv";
    if (!std::filesystem::exists(ajv))
        GTEST_SKIP() << "ajv-cli is not installed in " << ajv.parent_path().string()
                     << " (tools/setup.sh installs the tools/npm groups; CI runs it)";
    const auto folder = scratchFolder("ajv");
    int index = 0;
    // Counting from 100 gives every file a three-digit prefix, so the names sort in catalogue
    // order: 100-get_project.json up to 161-generate_ducking.json for 62 entries.
    for (const CatalogueEntry& entry : toolCatalogue())
        ardel::test::writeFile(folder / (std::to_string(100 + index++) + "-" + std::string(entry.name) + ".json"),
                               std::string(entry.schema));
    // One run over all 62 files; --strict=true makes unknown keywords and bad types errors.
    const auto result = ardel::test::run({ajv.string(), "compile", "--spec=draft7", "--strict=true",
                                          "--allow-union-types", "-s", (folder / "*.json").string()},
                                         {}, true);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    size_t valid = 0;
    // After each hit the search goes on one character further, otherwise find would return the
    // same place for ever.
    for (size_t at = 0; (at = result.output.find("is valid", at)) != std::string::npos; ++at)
        ++valid;
    // The exit code alone does not tell how many files were compiled; one "is valid" per schema
    // does. The number has to follow the catalogue's size, here and in HintsAsPublished.
    EXPECT_EQ(valid, 62u) << result.output;
    std::filesystem::remove_all(folder);
}

TEST(ToolCatalogue, HintsAsPublished) {
    // These three sets are the full lists, and a tool may be in more than one: list_voices both
    // reads only and runs in the background.
    const std::set<std::string_view> readOnly = {"get_project",  "list_media",   "get_timeline",      "get_clip",
                                                 "list_effects", "render_frame", "get_export_status", "list_voices"};
    const std::set<std::string_view> destructive = {"remove_media",  "open_project",   "new_project",
                                                    "delete_clips",  "remove_effect",  "remove_transition",
                                                    "delete_marker", "delete_caption", "cancel_export"};
    const std::set<std::string_view> background = {"list_voices", "generate_speech", "generate_image",
                                                   "generate_video"};
    const auto catalogue = toolCatalogue();
    // Stops the test here on a wrong size, since front, back and the index range below mean
    // something only for the full list.
    ASSERT_EQ(catalogue.size(), 62u);
    EXPECT_EQ(catalogue.front().name, "get_project");
    EXPECT_EQ(catalogue.back().name, "generate_ducking");
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const CatalogueEntry& entry = catalogue[i];
        // Comparing two truth values checks both directions: a listed tool without the hint fails,
        // and so does an unlisted tool that carries it.
        EXPECT_EQ((entry.hints & kReadOnly) != 0, readOnly.count(entry.name) == 1) << entry.name;
        EXPECT_EQ((entry.hints & kDestructive) != 0, destructive.count(entry.name) == 1) << entry.name;
        EXPECT_EQ((entry.hints & kBackground) != 0, background.count(entry.name) == 1) << entry.name;
        // The background tools stand together at indexes 56 to 59. A tool inserted before them
        // shifts the range, which then has to change here too.
        EXPECT_EQ(background.count(entry.name) == 1, i >= 56 && i <= 59) << entry.name;
    }
}

TEST(ToolCatalogue, SchemasThatTheDescriptionsPromise) {
    // Parsed once and looked up by name. operator[] adds a null entry for a name that is not
    // there, so a misspelt name fails in the expectations and not in the lookup.
    std::map<std::string_view, Var> schemas;
    for (const CatalogueEntry& entry : toolCatalogue())
        schemas[entry.name] = morvel::JSON::fromString(entry.schema);
    for (const char* name : {"get_project", "list_media", "list_effects", "get_export_status"}) {
        EXPECT_EQ(schemas[name]["properties"].size(), 0u) << name;
        // A tool without arguments still has to publish properties as an object; a size of 0 would
        // also fit an empty array.
        EXPECT_TRUE(schemas[name]["properties"].isObject()) << name;
        EXPECT_FALSE(schemas[name].hasProperty("required")) << name;
    }
    // Both arguments are optional in the schema because clip_id can be left out to split across
    // all tracks, as the clip tool tests do.
    EXPECT_FALSE(schemas["split_clip"].hasProperty("required"));
    EXPECT_EQ(morvel::JSON::toString(schemas["close_gap"]["required"]).toStdString(), R"(["track","at"])");
    EXPECT_EQ(morvel::JSON::toString(schemas["set_playhead"]["required"]).toStdString(), R"(["frame"])");
    // Compared as text, so the order of members counts along with their values.
    EXPECT_EQ(morvel::JSON::toString(schemas["render_frame"]["properties"]).toStdString(),
              R"({"frame":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame to render; default: )"
              R"(playhead - frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},)"
              R"("width":{"type":"integer","minimum":64,"maximum":3840,"default":960},)"
              R"("format":{"type":"string","enum":["png","jpeg"],"default":"jpeg"}})");
}

// Every registered tool is published in catalogue order, its texts and schema as the catalogue
// holds them and its hints from the catalogue's; the reading tools come first.
TEST(ToolCatalogue, TheRegisteredToolsArePublishedInCatalogueOrderUnchanged) {
    const auto bench = test::makeToolBench(false);
    const Var reply = test::request(*bench.server, "tools/list");
    const Var& tools = reply["result"]["tools"];
    // Without this, an error reply or an empty list would skip the loop and pass with nothing
    // checked.
    ASSERT_GE(tools.size(), std::size(kReadingTools)) << morvel::JSON::toString(reply).toStdString();
    const auto catalogue = toolCatalogue();
    size_t entry = 0;
    for (size_t i = 0; i < tools.size(); ++i) {
        const Var& tool = tools[i];
        const std::string name = tool["name"].toString().toStdString();
        if (i < std::size(kReadingTools)) {
            EXPECT_EQ(name, kReadingTools[i]);
        }
        // Walks both lists together: entry only moves forward, passing over catalogue tools that
        // are not registered. A tool that is unknown or comes too late runs entry to the end, and
        // the ASSERT below stops before the catalogue is indexed past its last record.
        while (entry < catalogue.size() && catalogue[entry].name != name)
            ++entry;
        ASSERT_LT(entry, catalogue.size()) << name << " is not in the catalogue, or out of its order";
        const CatalogueEntry& record = catalogue[entry];
        EXPECT_EQ(tool["title"].toString().toStdString(), record.title);
        EXPECT_EQ(tool["description"].toString().toStdString(), record.description);
        // The published schema, written compactly, is the catalogue's text byte for byte.
        EXPECT_EQ(morvel::JSON::toString(tool["inputSchema"]).toStdString(), record.schema);
        const Var& hints = tool["annotations"];
        // The annotations are derived from the catalogue's bits, not copied one to one, so the
        // expected values are worked out here again.
        const bool readOnly = (record.hints & kReadOnly) != 0;
        const bool background = (record.hints & kBackground) != 0;
        EXPECT_EQ(hints["readOnlyHint"].toBool(), readOnly) << name;
        // Being read-only is not enough: list_voices has the read-only bit but also runs in the
        // background, so it must not be published as idempotent.
        EXPECT_EQ(hints["idempotentHint"].toBool(), readOnly && !background) << name;
        EXPECT_EQ(hints["destructiveHint"].toBool(), (record.hints & kDestructive) != 0) << name;
        EXPECT_FALSE(hints["openWorldHint"].toBool()) << name;
        // Whether a tool runs in the background is read from the server's own table. Using the
        // same index relies on tools() having the order of the tools/list reply.
        EXPECT_EQ(bench.server->tools()[i].background, background) << name;
    }
}

}  // namespace
}  // namespace ardel::mcp
