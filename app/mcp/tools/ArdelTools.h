#pragma once
// Ardel's own MCP surface on a Server: the tool catalogue, the "ardel://" resources and
// templates, and the prompts. Every name, text, schema and key order here is a published
// contract: agents pick tools and fill arguments from them.
//
// The catalogue is data: all its records are fixed here, and a tool is registered once its
// handler exists. Handlers and readers hold the Editor by reference, so the Editor must outlive
// the server; they run on the message thread, except the calls of background tools.
#include <cstdint>
#include <span>
#include <string_view>

namespace ardel {
class Editor;
}

namespace ardel::mcp {

class Server;

// One published tool record: the schema is compact JSON text with its keys in published order.
struct CatalogueEntry {
    std::string_view name;
    std::string_view title;
    std::string_view description;
    std::string_view schema;
    std::uint8_t hints = 0;  // CatalogueHint bits
};

enum CatalogueHint : std::uint8_t {
    kNoHints = 0,
    kReadOnly = 1,
    kDestructive = 2,
    // Served on the caller's thread; never idempotent, never destructive.
    kBackground = 4,
};

// The 62 records in registration order.
std::span<const CatalogueEntry> toolCatalogue() noexcept;

// Adds, in catalogue order, every tool whose handler is built; throws std::runtime_error
// "bad schema: <text>" if a schema text does not parse (none does).
void registerArdelTools(Server& server, Editor& editor);
// Adds the four resources, the two templates and the three prompts, in published order.
void registerArdelResources(Server& server, Editor& editor);

}  // namespace ardel::mcp
