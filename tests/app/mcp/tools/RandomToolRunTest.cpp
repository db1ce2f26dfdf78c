// Seeded random runs of tools/call through Server::handle over tables of argument makers, on a
// project of ffmpeg-made media and on the effect tools' project. After every call: it answered
// with a text, a read-only tool changed nothing, a refusal left the project as it was, undoing
// exactly the steps the call recorded restores the sequences (and redoing them brings the
// call's result back), and the project saves and loads back equal with no non-finite number in
// the file (judged by Python's json module). The seed is printed; ARDEL_RANDOM_SEED replays one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>

#include "app/mcp/tools/ArdelTools.h"
#include "app/mcp/tools/ToolGroups.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "app/model/io/ProjectFile.h"
#include "framework/core/JSON.h"
#include "tests/app/editor/MediaFixtures.h"
#include "tests/app/mcp/tools/EditingToolSupport.h"
#include "tests/app/mcp/tools/RandomToolCases.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

using morvel::Var;

// Refusals that come after a step the Parts keep: add_clip's added tracks stay when placing
// fails afterwards.
bool mayChangeWhenRefused(std::string_view tool, const std::string& text) {
    return tool == "add_clip" && text == "Nothing was placed (locked track or empty range?)";
}

std::uint64_t runSeed() {
    if (const char* text = std::getenv("ARDEL_RANDOM_SEED"); text != nullptr && *text != '\0')
        return std::strtoull(text, nullptr, 10);
    return std::random_device{}() * 0x9E3779B97F4A7C15ull ^ std::random_device{}();
}

// The media project: a movie, a tone and a still placed on the small project's tracks.
ToolBench makeMediaBench() {
    const auto& media = ardel::test::editor::MediaFixtures::get();
    ToolBench bench = makeToolBench(false);
    Editor& editor = *bench.editor;
    EXPECT_TRUE(editor
                    .importFiles({media.file("ten.mp4").string(), media.file("tone.wav").string(),
                                  media.file("still.png").string()})
                    .empty());
    for (const std::string arguments :
         {R"({"media_id":1,"at":0})", R"({"media_id":2,"at":100})", R"({"media_id":3,"at":300,"video_track":"V2"})",
          R"({"media_id":1,"at":400,"source_in_seconds":2,"source_out_seconds":5})"})
        EXPECT_FALSE(callEditingTool(editor, *bench.server, "add_clip", arguments).isError) << arguments;
    return bench;
}

void runRandomToolCalls(std::span<const std::span<const RandomToolCase>> tables, int calls,
                        const std::function<ToolBench()>& makeBench) {
    std::vector<RandomToolCase> cases;
    for (const auto& table : tables)
        cases.insert(cases.end(), table.begin(), table.end());
    ASSERT_FALSE(cases.empty());

    // Hostile paths are relative too (save_project to "1e+308"): they land in a folder of the
    // run's own, not where the test was started.
    const ardel::test::TemporaryWorkingFolder working;
    const std::uint64_t seed = runSeed();
    std::cout << "random tool run seed " << seed << " (ARDEL_RANDOM_SEED=" << seed << " replays it)\n";
    SCOPED_TRACE("seed " + std::to_string(seed));
    testing::Test::RecordProperty("seed", std::to_string(seed));
    std::mt19937_64 random(seed);

    ToolBench bench = makeBench();
    ASSERT_FALSE(testing::Test::HasFailure()) << "the project was not made";
    Editor& editor = *bench.editor;
    editor.undoLevels = 1 << 20;  // steps are counted from the history

    std::set<std::string> readOnly;
    for (const Tool& tool : bench.server->tools())
        if (tool.readOnly)
            readOnly.insert(tool.name.toStdString());
    ardel::test::TempDir saved;
    std::set<std::string> savedTexts;
    std::vector<std::string> savedFiles;
    StructuredContentCheck structured;
    int succeeded = 0;
    for (int i = 0; i < calls; ++i) {
        const RandomToolCase& c = cases[std::uniform_int_distribution<std::size_t>(0, cases.size() - 1)(random)];
        const Var arguments = c.arguments(random, editor);
        const std::string argumentText = morvel::JSON::toString(arguments).toStdString();
        const std::string label = std::to_string(i) + " " + std::string(c.tool) + " " + argumentText;
        SCOPED_TRACE(label);
        const std::string sequencesBefore = sequencesJson(editor);
        const std::vector<morvel::String> historyBefore = editor.historyNames();
        const bool modifiedBefore = editor.modified;
        const std::uint64_t generation = editor.projectGeneration;
        const std::size_t stepsBefore = editor.undoStack.size();

        const EditCall call = callEditingTool(editor, *bench.server, c.tool, argumentText);
        ASSERT_TRUE(call.result.isObject()) << "no tools/call result";
        ASSERT_TRUE(call.result["content"].isArray());
        ASSERT_FALSE(call.text.empty());
        succeeded += call.isError ? 0 : 1;
        structured.add(label, call.result);
        if (readOnly.contains(std::string(c.tool))) {
            EXPECT_FALSE(call.changed);
            EXPECT_EQ(editor.historyNames(), historyBefore);
            EXPECT_EQ(editor.modified, modifiedBefore);
        } else if (call.isError && !mayChangeWhenRefused(c.tool, call.text)) {
            EXPECT_FALSE(call.changed) << call.text;
        }

        // A new or opened project starts a history of its own; another active sequence is no step.
        if (editor.projectGeneration == generation && editor.undoStack.size() >= stepsBefore &&
            c.tool != "open_sequence") {
            const std::size_t steps = editor.undoStack.size() - stepsBefore;
            const std::string sequencesAfter = sequencesJson(editor);
            for (std::size_t s = 0; s < steps; ++s)
                editor.undo();
            EXPECT_TRUE(sequencesJson(editor) == sequencesBefore) << "undoing " << steps << " step(s)";
            for (std::size_t s = 0; s < steps; ++s)
                editor.redo();
            EXPECT_TRUE(sequencesJson(editor) == sequencesAfter) << "redoing " << steps << " step(s)";
        }

        const ProjectData project = projectDataOf(editor);
        const morvel::String text = projectToJson(project);
        const morvel::File file((saved.path() / "project.ardel").string());
        ASSERT_TRUE(saveProject(file, project).succeeded());
        morvel::Result<ProjectData> loaded = loadProject(file);
        ASSERT_TRUE(loaded.succeeded()) << loaded.getError().toStdString();
        EXPECT_TRUE(projectToJson(loaded.getValue()) == text) << "the saved project reads back otherwise";
        EXPECT_TRUE(loaded.getValue().sequence == editor.sequence) << "the saved sequence reads back otherwise";
        if (savedTexts.insert(text.toStdString()).second) {
            savedFiles.push_back((saved.path() / (std::to_string(i) + ".ardel")).string());
            ardel::test::writeFile(savedFiles.back(), text.toStdString());
        }
        if (testing::Test::HasFatalFailure())
            return;
    }
    // Random arguments should still reach the tools' work, not only their refusals.
    EXPECT_GT(succeeded, calls / 5);
    std::vector<std::string> args = {ardel::test::testScript("app/mcp/tools/finite_json.py").string()};
    args.insert(args.end(), savedFiles.begin(), savedFiles.end());
    args.insert(args.begin(), ardel::test::kPython);
    EXPECT_EQ(ardel::test::run(args).output, "ok\n");
    EXPECT_EQ(structured.mismatches(), "");
}

// The catalogue's tools that the groups implement: what a table of argument makers must cover.
std::set<std::string> toolsOf(std::initializer_list<ToolGroup> groups, Editor& editor) {
    std::set<std::string> names;
    for (const CatalogueEntry& entry : toolCatalogue())
        for (const ToolGroup group : groups)
            if (group(entry.name, editor))
                names.insert(std::string(entry.name));
    return names;
}

std::set<std::string> toolsIn(std::span<const RandomToolCase> table) {
    std::set<std::string> names;
    for (const RandomToolCase& c : table)
        names.insert(std::string(c.tool));
    return names;
}

// The groups are where tools are named: a tool added to one is drawn by the run or fails here.
TEST(RandomToolRun, EachTableDrawsEveryToolOfItsGroupsAndNoOther) {
    ToolBench bench = makeToolBench(false);
    Editor& editor = *bench.editor;
    EXPECT_EQ(toolsIn(placementToolCases()),
              toolsOf({readingToolHandler, projectToolHandler, clipToolHandler}, editor));
    EXPECT_EQ(toolsIn(effectToolCases()),
              toolsOf({effectToolHandler, transitionToolHandler, titleAndShapeToolHandler}, editor));
}

TEST(RandomToolRun, EditingToolsKeepTheProjectSound) {
    if (!ardel::test::editor::MediaFixtures::get().ok)
        GTEST_SKIP() << "ffmpeg or sox is missing";
    const std::span<const RandomToolCase> tables[] = {placementToolCases(), effectToolCases()};
    runRandomToolCalls(tables, 500, makeMediaBench);
}

TEST(RandomToolRun, EffectToolsKeepTheEffectProjectSound) {
    const std::span<const RandomToolCase> tables[] = {effectToolCases()};
    runRandomToolCalls(tables, 250, makeEditingBench);
}

}  // namespace
}  // namespace ardel::mcp::test
