/*
 * Answers questions about the machine, the user and the process from libc calls, the environment
 * and the platform helpers. Most answers have a substitute for when the first source gives
 * nothing, such as a second source, an empty string or a count of one. The text cutting sits in
 * the detail functions, apart from the reading; language and region are both cut from the one name
 * that localeName picks. Nothing is stored in this code, so a changed environment variable shows
 * in the next call.
 */
#include "framework/system/SystemStats.h"

#include "framework/core/CpuFeatures.h"
#include "framework/system/linux/SystemFacts.h"

#include <pwd.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace morvel {

namespace {

// The password entry of this user, with its strings in `buffer`; null when there is none.
passwd* ownPasswordEntry(passwd& entry, std::vector<char>& buffer) {
    // sysconf gives -1 when the system names no size, hence the 16384.
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.resize(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd* result = nullptr;
    // ERANGE means the strings did not fit. The buffer doubles up to 1 MiB: from 16384 that takes
    // six steps, and the last size is still tried. The result points into entry and buffer, so the
    // caller must keep both alive while using it.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return result;
}

// "C", "POSIX" and forms with a codeset such as "C.UTF-8" name no language. The dot is required
// after the prefix, so a longer name that merely starts with C still counts.
bool isMeaningfulLocale(std::string_view value) {
    if (value.empty())
        return false;
    for (const std::string_view neutral : {"C", "POSIX"})
        if (value == neutral ||
            (value.starts_with(neutral) && value.size() > neutral.size() && value[neutral.size()] == '.'))
            return false;
    return true;
}

}  // namespace

namespace detail {

String computerNameOf(std::string_view hostName) {
    constexpr std::string_view suffix = ".local";
    // "studio.local" becomes "studio"; a bare ".local" is kept, since cutting it would leave
    // nothing.
    if (hostName.size() > suffix.size() && hostName.ends_with(suffix))
        hostName.remove_suffix(suffix.size());
    return String(hostName);
}

String fullNameOf(std::string_view gecos) {
    // The full name is the first comma-separated part: "Sound Desk,Room 4" gives "Sound Desk".
    // Without a comma the whole text is taken.
    return String(gecos.substr(0, gecos.find(',')));
}

// Cuts at the first separator of any kind: "de_AT.UTF-8" gives "de".
String languageOf(std::string_view locale) {
    return String(locale.substr(0, locale.find_first_of("-_.@")));
}

String regionOf(std::string_view locale) {
    // Only the part before the codeset and modifier names a region.
    const std::string_view head = locale.substr(0, locale.find_first_of(".@"));
    // "de_AT.UTF-8" has the head "de_AT" and gives "AT". Searching the whole of "de.UTF-8" would
    // find the codeset's hyphen and give "8"; its head "de" has no separator, so the region is
    // empty.
    const auto separator = head.find_first_of("-_");
    return separator == std::string_view::npos ? String() : String(head.substr(separator + 1));
}

}  // namespace detail

int SystemStats::getOperatingSystemType() {
    return 0;
}

String SystemStats::getOperatingSystemName() {
    const std::string release = platform::kernelRelease();
    return String("Linux ") + (release.empty() ? std::string("?") : release);
}

String SystemStats::getComputerName() {
    char buffer[256] = {};
    // One byte less than the buffer is offered, so the final zero stays even if a long name is cut
    // without one.
    if (gethostname(buffer, 255) != 0)
        return {};
    return detail::computerNameOf(buffer);
}

String SystemStats::getUserName() {
    passwd entry;
    std::vector<char> buffer;
    if (const passwd* pw = ownPasswordEntry(entry, buffer); pw != nullptr && pw->pw_name != nullptr)
        return String(pw->pw_name);
    return getEnvironmentVariable("USER").value_or(String());
}

String SystemStats::getFullUserName() {
    passwd entry;
    std::vector<char> buffer;
    if (const passwd* pw = ownPasswordEntry(entry, buffer); pw != nullptr && pw->pw_gecos != nullptr) {
        String full = detail::fullNameOf(pw->pw_gecos);
        // Many accounts leave this field empty; the login name then stands in.
        if (full.isNotEmpty())
            return full;
    }
    return getUserName();
}

// A variable that is set but empty gives an empty string, while an unset one gives nothing. The
// name is copied because getenv needs a terminating zero, which a string_view does not promise.
std::optional<String> SystemStats::getEnvironmentVariable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    return String(value);
}

// The 1 replaces an existing value. The environment belongs to the whole process, so no other
// thread may be reading it during this call.
bool SystemStats::setEnvironmentVariable(std::string_view name, std::string_view value) {
    return setenv(std::string(name).c_str(), std::string(value).c_str(), 1) == 0;
}

String SystemStats::getDeviceDescription() {
    std::string model = platform::dmiField("product_name");
    if (model.empty())
        model = platform::deviceTreeModel();
    return String(std::move(model));
}

String SystemStats::getDeviceManufacturer() {
    return String(platform::dmiField("sys_vendor"));
}

String SystemStats::getUserLanguage() {
    return detail::languageOf(localeName());
}

String SystemStats::getUserRegion() {
    return detail::regionOf(localeName());
}

int SystemStats::getNumCpus() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

int SystemStats::getNumUsableCpus() {
    // A cpu_set_t holds CPU_SETSIZE processors; the kernel refuses a set smaller than its own.
    for (int capacity = CPU_SETSIZE; capacity <= (1 << 20); capacity *= 2) {
        // Memory from CPU_ALLOC must go back through CPU_FREE, hence the custom deleter.
        const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(capacity),
                                                                   [](cpu_set_t* p) { CPU_FREE(p); });
        if (set == nullptr)
            break;
        const std::size_t size = CPU_ALLOC_SIZE(capacity);
        // Pid 0 asks about the calling thread, so the count follows that thread's affinity mask.
        if (sched_getaffinity(0, size, set.get()) == 0) {
            const int count = CPU_COUNT_S(size, set.get());
            return count > 0 ? count : getNumCpus();
        }
        if (errno != EINVAL)
            break;
    }
    return getNumCpus();
}

int SystemStats::getNumPhysicalCpus() {
    const int cores = platform::physicalCoreCount();
    return cores > 0 ? cores : getNumCpus();
}

String SystemStats::getCpuArchitecture() {
    return String(platform::machineName());
}

// The CPU's own names where it gives them: each read of /proc/cpuinfo makes the kernel measure
// a processor's clock first.
String SystemStats::getCpuVendor() {
    const std::string& vendor = cpuIdentity().vendor;
    return String(vendor.empty() ? platform::cpuInfoField("vendor_id") : vendor);
}

String SystemStats::getCpuModel() {
    const std::string& brand = cpuIdentity().brand;
    return String(brand.empty() ? platform::cpuInfoField("model name") : brand);
}

int SystemStats::getCpuSpeedInMegahertz() {
    // 3600000 kHz gives 3600. Otherwise the "cpu MHz" text is rounded, 2893.7 to 2894.
    if (const auto khz = platform::cpuMaxFrequencyKilohertz(); khz > 0)
        return static_cast<int>(khz / 1000);
    const std::string mhz = platform::cpuInfoField("cpu MHz");
    const double value = mhz.empty() ? 0.0 : std::strtod(mhz.c_str(), nullptr);
    // strtod also accepts "nan" and "inf", and the upper bound keeps the value within an int. Zero
    // means the speed is unknown.
    return std::isfinite(value) && value > 0 && value < 1e9 ? static_cast<int>(std::lround(value)) : 0;
}

bool SystemStats::hasSSE2() {
    return cpuFeatures().sse2;
}

bool SystemStats::hasAVX() {
    return cpuFeatures().avx;
}

bool SystemStats::hasAVX2() {
    return cpuFeatures().avx2;
}

bool SystemStats::hasNeon() {
#if defined(__aarch64__) || defined(__ARM_NEON)
    // Settled when the program is compiled, not by asking the processor.
    return true;
#else
    return false;
#endif
}

std::int64_t SystemStats::getMemorySizeInMegabytes() {
    // Whole mebibytes, rounded down.
    return platform::totalMemoryBytes() / (1024 * 1024);
}

std::int64_t SystemStats::getPageSize() {
    return sysconf(_SC_PAGESIZE);
}

double SystemStats::getUptimeSeconds() {
    return platform::bootTimeSeconds();
}

int SystemStats::getProcessId() {
    return static_cast<int>(getpid());
}

String sysctlString(std::string_view key) {
    const std::string path = platform::procSysPath(key);
    if (path.empty())
        return {};
    std::string text = platform::readKernelFile(path, 64 * 1024);
    // The text is cut at the first zero before the newline is looked for, so "6.1\n\0" also ends
    // as "6.1". Only one trailing newline is removed.
    if (const auto zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return String(std::move(text));
}

// Neutral or empty values are passed over, so LC_ALL=C with LANG=de_DE.UTF-8 gives "de_DE.UTF-8".
// With no usable variable, "en_US" makes the language "en" and the region "US".
String localeName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && isMeaningfulLocale(value))
            return String(value);
    }
    return String("en_US");
}

}  // namespace morvel
