#pragma once
// Stand-in for the system's OpenGL contexts, as far as the version question of the system
// information needs one: a 3.2 core-profile context made through EGL, which is loaded at run
// time, so that a system without it still loads the plug-ins and simply has no answer. The
// question loads a driver, its compiler and their threads into the process that asks: the
// bundles ask it in a helper process of their own (OpenGLVersionProbe), which prints the answer
// in the short text form below. One thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>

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

    // The answer as the helper prints it: "OpenGL <major>.<minor>\n".
    static std::string answerText(uint32_t major, uint32_t minor);
    // Reads exactly that form back (a major of 1 to 999, a minor of 0 to 999, no other byte);
    // false for anything else, with major and minor unchanged.
    static bool parseAnswer(const std::string& text, uint32_t& major, uint32_t& minor);
    static constexpr size_t kMaxAnswerBytes = 16;
};

}  // namespace ZT::MACOS
