// A seeded random run of the effect, mask, transform, transition, title and shape tools on
// one editor: every call answers; a refusal without steps changes nothing; undoing exactly
// the call's steps restores the sequence and redoing them gives it back; the project saves
// and reads back equal, and Python's json finds no NaN or infinity in any saved text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "app/model/io/ProjectFile.h"
#include "framework/core/JSON.h"
#include "tests/app/mcp/EditingToolTestSupport.h"
#include "tests/app/mcp/RandomToolCases.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

constexpr int kCalls = 250;

std::uint64_t runSeed() {
    if (const char* given = std::getenv("ARDEL_RANDOM_SEED"))
        return std::strtoull(given, nullptr, 10);
    return std::random_device{}();
}

std::string fingerprint(const Editor& editor) {
    return sequenceFingerprint(editor.sequence).toStdString();
}

TEST(EffectToolRandomRun, EveryCallLeavesASoundUndoableProject) {
    const std::uint64_t seed = runSeed();
    std::cout << "effect tool random run: seed " << seed << " (ARDEL_RANDOM_SEED repeats it)\n";
    RecordProperty("seed", std::to_string(seed));
    std::mt19937_64 random(seed);
    ToolBench bench = makeEditingBench();
    Editor& editor = *bench.editor;
    const auto cases = effectToolCases();
    std::string documents;
    int succeeded = 0;
    for (int call = 0; call < kCalls; ++call) {
        const RandomToolCase& c = cases[random() % cases.size()];
        const std::string arguments = morvel::JSON::toString(c.arguments(random, editor)).toStdString();
        SCOPED_TRACE("call " + std::to_string(call) + ": " + std::string(c.tool) + " " + arguments);
        // A full history drops its oldest step as each new one comes, which would hide the
        // call's steps from the count.
        if (int(editor.undoStack.size()) + 4 > editor.historyLimit()) {
            editor.undoStack.clear();
            editor.redoStack.clear();
        }
        const std::string before = fingerprint(editor);
        const CallOutcome outcome = callThroughHandle(bench, c.tool, arguments);
        ASSERT_TRUE(outcome.result["content"].isArray());
        ASSERT_FALSE(outcome.text.empty());
        succeeded += outcome.isError ? 0 : 1;
        if (outcome.isError && outcome.steps.empty()) {
            ASSERT_TRUE(outcome.sequenceUnchanged) << outcome.text;
        }
        const std::string after = fingerprint(editor);
        for (std::size_t i = 0; i < outcome.steps.size(); ++i)
            editor.undo();
        ASSERT_TRUE(fingerprint(editor) == before) << "undoing " << outcome.steps.size() << " step(s) differs";
        for (std::size_t i = 0; i < outcome.steps.size(); ++i)
            editor.redo();
        ASSERT_TRUE(fingerprint(editor) == after) << "redoing " << outcome.steps.size() << " step(s) differs";

        ProjectData project;
        project.sequence = editor.sequence;
        const morvel::String text = projectToJson(project);
        const morvel::Result<ProjectData> reread = projectFromJson(text.toStringView());
        ASSERT_TRUE(reread.succeeded()) << reread.getError().toStdString();
        ASSERT_TRUE(reread.getValue().sequence == editor.sequence);
        documents += text.toStdString() + '\0';
    }
    // Random arguments should still reach the tools' work, not only their refusals.
    EXPECT_GT(succeeded, kCalls / 5);
    const char* script = R"(
import json, sys
def refuse(name):
    raise ValueError('non-finite number ' + name)
count = 0
for text in sys.stdin.buffer.read().split(b'\0')[:-1]:
    json.loads(text.decode('utf-8'), parse_constant=refuse)
    count += 1
print(count)
)";
    const auto checked = ardel::test::runPython(script, {}, documents);
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    EXPECT_EQ(checked.output, std::to_string(kCalls) + "\n");
}

}  // namespace
}  // namespace ardel::mcp::test
