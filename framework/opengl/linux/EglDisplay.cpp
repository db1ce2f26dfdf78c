/*
 * Opens EGL libraries, makes displays on them and creates core contexts from those displays. A
 * library is loaded once per name and kept for the life of the process, together with its single
 * surfaceless display; X11 displays are opened on request and counted by EGL handle, so the last
 * user terminates the handle. eglMutex() guards the library map and these counts. A display then
 * picks a configuration, and makeContext turns it into an EglContext that shares ownership of the
 * display.
 */
#include "framework/opengl/linux/EglDisplay.h"

#include <dlfcn.h>
#include <fmt/format.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "framework/opengl/linux/EglContext.h"
#include "framework/opengl/linux/internal/EglLibrary.h"

namespace morvel::platform {

namespace {

using DisplayResult = Result<std::shared_ptr<EglDisplay>>;

template <class Pointer>
bool bind(void* handle, const char* name, Pointer& out) {
    out = reinterpret_cast<Pointer>(dlsym(handle, name));
    return out != nullptr;
}

// A pointer from eglGetProcAddress does not prove that the extension is supported, so the
// extension strings are checked as well where support matters.
template <class Pointer>
void bindExtension(const EglLibrary& library, const char* name, Pointer& out) {
    out = reinterpret_cast<Pointer>(library.getProcAddress(name));
}

// Guards the libraries and the counts of the X11 displays.
std::mutex& eglMutex() {
    static std::mutex mutex;
    return mutex;
}

// A library opened once per name (never closed, and never destroyed: the libraries outlive
// every static destructor that may still use them), with its surfaceless display initialised
// once. Null when the library cannot be used.
struct OpenedLibrary {
    EglLibrary* library = nullptr;
    EGLDisplay surfaceless = EGL_NO_DISPLAY;
    std::shared_ptr<EglDisplay>* display = nullptr;  // made on first use
};

EglLibrary* loadLibrary(const char* name) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    auto* l = new EglLibrary;
    // The single & runs each lookup without short-circuiting. One missing symbol of this group
    // makes the library unusable, and the table is deleted.
    const bool all =
        bind(handle, "eglGetProcAddress", l->getProcAddress) & bind(handle, "eglGetError", l->getError) &
        bind(handle, "eglQueryString", l->queryString) & bind(handle, "eglInitialize", l->initialize) &
        bind(handle, "eglBindAPI", l->bindApi) & bind(handle, "eglChooseConfig", l->chooseConfig) &
        bind(handle, "eglCreateContext", l->createContext) & bind(handle, "eglDestroyContext", l->destroyContext) &
        bind(handle, "eglMakeCurrent", l->makeCurrent) & bind(handle, "eglGetCurrentContext", l->getCurrentContext) &
        bind(handle, "eglReleaseThread", l->releaseThread);
    if (!all) {
        delete l;
        return nullptr;
    }
    // These results are ignored, so the library still loads without the symbols and users have to
    // allow for null, as visualOf and setSwapInterval do.
    bind(handle, "eglGetConfigAttrib", l->getConfigAttrib);
    bind(handle, "eglDestroySurface", l->destroySurface);
    bind(handle, "eglSwapBuffers", l->swapBuffers);
    bind(handle, "eglSwapInterval", l->swapInterval);
    bind(handle, "eglTerminate", l->terminate);
    bindExtension(*l, "eglGetPlatformDisplayEXT", l->getPlatformDisplay);
    bindExtension(*l, "eglCreatePlatformWindowSurfaceEXT", l->createWindowSurface);
    // Asked without a display, EGL returns its client extensions, or null if it does not support
    // that query; hasEglExtension reads null as an empty list.
    l->clientExtensions = l->queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasEglExtension(l->clientExtensions, "EGL_EXT_device_query")) {
        bindExtension(*l, "eglQueryDisplayAttribEXT", l->queryDisplayAttrib);
        bindExtension(*l, "eglQueryDeviceStringEXT", l->queryDeviceString);
    }
    return l;
}

// The library's display without windows, Mesa's surfaceless platform: initialised as the
// library opens and never terminated, so that the driver stays loaded for the life of the
// process whatever other displays come and go.
EGLDisplay initialiseSurfaceless(const EglLibrary& l) {
    EGLDisplay display = EGL_NO_DISPLAY;
    // The platform must be listed and the entry point present; otherwise display stays
    // EGL_NO_DISPLAY and the function gives up before initialising.
    if (l.getPlatformDisplay != nullptr && hasEglExtension(l.clientExtensions, "EGL_MESA_platform_surfaceless"))
        display = l.getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || l.initialize(display, nullptr, nullptr) != EGL_TRUE)
        return EGL_NO_DISPLAY;
    return display;
}

// Caller holds eglMutex().
OpenedLibrary& openLibrary(const char* name) {
    // Inserting into a std::map does not move its nodes, so a reference returned earlier stays
    // valid when another library is opened.
    static auto& opened = *new std::map<std::string, OpenedLibrary>;
    const auto found = opened.find(name);
    if (found != opened.end())
        return found->second;
    // The entry is added before loading, so a failure is remembered too: a second call with the
    // same name finds the null library and does not try dlopen again.
    OpenedLibrary& entry = opened[name];
    entry.library = loadLibrary(name);
    if (entry.library != nullptr)
        entry.surfaceless = initialiseSurfaceless(*entry.library);
    return entry;
}

// Takes eglMutex() itself, which is not recursive, so a caller must not hold it already. The
// pointer may be used after the lock is gone because loaded libraries are not freed.
const EglLibrary* defaultLibrary() {
    std::lock_guard lock(eglMutex());
    return openLibrary(EglDisplay::kLibrary).library;
}

// Live users of each initialised X11 display: the display is terminated with its last one
// (eglGetPlatformDisplay gives one handle per native display, so two users may share it).
std::map<void*, int>& x11DisplayUsers() {
    static auto& users = *new std::map<void*, int>;
    return users;
}

// Finds the device behind the display and looks for Mesa's software marker in the device's
// extensions. Missing entry points or a failed query give false, so false can also mean unknown.
bool stringHasSoftwareDevice(const EglLibrary& library, EGLDisplay display) {
    if (library.queryDisplayAttrib == nullptr || library.queryDeviceString == nullptr)
        return false;
    EGLAttrib device = 0;
    if (library.queryDisplayAttrib(display, EGL_DEVICE_EXT, &device) != EGL_TRUE || device == 0)
        return false;
    return hasEglExtension(library.queryDeviceString(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS),
                           "EGL_MESA_device_software");
}

}  // namespace

bool hasEglExtension(const char* list, const char* name) {
    if (list == nullptr)
        return false;
    const std::size_t n = std::strlen(name);
    // Accepts whole names only, bounded by the list's ends or spaces. Looking for
    // "EGL_EXT_platform" in "EGL_EXT_platform_xcb EGL_EXT_platform", the match at 0 is followed by
    // '_' and skipped; the one at 21 follows a space and ends the list, so it counts.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

bool EglDisplay::isTurnedOff() {
    const char* value = std::getenv("MORVEL_NO_GPU");
    // Unset, empty and exactly "0" leave the GPU on; other values, even "00" or "false", turn it
    // off.
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void EglDisplay::releaseThread() {
    // Concerns the default library only, and loads it if nothing has done so before.
    if (const EglLibrary* l = defaultLibrary())
        l->releaseThread();
}

DisplayResult EglDisplay::surfaceless(const char* libraryName) {
    if (isTurnedOff())
        return DisplayResult::fail("the GPU is turned off (MORVEL_NO_GPU)");
    const char* name = libraryName != nullptr ? libraryName : kLibrary;
    std::lock_guard lock(eglMutex());
    OpenedLibrary& opened = openLibrary(name);
    if (opened.library == nullptr)
        return DisplayResult::fail(String("cannot load ") + String(name));
    if (opened.surfaceless == EGL_NO_DISPLAY)
        return DisplayResult::fail("no surfaceless EGL display");
    // The heap-allocated shared pointer is kept for good, so its count does not reach zero and
    // later callers get the same display.
    if (opened.display == nullptr)
        opened.display = new std::shared_ptr<EglDisplay>(
            new EglDisplay(*opened.library, opened.surfaceless, Platform::surfaceless, nullptr));
    return DisplayResult::ok(*opened.display);
}

// Takes over connection, when one is given: each failure disconnects it, and on success the new
// display does so in its destructor. A null connection means that native belongs to the caller and
// is left open.
DisplayResult EglDisplay::openX11(const EglLibrary& l, int platform, void* native, const int* attributes,
                                  void* connection) {
    const auto fail = [connection](const char* text) {
        if (connection != nullptr)
            xcb_disconnect(static_cast<xcb_connection_t*>(connection));
        return DisplayResult::fail(text);
    };
    if (l.getPlatformDisplay == nullptr || !l.hasWindowSurfaces())
        return fail("EGL has no window surfaces");
    // Held from getting the handle until it is counted. Otherwise another thread could drop the
    // last user of the same handle in between and terminate the display just initialised here.
    std::lock_guard lock(eglMutex());
    const EGLDisplay display = l.getPlatformDisplay(EGLenum(platform), native, attributes);
    if (display == EGL_NO_DISPLAY || l.initialize(display, nullptr, nullptr) != EGL_TRUE)
        return fail("no EGL display for X11");
    // Two displays on one handle raise the count to 2; the first destructor brings it to 1 and the
    // second to 0, which terminates it.
    ++x11DisplayUsers()[display];
    return DisplayResult::ok(std::shared_ptr<EglDisplay>(new EglDisplay(l, display, Platform::x11, connection)));
}

DisplayResult EglDisplay::forXlib(void* xDisplay) {
    if (isTurnedOff())
        return DisplayResult::fail("the GPU is turned off (MORVEL_NO_GPU)");
    const EglLibrary* l = defaultLibrary();
    if (l == nullptr)
        return DisplayResult::fail("EGL has no window surfaces");
    // No connection is passed on, so the display does not close the Xlib connection, and
    // reachesServer and lostServer do not examine it.
    return openX11(*l, EGL_PLATFORM_X11_KHR, xDisplay, nullptr, nullptr);
}

DisplayResult EglDisplay::withOwnX11Connection() {
    if (isTurnedOff())
        return DisplayResult::fail("the GPU is turned off (MORVEL_NO_GPU)");
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return DisplayResult::fail("no X server (DISPLAY is not set)");
    const EglLibrary* l = defaultLibrary();
    if (l == nullptr || !hasEglExtension(l->clientExtensions, "EGL_EXT_platform_xcb"))
        return DisplayResult::fail("EGL has no XCB platform");
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name, &screen);
    // xcb_connect does not return null on failure but a connection in an error state, which still
    // has to be disconnected to free it.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return DisplayResult::fail("no X server at " + String(name));
    }
    // Names the screen parsed from DISPLAY, so ":0.1" selects screen 1.
    const EGLint attributes[] = {EGL_PLATFORM_XCB_SCREEN_EXT, screen, EGL_NONE};
    return openX11(*l, EGL_PLATFORM_XCB_EXT, connection, attributes, connection);
}

// Surfaceless displays are left initialised. For X11 the handle is terminated before the
// connection closes, since the driver may still use the connection while shutting down.
EglDisplay::~EglDisplay() {
    if (platform_ != Platform::x11)
        return;
    {
        std::lock_guard lock(eglMutex());
        auto& users = x11DisplayUsers();
        if (const auto found = users.find(display_); found != users.end() && --found->second == 0) {
            users.erase(found);
            library_.terminate(display_);
        }
    }
    if (connection_ != nullptr)
        xcb_disconnect(static_cast<xcb_connection_t*>(connection_));
}

// Sends a small request and waits for its answer. The server handles a connection's requests in
// order, so a reply also shows that it has processed those sent earlier. Without an own connection
// there is nothing to ask, and the answer is true.
bool EglDisplay::reachesServer() const {
    if (connection_ == nullptr)
        return true;
    auto* c = static_cast<xcb_connection_t*>(connection_);
    if (xcb_connection_has_error(c) != 0)
        return false;
    xcb_generic_error_t* error = nullptr;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), &error);
    std::free(reply);
    std::free(error);
    return reply != nullptr && xcb_connection_has_error(c) == 0;
}

// Reads only the connection's error state and sends nothing, so a server that has gone is noticed
// only once some traffic has failed; reachesServer forces such traffic.
bool EglDisplay::lostServer() const {
    return connection_ != nullptr && xcb_connection_has_error(static_cast<xcb_connection_t*>(connection_)) != 0;
}

bool EglDisplay::hasWindowSurfaces() const noexcept {
    return platform_ == Platform::x11 && library_.hasWindowSurfaces();
}

bool EglDisplay::isSoftware() const {
    return stringHasSoftwareDevice(library_, display_);
}

bool EglDisplay::hasExtension(const char* name) const {
    return hasEglExtension(library_.queryString(display_, EGL_EXTENSIONS), name);
}

void* EglDisplay::windowConfig(unsigned long visualId) const {
    if (!hasWindowSurfaces())
        return nullptr;
    // The colour sizes are minimums, and EGL puts deeper colours first, so with visualId 0 the
    // first result may have more than 8 bits a channel.
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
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
    if (library_.chooseConfig(display_, attributes, configs, kMaxConfigs, &count) != EGL_TRUE)
        return nullptr;
    // The window's visual fixes the configuration: a surface of another visual is refused.
    for (EGLint i = 0; i < count; ++i)
        if (visualId == 0 || visualOf(configs[i]) == visualId)
            return configs[i];
    return nullptr;
}

// Returns 0 when the visual is unknown. As callers compare only nonzero ids, such a configuration
// does not match a particular visual.
unsigned long EglDisplay::visualOf(void* config) const {
    EGLint id = 0;
    if (config == nullptr || library_.getConfigAttrib == nullptr ||
        library_.getConfigAttrib(display_, config, EGL_NATIVE_VISUAL_ID, &id) != EGL_TRUE)
        return 0;
    return static_cast<unsigned long>(id);
}

Result<std::unique_ptr<EglContext>> EglDisplay::createContext(int major, int minor) {
    using R = Result<std::unique_ptr<EglContext>>;
    // Needed because makeContext is told to make the context current at once, with no surface.
    if (!hasExtension("EGL_KHR_surfaceless_context"))
        return R::fail("no surfaceless OpenGL");
    // EGL_NO_CONFIG_KHR is null, so the context stores no configuration and createWindowSurface
    // can choose one to fit each window.
    if (hasExtension("EGL_KHR_no_config_context"))
        return makeContext(major, minor, EGL_NO_CONFIG_KHR, true);
    // Without configuration-free contexts, one that window surfaces share where there are any.
    const EGLint surfaceType = hasWindowSurfaces() ? EGL_WINDOW_BIT | EGL_PBUFFER_BIT : EGL_PBUFFER_BIT;
    // The surface type is always given because EGL's default is EGL_WINDOW_BIT, which would rule
    // out configurations that have pbuffers only.
    const EGLint attributes[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be tested as well.
    if (library_.chooseConfig(display_, attributes, &config, 1, &count) != EGL_TRUE || count < 1)
        return R::fail("no EGL configuration for OpenGL");
    return makeContext(major, minor, config, true);
}

Result<std::unique_ptr<EglContext>> EglDisplay::createWindowContext(int major, int minor, unsigned long visualId) {
    using R = Result<std::unique_ptr<EglContext>>;
    if (!hasWindowSurfaces())
        return R::fail("EGL has no window surfaces");
    // The configuration is chosen by the window's visual now, because the surface made later must
    // use the same one.
    void* config = windowConfig(visualId);
    if (config == nullptr)
        return R::fail(visualId == 0 ? "no EGL configuration for an OpenGL window"
                                     : "no EGL configuration for the window's visual");
    return makeContext(major, minor, config, false);
}

Result<std::unique_ptr<EglContext>> EglDisplay::makeContext(int major, int minor, void* config, bool current) {
    using R = Result<std::unique_ptr<EglContext>>;
    // The bound API is state of the calling thread and starts as OpenGL ES, so it has to be set
    // before each creation for the context to be desktop OpenGL.
    if (library_.bindApi(EGL_OPENGL_API) != EGL_TRUE)
        return R::fail("EGL has no OpenGL");
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           major,   EGL_CONTEXT_MINOR_VERSION, minor, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLContext context = library_.createContext(display_, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return R::fail(fmt::format("no OpenGL {}.{} core context", major, minor));
    // Wrapped before it is made current, so that a failure below destroys the context too.
    // shared_from_this needs the display to be owned by a shared pointer, as the factories
    // arrange.
    std::unique_ptr<EglContext> made(new EglContext(shared_from_this(), context, config));
    if (current && !made->makeCurrent())
        return R::fail("the OpenGL context cannot be made current");
    return R::ok(std::move(made));
}

}  // namespace morvel::platform
