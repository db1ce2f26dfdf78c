#pragma once
// A shared library opened on its first use rather than at exec: the editor's start-up then
// neither maps nor relocates the media, network, keyring and sound libraries (and the hundred-odd
// libraries they pull in) before it needs them. The forwarders of each library's functions
// (MORVEL_FORWARD) live in the folder that owns its use, compiled against the real headers,
// so that every definition is checked against its declaration.
#include <mutex>

namespace morvel::platform {

class LazyLibrary {
public:
    // `soname` is the exact name to open, such as "libavcodec.so.59".
    explicit constexpr LazyLibrary(const char* soname) noexcept : soname_(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The address of `name`, opening the library once on the first call from any thread; with
    // a `version`, the definition of that version (a library that versions its symbols may keep
    // older definitions under the same name). A missing library or symbol is a broken install:
    // it ends the process with a message naming both.
    void* symbol(const char* name, const char* version = nullptr);
    // Whether the library opens, for one the program can do without: its forwarders are then
    // called only after this said true.
    bool opens();

private:
    const char* soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
    char why_[256] = {};
};

// The function `name` of `library` with the type of its declaration.
template <typename Function>
Function* lazyFunction(LazyLibrary& library, const char* name, const char* version = nullptr) {
    return reinterpret_cast<Function*>(library.symbol(name, version));
}

}  // namespace morvel::platform

// Defines the C function `name` (declared by the library's own header with the same result and
// parameters) as a call through the symbol looked up once in `library`; for a library that
// versions its symbols, `version` is the one the function was linked against, such as
// "ALSA_0.9".
#define MORVEL_FORWARD_VERSION(library, version, result, name, parameters, arguments) \
    extern "C" result name parameters { \
        static auto* const real = morvel::platform::lazyFunction<decltype(name)>(library, #name, version); \
        return real arguments; \
    }

#define MORVEL_FORWARD(library, result, name, parameters, arguments) \
    MORVEL_FORWARD_VERSION(library, nullptr, result, name, parameters, arguments)
