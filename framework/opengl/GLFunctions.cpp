#include "framework/opengl/GLFunctions.h"

namespace morvel::gl {

namespace {

#define MORVEL_GL_NAME(type, name) #name,
constexpr const char* kNames[] = {MORVEL_GL_ENTRY_POINTS(MORVEL_GL_NAME)};
constexpr const char* kNames45[] = {MORVEL_GL45_ENTRY_POINTS(MORVEL_GL_NAME)};
#undef MORVEL_GL_NAME

template <class Pointer>
bool find(const ProcLookup& lookUp, const char* name, Pointer& out, std::string* firstMissing) {
    out = lookUp ? reinterpret_cast<Pointer>(lookUp(name)) : nullptr;
    if (out != nullptr)
        return true;
    if (firstMissing != nullptr && firstMissing->empty())
        *firstMissing = name;
    return false;
}

}  // namespace

bool GLFunctions::load(const ProcLookup& lookUp, std::string* firstMissing) {
    loaded = loaded45 = false;
    bool all = true;
#define MORVEL_GL_FIND(type, name) all = find(lookUp, #name, name, firstMissing) && all;
    MORVEL_GL_ENTRY_POINTS(MORVEL_GL_FIND)
    loaded = all;
    MORVEL_GL45_ENTRY_POINTS(MORVEL_GL_FIND)
#undef MORVEL_GL_FIND
    loaded45 = all;
    return loaded;
}

std::span<const char* const> GLFunctions::names() {
    return kNames;
}

std::span<const char* const> GLFunctions::names45() {
    return kNames45;
}

}  // namespace morvel::gl
