#pragma once
// Where Linux keeps the facts SystemStats reports: uname, /proc, /sys and the firmware's DMI
// tables. Every reader answers empty (or 0) when its source is missing or unreadable.
#include <cstdint>
#include <string>
#include <string_view>

namespace morvel::platform {

// The file's bytes, at most maxBytes of them; empty when it cannot be read. With `until`, the
// reading stops once the bytes hold it: the kernel formats files such as /proc/cpuinfo as they
// are read, so reading on costs what is not needed.
std::string readKernelFile(const std::string& path, std::size_t maxBytes, std::string_view until = {});

// uname's release and machine fields.
std::string kernelRelease();
std::string machineName();

// A field of the first processor's block of /proc/cpuinfo ("vendor_id", "model name"), as the
// block read first in the process gives it.
std::string cpuInfoField(std::string_view field);
// The value of "field<tab>: value" in the first processor block of such a text.
std::string cpuInfoValue(std::string_view cpuInfo, std::string_view field);

// MemTotal of /proc/meminfo in bytes.
std::int64_t totalMemoryBytes();
// The number in kB of "Field: <n> kB" of such a text, -1 when it is missing.
std::int64_t memInfoKilobytes(std::string_view memInfo, std::string_view field);

// /sys/class/dmi/id/<name>, trimmed.
std::string dmiField(const char* name);
// /proc/device-tree/model (boards without DMI), trimmed.
std::string deviceTreeModel();

// The processors of a kernel CPU list ("0-3,8-11", as /sys/devices/system/cpu/online holds),
// -1 when it does not read as one.
int cpuListCount(std::string_view list);
// Distinct (package, core) pairs of the online processors: from /proc/cpuinfo where it names
// them (x86), else from /sys/devices/system/cpu.
int physicalCoreCount();
// cpu0's highest frequency in kHz from cpufreq, 0 when it has none.
std::int64_t cpuMaxFrequencyKilohertz();

// CLOCK_BOOTTIME in seconds, 0 when unavailable.
double bootTimeSeconds();

// The /proc/sys path of a sysctl key: dots are folder separators and a "/" stands for a dot
// within a name (as sysctl(8) writes them). Empty for a key that is empty, holds other
// characters than letters, digits, "_", "-", ".", "/", or has an empty, "." or ".." part.
std::string procSysPath(std::string_view key);

}  // namespace morvel::platform
