/*
 * Creates OpenGL contexts, makes them current and presents their window surfaces. Both factories
 * get an EglDisplay first and let it make the context; the window one then adds a surface, which
 * has to exist before the context can draw into it. Contexts and surfaces share ownership of the
 * display, so its EGL handle stays valid until the last of them is gone. Failures come back as a
 * Result with a text, and a half-made context or surface is released on the way out.
 */
#include "framework/opengl/linux/EglContext.h"

#include <GL/glcorearb.h>

#include "framework/opengl/linux/internal/EglLibrary.h"

namespace morvel::platform {

Result<std::unique_ptr<EglContext>> EglContext::createSurfaceless(const char* library) {
    using R = Result<std::unique_ptr<EglContext>>;
    auto display = EglDisplay::surfaceless(library);
    if (display.failed())
        return R::fail(display.getError());
    return display.getValue()->createContext(kMajorVersion, kMinorVersion);
}

Result<std::unique_ptr<EglContext>> EglContext::createForX11Window(void* xDisplay, unsigned long window,
                                                                   unsigned long visualId) {
    using R = Result<std::unique_ptr<EglContext>>;
    auto display = EglDisplay::forXlib(xDisplay);
    if (display.failed())
        return R::fail(display.getError());
    // The context is not current yet, as there is no surface for it to draw into.
    auto made = display.getValue()->createWindowContext(kMajorVersion, kMinorVersion, visualId);
    if (made.failed())
        return made;
    std::unique_ptr<EglContext> context = made.takeValue();
    auto surface = context->createWindowSurface(window, visualId);
    if (surface.failed())
        return R::fail(surface.getError());
    // Stored before makeCurrent(), which falls back to ownSurface_ when called without an
    // argument. The swap interval comes last because EGL applies it to the surface current on this
    // thread.
    context->ownSurface_ = surface.takeValue();
    if (!context->makeCurrent())
        return R::fail("the OpenGL context cannot be made current");
    // Synchronised to the display; a driver without swap control still presents.
    context->ownSurface_->setSwapInterval(1);
    return R::ok(std::move(context));
}

EglContext::~EglContext() {
    const EglLibrary& library = display_->library();
    // EGL postpones destroying a context or surface that is still current, so this one is released
    // first. display_ is held until the members are destroyed, after this body.
    if (library.getCurrentContext() == context_)
        library.makeCurrent(display_->handle(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    ownSurface_.reset();
    library.destroyContext(display_->handle(), context_);
}

bool EglContext::makeCurrent(const EglSurface* surface) const {
    if (surface == nullptr)
        surface = ownSurface_.get();
    void* drawn = surface != nullptr ? surface->handle() : EGL_NO_SURFACE;
    if (display_->library().makeCurrent(display_->handle(), drawn, drawn, context_) != EGL_TRUE)
        return false;
    // The flag sits in the surface and is set before the choice, so a surface gets one attempt,
    // even when an entry point is missing.
    if (surface != nullptr && !surface->buffersChosen_) {
        surface->buffersChosen_ = true;
        chooseBackBuffer();
    }
    return true;
}

// The draw and read buffers belong to the window's frame buffer (0), whatever is bound now.
void EglContext::chooseBackBuffer() const {
    const auto entry = [this](const char* name) { return getProcAddress(name); };
    const auto getIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(entry("glGetIntegerv"));
    const auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(entry("glBindFramebuffer"));
    const auto drawBuffer = reinterpret_cast<PFNGLDRAWBUFFERPROC>(entry("glDrawBuffer"));
    const auto readBuffer = reinterpret_cast<PFNGLREADBUFFERPROC>(entry("glReadBuffer"));
    if (getIntegerv == nullptr || bindFramebuffer == nullptr || drawBuffer == nullptr || readBuffer == nullptr)
        return;
    GLint drawing = 0, reading = 0;
    getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
    getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
    // GL_FRAMEBUFFER binds the draw and read targets together, so the two saved names are put back
    // one by one: drawing 5 and reading 2 return as 5 and 2.
    bindFramebuffer(GL_FRAMEBUFFER, 0);
    drawBuffer(GL_BACK);
    readBuffer(GL_BACK);
    bindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawing));
    bindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(reading));
}

bool EglContext::swapBuffers() const {
    return ownSurface_ != nullptr && ownSurface_->swapBuffers();
}

void* EglContext::getProcAddress(const char* name) const {
    return reinterpret_cast<void*>(display_->library().getProcAddress(name));
}

gl::ProcLookup EglContext::getLookup() const {
    // Captures the library's table instead of this, so the lookup does not refer back to the
    // context object.
    const EglLibrary* library = &display_->library();
    return [library](const char* name) { return reinterpret_cast<void*>(library->getProcAddress(name)); };
}

Result<std::unique_ptr<EglSurface>> EglContext::createWindowSurface(unsigned long window,
                                                                    unsigned long visualId) const {
    using R = Result<std::unique_ptr<EglSurface>>;
    if (!display_->hasWindowSurfaces())
        return R::fail("EGL has no window surfaces");
    // A context made with a configuration draws only into surfaces of that configuration.
    void* config = config_;
    // A context without a configuration takes one that fits the visual; otherwise its own has to
    // fit. If its configuration has visual 33, a visualId of 33 or 0 passes and 34 fails.
    if (config == nullptr)
        config = display_->windowConfig(visualId);
    else if (visualId != 0 && display_->visualOf(config) != visualId)
        config = nullptr;
    if (config == nullptr)
        return R::fail("no EGL configuration for the window's visual");
    // The driver would fail on a connection whose server is gone (Mesa's crashes).
    if (!display_->reachesServer())
        return R::fail("the X server is gone");
    // The native window is a pointer to the XID, of XCB's 32 bits or Xlib's unsigned long.
    unsigned long xlibWindow = window;
    // Both variables must live until the create call returns, since native points at one of them.
    std::uint32_t xcbWindow = std::uint32_t(window);
    void* native = display_->usesXcb() ? static_cast<void*>(&xcbWindow) : static_cast<void*>(&xlibWindow);
    const EglLibrary& library = display_->library();
    const EGLSurface surface = library.createWindowSurface(display_->handle(), config, native, nullptr);
    if (surface == EGL_NO_SURFACE)
        return R::fail("no EGL window surface");
    return R::ok(std::unique_ptr<EglSurface>(new EglSurface(display_, surface)));
}

EglSurface::~EglSurface() {
    display_->library().destroySurface(display_->handle(), surface_);
}

// The order of the tests matters: a connection known to be lost is not handed to the driver, and
// the round trip follows only a successful swap.
bool EglSurface::swapBuffers() const {
    // The driver may leave the picture in the X connection; on the display's own one nothing
    // else would send it on, so the swap ends with a round trip: the server has the picture.
    return !display_->lostServer() && display_->library().swapBuffers(display_->handle(), surface_) == EGL_TRUE &&
           display_->reachesServer();
}

bool EglSurface::setSwapInterval(int frames) const {
    const EglLibrary& library = display_->library();
    // The entry point is optional, so its absence is reported as false.
    return library.swapInterval != nullptr && library.swapInterval(display_->handle(), frames) == EGL_TRUE;
}

}  // namespace morvel::platform
