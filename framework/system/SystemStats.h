#pragma once
// Facts about the operating system, the user, the locale and the hardware, and the
// environment. Everything is read afresh on each call; nothing is cached.
#include "framework/core/String.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvel {

class SystemStats {
public:
    SystemStats() = delete;

    // Always 0: the one kind of system this build knows (Linux).
    static int getOperatingSystemType();
    // "Linux " and the kernel release (for example "Linux 6.1.0-18-amd64"), or "Linux ?".
    static String getOperatingSystemName();
    // The host name, without a trailing ".local" when something precedes it.
    static String getComputerName();
    // The login name of the password entry, else $USER, else empty.
    static String getUserName();
    // The password entry's full name up to its first ","; getUserName when that is empty.
    static String getFullUserName();
    // Absent when not set; a set but empty variable gives an empty text.
    static std::optional<String> getEnvironmentVariable(std::string_view name);
    // setenv with overwriting; true on success.
    static bool setEnvironmentVariable(std::string_view name, std::string_view value);

    // The machine's model and maker from the firmware tables (DMI), or from the device tree's
    // model for the description; empty when neither is readable.
    static String getDeviceDescription();
    static String getDeviceManufacturer();

    // The locale name up to its first "-", "_", "." or "@" ("tr" of "tr_TR.UTF-8").
    static String getUserLanguage();
    // The part after the locale's first "-" or "_", up to "." or "@"; empty without one.
    static String getUserRegion();

    // Online hardware threads; at least 1.
    static int getNumCpus();
    // The hardware threads the calling thread may run on (the process's CPU affinity, as taskset
    // or a container's limit sets it, unless the thread changed its own): how many threads a
    // pool should start. getNumCpus when the affinity cannot be read.
    static int getNumUsableCpus();
    // Distinct cores of the online processors; getNumCpus when the topology is unreadable.
    static int getNumPhysicalCpus();
    // The kernel's machine name ("x86_64", "aarch64").
    static String getCpuArchitecture();
    // The first processor's vendor ("GenuineIntel") and model name from /proc/cpuinfo.
    static String getCpuVendor();
    static String getCpuModel();
    // The first processor's highest frequency, else its current one; 0 when unreadable.
    static int getCpuSpeedInMegahertz();
    static bool hasSSE2();
    static bool hasAVX();
    static bool hasAVX2();
    static bool hasNeon();
    // Total usable memory; 0 when unreadable.
    static std::int64_t getMemorySizeInMegabytes();
    static std::int64_t getPageSize();
    // Seconds since boot, suspended time included; 0 when unreadable.
    static double getUptimeSeconds();
    static int getProcessId();
};

// A text value of the kernel's sysctl interface (/proc/sys), its key written with dots
// ("kernel.osrelease"); the text ends at a zero byte and loses its final line feed. Empty
// for an unknown or malformed key or a failed read.
String sysctlString(std::string_view key);

// The first meaningful of LC_ALL, LC_MESSAGES and LANG (not empty, not C or POSIX with or
// without a codeset), else "en_US".
String localeName();

namespace detail {
// The computer name of a host name: a trailing ".local" goes when at least one byte precedes it.
String computerNameOf(std::string_view hostName);
// The full name of a password entry's comment field: the text before its first ",".
String fullNameOf(std::string_view gecos);
// The language and region parts of a locale name.
String languageOf(std::string_view locale);
String regionOf(std::string_view locale);
}  // namespace detail

}  // namespace morvel
