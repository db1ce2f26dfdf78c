// Linked into every fuzz target, libFuzzer's and the replaying one alike: before anything else
// runs, HOME becomes a fresh private folder and every variable that would place a file
// elsewhere goes, so that what a target saves, remembers or logs (a recent-projects list, an
// autosave, a preset file) never lands in the real user's folders. The folder goes at exit.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kPlacedElsewhere[] = {
    "XDG_CONFIG_HOME",     "XDG_CACHE_HOME",     "XDG_STATE_HOME",      "XDG_DATA_HOME",      "ARDEL_AI_FILE",
    "ARDEL_AI_WORK_DIR",   "ARDEL_AUTOSAVE_DIR", "ARDEL_CACHE_DIR",     "ARDEL_CAPTURE_DIR",  "ARDEL_DOWNLOAD_DIR",
    "ARDEL_GENERATED_DIR", "ARDEL_LOG_FILE",     "ARDEL_MCP_PORT_FILE", "ARDEL_PRESETS_FILE", "ARDEL_RECENT_FILE",
};

class PrivateHome {
public:
    PrivateHome() {
        char pattern[] = "/tmp/ardel-fuzz-home-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            ::abort();
        folder_ = pattern;
        ::setenv("HOME", pattern, 1);
        for (const char* name : kPlacedElsewhere)
            ::unsetenv(name);
    }
    ~PrivateHome() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
};

// Before the constructors of other files, which may already ask where the settings live.
__attribute__((init_priority(101))) PrivateHome home;

}  // namespace
