// Presentation latency on an Xvfb of the benchmark's own, with llvmpipe counted as a GPU: a
// 1920 × 1080 texture handed to the letterboxing presenter of a GPU view until its picture is in
// the view's window, against a bare EGL program that blits the same texture into a child window
// of the same size and swaps. Each iteration alternates two textures (red, blue) and ends when a
// separate connection reads the new colour back from the window's centre, for both rows alike.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/monitors/LetterboxPresenter.h"
#include "framework/gui/Component.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/NativePlatform.h"
#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/Platform.h"
#include "framework/metal/Device.h"
#include "framework/metal/MetalView.h"
#include "framework/system/MessageLoop.h"
#include "tests/framework/gui/x11/XServer.h"

// EGL brings Xlib: after the framework's headers, whose KeyPress its macros would break.
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <X11/Xutil.h>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr std::uint32_t kColours[2] = {0xffff0000u, 0xff0000ffu};

// The server, the framework's connection on it and a connection of the reader's own.
struct Server {
    Server() {
        ::setenv("MORVEL_SOFTWARE_GPU", "1", 1);
        ::unsetenv("MORVEL_NO_GPU");
        if (!xvfb.ok())
            return;
        morvel::MessageLoop::getInstance().setCurrentThreadAsMessageThread();
        morvel::x11::Display::get().close();
        morvel::NativePlatform::set(&morvel::x11::Platform::get());
        reader = XOpenDisplay(xvfb.display().c_str());
    }
    ~Server() {
        if (reader != nullptr)
            XCloseDisplay(reader);
    }
    x11test::XServer xvfb;
    ::Display* reader = nullptr;
};

Server& server() {
    static Server shared;
    return shared;
}

// The window's centre pixel as 0xRRGGBB.
std::uint32_t centreOf(unsigned long window) {
    XImage* image = XGetImage(server().reader, ::Window(window), kWidth / 2, kHeight / 2, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    const auto pixel = std::uint32_t(XGetPixel(image, 0, 0)) & 0xffffffu;
    XDestroyImage(image);
    return pixel;
}

// Until the window shows the colour; false after about a minute (nothing arrives).
bool waitForColour(unsigned long window, std::uint32_t colour) {
    for (int i = 0; i < 1000000; ++i)
        if (centreOf(window) == (colour & 0xffffffu))
            return true;
    return false;
}

morvel::Image filled(std::uint32_t colour) {
    morvel::Image image(morvel::Image::ARGB, kWidth, kHeight, false);
    image.clear(image.getBounds(), morvel::Colour(colour));
    return image;
}

void PresentTextureOurs(benchmark::State& state) {
    if (server().reader == nullptr)
        return state.SkipWithError("Xvfb did not start");
    if (!morvel::metal::hasUsableGpu())
        return state.SkipWithError("no GPU device");
    std::shared_ptr<morvel::metal::Texture> textures[2];
    for (int i = 0; i < 2; ++i)
        textures[i] = std::make_shared<morvel::metal::Texture>(
            morvel::metal::Texture::fromImage(filled(kColours[i]), morvel::metal::Texture::Usage::shaderRead));
    if (textures[0]->isEmpty() || textures[1]->isEmpty())
        return state.SkipWithError("the textures were not made");
    auto presenter = std::make_shared<ardel::LetterboxPresenter>();
    morvel::Component window;
    morvel::metal::MetalView view;
    window.setSize(kWidth, kHeight);
    window.addAndMakeVisible(view);
    view.setBounds(0, 0, kWidth, kHeight);
    view.setRenderer(presenter.get());
    presenter->setView(view.repaintHandle());
    window.addToDesktop(0);
    window.setVisible(true);
    const auto id =
        static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window.getPeer()->getView()->nativeHandle()));
    int next = 0;
    // The surface is made on the message thread once the window shows; its first frame is black.
    bool ready = false;
    for (int i = 0; i < 60000 && !ready; ++i) {
        morvel::MessageLoop::getInstance().runFor(1);
        presenter->set(textures[next]);
        ready = view.isAttached() && centreOf(id) == (kColours[next] & 0xffffffu);
    }
    if (!ready) {
        view.detach();
        return state.SkipWithError("the view never presented");
    }
    for (auto _ : state) {
        next = 1 - next;
        presenter->set(textures[next]);
        if (!waitForColour(id, kColours[next]))
            return state.SkipWithError("a frame never arrived");
    }
    presenter->setView(nullptr);
    view.detach();
    window.removeFromDesktop();
}

// The peer: EGL on its own connection, OpenGL ES 3, a texture per colour read through a
// framebuffer and blitted to the window's back buffer, swap interval 0.
struct BareEgl {
    BareEgl() {
        x = XOpenDisplay(server().xvfb.display().c_str());
        if (x == nullptr)
            return;
        const int screen = DefaultScreen(x);
        top = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, kWidth, kHeight, 0, 0, 0);
        child = XCreateSimpleWindow(x, top, 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(x, child);
        XMapRaised(x, top);
        XSync(x, False);
        egl = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x));
        if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API))
            return;
        const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                     EGL_WINDOW_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_ES3_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(egl, attributes, &config, 1, &count) || count < 1)
            return;
        const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        context = eglCreateContext(egl, config, EGL_NO_CONTEXT, version);
        surface = eglCreateWindowSurface(egl, config, EGLNativeWindowType(child), nullptr);
        if (context == EGL_NO_CONTEXT || surface == EGL_NO_SURFACE || !eglMakeCurrent(egl, surface, surface, context))
            return;
        eglSwapInterval(egl, 0);
        glGenTextures(2, textures);
        glGenFramebuffers(2, framebuffers);
        for (int i = 0; i < 2; ++i) {
            // RGBA bytes of the colour.
            const std::uint32_t c = kColours[i];
            const std::uint32_t rgba = (c >> 16 & 0xff) | (c >> 8 & 0xff) << 8 | (c & 0xff) << 16 | 0xff000000u;
            const std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight, rgba);
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kWidth, kHeight);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[i]);
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
        }
        ok = glGetError() == GL_NO_ERROR;
    }
    ~BareEgl() {
        if (egl != EGL_NO_DISPLAY) {
            if (context != EGL_NO_CONTEXT) {
                glDeleteFramebuffers(2, framebuffers);
                glDeleteTextures(2, textures);
            }
            eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (surface != EGL_NO_SURFACE)
                eglDestroySurface(egl, surface);
            if (context != EGL_NO_CONTEXT)
                eglDestroyContext(egl, context);
            eglTerminate(egl);
        }
        if (x != nullptr) {
            XDestroyWindow(x, top);
            XCloseDisplay(x);
        }
    }
    void present(int i) const {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[i]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, kWidth, kHeight, 0, kHeight, kWidth, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        eglSwapBuffers(egl, surface);
    }

    ::Display* x = nullptr;
    ::Window top = 0, child = 0;
    EGLDisplay egl = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    GLuint textures[2] = {}, framebuffers[2] = {};
    bool ok = false;
};

void PresentTextureEgl(benchmark::State& state) {
    if (server().reader == nullptr)
        return state.SkipWithError("Xvfb did not start");
    const BareEgl peer;
    if (!peer.ok)
        return state.SkipWithError("no EGL window surface");
    int next = 0;
    peer.present(next);
    if (!waitForColour(peer.top, kColours[next]))
        return state.SkipWithError("the window never showed the texture");
    for (auto _ : state) {
        next = 1 - next;
        peer.present(next);
        if (!waitForColour(peer.top, kColours[next]))
            return state.SkipWithError("a frame never arrived");
    }
}

}  // namespace

BENCHMARK(PresentTextureOurs)->Name("PresentTexture1080p:ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PresentTextureEgl)->Name("PresentTexture1080p:egl")->Unit(benchmark::kMillisecond)->UseRealTime();
