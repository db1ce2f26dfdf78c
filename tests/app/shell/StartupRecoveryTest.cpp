// The recovery offer over three autosaves of ended runs: the question names the newest, and
// Restore, Delete and a restore that fails touch that one alone; the others wait.
#include <gtest/gtest.h>

#include "app/model/io/ProjectFile.h"
#include "app/shell/RecoveryOffer.h"
#include "framework/system/Time.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;

// Each test starts with three autosaves on disk and an Editor whose autosave folder is the
// temporary directory. The answer callback is kept in `pending`, so a test can change the files or
// the Editor between the question and the answer.
class Recovery : public ::testing::Test {
protected:
    Recovery() {
        // Has to be set before any offer, since this folder is where the three autosaves are
        // written.
        editor->autosaveDir = morvel::File(dir.path().string());
        // Newest first: b (the one offered), then a, then an untitled one.
        leave("b", (dir / "b.ardel").string(), 1'700'000'300);
        // The save times lie 100 seconds apart, which fixes the order b, a, untitled whatever the
        // speed of the test or the times of the files.
        leave("a", (dir / "a.ardel").string(), 1'700'000'200);
        leave("untitled", "", 1'700'000'100);
    }
    // Writes one autosave and its ".pid" companion. The stem is also the sequence name, so a test
    // can tell from the Editor which autosave was opened. An empty `projectPath` stands for a
    // project that was never saved.
    void leave(const std::string& stem, const std::string& projectPath, std::int64_t savedAt) {
        ProjectData data;
        data.sequence = Sequence::makeDefault();
        data.sequence.name = stem;
        data.autosaveOf = projectPath;
        data.savedAt = savedAt;
        ASSERT_TRUE(saveProject(morvel::File((dir / (stem + ".ardel")).string()), data));
        // Linux process ids stay below 4194304, so this number cannot belong to a running process.
        test::writeFile(dir / (stem + ".ardel.pid"), "999999999");  // no such process
    }
    // Offers, and answers with `result`.
    void offerAndAnswer(int result) {
        // The seam only stores the callback, so the answer comes after offerRecovery has returned,
        // as it would from a dialog that does not block.
        offerRecovery(editor, [&](const RecoveryQuestion& q, std::function<void(int)> answer) {
            questions.push_back(q);
            pending = std::move(answer);
        });
        // One question, although three autosaves wait. The list is not cleared here, so a test
        // that offers twice must empty it in between.
        ASSERT_EQ(questions.size(), 1u);
        ASSERT_TRUE(pending);
        pending(result);
    }
    // True only while both the autosave and its companion exist. A half-removed pair also gives
    // false, which is why the tests check the two files of a removed pair one by one.
    bool left(const std::string& stem) const {
        return fs::exists(dir / (stem + ".ardel")) && fs::exists(dir / (stem + ".ardel.pid"));
    }

    test::TempDir dir;
    // The offer takes this pointer itself, not the Editor behind it, so a later answer can see
    // that it has been emptied.
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    std::vector<RecoveryQuestion> questions;
    std::function<void(int)> pending;
};

TEST_F(Recovery, RestoreOpensTheNewestAndRemovesItAlone) {
    // Answer 1 is Restore and 0 is Delete.
    offerAndAnswer(1);
    EXPECT_EQ(editor->sequence.name.toStdString(), "b");
    EXPECT_EQ(editor->projectPath.getFullPathName().toStdString(), (dir / "b.ardel").string());
    // Opening a project this way leaves it marked as changed.
    EXPECT_TRUE(editor->modified);
    EXPECT_FALSE(fs::exists(dir / "b-autosave"));
    EXPECT_FALSE(fs::exists(dir / "b.ardel.pid"));
    EXPECT_TRUE(left("a"));
    EXPECT_TRUE(left("untitled"));
}

TEST_F(Recovery, DeleteAndEscapeRemoveTheOfferedOneAndItsCompanionOnly) {
    offerAndAnswer(0);
    EXPECT_FALSE(fs::exists(dir / "b.ardel"));
    EXPECT_FALSE(fs::exists(dir / "b.ardel.pid"));
    EXPECT_TRUE(left("a"));
    EXPECT_TRUE(left("untitled"));
    // Deleting opens nothing: the Editor keeps its default sequence and does not take the name
    // "b".
    EXPECT_EQ(editor->sequence.name.toStdString(), Sequence::makeDefault().name.toStdString());
    // The next start offers the next one.
    questions.clear();
    // With b gone, a is the newest: its time ends in 200 against 100 for the untitled one.
    offerAndAnswer(0);
    // The quotes are part of the search, so the message must show the bare file name; a full path
    // would have a slash before it.
    EXPECT_NE(questions[0].message.toStdString().find("\"a.ardel\""), std::string::npos);
    EXPECT_TRUE(left("untitled"));
}

TEST_F(Recovery, ARestoreThatFailsKeepsEveryAutosave) {
    // offerAndAnswer is not used here because it answers at once, and the file has to be damaged
    // between the question and the answer.
    offerRecovery(editor, [&](const RecoveryQuestion& q, std::function<void(int)> answer) {
        questions.push_back(q);
        pending = std::move(answer);
    });
    ASSERT_TRUE(pending);
    // The autosave was readable when it was offered, so the failure can only arise when the answer
    // tries to load it.
    test::writeFile(dir / "b.ardel", "{ not a project");  // spoilt while the question waited
    ::testing::internal::CaptureStderr();
    pending(1);
    // The failed load is reported on standard error; capturing it also keeps the message out of
    // the test output.
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
    EXPECT_TRUE(left("b"));
    EXPECT_TRUE(left("a"));
    EXPECT_TRUE(left("untitled"));
}

TEST_F(Recovery, AnAnswerAfterTheEditorIsGoneDoesNothing) {
    offerRecovery(editor,
                  [&](const RecoveryQuestion&, std::function<void(int)> answer) { pending = std::move(answer); });
    // Empties the slot the callback will look at. Answer 0 would normally delete b, so finding b
    // afterwards shows that the callback stopped early.
    editor.reset();
    pending(0);
    EXPECT_TRUE(left("b"));
}

TEST_F(Recovery, TheQuestionNamesTheProjectAndTheLocalTime) {
    // The month counts from zero, so 2 is March and appears as 03 in the message. Time gives
    // milliseconds while an autosave's time is in seconds, hence the division by 1000.
    const std::int64_t at = morvel::Time::fromFields(2026, 2, 5, 14, 7).toMilliseconds() / 1000;
    // The name comes from the project path, Trip.ardel, not from the autosave file b.ardel.
    // Neither path exists, so the question is built from the given values alone.
    const RecoveryQuestion named = recoveryQuestion({morvel::File("/x/b.ardel"), "/work/Trip.ardel", at});
    EXPECT_EQ(named.title.toStdString(), "Recovery");
    EXPECT_EQ(named.message.toStdString(),
              "Ardel quit unexpectedly. An autosave of \"Trip.ardel\" from 05.03.2026 14:07 was found. Restore it?");
    EXPECT_EQ(named.okText.toStdString(), "Restore");
    EXPECT_EQ(named.cancelText.toStdString(), "Delete");
    const RecoveryQuestion untitled = recoveryQuestion({morvel::File("/x/u.ardel"), "", at});
    EXPECT_NE(untitled.message.toStdString().find("\"Untitled project\""), std::string::npos);
}

TEST_F(Recovery, NothingIsAskedWithoutAutosaves) {
    // Clears the autosaves and companions the constructor wrote, leaving an existing but empty
    // folder.
    for (const fs::path& file : test::filesIn(dir.path()))
        fs::remove(file);
    offerRecovery(editor, [&](const RecoveryQuestion& q, std::function<void(int)>) { questions.push_back(q); });
    EXPECT_TRUE(questions.empty());
}

}  // namespace
}  // namespace ardel
