// The port file: where a running editor's endpoint can be found by a later `ardel --mcp`.
#include <unistd.h>

#include <cstdlib>

#include <fmt/format.h>

#include "app/base/AppFolders.h"
#include "app/base/ProcessHelpers.h"
#include "app/mcp/McpService.h"
#include "app/mcp/transports/PeerOwner.h"
#include "framework/core/JSON.h"
#include "framework/system/PendingFile.h"
#include "framework/system/TcpSocket.h"

namespace ardel {

using morvel::File;
using morvel::String;
using morvel::Var;

namespace {

std::optional<mcp::PortFileContents> readPortFile() {
    const auto text = McpService::portFile().loadFileAsString(McpService::kMaxPortFileBytes);
    if (!text)
        return std::nullopt;
    return mcp::readPortFileText(text->toStringView());
}

}  // namespace

File McpService::portFile() {
    if (const char* path = std::getenv("ARDEL_MCP_PORT_FILE"); path != nullptr && *path != '\0')
        return File(String(path));
    return appDataDir().getChildFile("mcp.json");
}

void McpService::writePortFile() const {
    const File target = portFile();
    target.getParentDirectory().createDirectory();
    const String text = mcp::portFileText({endpointUrl(), httpPort(), std::int64_t(::getpid())});
    // Whole or not at all, owner-only, never through a file someone placed (or linked) there.
    morvel::PendingFile::Options options;
    options.ownerOnly = true;
    (void)morvel::replaceFileContent(target, text.toStringView(), options);
}

void McpService::removePortFile() const {
    const auto contents = readPortFile();
    if (contents && contents->pid == ::getpid())
        portFile().deleteFile();
}

String McpService::findRunningEndpoint() {
    // A port file outlives a killed editor, and any user may bind the port it names: only a live
    // process's port, listened on by this user, is relayed to, and only that port.
    const auto contents = readPortFile();
    if (!contents || contents->port <= 0 || contents->port > 65535 || !processIsRunning(contents->pid))
        return {};
    const int port = static_cast<int>(contents->port);
    const auto owner = mcp::tcpListenerOwner("127.0.0.1", port);
    if (!owner || *owner != ::geteuid())
        return {};
    morvel::TcpSocket probe;
    if (!probe.connect("127.0.0.1", port, kProbeTimeoutMs))
        return {};
    probe.close();
    return String(fmt::format("http://127.0.0.1:{}/mcp", port));
}

namespace mcp {

String portFileText(const PortFileContents& contents) {
    Var object = Var::object();
    object.setProperty("url", contents.url);
    object.setProperty("port", contents.port);
    object.setProperty("pid", contents.pid);
    morvel::JSON::FormatOptions options;
    options.layout = morvel::JSON::Layout::indented;
    options.indent = 2;
    return morvel::JSON::toString(object, options);
}

std::optional<PortFileContents> readPortFileText(std::string_view text) {
    const Var value = morvel::JSON::fromString(text);
    if (!value.isObject())
        return std::nullopt;
    PortFileContents contents;
    contents.url = value["url"].toString();
    contents.port = value["port"].toInt64();
    contents.pid = value["pid"].toInt64();
    return contents;
}

}  // namespace mcp

}  // namespace ardel
