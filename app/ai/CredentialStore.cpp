#include "app/ai/CredentialStore.h"

#include <list>
#include <map>
#include <mutex>
#include <string>

#include "app/ai/AiSettings.h"
#include "app/ai/PrivateFile.h"
#include "framework/core/JSON.h"
#include "framework/system/SystemStats.h"

namespace ardel {
namespace {

using morvel::String;

// Keys as one JSON object {"service": "key"} in "keys.json" of its folder.
class FileStore final : public CredentialStore {
public:
    explicit FileStore(morvel::File folder) : file_(folder.getChildFile("keys.json")) {}

    String read(std::string_view service) override {
        std::lock_guard lock(mutex_);
        return load()[service].toString();
    }
    bool write(std::string_view service, std::string_view key) override {
        std::lock_guard lock(mutex_);
        morvel::Var keys = load();
        if (key.empty() && !keys.hasProperty(service))
            return true;
        if (key.empty())
            keys.removeProperty(service);
        else
            keys.setProperty(service, String(std::string(key)));
        morvel::JSON::FormatOptions options;
        options.layout = morvel::JSON::Layout::indented;
        return writePrivateFile(file_, morvel::JSON::toString(keys, options).toStringView());
    }
    const char* kind() const override { return "file"; }

private:
    morvel::Var load() const {
        const auto text = file_.loadFileAsString(1 << 20);
        morvel::Var keys = text ? morvel::JSON::fromString(text->toStringView()) : morvel::Var();
        return keys.isObject() ? keys : morvel::Var::object();
    }

    morvel::File file_;
    std::mutex mutex_;
};

// Keys read once stay for the process; a write replaces the kept key when the store took it.
class CachedStore final : public CredentialStore {
public:
    explicit CachedStore(std::unique_ptr<CredentialStore> inner) : inner_(std::move(inner)) {}

    String read(std::string_view service) override {
        std::lock_guard lock(mutex_);
        const std::string name(service);
        if (auto found = keys_.find(name); found != keys_.end())
            return found->second;
        String key = inner_->read(service);
        keys_[name] = key;
        return key;
    }
    bool write(std::string_view service, std::string_view key) override {
        std::lock_guard lock(mutex_);
        const std::string name(service);
        if (auto found = keys_.find(name); found != keys_.end() && found->second.toStringView() == key)
            return true;
        if (!inner_->write(service, key))
            return false;
        keys_[name] = String(std::string(key));
        return true;
    }
    const char* kind() const override { return inner_->kind(); }

private:
    std::unique_ptr<CredentialStore> inner_;
    std::map<std::string, String> keys_;
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<CredentialStore> CredentialStore::makeFileStore(morvel::File folder) {
    return std::make_unique<FileStore>(std::move(folder));
}

CredentialStore& CredentialStore::forProcess() {
    // What the choice was made for. Both stay the same for a program's life; a test process
    // changes them from test to test, and each test then has a store of its own. The stores
    // chosen earlier stay, for the callers that still hold them.
    struct Chosen {
        std::string bus, folder;
        std::unique_ptr<CredentialStore> store;
    };
    static std::mutex mutex;
    static std::list<Chosen> chosen;
    const std::string bus =
        morvel::SystemStats::getEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").value_or(String()).toStdString();
    const morvel::File folder = AiSettings::file().getParentDirectory().getChildFile("ai-keys");
    const std::string folderName = folder.getFullPathName().toStdString();
    std::lock_guard lock(mutex);
    for (Chosen& earlier : chosen)
        if (earlier.bus == bus && earlier.folder == folderName)
            return *earlier.store;
    auto made = makeSecretServiceStore();
    auto store = std::make_unique<CachedStore>(made ? std::move(made) : makeFileStore(folder));
    return *chosen.emplace_back(Chosen{bus, folderName, std::move(store)}).store;
}

}  // namespace ardel
