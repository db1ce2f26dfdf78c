#include "framework/system/SystemStats.h"
#include "framework/system/linux/SystemFacts.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>

using morvel::String;
using morvel::SystemStats;

namespace {

// Sets (or unsets) environment variables for a scope and puts the old values back.
class EnvironmentScope {
public:
    void set(const char* name, const char* value) {
        if (!saved.count(name)) {
            const char* old = std::getenv(name);
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentScope() {
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved;
};

// The facts as Python and util-linux see them, one "key=value" a line.
constexpr const char* kFacts = "framework/system/system_facts.py";

std::map<std::string, std::string> referenceFacts() {
    const auto result = ardel::test::runPythonScript(kFacts);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::map<std::string, std::string> facts;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            facts[line.substr(0, eq)] = line.substr(eq + 1);
    return facts;
}

TEST(SystemStats, FactsMatchWhatPythonAndLscpuSee) {
    ASSERT_TRUE(ardel::test::haveProgram("lscpu"));
    auto facts = referenceFacts();
    EXPECT_EQ(SystemStats::getOperatingSystemType(), 0);
    EXPECT_EQ(SystemStats::getOperatingSystemName(), "Linux " + facts["release"]);
    EXPECT_EQ(SystemStats::getCpuArchitecture(), facts["machine"]);
    EXPECT_EQ(SystemStats::getComputerName(), morvel::detail::computerNameOf(facts["host"]));
    EXPECT_EQ(SystemStats::getUserName(), facts["user"]);
    const String full = morvel::detail::fullNameOf(facts["gecos"]);
    EXPECT_EQ(SystemStats::getFullUserName(), full.isEmpty() ? String(facts["user"]) : full);

    EXPECT_EQ(SystemStats::getNumCpus(), std::stoi(facts["cpus"]));
    EXPECT_EQ(SystemStats::getNumUsableCpus(), std::stoi(facts["usable"]));
    EXPECT_EQ(SystemStats::getNumPhysicalCpus(), std::stoi(facts["cores"]));
    EXPECT_EQ(SystemStats::getPageSize(), std::stoll(facts["pagesize"]));
    EXPECT_NEAR(double(SystemStats::getMemorySizeInMegabytes()), std::stod(facts["memory"]), 1.0);
    EXPECT_NEAR(SystemStats::getUptimeSeconds(), std::stod(facts["uptime"]), 5.0);
    EXPECT_EQ(SystemStats::getProcessId(), std::stoi(facts["parent"]));

    EXPECT_EQ(SystemStats::getCpuVendor(), facts["vendor"]);
    EXPECT_EQ(SystemStats::getCpuModel(), facts["model"]);
    EXPECT_EQ(SystemStats::hasSSE2(), facts["sse2"] == "1");
    EXPECT_EQ(SystemStats::hasAVX(), facts["avx"] == "1");
    EXPECT_EQ(SystemStats::hasAVX2(), facts["avx2"] == "1");
    EXPECT_EQ(SystemStats::hasNeon(), facts["machine"] == "aarch64");
    EXPECT_GE(SystemStats::getCpuSpeedInMegahertz(), 0);

    EXPECT_EQ(SystemStats::getDeviceManufacturer(), facts["vendorname"]);
    if (!facts["product"].empty()) {
        EXPECT_EQ(SystemStats::getDeviceDescription(), facts["product"]);
    }
}

// The usable count follows the affinity (as taskset sets it), where the online count stays.
TEST(SystemStats, UsableCpusFollowTheAffinity) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &fewer);
            ++kept;
        }
    const int online = SystemStats::getNumCpus();
    ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
    const int usable = SystemStats::getNumUsableCpus();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usable, kept);
    EXPECT_EQ(SystemStats::getNumCpus(), online);
    EXPECT_EQ(SystemStats::getNumUsableCpus(), CPU_COUNT(&all));
}

TEST(SystemStats, HostAndFullNames) {
    const std::pair<const char*, const char*> hosts[] = {{"Studio.local", "Studio"},
                                                         {".local", ".local"},
                                                         {"x.local", "x"},
                                                         {"Studio", "Studio"},
                                                         {"Studio.localdomain", "Studio.localdomain"},
                                                         {"", ""}};
    for (const auto& [host, name] : hosts)
        EXPECT_EQ(morvel::detail::computerNameOf(host), name) << host;

    const std::pair<const char*, const char*> gecos[] = {
        {"Ada Lovelace,Room 1,555,", "Ada Lovelace"}, {",,,", ""}, {"", ""}, {"Plain", "Plain"}};
    for (const auto& [field, name] : gecos)
        EXPECT_EQ(morvel::detail::fullNameOf(field), name) << field;
}

TEST(SystemStats, EnvironmentVariables) {
    EnvironmentScope scope;
    scope.set("ARDEL_TEST_EMPTY", "");
    scope.set("ARDEL_TEST_UNSET", nullptr);
    EXPECT_EQ(SystemStats::getEnvironmentVariable("ARDEL_TEST_EMPTY"), std::optional<String>(String()));
    EXPECT_EQ(SystemStats::getEnvironmentVariable("ARDEL_TEST_UNSET"), std::nullopt);

    scope.set("ARDEL_TEST_SET", nullptr);
    EXPECT_TRUE(SystemStats::setEnvironmentVariable("ARDEL_TEST_SET", "türkçe"));
    EXPECT_EQ(SystemStats::getEnvironmentVariable("ARDEL_TEST_SET"), std::optional<String>("türkçe"));
    EXPECT_TRUE(SystemStats::setEnvironmentVariable("ARDEL_TEST_SET", "again"));
    EXPECT_EQ(SystemStats::getEnvironmentVariable("ARDEL_TEST_SET"), std::optional<String>("again"));
    EXPECT_FALSE(SystemStats::setEnvironmentVariable("BAD=NAME", "x"));
    EXPECT_FALSE(SystemStats::setEnvironmentVariable("", "x"));
}

TEST(SystemStats, LocaleLanguageAndRegion) {
    struct Case {
        const char *all, *messages, *lang;
        const char *locale, *language, *region;
    };
    const Case cases[] = {
        {nullptr, nullptr, "tr_TR.UTF-8", "tr_TR.UTF-8", "tr", "TR"},
        {"C.UTF-8", nullptr, "de_DE", "de_DE", "de", "DE"},
        {nullptr, nullptr, nullptr, "en_US", "en", "US"},
        {"", "POSIX", "fr_CA", "fr_CA", "fr", "CA"},
        {"POSIX.UTF-8", "C", "", "en_US", "en", "US"},
        {"Czech", nullptr, nullptr, "Czech", "Czech", ""},
        {nullptr, "sr_RS@latin", "tr_TR", "sr_RS@latin", "sr", "RS"},
        {nullptr, nullptr, "en", "en", "en", ""},
        {nullptr, nullptr, "pt-BR", "pt-BR", "pt", "BR"},
        {nullptr, nullptr, "en.UTF_8", "en.UTF_8", "en", ""},  // a "_" in the codeset is no region
        {nullptr, nullptr, "CA_ES", "CA_ES", "CA", "ES"},      // begins with C, but is not C
    };
    for (const auto& c : cases) {
        EnvironmentScope scope;
        scope.set("LC_ALL", c.all);
        scope.set("LC_MESSAGES", c.messages);
        scope.set("LANG", c.lang);
        EXPECT_EQ(morvel::localeName(), c.locale) << c.locale;
        EXPECT_EQ(SystemStats::getUserLanguage(), c.language) << c.locale;
        EXPECT_EQ(SystemStats::getUserRegion(), c.region) << c.locale;
    }
}

TEST(SystemStats, SysctlKeysAreReadSafely) {
    EXPECT_EQ(morvel::sysctlString("kernel.osrelease"), "" + referenceFacts()["release"]);
    EXPECT_EQ(morvel::sysctlString("kernel.no_such_key"), "");

    const std::pair<const char*, const char*> paths[] = {
        {"kernel.osrelease", "/proc/sys/kernel/osrelease"},
        {"net.ipv4.conf.eth0/100.rp_filter", "/proc/sys/net/ipv4/conf/eth0.100/rp_filter"},
        {"", ""},
        {".kernel", ""},
        {"kernel.", ""},
        {"kernel..osrelease", ""},
        {"../../etc/passwd", ""},
        {"kernel./.", ""},  // a part that would read as ".."
        {"kernel.//", ""},
        {"kernel os", ""},
        {"kernel\n", ""},
    };
    for (const auto& [key, path] : paths)
        EXPECT_EQ(morvel::platform::procSysPath(key), path) << key;
}

TEST(SystemFacts, ParsersReadTheKernelsTextForms) {
    const char* cpuInfo =
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7 CPU @ 2.80GHz\n"
        "cpu MHz\t\t: 2800.000\nflags\t\t: fpu sse2\n\nprocessor\t: 1\nvendor_id\t: Other\nextra\t: only here\n";
    EXPECT_EQ(morvel::platform::cpuInfoValue(cpuInfo, "vendor_id"), "GenuineIntel");
    EXPECT_EQ(morvel::platform::cpuInfoValue(cpuInfo, "model name"), "Intel(R) Core(TM) i7 CPU @ 2.80GHz");
    EXPECT_EQ(morvel::platform::cpuInfoValue(cpuInfo, "cpu MHz"), "2800.000");
    EXPECT_EQ(morvel::platform::cpuInfoValue(cpuInfo, "extra"), "");  // the second block does not count
    EXPECT_EQ(morvel::platform::cpuInfoValue("", "vendor_id"), "");
    EXPECT_EQ(morvel::platform::cpuInfoValue("no colon here", "no colon here"), "");

    const std::pair<const char*, int> cpuLists[] = {
        {"0-14\n", 15}, {"0", 1},     {"0,2-3,8-11", 7},
        {"", 0},        {"3-1", -1},  {"0-", -1},
        {"a-b", -1},    {"0,,1", -1}, {"0-999999999,0-999999999,0-999999999", -1},
    };
    for (const auto& [list, count] : cpuLists)
        EXPECT_EQ(morvel::platform::cpuListCount(list), count) << list;

    const char* memInfo = "MemTotal:       16318480 kB\nMemFree:         1234 kB\nBad:  x kB\n";
    EXPECT_EQ(morvel::platform::memInfoKilobytes(memInfo, "MemTotal"), 16318480);
    EXPECT_EQ(morvel::platform::memInfoKilobytes(memInfo, "MemFree"), 1234);
    EXPECT_EQ(morvel::platform::memInfoKilobytes(memInfo, "Bad"), -1);
    EXPECT_EQ(morvel::platform::memInfoKilobytes(memInfo, "Mem"), -1);
    EXPECT_EQ(morvel::platform::memInfoKilobytes("", "MemTotal"), -1);
}

}  // namespace
