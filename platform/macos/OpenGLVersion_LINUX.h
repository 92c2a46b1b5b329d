#pragma once
// Stand-in for the system's OpenGL contexts, as far as the version question of the system
// information needs one: a 3.2 core-profile context made through EGL, which is loaded at run
// time, so that a system without it still loads the plug-ins and simply has no answer. One
// thread at a time (usage reporting's worker).
#include <cstdint>

namespace ZT::MACOS {

class OpenGLVersion {
public:
    // Makes a 3.2 core-profile context (surfaceless, or on a 1x1 pbuffer), makes it current,
    // reads GL_MAJOR_VERSION and GL_MINOR_VERSION and keeps them only when no GL error is
    // pending after; then the context the thread had current (or none) is current again and
    // all that was made is released. False, with nothing created, when EGL, a driver or such a
    // context cannot be had, or when the thread holds another API's context.
    static bool query(uint32_t& major, uint32_t& minor);

    // The EGL library that is loaded; tests name one that is not there.
    static inline const char* s_pLibraryName = "libEGL.so.1";
};

}  // namespace ZT::MACOS
