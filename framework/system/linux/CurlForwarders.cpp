// libcurl.so.4, the HTTP transport's client, opened on first use.
#include <curl/curl.h>

#include <cstdarg>

#include "framework/system/linux/LazyLibrary.h"

namespace {

constinit morvel::platform::LazyLibrary curl{"libcurl.so.4"};

}  // namespace

// clang-format off
MORVEL_FORWARD(curl, void, curl_easy_cleanup, (CURL* handle), (handle))
MORVEL_FORWARD(curl, CURL*, curl_easy_init, (), ())
MORVEL_FORWARD(curl, CURLcode, curl_easy_perform, (CURL* handle), (handle))
MORVEL_FORWARD(curl, void, curl_easy_reset, (CURL* handle), (handle))
MORVEL_FORWARD(curl, const char*, curl_easy_strerror, (CURLcode code), (code))
MORVEL_FORWARD(curl, void, curl_free, (void* p), (p))
MORVEL_FORWARD(curl, CURLcode, curl_global_init, (long flags), (flags))
MORVEL_FORWARD(curl, CURLMcode, curl_multi_add_handle, (CURLM* multi, CURL* handle), (multi, handle))
MORVEL_FORWARD(curl, CURLMcode, curl_multi_cleanup, (CURLM* multi), (multi))
MORVEL_FORWARD(curl, CURLMsg*, curl_multi_info_read, (CURLM* multi, int* msgs_in_queue), (multi, msgs_in_queue))
MORVEL_FORWARD(curl, CURLM*, curl_multi_init, (), ())
MORVEL_FORWARD(curl, CURLMcode, curl_multi_perform, (CURLM* multi, int* running_handles), (multi, running_handles))
MORVEL_FORWARD(curl, CURLMcode, curl_multi_poll, (CURLM* multi, struct curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms, int* ret), (multi, extra_fds, extra_nfds, timeout_ms, ret))
MORVEL_FORWARD(curl, CURLMcode, curl_multi_remove_handle, (CURLM* multi, CURL* handle), (multi, handle))
MORVEL_FORWARD(curl, struct curl_slist*, curl_slist_append, (struct curl_slist* list, const char* data), (list, data))
MORVEL_FORWARD(curl, void, curl_slist_free_all, (struct curl_slist* list), (list))
MORVEL_FORWARD(curl, CURLU*, curl_url, (), ())
MORVEL_FORWARD(curl, void, curl_url_cleanup, (CURLU* handle), (handle))
MORVEL_FORWARD(curl, CURLUcode, curl_url_get, (CURLU* handle, CURLUPart what, char** part, unsigned int flags), (handle, what, part, flags))
MORVEL_FORWARD(curl, CURLUcode, curl_url_set, (CURLU* handle, CURLUPart what, const char* part, unsigned int flags), (handle, what, part, flags))
// clang-format on

// The two variadic functions have no va_list forms: each takes one further argument, whose type
// the option's or the item's number gives. The names are parenthesised past the type-checking
// macros of curl's header.
extern "C" CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...) {
    using Setopt = CURLcode (*)(CURL*, CURLoption, ...);
    static const auto real = reinterpret_cast<Setopt>(curl.symbol("curl_easy_setopt"));
    va_list arguments;
    va_start(arguments, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = real(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = real(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = real(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        code = real(handle, option, va_arg(arguments, curl_off_t));
    else
        code = real(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return code;
}

// Every item's argument is a pointer to where its value goes.
extern "C" CURLcode(curl_easy_getinfo)(CURL* handle, CURLINFO info, ...) {
    using Getinfo = CURLcode (*)(CURL*, CURLINFO, ...);
    static const auto real = reinterpret_cast<Getinfo>(curl.symbol("curl_easy_getinfo"));
    va_list arguments;
    va_start(arguments, info);
    const CURLcode code = real(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return code;
}
