#pragma once
// Where the assistant keeps the user's API keys: one entry per service ("claude", "codex",
// "gemini", ...). Keys are never logged; they leave the store only for the request header
// that carries them.
//
// The process's store is chosen at first use: the desktop's Secret Service when the session
// bus offers one, else an owner-only JSON file (0600, in a 0700 folder) beside the settings
// file, which holds the keys in the clear. Every call to the Secret Service is bounded
// (kCallTimeoutMs); a store that does not answer holds no entry. Keys read once are kept for
// the life of the process. The choice holds for the session bus and the settings file of that
// moment: a process whose environment names others (a test) gets a store chosen for them.
#include <memory>
#include <string_view>

#include "framework/core/String.h"
#include "framework/system/File.h"

namespace ardel {

class CredentialStore {
public:
    // The longest one call to the Secret Service may take before it is given up.
    static constexpr int kCallTimeoutMs = 2000;

    virtual ~CredentialStore() = default;

    // The key kept for the service; empty when none is kept or the store did not answer.
    virtual morvel::String read(std::string_view service) = 0;
    // Keeps the key, or removes the entry when the key is empty. False when the store refused
    // or did not answer in time.
    virtual bool write(std::string_view service, std::string_view key) = 0;
    // "secret service" or "file".
    virtual const char* kind() const = 0;

    // The process's store for its session bus and settings file (see above); safe from any thread.
    static CredentialStore& forProcess();

    // The owner-only file store rooted at the folder (made 0700 on first write).
    static std::unique_ptr<CredentialStore> makeFileStore(morvel::File folder);
    // The Secret Service over the session bus named by DBUS_SESSION_BUS_ADDRESS; null when no
    // bus is named or it has no Secret Service. A bus that does not answer gives a store whose
    // calls hold no entry.
    static std::unique_ptr<CredentialStore> makeSecretServiceStore();
};

}  // namespace ardel
