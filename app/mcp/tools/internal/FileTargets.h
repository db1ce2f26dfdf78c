#pragma once
// Where the tools that write a file may write. A path from a client names anything its user
// can reach, so the project and export tools write under the extension of what they write
// (captions go where asked), and every such tool replaces nothing but an empty file or a file
// of the kind it writes: a notes file, a system file or another program's document at the path
// stays as it was, and the call fails first.
#include <string_view>

#include "framework/core/String.h"

namespace ardel::mcp {

// What a tool writes.
enum class FileKind { project, subRip, webVtt, movie, wav, gif, png };

// The path when its extension (the text from the last dot of its last element) is
// `extension` (a dot first; any case unless exactCase), else the path with it appended:
// "notes.txt" becomes "notes.txt.srt".
morvel::String withExtension(const morvel::String& path, std::string_view extension, bool exactCase = false);

// Whether the file holds that kind: a project of this program, SubRip captions, a WebVTT
// header, an ISO media movie (MP4 or QuickTime), a WAV, a GIF or a PNG.
bool holdsKind(const morvel::String& path, FileKind kind);

// Throws ToolError unless nothing, an empty regular file or a file of the kind is at the path
// (a link is judged by what it names): "Will not replace <path>: it is not a regular file"
// or "...: it is not <a ... file>".
void refuseOtherKind(const morvel::String& path, FileKind kind);

}  // namespace ardel::mcp
