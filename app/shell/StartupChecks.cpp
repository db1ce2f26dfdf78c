/*
 * Turns plain facts about the machine and the start (free bytes, device names, file counts, an
 * endpoint) into a CheckResult. Most checks judge values handed to them; diskCheck touches the
 * file system itself and gets the free space through a probe, the role availableBytes fits. The
 * untranslated detail goes to checkLogLine and the text for the user to splashDetail, so each
 * message with words to translate is built twice. A failure becomes a warning result and the start
 * goes on.
 */
#include "app/shell/StartupChecks.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fmt/format.h>

#include "app/base/Language.h"

namespace ardel {

std::optional<std::uint64_t> availableBytes(const morvel::File& folder) {
    struct statvfs info {};
    if (::statvfs(folder.getFullPathName().toStdString().c_str(), &info) != 0)
        return std::nullopt;
    // Each factor is widened before the multiplication, so the product cannot wrap at 32 bits
    // where the fields are that narrow.
    return std::uint64_t{info.f_bavail} * std::uint64_t{info.f_frsize};
}

namespace {

// A fresh file of our own: a leftover or a planted link goes first (unlink never follows),
// and the open refuses whatever takes its place meanwhile.
bool canWriteIn(const morvel::File& folder) {
    const std::string path = folder.getChildFile(".write-test").getFullPathName().toStdString();
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

CheckResult warning(const char* detail) {
    return {false, detail, tr(detail)};
}

}  // namespace

// The folder is made first because both the write test and the probe need it to exist. A probe
// without an answer gives ok with no detail, not a warning.
CheckResult diskCheck(const morvel::File& folder, const FreeSpaceProbe& freeSpace) {
    const bool made = folder.createDirectory().wasOk();
    if (!made || !canWriteIn(folder))
        return warning("data folder not writable");
    const std::optional<std::uint64_t> bytes = freeSpace(folder);
    return bytes ? freeSpaceCheck(*bytes) : CheckResult{};
}

// The choice is made on bytes, not on the rounded figure: 1.5 * 2^30 bytes warns with "1.5 GB
// free", while exactly 2 * 2^30 passes with "2 GB free".
CheckResult freeSpaceCheck(std::uint64_t bytes) {
    const double gigabytes = static_cast<double>(bytes) / static_cast<double>(std::uint64_t{1} << 30);
    if (bytes < kLowDiskBytes)
        return {false, fmt::format("{:.1f} GB free", gigabytes), trf("{:.1f} GB free", gigabytes)};
    return {true, fmt::format("{:.0f} GB free", gigabytes), trf("{:.0f} GB free", gigabytes)};
}

CheckResult gpuCheck(bool available, const morvel::String& deviceName, const morvel::String& apiName) {
    if (!available)
        return warning("none, drawing on CPU");
    // Names stay untranslated in the log; the empty splashText makes splashDetail fall back to
    // detail.
    return {true, deviceName.isEmpty() ? apiName : deviceName, {}};
}

CheckResult videoEngineCheck(bool canWriteMovies) {
    return canWriteMovies ? CheckResult{true, "decode and encode", tr("decode and encode")} : warning("no export");
}

CheckResult audioDeviceCheck(bool deviceOpen, const morvel::String& description) {
    if (!deviceOpen)
        return warning("none, silent playback");
    return {true, description.upToFirstOccurrenceOf(" @ ", false, false), {}};
}

CheckResult mediaCheck(std::size_t files) {
    if (files == 0)
        return {};
    return {true, fmt::format("{} files", files), trf("{} files", files)};
}

CheckResult recoveryCheck(std::size_t recoveries, std::size_t files) {
    return recoveries > 0 && files == 0 ? warning("autosave found") : CheckResult{};
}

CheckResult mcpCheck(bool serverOn, const morvel::String& endpoint) {
    if (!serverOn)
        return {true, "off", tr("off")};
    if (endpoint.isEmpty())
        return warning("failed to start");
    const std::string text = endpoint.toStdString();
    // For "host:7000/mcp" the last colon is at 4 and the slash at 9, so 9 - 4 - 1 = 4 characters
    // give "port 7000". Without a slash the rest of the text is taken.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return {true, endpoint, {}};
    const std::size_t slash = text.find('/', colon + 1);
    const std::size_t length = slash == std::string::npos ? std::string::npos : slash - colon - 1;
    return {true, "port " + text.substr(colon + 1, length), {}};
}

std::string checkLogLine(const morvel::String& name, const CheckResult& result, double milliseconds) {
    return fmt::format("Startup check '{}': {}{}{} ({:.0f} ms)", name.toStdString(), result.ok ? "ok" : "WARNING",
                       result.detail.isEmpty() ? "" : " - ", result.detail.toStdString(), milliseconds);
}

morvel::String splashDetail(const CheckResult& result) {
    return result.splashText.isEmpty() ? tr(result.detail) : result.splashText;
}

}  // namespace ardel
