#include "framework/system/linux/LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace morvel::platform {

namespace {

[[noreturn]] void brokenInstall(const char* soname, const char* symbol, const char* version, const char* reason) {
    std::fprintf(stderr, "FATAL: cannot use %s%s%s from %s: %s\n", symbol, version != nullptr ? "@" : "",
                 version != nullptr ? version : "", soname, reason != nullptr ? reason : "unknown");
    std::abort();
}

}  // namespace

bool LazyLibrary::opens() {
    std::call_once(opened_, [this] {
        // Never closed: the forwarders keep the addresses for the life of the process.
        handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr)
            if (const char* why = dlerror())
                std::strncpy(why_, why, sizeof why_ - 1);
    });
    return handle_ != nullptr;
}

void* LazyLibrary::symbol(const char* name, const char* version) {
    if (!opens())
        brokenInstall(soname_, name, version, why_);
    dlerror();
    void* address = version != nullptr ? dlvsym(handle_, name, version) : dlsym(handle_, name);
    if (address == nullptr)
        brokenInstall(soname_, name, version, dlerror());
    return address;
}

}  // namespace morvel::platform
