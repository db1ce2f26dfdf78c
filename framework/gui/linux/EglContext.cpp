#include "framework/gui/linux/EglContext.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace morvel::platform {

// The EGL entry points this layer calls, from the library opened at run time.
struct EglContext::Library {
    PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLBINDAPIPROC bindApi = nullptr;
    PFNEGLCHOOSECONFIGPROC chooseConfig = nullptr;
    PFNEGLCREATECONTEXTPROC createContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
    PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
    PFNEGLGETCURRENTCONTEXTPROC getCurrentContext = nullptr;
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay = nullptr;
    EGLDisplay surfaceless = EGL_NO_DISPLAY;  // initialised once, never terminated
    // Window surfaces (optional: a library without them still gives surfaceless contexts).
    PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC createWindowSurface = nullptr;
    PFNEGLDESTROYSURFACEPROC destroySurface = nullptr;
    PFNEGLSWAPBUFFERSPROC swapBuffers = nullptr;
    PFNEGLSWAPINTERVALPROC swapInterval = nullptr;
    PFNEGLGETCONFIGATTRIBPROC getConfigAttrib = nullptr;
    PFNEGLTERMINATEPROC terminate = nullptr;
    // Live window contexts of each X display: the display is terminated with its last one,
    // before the X connection it holds can close.
    std::map<EGLDisplay, int> windowDisplays;
};

namespace {

template <class Pointer>
bool bind(void* handle, const char* name, Pointer& out) {
    out = reinterpret_cast<Pointer>(dlsym(handle, name));
    return out != nullptr;
}

// Opens the library once per name; the handle is never closed. Null when it cannot be used.
const EglContext::Library* openLibrary(const char* name) {
    static std::mutex mutex;
    // Never destroyed: the libraries outlive every static destructor that may still use them.
    static auto& opened = *new std::map<std::string, EglContext::Library*>;
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = opened.find(name); found != opened.end())
        return found->second;
    EglContext::Library* library = nullptr;
    if (void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
        auto* l = new EglContext::Library;
        const bool all =
            bind(handle, "eglGetProcAddress", l->getProcAddress) & bind(handle, "eglInitialize", l->initialize) &
            bind(handle, "eglBindAPI", l->bindApi) & bind(handle, "eglChooseConfig", l->chooseConfig) &
            bind(handle, "eglCreateContext", l->createContext) & bind(handle, "eglDestroyContext", l->destroyContext) &
            bind(handle, "eglMakeCurrent", l->makeCurrent) & bind(handle, "eglGetCurrentContext", l->getCurrentContext);
        if (all) {
            bind(handle, "eglDestroySurface", l->destroySurface);
            bind(handle, "eglSwapBuffers", l->swapBuffers);
            bind(handle, "eglSwapInterval", l->swapInterval);
            bind(handle, "eglGetConfigAttrib", l->getConfigAttrib);
            bind(handle, "eglTerminate", l->terminate);
            l->createWindowSurface = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
                l->getProcAddress("eglCreatePlatformWindowSurfaceEXT"));
        }
        if (all)
            l->getPlatformDisplay =
                reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(l->getProcAddress("eglGetPlatformDisplayEXT"));
        if (all && l->getPlatformDisplay != nullptr) {
            const EGLDisplay display =
                l->getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY && l->initialize(display, nullptr, nullptr) == EGL_TRUE)
                l->surfaceless = display;
        }
        library = l;
    }
    opened.emplace(name, library);
    return library;
}

// A core context of the version the renderers need.
constexpr EGLint kContextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                         EglContext::kMajorVersion,
                                         EGL_CONTEXT_MINOR_VERSION,
                                         EglContext::kMinorVersion,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};

}  // namespace

bool EglContext::isTurnedOff() {
    const char* value = std::getenv("MORVEL_NO_GPU");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

Result<std::unique_ptr<EglContext>> EglContext::createSurfaceless(const char* libraryName) {
    using R = Result<std::unique_ptr<EglContext>>;
    if (isTurnedOff())
        return R::fail("the GPU is turned off (MORVEL_NO_GPU)");
    const Library* library = openLibrary(libraryName != nullptr ? libraryName : kLibrary);
    if (library == nullptr || library->getProcAddress == nullptr)
        return R::fail(String("cannot load ") + String(libraryName != nullptr ? libraryName : kLibrary));
    if (library->surfaceless == EGL_NO_DISPLAY)
        return R::fail("no surfaceless EGL display");
    if (library->bindApi(EGL_OPENGL_API) != EGL_TRUE)
        return R::fail("EGL has no OpenGL");
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (library->chooseConfig(library->surfaceless, configAttributes, &config, 1, &count) != EGL_TRUE || count < 1)
        return R::fail("no EGL configuration for OpenGL");
    const EGLContext context = library->createContext(library->surfaceless, config, EGL_NO_CONTEXT, kContextAttributes);
    if (context == EGL_NO_CONTEXT)
        return R::fail("no OpenGL core context");
    std::unique_ptr<EglContext> made(new EglContext(*library, library->surfaceless, context));
    if (!made->makeCurrent())
        return R::fail("the OpenGL context cannot be made current");
    return R::ok(std::move(made));
}

Result<std::unique_ptr<EglContext>> EglContext::createForX11Window(void* xDisplay, unsigned long window,
                                                                   unsigned long visualId) {
    using R = Result<std::unique_ptr<EglContext>>;
    if (isTurnedOff())
        return R::fail("the GPU is turned off (MORVEL_NO_GPU)");
    Library* library = const_cast<Library*>(openLibrary(kLibrary));
    if (library == nullptr || library->getPlatformDisplay == nullptr || library->createWindowSurface == nullptr ||
        library->destroySurface == nullptr || library->swapBuffers == nullptr || library->getConfigAttrib == nullptr ||
        library->terminate == nullptr)
        return R::fail("EGL has no window surfaces");
    const EGLDisplay display = library->getPlatformDisplay(EGL_PLATFORM_X11_KHR, xDisplay, nullptr);
    if (display == EGL_NO_DISPLAY || library->initialize(display, nullptr, nullptr) != EGL_TRUE)
        return R::fail("no EGL display for X11");
    ++library->windowDisplays[display];
    // From here every failure drops the display's count again.
    const auto fail = [&](const char* text) {
        releaseWindowDisplay(*library, display);
        return R::fail(text);
    };
    if (library->bindApi(EGL_OPENGL_API) != EGL_TRUE)
        return fail("EGL has no OpenGL");
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_WINDOW_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
    constexpr int kMaxConfigs = 256;
    EGLConfig configs[kMaxConfigs];
    EGLint count = 0;
    if (library->chooseConfig(display, configAttributes, configs, kMaxConfigs, &count) != EGL_TRUE || count < 1)
        return fail("no EGL configuration for an OpenGL window");
    // The window's visual fixes the configuration: a surface of another visual is refused.
    EGLConfig config = nullptr;
    for (EGLint i = 0; i < count && config == nullptr; ++i) {
        EGLint id = 0;
        if (library->getConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &id) == EGL_TRUE &&
            (visualId == 0 || static_cast<unsigned long>(id) == visualId))
            config = configs[i];
    }
    if (config == nullptr)
        return fail("no EGL configuration for the window's visual");
    const EGLContext context = library->createContext(display, config, EGL_NO_CONTEXT, kContextAttributes);
    if (context == EGL_NO_CONTEXT)
        return fail("no OpenGL core context");
    unsigned long nativeWindow = window;
    const EGLSurface surface = library->createWindowSurface(display, config, &nativeWindow, nullptr);
    if (surface == EGL_NO_SURFACE) {
        library->destroyContext(display, context);
        return fail("no EGL window surface");
    }
    std::unique_ptr<EglContext> made(new EglContext(*library, display, context));
    made->surface_ = surface;
    if (!made->makeCurrent())
        return R::fail("the OpenGL context cannot be made current");
    // Synchronised to the display; a driver without swap control still presents.
    if (library->swapInterval != nullptr)
        library->swapInterval(display, 1);
    return R::ok(std::move(made));
}

void EglContext::releaseWindowDisplay(Library& library, void* display) {
    const auto found = library.windowDisplays.find(display);
    if (found == library.windowDisplays.end() || --found->second > 0)
        return;
    library.windowDisplays.erase(found);
    library.terminate(display);
}

EglContext::~EglContext() {
    if (library_.getCurrentContext() == context_)
        library_.makeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != nullptr)
        library_.destroySurface(display_, surface_);
    library_.destroyContext(display_, context_);
    if (surface_ != nullptr)
        releaseWindowDisplay(const_cast<Library&>(library_), display_);
}

bool EglContext::makeCurrent() const {
    return library_.makeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

bool EglContext::swapBuffers() const {
    return surface_ != nullptr && library_.swapBuffers(display_, surface_) == EGL_TRUE;
}

void* EglContext::getProcAddress(const char* name) const {
    return reinterpret_cast<void*>(library_.getProcAddress(name));
}

gl::ProcLookup EglContext::getLookup() const {
    const Library* library = &library_;
    return [library](const char* name) { return reinterpret_cast<void*>(library->getProcAddress(name)); };
}

}  // namespace morvel::platform
