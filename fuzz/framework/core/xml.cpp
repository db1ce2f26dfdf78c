// Any bytes: parse never crashes; whatever parses writes out (on one line) and reads back equal.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/core/XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = morvel::XmlDocument::parse(text, {.ignoreWhitespaceText = (size & 1) != 0});
    if (parsed.failed())
        return 0;
    morvel::XmlElement::TextFormat oneLine;
    oneLine.singleLine = true;
    const auto& root = *parsed.getValue();
    auto again = morvel::XmlDocument::parse(root.toString(oneLine), {.ignoreWhitespaceText = false});
    if (again.failed() || !again.getValue()->isEquivalentTo(root, false))
        std::abort();
    return 0;
}
