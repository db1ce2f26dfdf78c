// Gemini's function declarations take a small subset of JSON Schema: one type per value, no
// alternatives. A value that may be a number or a text becomes a text; an optional value of
// one type keeps that type.
#include "app/ai/ConversationLoops.h"

namespace ardel {
namespace {

using morvel::String;
using morvel::Var;

String pickType(const Var& list) {
    String picked;
    for (const auto& element : *list.getArray()) {
        const String name = element.isObject() ? element["type"].toString() : element.toString();
        if (name == "string")
            return name;
        if (picked.isEmpty() && !name.isEmpty() && name != "null")
            picked = name;
    }
    return picked.isEmpty() ? String("string") : picked;
}

}  // namespace

Var geminiSchema(const Var& schema) {
    if (!schema.isObject())
        return Var::object({{"type", "string"}});
    String type = schema["type"].toString();
    if (schema["type"].isArray())
        type = pickType(schema["type"]);
    if (type.isEmpty() && schema["oneOf"].isArray())
        type = pickType(schema["oneOf"]);
    if (type.isEmpty() && schema["anyOf"].isArray())
        type = pickType(schema["anyOf"]);
    if (type.isEmpty())
        type = schema.hasProperty("properties") ? "object" : "string";

    Var result = Var::object({{"type", type}});
    if (schema.hasProperty("description"))
        result.setProperty("description", schema["description"]);
    const auto* properties = schema["properties"].getObject();
    if (type == "object" && properties != nullptr) {
        if (properties->size() > 0) {
            Var mapped = Var::object();
            for (size_t i = 0; i < properties->size(); ++i)
                mapped.setProperty((*properties)[i].key.toStringView(), geminiSchema((*properties)[i].value));
            result.setProperty("properties", mapped);
        }
        if (schema["required"].isArray() && schema["required"].size() > 0)
            result.setProperty("required", schema["required"]);
    }
    if (type == "array")
        result.setProperty("items", geminiSchema(schema["items"]));  // a missing one reads as null: "string"
    if (schema["enum"].isArray() && type == "string")
        result.setProperty("enum", schema["enum"]);
    if (type == "number" || type == "integer")
        for (const char* bound : {"minimum", "maximum"})
            if (schema[bound].isNumber())
                result.setProperty(bound, schema[bound]);
    return result;
}

}  // namespace ardel
