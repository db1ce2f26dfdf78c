/*
 * Runs each table entry as a round trip: a fresh editor is set up, captured as JSON, given its
 * command, then undone and redone with a comparison at each end. Nothing carries over between
 * cases, so their order does not matter.
 */
#include "tests/app/editor/TimelineCommandsTestSupport.h"

#include <gtest/gtest.h>

#include "app/model/io/ProjectFile.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace ardel::test::editor {

std::string projectJson(const Editor& e) {
    // Only the sequences are copied in, so a change to the selection or the playhead alone leaves
    // the JSON equal.
    ProjectData data;
    data.sequence = e.sequence;
    data.sequences = e.sequences;
    return projectToJson(data).toStdString();
}

void runCommandCases(const std::vector<CommandCase>& cases) {
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = headlessEditor();
        e->sequence = smallProject(1);
        e->sequences = {smallProject(2, 100)};
        if (c.setup)
            c.setup(*e);
        const std::vector<morvel::String> historyBefore = e->historyNames();
        const std::size_t depth = e->undoStack.size();
        const std::string before = projectJson(*e);
        c.run(*e);
        const std::string after = projectJson(*e);
        if (c.steps.empty()) {
            EXPECT_EQ(e->historyNames(), historyBefore);
            EXPECT_EQ(after, before);
            if (c.check)
                c.check(*e);
            continue;
        }
        const std::vector<morvel::String> names = e->historyNames();
        // Fatal because names is indexed from depth below and a short history would be read past
        // its end. A wrong count therefore also ends the cases after it.
        ASSERT_EQ(e->undoStack.size(), depth + c.steps.size());
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(names[depth + i].toStdString(), c.steps[i]);
        if (c.check)
            c.check(*e);
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            e->undo();
        EXPECT_EQ(projectJson(*e), before);
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            e->redo();
        EXPECT_EQ(projectJson(*e), after);
    }
}

}  // namespace ardel::test::editor
