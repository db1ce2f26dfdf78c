// File drops from an independent XDND version 5 source (xdnd_source.py, python3-xlib): the
// listener's moves and drop, what the source is answered, and refusals of other types,
// hostile lists and a source that never hands its list over.
#include "tests/framework/gui/x11/ViewTestSupport.h"

#include <future>

#include "framework/core/JSON.h"

using namespace morvel;
using x11test::hexId;

namespace {

constexpr const char* kUriList = "text/uri-list";

class ViewDropTest : public x11test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        view_ = shownWindow(100, 100, 300, 200);
    }
    void TearDown() override {
        view_.reset();
        ViewTest::TearDown();
    }
    // Runs the source over the window at root (150, 130) and returns its report.
    Var drag(const std::string& mode, const std::string& types, const std::string& list) {
        const std::filesystem::path file = folder_.path() / "list";
        ardel::test::writeFile(file, list);
        std::vector<std::string> args = {hexId(view_->window()), "150", "130", mode, types, file.string()};
        auto future = std::async(std::launch::async, [args] {
            return ardel::test::runPythonScript("framework/gui/x11/xdnd_source.py", args);
        });
        const auto result = pumpUntil(future);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        // The source made a round trip before it ended: what it sent is on our connection.
        x11test::settle();
        const Var report = JSON::fromString(result.output);
        EXPECT_TRUE(report.isObject()) << result.output;
        return report;
    }

    std::unique_ptr<x11::X11View> view_;
    ardel::test::TempDir folder_;
};

}  // namespace

TEST_F(ViewDropTest, TwoFilesGiveMovesThenTheDrop) {
    // More than three types: the target reads XdndTypeList.
    const Var report =
        drag("drop", std::string("text/plain,UTF8_STRING,STRING,") + kUriList,
             "# two files\r\nfile:///tmp/with%20space.txt\r\nfile://localhost/tmp/%C3%A7al%C4%B1%C5%9F.wav\r\n");
    const std::vector<std::string> want = {"/tmp/with space.txt", "/tmp/çalış.wav"};
    const auto moves = listener_.of("dragmove");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].files, want);
    EXPECT_FLOAT_EQ(moves[0].x, 50);
    EXPECT_FLOAT_EQ(moves[0].y, 30);
    EXPECT_FLOAT_EQ(moves[1].x, 60);
    EXPECT_FLOAT_EQ(moves[1].y, 35);
    // Hover false, then the drop, in that order, after the moves.
    ASSERT_GE(listener_.calls.size(), 4u);
    const auto& calls = listener_.calls;
    const auto hover = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.what == "hover"; });
    ASSERT_NE(hover, calls.end());
    EXPECT_FALSE(hover->flag);
    ASSERT_NE(hover + 1, calls.end());
    EXPECT_EQ((hover + 1)->what, "drop");
    EXPECT_EQ((hover + 1)->files, want);
    EXPECT_FLOAT_EQ((hover + 1)->x, 60);

    // The list was fetched once, at the first position, and every status accepted a copy.
    EXPECT_EQ(report["requests"].toInt64(), 1);
    ASSERT_EQ(report["statuses"].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(report["statuses"][i]["accept"].toInt64(), 1);
        EXPECT_EQ(report["statuses"][i]["action"].toString(), "XdndActionCopy");
    }
    EXPECT_EQ(report["finished"]["accepted"].toInt64(), 1);
    EXPECT_EQ(report["finished"]["action"].toString(), "XdndActionCopy");
}

TEST_F(ViewDropTest, RefusedDragsAndLists) {
    struct Case {
        const char* name;
        std::string types, list;
    };
    const std::string big = "file:///tmp/" + std::string(std::size_t(1) << 20, 'a') + "\r\n";
    const std::vector<Case> cases = {
        {"no file type", "text/plain,UTF8_STRING", "file:///tmp/a\r\n"},
        {"http", kUriList, "http://example.com/a.txt\r\n"},
        {"NUL escaped", kUriList, "file:///tmp/a%00b\r\n"},
        {"NUL raw", kUriList, std::string("file:///tmp/a\0b\r\n", 17)},
        {"relative", kUriList, "file:tmp/a\r\nrelative/path\r\n"},
        {"another host", kUriList, "file://elsewhere/etc/passwd\r\n"},
        {"a megabyte", kUriList, big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener_.calls.clear();
        const Var report = drag("drop", c.types, c.list);
        EXPECT_TRUE(listener_.of("dragmove").empty());
        EXPECT_TRUE(listener_.of("drop").empty());
        ASSERT_EQ(report["statuses"].size(), 2u);
        EXPECT_EQ(report["statuses"][0]["accept"].toInt64(), 0);
        EXPECT_TRUE(report["statuses"][0]["action"].isNull());
        EXPECT_EQ(report["finished"]["accepted"].toInt64(), 0);
    }
}

TEST_F(ViewDropTest, LeaveEndsTheHover) {
    const Var report = drag("leave", kUriList, "file:///tmp/a\r\n");
    EXPECT_EQ(report["finished"].toString(), "left");
    EXPECT_EQ(listener_.of("dragmove").size(), 2u);
    ASSERT_FALSE(listener_.of("hover").empty());
    EXPECT_FALSE(listener_.of("hover").back().flag);
    EXPECT_TRUE(listener_.of("drop").empty());
}

TEST_F(ViewDropTest, ASilentSourceIsGivenUpWithinTheBound) {
    const Var report = drag("silent", kUriList, "file:///tmp/a\r\n");
    ASSERT_EQ(report["statuses"].size(), 2u);
    EXPECT_EQ(report["statuses"][0]["accept"].toInt64(), 0);
    // Not before the bound; how long after it depends on the machine (XdndTest holds the bound
    // itself on a clock of its own).
    EXPECT_GE(report["statuses"][0]["after"].toDouble(), 1.9);
    EXPECT_EQ(report["finished"]["accepted"].toInt64(), 0);
    EXPECT_TRUE(listener_.of("drop").empty());
}
