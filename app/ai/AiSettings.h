#pragma once
// The assistant's settings: which model provider it uses, whether each provider is reached
// over its HTTP API with a key or through its command-line agent, with what model, command,
// arguments and base URL, and the user's standing instructions. They live in "ai.json"
// (shared with the "generation" section, which save keeps); API keys live in the credential
// store, never in the file.
#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "framework/core/String.h"
#include "framework/core/StringArray.h"
#include "framework/system/File.h"

namespace ardel {

enum AiProvider : int32_t { Claude = 0, Codex = 1, Gemini = 2 };
enum class AiMode : int32_t { ApiKey = 0, LocalSession = 1 };

struct AiProviderSettings {
    AiMode mode = AiMode::LocalSession;
    morvel::String apiKey;   // empty: the provider's environment variable is used
    morvel::String model;    // empty: the provider's default model
    morvel::String cliPath;  // empty: the command-line agent is searched for
    morvel::String extraArgs;
    morvel::String baseUrl;  // empty: the provider's public API host
    morvel::String cloudProject;
};

struct AiSettings {
    static constexpr int kProviderCount = 3;
    // The largest settings file read; a bigger one reads as missing.
    static constexpr uint64_t kMaxFileBytes = 16 * 1024 * 1024;

    AiProvider provider = Claude;
    std::array<AiProviderSettings, kProviderCount> providers;
    morvel::String instructions;

    // Fixed facts of each provider; any value other than Claude and Codex answers as Gemini.
    static const char* providerName(int provider);
    static const char* cliName(int provider);
    static const char* defaultModel(int provider);
    static const char* apiKeyVariable(int provider);
    static const char* defaultBaseUrl(int provider);

    const AiProviderSettings& of(int provider) const;
    // The entered key, else the provider's environment variable (for Gemini also
    // GOOGLE_API_KEY); empty when none is known.
    morvel::String effectiveApiKey(int provider) const;
    morvel::String effectiveModel(int provider) const;
    // The command-line agent's full path, empty when not found: cliPath when it is an
    // executable regular file, else the first such file named after the command in PATH and
    // the usual install folders.
    morvel::String findCli(int provider) const;

    static morvel::StringArray knownModels(int provider, AiMode mode);
    // knownModels followed by the fetched names not already among them.
    static morvel::StringArray modelChoices(int provider, AiMode mode);

    // $ARDEL_AI_FILE when set and not empty, else "ai.json" in the application-data folder.
    static morvel::File file();
    // Never fails: a missing, unreadable or malformed file gives the defaults. Keys come from
    // the credential store, else from an "apiKey" an older file still holds.
    static AiSettings load(const morvel::File& path);
    // Keeps every other member of the file (in place), writes no key into it, and replaces it
    // through an owner-only sibling. False when the file or a key could not be stored; a
    // failed write leaves the old file as it was.
    bool save(const morvel::File& path) const;
};

// The provider's model list from its API (first page), filtered to chat models; the names are
// also added to the cache behind modelChoices. Empty with the reason in *error on failure.
// Once `cancel` (which must outlive the call) reads true, the request stops and fails with
// "cancelled"; without it a stalled provider is waited for up to the fetch's time-out.
morvel::StringArray fetchModels(const AiSettings& settings, int provider, morvel::String* error = nullptr,
                                const std::atomic<bool>* cancel = nullptr);

// Words of a command line as a small shell splits them: blanks separate, single and double
// quotes group, a backslash escapes only inside double quotes, no variables.
morvel::StringArray splitArguments(std::string_view text);

}  // namespace ardel
