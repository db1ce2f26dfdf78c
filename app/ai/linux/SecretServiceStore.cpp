// The credential store over the freedesktop Secret Service (libsecret). libsecret's sync calls
// may block for ever on a bus or keyring that does not answer, so each runs under a
// cancellable that a watchdog cancels after CredentialStore::kCallTimeoutMs; once a call has
// gone unanswered the store stops asking for the rest of the process. Collections are unlocked
// (which may show a prompt) only off the message thread.
#include <libsecret/secret.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "app/ai/CredentialStore.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/SystemStats.h"

namespace ardel {
namespace {

using morvel::String;

const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "org.ardel.Ardel.ApiKey",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &kSchema;
}

// A cancellable that cancels itself when the call it guards outlasts the bound.
class BoundedCall {
public:
    BoundedCall() : cancellable_(g_cancellable_new()) {
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!done_.wait_for(lock, std::chrono::milliseconds(CredentialStore::kCallTimeoutMs),
                                [this] { return finished_; }))
                g_cancellable_cancel(cancellable_);
        });
    }
    BoundedCall(const BoundedCall&) = delete;
    BoundedCall& operator=(const BoundedCall&) = delete;
    ~BoundedCall() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        watchdog_.join();
        g_object_unref(cancellable_);
    }
    GCancellable* get() const { return cancellable_; }
    bool timedOut() const { return g_cancellable_is_cancelled(cancellable_) != FALSE; }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread watchdog_;
};

GHashTable* attributesFor(std::string_view service) {
    const std::string name(service);
    return secret_attributes_build(schema(), "service", name.c_str(), nullptr);
}

bool mayUnlock() {
    return !morvel::MessageLoop::getInstance().isThisTheMessageThread();
}

class SecretServiceStore final : public CredentialStore {
public:
    // service is null when the bus did not answer: every call then holds no entry.
    explicit SecretServiceStore(SecretService* service) : service_(service) {}
    ~SecretServiceStore() override {
        if (service_ != nullptr)
            g_object_unref(service_);
    }

    String read(std::string_view service) override {
        if (!answering())
            return {};
        GHashTable* attributes = attributesFor(service);
        const auto flags =
            static_cast<SecretSearchFlags>(SECRET_SEARCH_LOAD_SECRETS | (mayUnlock() ? SECRET_SEARCH_UNLOCK : 0));
        GError* error = nullptr;
        BoundedCall call;
        GList* items = secret_service_search_sync(service_, schema(), attributes, flags, call.get(), &error);
        noteTimeOut(call);
        g_hash_table_unref(attributes);
        String key;
        if (items != nullptr) {
            if (SecretValue* value = secret_item_get_secret(SECRET_ITEM(items->data))) {
                if (const gchar* text = secret_value_get_text(value))
                    key = String(text);
                secret_value_unref(value);
            }
            g_list_free_full(items, g_object_unref);
        }
        if (error != nullptr)
            g_error_free(error);
        return key;
    }

    bool write(std::string_view service, std::string_view key) override {
        if (!answering())
            return false;
        GHashTable* attributes = attributesFor(service);
        GError* error = nullptr;
        BoundedCall call;
        bool stored = false;
        if (key.empty()) {
            secret_service_clear_sync(service_, schema(), attributes, call.get(), &error);
            stored = error == nullptr;
        } else {
            SecretValue* value = secret_value_new(std::string(key).c_str(), -1, "text/plain");
            const std::string label = "Ardel API key (" + std::string(service) + ")";
            stored = secret_service_store_sync(service_, schema(), attributes, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                               value, call.get(), &error) != FALSE;
            secret_value_unref(value);
        }
        noteTimeOut(call);
        g_hash_table_unref(attributes);
        if (error != nullptr)
            g_error_free(error);
        return stored;
    }

    const char* kind() const override { return "secret service"; }

private:
    bool answering() const { return service_ != nullptr && !silent_.load(); }
    void noteTimeOut(const BoundedCall& call) {
        if (call.timedOut())
            silent_ = true;
    }

    SecretService* service_;
    std::atomic<bool> silent_{false};
};

}  // namespace

std::unique_ptr<CredentialStore> CredentialStore::makeSecretServiceStore() {
    // Without a named bus GLib would try to launch one; the file store serves instead.
    const auto address = morvel::SystemStats::getEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address || address->isEmpty())
        return nullptr;
    GError* error = nullptr;
    SecretService* service = nullptr;
    bool timedOut = false;
    {
        BoundedCall call;
        // Opening a session asks the service itself, so a bus without one fails here.
        service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, call.get(), &error);
        timedOut = call.timedOut();
    }
    if (error != nullptr)
        g_error_free(error);
    if (service == nullptr)
        return timedOut ? std::make_unique<SecretServiceStore>(nullptr) : nullptr;
    return std::make_unique<SecretServiceStore>(service);
}

}  // namespace ardel
