#include "framework/system/linux/SystemFacts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <utility>

namespace morvel::platform {

namespace {

// Enough for the first processor block of /proc/cpuinfo and for every small /sys file.
constexpr std::size_t kSmallFileBytes = 64 * 1024;
// Enough for every processor's block of /proc/cpuinfo on the largest machines.
constexpr std::size_t kCpuInfoBytes = std::size_t(16) << 20;

std::string_view trimmed(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// The text up to the first separator (or all of it), taken off the front of text.
std::string_view takePiece(std::string_view& text, char separator) {
    const auto end = text.find(separator);
    const std::string_view piece = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return piece;
}

// A non-negative decimal number of a small /sys file, -1 when it does not read as one.
long long readNumber(const std::string& path) {
    const std::string text(trimmed(readKernelFile(path, 64)));
    if (text.empty())
        return -1;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == '\0' ? value : -1;
}

// Distinct ("physical id", "core id") pairs of /proc/cpuinfo, which lists the online
// processors; empty where the file has no such fields (most architectures but x86).
std::set<std::pair<long long, long long>> cpuInfoCores(std::string_view cpuInfo) {
    std::set<std::pair<long long, long long>> cores;
    long long package = 0;
    while (!cpuInfo.empty()) {
        const std::string_view line = takePiece(cpuInfo, '\n');
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, colon));
        const std::string value(trimmed(line.substr(colon + 1)));
        if (key == "physical id")
            package = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "core id")
            cores.emplace(package, std::strtoll(value.c_str(), nullptr, 10));
    }
    return cores;
}

}  // namespace

std::string readKernelFile(const std::string& path, std::size_t maxBytes, std::string_view until) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < maxBytes && (until.empty() || bytes.find(until) == std::string::npos)) {
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, maxBytes - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return bytes;
}

std::string kernelRelease() {
    utsname names{};
    return uname(&names) == 0 ? std::string(names.release) : std::string();
}

std::string machineName() {
    utsname names{};
    return uname(&names) == 0 ? std::string(names.machine) : std::string();
}

std::string cpuInfoValue(std::string_view cpuInfo, std::string_view field) {
    const auto blockEnd = cpuInfo.find("\n\n");
    if (blockEnd != std::string_view::npos)
        cpuInfo = cpuInfo.substr(0, blockEnd);
    while (!cpuInfo.empty()) {
        const std::string_view line = takePiece(cpuInfo, '\n');
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == field)
            return std::string(trimmed(line.substr(colon + 1)));
    }
    return {};
}

std::string cpuInfoField(std::string_view field) {
    // The first processor's block, which an empty line ends, holds the fields; it is read once,
    // since the kernel measures the processor's clock for every read.
    static const std::string firstBlock = readKernelFile("/proc/cpuinfo", kSmallFileBytes, "\n\n");
    return cpuInfoValue(firstBlock, field);
}

std::int64_t memInfoKilobytes(std::string_view memInfo, std::string_view field) {
    std::size_t pos = 0;
    while (pos < memInfo.size()) {
        const auto lineEnd = std::min(memInfo.find('\n', pos), memInfo.size());
        const std::string_view line = memInfo.substr(pos, lineEnd - pos);
        pos = lineEnd + 1;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || line.substr(0, colon) != field)
            continue;
        const std::string value(trimmed(line.substr(colon + 1)));
        char* end = nullptr;
        errno = 0;
        const long long kb = std::strtoll(value.c_str(), &end, 10);
        if (errno != 0 || end == value.c_str() || kb < 0)
            return -1;
        return kb;
    }
    return -1;
}

std::int64_t totalMemoryBytes() {
    const auto kb = memInfoKilobytes(readKernelFile("/proc/meminfo", kSmallFileBytes), "MemTotal");
    return kb < 0 ? 0 : kb * 1024;
}

std::string dmiField(const char* name) {
    return std::string(trimmed(readKernelFile(std::string("/sys/class/dmi/id/") + name, 256)));
}

std::string deviceTreeModel() {
    return std::string(trimmed(readKernelFile("/proc/device-tree/model", 256)));
}

int cpuListCount(std::string_view list) {
    list = trimmed(list);
    long long count = 0;
    while (!list.empty()) {
        const std::string_view item = takePiece(list, ',');
        const auto dash = item.find('-');
        const auto number = [](std::string_view digits) -> long long {
            if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
                return -1;
            return std::strtoll(std::string(digits).c_str(), nullptr, 10);
        };
        const long long first = number(item.substr(0, dash));
        const long long last = dash == std::string_view::npos ? first : number(item.substr(dash + 1));
        if (first < 0 || last < first)
            return -1;
        count += last - first + 1;
        if (count > INT_MAX)
            return -1;
    }
    return int(count);
}

int physicalCoreCount() {
    // The first processor's block names its package's cores; when that package holds every
    // online processor, that is the machine's count. Reading all of /proc/cpuinfo would make the
    // kernel measure each processor's clock in turn.
    const std::string perPackage = cpuInfoField("cpu cores");
    const int online = cpuListCount(readKernelFile("/sys/devices/system/cpu/online", 4096));
    if (!perPackage.empty() && online > 0 &&
        cpuListCount(readKernelFile("/sys/devices/system/cpu/cpu0/topology/package_cpus_list", 4096)) == online) {
        const long long cores = std::strtoll(perPackage.c_str(), nullptr, 10);
        if (cores > 0 && cores <= online)
            return int(cores);
    }
    // Several packages: one read of /proc/cpuinfo where it has the pairs, rather than three /sys
    // files a processor.
    if (const auto cores = cpuInfoCores(readKernelFile("/proc/cpuinfo", kCpuInfoBytes)); !cores.empty())
        return static_cast<int>(cores.size());
    const std::string base = "/sys/devices/system/cpu/";
    DIR* dir = opendir(base.c_str());
    if (dir == nullptr)
        return 0;
    std::set<std::pair<long long, long long>> cores;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() < 4 || !name.starts_with("cpu") ||
            name.find_first_not_of("0123456789", 3) != std::string_view::npos)
            continue;
        const std::string cpu = base + std::string(name);
        if (readNumber(cpu + "/online") == 0)
            continue;  // offline (cpu0 usually has no such file: it is always online)
        const long long package = readNumber(cpu + "/topology/physical_package_id");
        const long long core = readNumber(cpu + "/topology/core_id");
        if (core >= 0)
            cores.emplace(package, core);
    }
    closedir(dir);
    return static_cast<int>(cores.size());
}

std::int64_t cpuMaxFrequencyKilohertz() {
    const long long khz = readNumber("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    return khz > 0 ? khz : 0;
}

double bootTimeSeconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string procSysPath(std::string_view key) {
    if (key.empty())
        return {};
    std::string path = "/proc/sys/";
    std::size_t partStart = path.size();
    const auto partIsBad = [&] {
        const std::string_view part = std::string_view(path).substr(partStart);
        return part.empty() || part == "." || part == "..";
    };
    for (const char c : key) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (plain) {
            path += c;
        } else if (c == '/') {
            path += '.';
        } else if (c == '.') {
            if (partIsBad())
                return {};
            path += '/';
            partStart = path.size();
        } else {
            return {};
        }
    }
    return partIsBad() ? std::string() : path;
}

}  // namespace morvel::platform
