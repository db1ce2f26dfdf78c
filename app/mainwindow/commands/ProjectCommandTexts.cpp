/*
 * Builds the strings that the project commands show or copy, from their arguments, the message
 * catalogue and the running program's path, without touching a window or the editor.
 */
#include "app/mainwindow/commands/ProjectCommandTexts.h"

#include "app/base/Language.h"
#include "framework/system/File.h"

namespace ardel::commands {

morvel::String missingYtDlpText() {
    return trf(
        "Downloading from a web address needs the free tool yt-dlp, which is not installed. Install it, then "
        "try again:\n\n    {}\n\nffmpeg is optional but gives the best quality (separate video and audio "
        "streams are joined into one MP4).",
        "sudo apt install yt-dlp ffmpeg");
}

// Pasting tends to bring a line break along: " abc \r\n" comes back as "abc", and text of nothing
// but spaces and line breaks comes back empty.
morvel::String trimPastedAddress(const morvel::String& pasted) {
    return pasted.trimCharactersAtEnd(" \r\n").trimCharactersAtStart(" ");
}

morvel::String executablePath() {
    return morvel::File::getSpecialLocation(morvel::File::executable).getFullPathName();
}

McpInfo mcpInfo(const morvel::String& endpoint, const morvel::String& executable) {
    McpInfo info;
    // The quotes keep a path with spaces together as one argument when the command is pasted into
    // a shell.
    info.stdioCommand = morvel::String("claude mcp add ardel -- \"") + executable + "\" --mcp";
    // An empty endpoint means that no server runs. httpCommand then stays empty, which showMcpInfo
    // relies on to leave out its HTTP button; the stdio command is filled in either way.
    if (endpoint.isNotEmpty()) {
        info.httpCommand = morvel::String("claude mcp add --transport http ardel ") + endpoint;
        info.text =
            trf("The MCP server is running (this computer only):\n{}\n\nConnect over HTTP (while Ardel is "
                "open):\n{}\n\n",
                endpoint.toStdString(), info.httpCommand.toStdString());
    } else {
        info.text = tr("The MCP server is off (Preferences > MCP Server).\n\n");
    }
    info.text +=
        trf("Connect over stdio (connects to Ardel if it is open, otherwise runs without a window):\n{}\n\n"
            "Other MCP clients (Claude Desktop etc.): command \"{}\", argument \"--mcp\".",
            info.stdioCommand.toStdString(), executable.toStdString());
    return info;
}

}  // namespace ardel::commands
