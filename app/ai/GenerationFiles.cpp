/*
 * Names and stores generated media. fileStem turns free text into a name part, and saveGenerated
 * claims an unused file name with it, writes the bytes, then puts a JSON description beside them.
 * A failed write removes the claimed file, so its name is free again.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "app/ai/Generation.h"
#include "app/base/Language.h"
#include "framework/core/JSON.h"
#include "framework/core/Unicode.h"
#include "framework/system/WriteAll.h"

namespace ardel::gen {

using morvel::String;
using morvel::Var;

namespace {

// The length of the well-formed UTF-8 sequence at the offset when it encodes a printable
// character beyond ASCII (no C1 control); 0 for anything else.
std::size_t printableSequence(std::string_view text, std::size_t offset) {
    if (static_cast<unsigned char>(text[offset]) < 0x80)
        return 0;
    // Moved past the sequence by the decoder; the difference from offset is the length.
    std::size_t next = offset;
    const char32_t c = morvel::unicode::decodeUTF8(text, next);
    // A replacement character really present in the text takes three bytes, so a step of one byte
    // marks malformed input.
    const bool malformed = c == morvel::unicode::kReplacementCharacter && next - offset == 1;
    return malformed || c < 0xA0 ? 0 : next - offset;
}

// Plain ranges, so the result does not depend on the locale as isalnum does.
bool isAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

String localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return String(std::string_view(text, length));
}

}  // namespace

// Runs of other characters become one hyphen, and none is put at either end: "Hello, world!" gives
// "Hello-world". Slashes and dots count as separators too, so text cannot name another folder. The
// limit counts kept characters, not bytes or hyphens.
String fileStem(std::string_view text, std::string_view fallback) {
    std::string stem;
    int kept = 0;
    bool separated = false;
    std::size_t i = 0;
    while (i < text.size() && kept < kMaxStemCharacters) {
        const std::size_t length = isAsciiAlphanumeric(text[i]) ? 1 : printableSequence(text, i);
        if (length == 0) {
            separated = true;
            ++i;
            continue;
        }
        if (separated && !stem.empty())
            stem += '-';
        separated = false;
        stem.append(text.substr(i, length));
        ++kept;
        i += length;
    }
    return String(stem.empty() ? std::string(fallback) : std::move(stem));
}

morvel::Result<morvel::File> saveGenerated(const morvel::File& folder, std::string_view stem,
                                           std::string_view extension, const std::vector<std::uint8_t>& bytes,
                                           const Var& metadata) {
    using Out = morvel::Result<morvel::File>;
    folder.createDirectory();
    // O_EXCL takes a name only while no one holds it, so neither an earlier result nor a
    // racing writer is ever overwritten.
    morvel::File candidate;
    int fd = -1;
    // Tries "a.png", then "a-2.png", "a-3.png" and so on.
    for (int n = 1; n <= kMaxFileNumber; ++n) {
        const std::string name =
            n == 1 ? fmt::format("{}.{}", stem, extension) : fmt::format("{}-{}.{}", stem, n, extension);
        candidate = folder.getChildFile(name);
        fd = ::open(candidate.getFullPathName().toStdString().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another number; a missing folder or denied access would fail
        // for each of them.
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Out::fail(trf("Could not write {}", candidate.getFileName().toStringView()));
    const bool written = morvel::writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // close comes first in the test so that the descriptor is released even after a failed write.
    if (::close(fd) != 0 || !written) {
        candidate.deleteFile();
        return Out::fail(trf("Could not write {}", candidate.getFileName().toStringView()));
    }
    // Cloned because a Var shares its object: "created" would otherwise appear in the caller's
    // metadata.
    Var sidecar = metadata.isObject() ? metadata.clone() : Var::object();
    sidecar.setProperty("created", localTimeNow());
    morvel::JSON::FormatOptions options;
    options.layout = morvel::JSON::Layout::indented;
    // Keeps the media extension, so "a.png" and "a.mp4" have separate descriptions, "a.png.json"
    // and "a.mp4.json".
    morvel::File(candidate.getFullPathName() + ".json")
        .replaceWithText(morvel::JSON::toString(sidecar, options).toStringView());
    return Out::ok(candidate);
}

}  // namespace ardel::gen
