/*
 * Picks the port and cycles the endpoint through stop, clear, check of the switch and listen, so a
 * repeated call starts from a stopped endpoint.
 */
#include "app/shell/McpRestart.h"

#include <cstdint>

#include "app/editor/Editor.h"
#include "app/mcp/McpService.h"
#include "framework/system/SystemStats.h"

namespace ardel {

int preferredMcpPort(const Editor& editor) {
    if (const auto port = morvel::SystemStats::getEnvironmentVariable("ARDEL_MCP_PORT"); port && port->isNotEmpty()) {
        // Out of range could never listen: straight to any free port, never a wrapped value.
        const std::int64_t value = port->getLargeIntValue();
        // 70000 gives 0 here, where a cast to 16 bits would have given 4464.
        return value >= 0 && value <= 65535 ? static_cast<int>(value) : 0;
    }
    return editor.mcpPort;
}

void restartMcp(std::unique_ptr<McpService>& service, std::unique_ptr<Editor>& editor) {
    if (!service || !editor)
        return;
    service->stopHttp();
    // Cleared before the switch is read, so both early returns below leave no stale address
    // behind.
    editor->mcpEndpoint = {};
    if (!editor->mcpServer)
        return;
    if (!service->startHttp(preferredMcpPort(*editor)) && !service->startHttp(0))
        return;
    editor->mcpEndpoint = service->endpointUrl();
}

}  // namespace ardel
