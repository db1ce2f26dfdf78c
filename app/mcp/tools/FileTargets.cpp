/*
 * Guards the files that tools are about to write: it completes a target path with its extension
 * and refuses to replace an existing file of another kind. The kind is judged by content, from the
 * first bytes, a trial load of captions or the media sniffer, and not by the file's name. A caller
 * settles the path with withExtension first and then passes that same path to refuseOtherKind, as
 * the check only holds for the exact file to be written.
 */
#include "app/mcp/tools/internal/FileTargets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "app/mcp/protocol/Errors.h"
#include "app/media/ImportDiagnosis.h"
#include "app/model/io/CaptionFiles.h"
#include "framework/system/File.h"

namespace ardel::mcp {

namespace {

using morvel::String;

// Enough of a file to see what it begins with.
constexpr std::size_t kHeadBytes = 4096;
// Caption times are only read to tell a caption file; any rate does.
constexpr double kAnyRate = 25.0;

// A short file gives just the bytes it has, and one that cannot be opened gives an empty string,
// which matches none of the heads below.
std::string head(const String& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::string bytes(kHeadBytes, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

std::string_view skipBlanks(std::string_view text) {
    // For text of blanks only, the search returns npos, and substr would throw on it; the minimum
    // turns that into an empty view.
    return text.substr(std::min(text.size(), text.find_first_not_of(" \t\r\n")));
}

// Text without its UTF-8 byte order mark and leading blanks.
std::string_view textStart(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return skipBlanks(text);
}

// {"app": "Ardel", as the project writer begins every file.
bool isProjectHead(std::string_view text) {
    // Walks the opening tokens without parsing the JSON, so blanks between them are allowed but
    // "app" must be the first key.
    text = textStart(text);
    if (!text.starts_with('{'))
        return false;
    text = skipBlanks(text.substr(1));
    if (!text.starts_with("\"app\""))
        return false;
    text = skipBlanks(text.substr(5));
    return text.starts_with(':') && skipBlanks(text.substr(1)).starts_with("\"Ardel\"");
}

bool isWebVttHead(std::string_view text) {
    text = textStart(text);
    // The signature must stand alone: "WEBVTT" and "WEBVTT - title" pass, "WEBVTTX" does not. The
    // size test comes first, so the seventh character is read only if there is one.
    return text.starts_with("WEBVTT") &&
           (text.size() == 6 || std::string_view(" \t\r\n").find(text[6]) != std::string_view::npos);
}

const char* kindName(FileKind kind) {
    switch (kind) {
        case FileKind::project:
            return "an Ardel project";
        case FileKind::subRip:
            return "a SubRip caption file";
        case FileKind::webVtt:
            return "a WebVTT caption file";
        case FileKind::movie:
            return "an MP4 or QuickTime movie";
        case FileKind::wav:
            return "a WAV file";
        case FileKind::gif:
            return "a GIF file";
        case FileKind::png:
            break;
    }
    return "a PNG file";
}

bool sniffedAs(const String& path, std::initializer_list<std::string_view> extensions) {
    const String found = sniffMedia(path).extension;
    return std::find(extensions.begin(), extensions.end(), found.toStringView()) != extensions.end();
}

}  // namespace

String withExtension(const String& path, std::string_view extension, bool exactCase) {
    const std::string_view text = path.toStringView();
    // Only the part after the last slash is searched, so the dot in "v1.2/cut" is not taken for an
    // extension.
    const std::string_view leaf = text.substr(text.find_last_of('/') + 1);
    const std::size_t dot = leaf.find_last_of('.');
    if (dot != std::string_view::npos) {
        const String given(leaf.substr(dot));
        if (exactCase ? given.toStringView() == extension : given.compareIgnoreCase(extension) == 0)
            return path;
    }
    // The extension is added, never swapped: "cut.mov" with ".mp4" becomes "cut.mov.mp4".
    return String(fmt::format("{}{}", text, extension));
}

bool holdsKind(const String& path, FileKind kind) {
    switch (kind) {
        case FileKind::project:
            return isProjectHead(head(path));
        case FileKind::webVtt:
            return isWebVttHead(head(path));
        case FileKind::subRip:
            // A WebVTT head is ruled out first, so that such a file does not count as SubRip just
            // because the caption loader can read it.
            return !isWebVttHead(head(path)) && loadCaptions(morvel::File(path), kAnyRate).succeeded();
        case FileKind::movie:
            return sniffedAs(path, {"mp4", "mov", "m4a"});
        case FileKind::wav:
            return sniffedAs(path, {"wav"});
        case FileKind::gif:
            return sniffedAs(path, {"gif"});
        case FileKind::png:
            break;
    }
    return sniffedAs(path, {"png"});
}

void refuseOtherKind(const String& path, FileKind kind) {
    std::error_code error;
    const auto status = std::filesystem::status(path.toStdString(), error);
    if (error || status.type() == std::filesystem::file_type::not_found)
        return;  // nothing there (or nothing this user can see): the writer makes the file
    // Folders and devices are refused before the size or content is looked at.
    if (status.type() != std::filesystem::file_type::regular)
        throw ToolError(fmt::format("Will not replace {}: it is not a regular file", path.toStringView()));
    // An empty file has no content to lose, so any kind may replace it. If the size cannot be
    // read, the content check below decides.
    if (std::filesystem::file_size(path.toStdString(), error) == 0 && !error)
        return;
    if (!holdsKind(path, kind))
        throw ToolError(fmt::format("Will not replace {}: it is not {}", path.toStringView(), kindName(kind)));
}

}  // namespace ardel::mcp
