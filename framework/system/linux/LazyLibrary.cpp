#include "framework/system/linux/LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace morvel::platform {

namespace {

[[noreturn]] void brokenInstall(const char* soname, const char* symbol, const char* reason) {
    std::fprintf(stderr, "FATAL: cannot use %s from %s: %s\n", symbol, soname, reason != nullptr ? reason : "unknown");
    std::abort();
}

}  // namespace

void* LazyLibrary::symbol(const char* name) {
    std::call_once(opened_, [&] {
        // Never closed: the forwarders keep the addresses for the life of the process.
        handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr)
            brokenInstall(soname_, name, dlerror());
    });
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr)
        brokenInstall(soname_, name, dlerror());
    return address;
}

}  // namespace morvel::platform
