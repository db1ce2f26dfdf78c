#include "framework/core/JSONStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/core/JSON.h"
#include "framework/core/MemoryBlock.h"

namespace {

using morvel::JSON;
using morvel::JSONStream;
using morvel::Var;

std::string taken(JSONStream& stream) {
    return stream.take().toStdString();
}

std::string whole(const Var& value) {
    return JSON::toString(value).toStdString();
}

TEST(JsonStream, WholeValuesAreWrittenAsToStringWritesThem) {
    const std::string longText(40, 'x');
    const Var values[] = {
        Var(),
        true,
        false,
        0,
        std::int64_t(-9007199254740993),
        1.5,
        std::nan(""),
        std::numeric_limits<double>::infinity(),
        3.0,
        "",
        "quote \" backslash \\ tab \t control \x01 é",
        longText,
        Var::array(),
        Var::object(),
        Var::array({1, "two", Var::array({Var()}), Var::object({{"k", 2.25}})}),
        Var::object({{"a", Var::array({1, 2})}, {"key \"escaped\"\n", longText}, {longText, Var::object()}}),
        Var(morvel::MemoryBlock("bytes", 5)),
    };
    for (const Var& value : values) {
        JSONStream stream;
        stream.value(value);
        EXPECT_EQ(taken(stream), whole(value)) << whole(value);
    }
}

JSON::FormatOptions indentedBy(int spaces) {
    JSON::FormatOptions options;
    options.layout = JSON::Layout::indented;
    options.indent = spaces;
    return options;
}

// The same document made whole and written piece by piece, containers and keys by hand, in each
// layout.
TEST(JsonStream, PiecesMakeTheTextOfTheWhole) {
    const Var document = Var::object({
        {"id", 7},
        {"list", Var::array({1, Var::object({{"x", "y"}, {"empty", Var::array()}}), Var::array(), "z"})},
        {"key \"escaped\"\t", Var::object()},
        {"last", Var::object({{"n", Var()}, {"deep", Var::array({Var::object({{"m", 1}})})}})},
    });
    for (const JSON::FormatOptions& options : {JSON::FormatOptions(), indentedBy(2), indentedBy(0), indentedBy(3)}) {
        SCOPED_TRACE(options.indent);
        JSONStream stream(options);
        stream.beginObject();
        stream.key("id");
        stream.value(7);
        stream.key("list");
        stream.beginArray();
        stream.value(1);
        stream.beginObject();
        stream.key("x");
        stream.value("y");
        stream.key("empty");
        stream.beginArray();
        stream.endArray();
        stream.endObject();
        stream.beginArray();
        stream.endArray();
        stream.value("z");
        stream.endArray();
        stream.key("key \"escaped\"\t");
        stream.beginObject();
        stream.endObject();
        stream.key("last");
        stream.value(document["last"]);
        stream.endObject();
        EXPECT_EQ(taken(stream), JSON::toString(document, options).toStdString());

        // A top-level array of whole values, long enough to fill several of the writer's chunks.
        Var items = Var::array();
        stream.beginArray();
        for (int i = 0; i < 20000; ++i) {
            const Var item = Var::object({{"index", i}, {"name", "item " + std::to_string(i)}, {"half", i / 2.0}});
            stream.value(item);
            items.append(item);
        }
        stream.endArray();
        EXPECT_EQ(taken(stream), JSON::toString(items, options).toStdString());
    }
}

TEST(JsonStream, TakeStartsAgainEmpty) {
    JSONStream stream;
    EXPECT_EQ(taken(stream), "");
    stream.beginArray();
    stream.value(1);
    stream.endArray();
    EXPECT_EQ(taken(stream), "[1]");
    stream.beginObject();
    stream.key("a");
    stream.value(2);
    stream.endObject();
    EXPECT_EQ(taken(stream), "{\"a\":2}");
}

}  // namespace
