// Cutting display texts: ASCII at exactly the budget, multi-byte text backed off to a whole
// character, checked valid by Python's UTF-8 decoder.
#include <gtest/gtest.h>

#include "app/ai/ConversationLoops.h"
#include "app/ai/TextCut.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

TEST(TextCut, CutsAtACharacterBoundary) {
    struct Case {
        std::string text;
        size_t budget;
        std::string cut;
    };
    const std::string a300(300, 'a');
    const Case cases[] = {
        {a300, 300, a300}, {a300 + "b", 300, a300 + "…"},
        {"aşb", 2, "a…"},  // ş is two bytes: the cut would split it
        {"a😀", 4, "a…"},   // four bytes
        {"şş", 4, "şş"},   {"", 0, ""},
        {"x", 0, "…"},
    };
    for (const auto& c : cases) {
        const auto cut = cutText(c.text, c.budget).toStdString();
        EXPECT_EQ(cut, c.cut) << c.text;
        const auto valid = test::runPython("import sys; sys.stdin.buffer.read().decode('utf-8'); print('ok')", {}, cut);
        EXPECT_EQ(valid.output, "ok\n") << c.text;
    }
}

TEST(ApiError, WordsEachKindOfFailure) {
    morvel::HttpResponse none;
    none.error = "Connection refused";
    EXPECT_EQ(apiError(none), "Could not connect: Connection refused");
    morvel::HttpResponse withMessage;
    withMessage.status = 400;
    const std::string body = R"({"error": {"message": ""}, "message": "top"})";
    withMessage.body = morvel::MemoryBlock(body.data(), body.size());
    EXPECT_EQ(apiError(withMessage), "HTTP 400: top");
    withMessage.body = {};
    EXPECT_EQ(apiError(withMessage), "HTTP 400: ");
}

}  // namespace
}  // namespace ardel
