// Any JSON value reduces to a schema of one type per value with only the keys Gemini takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/ai/ConversationLoops.h"
#include "framework/core/JSON.h"

namespace {

void check(const morvel::Var& schema) {
    const auto* object = schema.getObject();
    if (object == nullptr || !schema["type"].isString() || schema["type"].toString().isEmpty())
        std::abort();
    for (size_t i = 0; i < object->size(); ++i) {
        const auto key = (*object)[i].key.toStringView();
        if (key != "type" && key != "description" && key != "properties" && key != "required" && key != "items" &&
            key != "enum" && key != "minimum" && key != "maximum")
            std::abort();
    }
    if (schema.hasProperty("items"))
        check(schema["items"]);
    if (const auto* properties = schema["properties"].getObject())
        for (size_t i = 0; i < properties->size(); ++i)
            check((*properties)[i].value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const morvel::Var schema = morvel::JSON::fromString(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string before = morvel::JSON::toString(schema).toStdString();
    check(ardel::geminiSchema(schema));
    if (morvel::JSON::toString(schema).toStdString() != before)
        std::abort();
    return 0;
}
