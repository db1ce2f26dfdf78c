// libsecret-1.so.0 and the GLib libraries it stands on, the credential store's keyring client,
// opened on first use.
#include <libsecret/secret.h>

#include <cstdarg>

#include "framework/system/linux/LazyLibrary.h"

namespace {

// Being constinit, these four objects are initialised before any dynamic initialiser runs, so a
// forwarder called from another file's static constructor finds them ready. Each one is the first
// argument of the forwards below that resolve through it.
constinit morvel::platform::LazyLibrary secret{"libsecret-1.so.0"};
// GLib is split over several shared objects, so each function is tied to the one that defines it:
// g_cancellable_new to gio, g_object_unref to gobject, g_error_free to glib.
constinit morvel::platform::LazyLibrary gio{"libgio-2.0.so.0"};
constinit morvel::platform::LazyLibrary gobject{"libgobject-2.0.so.0"};
constinit morvel::platform::LazyLibrary glib{"libglib-2.0.so.0"};

}  // namespace

// clang-format off
MORVEL_FORWARD(secret, SecretValue*, secret_item_get_secret, (SecretItem* self), (self))
MORVEL_FORWARD(secret, GType, secret_item_get_type, (), ())
MORVEL_FORWARD(secret, gboolean, secret_service_clear_sync, (SecretService* service, const SecretSchema* schema, GHashTable* attributes, GCancellable* cancellable, GError** error), (service, schema, attributes, cancellable, error))
MORVEL_FORWARD(secret, SecretService*, secret_service_get_sync, (SecretServiceFlags flags, GCancellable* cancellable, GError** error), (flags, cancellable, error))
MORVEL_FORWARD(secret, GList*, secret_service_search_sync, (SecretService* service, const SecretSchema* schema, GHashTable* attributes, SecretSearchFlags flags, GCancellable* cancellable, GError** error), (service, schema, attributes, flags, cancellable, error))
MORVEL_FORWARD(secret, gboolean, secret_service_store_sync, (SecretService* service, const SecretSchema* schema, GHashTable* attributes, const gchar* collection, const gchar* label, SecretValue* value, GCancellable* cancellable, GError** error), (service, schema, attributes, collection, label, value, cancellable, error))
MORVEL_FORWARD(secret, const gchar*, secret_value_get_text, (SecretValue* value), (value))
MORVEL_FORWARD(secret, SecretValue*, secret_value_new, (const gchar* text, gssize length, const gchar* content_type), (text, length, content_type))
MORVEL_FORWARD(secret, void, secret_value_unref, (gpointer value), (value))
MORVEL_FORWARD(gio, void, g_cancellable_cancel, (GCancellable* cancellable), (cancellable))
MORVEL_FORWARD(gio, gboolean, g_cancellable_is_cancelled, (GCancellable* cancellable), (cancellable))
MORVEL_FORWARD(gio, GCancellable*, g_cancellable_new, (), ())
MORVEL_FORWARD(gobject, void, g_object_unref, (gpointer object), (object))
MORVEL_FORWARD(gobject, GTypeInstance*, g_type_check_instance_cast, (GTypeInstance* instance, GType iface_type), (instance, iface_type))
MORVEL_FORWARD(glib, void, g_error_free, (GError* error), (error))
MORVEL_FORWARD(glib, void, g_hash_table_unref, (GHashTable* hash_table), (hash_table))
MORVEL_FORWARD(glib, void, g_list_free_full, (GList* list, GDestroyNotify free_func), (list, free_func))
// clang-format on

// The variadic builder forwards to its va_list form.
extern "C" GHashTable* secret_attributes_build(const SecretSchema* schema, ...) {
    // Looked up once, on the first call, under the language's thread-safe initialisation of local
    // statics. The decltype operand is unevaluated, so it takes the signature from the header
    // without making the program link against the symbol.
    static const auto real =
        morvel::platform::lazyFunction<decltype(secret_attributes_buildv)>(secret, "secret_attributes_buildv");
    // Variadic arguments cannot be passed on to another variadic function, only as a va_list. The
    // list is attribute names, each followed by its value, and must end with a null name, since
    // that is where libsecret stops reading.
    va_list arguments;
    va_start(arguments, schema);
    // The caller owns the returned table and releases it with g_hash_table_unref. The result is
    // kept in a local because va_end has to run in this function before it returns.
    GHashTable* attributes = real(schema, arguments);
    va_end(arguments);
    return attributes;
}
