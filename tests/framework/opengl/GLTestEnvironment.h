#pragma once
// Headless OpenGL for the tests and benchmarks of the OpenGL layer and its renderers: one
// surfaceless EGL context for the process (Mesa's llvmpipe in CI) with its loaded entry points,
// and lookups that replace some of them.
#include <map>
#include <memory>
#include <string>

#include "framework/opengl/GLFunctions.h"
#include "framework/opengl/linux/EglContext.h"

namespace gltest {

using namespace morvel;

// The process's context, current on the first caller's thread, and its entry points. It is
// never destroyed: the driver stays loaded for the life of the process.
struct GLEnvironment {
    std::unique_ptr<platform::EglContext> context;
    gl::GLFunctions functions;
    std::string failure;  // why there is no context; empty when there is one

    bool ready() const { return context != nullptr && functions.loaded; }
    gl::ProcLookup lookup() const { return context->getLookup(); }
};

inline GLEnvironment& environment() {
    static GLEnvironment* const shared = [] {
        auto* e = new GLEnvironment;
        auto made = platform::EglContext::createSurfaceless();
        if (made.failed()) {
            e->failure = made.getError().toStdString();
            return e;
        }
        e->context = made.takeValue();
        if (!e->functions.load(e->context->getLookup(), &e->failure))
            e->failure = "missing entry point " + e->failure;
        return e;
    }();
    return *shared;
}

// A lookup that answers the given names with the given functions and every other name
// through the context.
inline gl::ProcLookup lookupWith(std::map<std::string, void*> replaced) {
    const gl::ProcLookup real = environment().lookup();
    return [real, replaced = std::move(replaced)](const char* name) -> void* {
        if (const auto found = replaced.find(name); found != replaced.end())
            return found->second;
        return real(name);
    };
}

}  // namespace gltest

// OpenGL tests need the context: llvmpipe is there in CI, so its absence fails them; a run with
// the GPU turned off (MORVEL_NO_GPU) skips them.
#define REQUIRE_GL() \
    do { \
        if (morvel::platform::EglDisplay::isTurnedOff()) \
            GTEST_SKIP() << "the GPU is turned off for this run"; \
        ASSERT_TRUE(gltest::environment().ready()) << gltest::environment().failure; \
    } while (false)
