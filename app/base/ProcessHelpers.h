#pragma once
// Small process facts for autosave recovery: an autosave records the id of the process that
// wrote it, and a later run asks whether that process still runs.
#include <cstdint>
#include <string_view>

namespace ardel {

// This process's id.
std::int64_t currentProcessId();

// True when the id is above 0 and a signal-0 probe of it succeeds. A process that exists but
// may not be signalled by this user counts as not running.
bool processIsRunning(std::int64_t processId);

// Sets the variable for this process, replacing a value it has; false when the name is
// refused (empty or containing "=").
bool setEnvironmentVariable(std::string_view name, std::string_view value);

}  // namespace ardel
