#pragma once
// The MCP endpoint's (re)start, installed as the Editor's onMcpSettingsChanged: the
// preferences call it whenever the server switch or the port changes.
#include <memory>

namespace ardel {

class Editor;
class McpService;

// Stops the endpoint and, while the Editor's server switch is on, listens on its port
// ($ARDEL_MCP_PORT in its place when set and not empty; a text that is no number, or a number
// out of the port range, reads 0),
// else on any free port; mcpEndpoint holds the endpoint, empty when none started. Does nothing
// while either slot is empty (the shutdown empties the service's slot first).
void restartMcp(std::unique_ptr<McpService>& service, std::unique_ptr<Editor>& editor);

// The port restartMcp tries first.
int preferredMcpPort(const Editor& editor);

}  // namespace ardel
