#pragma once
// The outcomes of the nine start-up checks: each reports ok or a warning, never a stop, with
// an untranslated detail for the log and a translated text for the splash.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/core/String.h"
#include "framework/system/File.h"

namespace ardel {

struct CheckResult {
    bool ok = true;             // false: a warning
    morvel::String detail;      // for the log, untranslated; may be empty
    morvel::String splashText;  // for the splash, translated; empty: tr(detail)
};

struct Check {
    morvel::String name;  // English; shown translated
    std::function<CheckResult()> run;
};

// Below this much free space on the data folder's volume the disk check warns.
inline constexpr std::uint64_t kLowDiskBytes = std::uint64_t{2} << 30;

// The bytes the file system lets this process use on the folder's volume; nothing when it
// cannot say.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const morvel::File& folder)>;
// statvfs: the blocks free to unprivileged users times the fragment size.
std::optional<std::uint64_t> availableBytes(const morvel::File& folder);

// Makes the folder, writes and removes ".write-test" in it (never through a link), then asks
// for the free space.
CheckResult diskCheck(const morvel::File& folder, const FreeSpaceProbe& freeSpace);
// "{:.1f} GB free" below kLowDiskBytes (a warning), else "{:.0f} GB free".
CheckResult freeSpaceCheck(std::uint64_t bytes);
CheckResult gpuCheck(bool available, const morvel::String& deviceName, const morvel::String& apiName);
CheckResult videoEngineCheck(bool canWriteMovies);
// The device's name: the description up to its first " @ ".
CheckResult audioDeviceCheck(bool deviceOpen, const morvel::String& description);
CheckResult mediaCheck(std::size_t files);
// A warning only for recoveries that the start will offer (no files given).
CheckResult recoveryCheck(std::size_t recoveries, std::size_t files);
// "off", "failed to start", or "port " and the endpoint's text after its last ':' up to '/'.
CheckResult mcpCheck(bool serverOn, const morvel::String& endpoint);

// "Startup check '{name}': ok|WARNING[ - detail] ({ms} ms)".
std::string checkLogLine(const morvel::String& name, const CheckResult& result, double milliseconds);
// What the splash shows beside the step.
morvel::String splashDetail(const CheckResult& result);

}  // namespace ardel
