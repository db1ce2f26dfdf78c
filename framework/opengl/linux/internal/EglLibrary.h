#pragma once
// The EGL entry points the displays, contexts and surfaces call, from the library opened at
// run time (once per name, never closed).
#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace morvel::platform {

struct EglLibrary {
    PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
    PFNEGLGETERRORPROC getError = nullptr;
    PFNEGLQUERYSTRINGPROC queryString = nullptr;
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLBINDAPIPROC bindApi = nullptr;
    PFNEGLCHOOSECONFIGPROC chooseConfig = nullptr;
    PFNEGLGETCONFIGATTRIBPROC getConfigAttrib = nullptr;
    PFNEGLCREATECONTEXTPROC createContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
    PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
    PFNEGLGETCURRENTCONTEXTPROC getCurrentContext = nullptr;
    PFNEGLRELEASETHREADPROC releaseThread = nullptr;
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay = nullptr;
    // Window surfaces and termination (optional: a library without them still gives
    // surfaceless contexts).
    PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC createWindowSurface = nullptr;
    PFNEGLDESTROYSURFACEPROC destroySurface = nullptr;
    PFNEGLSWAPBUFFERSPROC swapBuffers = nullptr;
    PFNEGLSWAPINTERVALPROC swapInterval = nullptr;
    PFNEGLTERMINATEPROC terminate = nullptr;
    // What the display runs on (optional).
    PFNEGLQUERYDISPLAYATTRIBEXTPROC queryDisplayAttrib = nullptr;
    PFNEGLQUERYDEVICESTRINGEXTPROC queryDeviceString = nullptr;
    const char* clientExtensions = nullptr;

    bool hasWindowSurfaces() const {
        return createWindowSurface != nullptr && destroySurface != nullptr && swapBuffers != nullptr &&
               getConfigAttrib != nullptr && terminate != nullptr;
    }
};

// Whether a space-separated extension list holds the name.
bool hasEglExtension(const char* list, const char* name);

}  // namespace morvel::platform
