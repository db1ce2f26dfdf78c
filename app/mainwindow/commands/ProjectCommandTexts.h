#pragma once
// The texts of the project and file commands that need no window: the download
// dialog's address handling, the MCP connection commands and their explanation.
#include "framework/core/String.h"

namespace ardel::commands {

// Catalogue keys, looked up with tr where they are shown.
inline constexpr const char* kPasteAddressText =
    "Paste the address of a video (YouTube and many other sites). It is downloaded next to the project and added to "
    "it.\n\nOnly download videos you own or have permission to use. Most sites' terms forbid downloading other "
    "people's videos.";
inline constexpr const char* kBestNeedsFfmpegText =
    "Best quality needs ffmpeg (to join and convert the streams). Install it (for example: sudo apt install ffmpeg) "
    "or choose 1080p.";

// The translated explanation shown when yt-dlp is missing, with the Linux install command.
morvel::String missingYtDlpText();
// Trailing spaces and line breaks go, then leading spaces; a leading tab stays.
morvel::String trimPastedAddress(const morvel::String& pasted);

// The running program, /proc/self/exe resolved.
morvel::String executablePath();

struct McpInfo {
    morvel::String stdioCommand;
    morvel::String httpCommand;  // empty while no HTTP endpoint runs
    morvel::String text;         // translated
};
McpInfo mcpInfo(const morvel::String& endpoint, const morvel::String& executable);

}  // namespace ardel::commands
