/*
 * Finds the OpenGL version by loading EGL at run time, making a small context current for a moment
 * and reading two integers from the driver. query() notes the loaded modules, opens the library
 * and fills the Egl table; queryWith() then chooses a display, builds the context, lets
 * readVersion() read it and puts the thread's earlier state back. The EGL and GL calls go through
 * looked-up pointers, so linking needs neither library. answerText() and parseAnswer() use no EGL
 * and are the two ends of a text exchange.
 */
#include "OpenGLVersion_LINUX.h"

#include "LoadedModules_LINUX.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

// Only the entry points' types: every call goes through what dlsym finds.
#define EGL_EGL_PROTOTYPES 0
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

namespace ZT::MACOS {

namespace {

// Entry points of one loaded library. The table may be used only after load() returned true; after
// a failure it can be partly filled.
struct Egl {
    PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
    PFNEGLQUERYSTRINGPROC queryString = nullptr;
    PFNEGLGETDISPLAYPROC getDisplay = nullptr;
    PFNEGLGETPLATFORMDISPLAYPROC getPlatformDisplay = nullptr;  // EGL 1.5; may be missing
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLTERMINATEPROC terminate = nullptr;
    PFNEGLQUERYAPIPROC queryAPI = nullptr;
    PFNEGLBINDAPIPROC bindAPI = nullptr;
    PFNEGLCHOOSECONFIGPROC chooseConfig = nullptr;
    PFNEGLCREATECONTEXTPROC createContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
    PFNEGLCREATEPBUFFERSURFACEPROC createPbufferSurface = nullptr;
    PFNEGLDESTROYSURFACEPROC destroySurface = nullptr;
    PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
    PFNEGLGETCURRENTDISPLAYPROC getCurrentDisplay = nullptr;
    PFNEGLGETCURRENTCONTEXTPROC getCurrentContext = nullptr;
    PFNEGLGETCURRENTSURFACEPROC getCurrentSurface = nullptr;

    template <class F>
    static bool find(void* lib, const char* name, F& fn) {
        fn = reinterpret_cast<F>(dlsym(lib, name));
        return fn != nullptr;
    }
    bool load(void* lib) {
        // The result is ignored on purpose: displayOf() tests this pointer before use, while a
        // missing function in the chain below makes the whole load fail.
        find(lib, "eglGetPlatformDisplay", getPlatformDisplay);
        return find(lib, "eglGetProcAddress", getProcAddress) && find(lib, "eglQueryString", queryString) && find(lib, "eglGetDisplay", getDisplay) &&
               find(lib, "eglInitialize", initialize) && find(lib, "eglTerminate", terminate) &&
               find(lib, "eglQueryAPI", queryAPI) && find(lib, "eglBindAPI", bindAPI) &&
               find(lib, "eglChooseConfig", chooseConfig) && find(lib, "eglCreateContext", createContext) &&
               find(lib, "eglDestroyContext", destroyContext) &&
               find(lib, "eglCreatePbufferSurface", createPbufferSurface) &&
               find(lib, "eglDestroySurface", destroySurface) && find(lib, "eglMakeCurrent", makeCurrent) &&
               find(lib, "eglGetCurrentDisplay", getCurrentDisplay) &&
               find(lib, "eglGetCurrentContext", getCurrentContext) &&
               find(lib, "eglGetCurrentSurface", getCurrentSurface);
    }
};

// Matches whole names only. Looking for EGL_KHR_image in "EGL_KHR_image_base EGL_KHR_image", the
// first hit is followed by an underscore and is passed over, the second ends the list and counts.
// A null list holds nothing; the name must not be empty, because the search advances by its
// length.
bool hasExtension(const char* list, const char* name) {
    const std::size_t n = std::strlen(name);
    for (const char* p = list; p && (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// The display without a window system when the library offers one, else the default display.
EGLDisplay displayOf(const Egl& egl) {
    // Without a display this asks for the client extensions. A library that does not know the
    // question returns null, which hasExtension() takes as an empty list.
    const char* clientExtensions = egl.queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (egl.getPlatformDisplay && hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        const EGLDisplay d = egl.getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY) return d;
    }
    return egl.getDisplay(EGL_DEFAULT_DISPLAY);
}

// With the context current: the version when no GL error is pending after the reads.
bool readVersion(const Egl& egl, uint32_t& major, uint32_t& minor) {
    auto getIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(egl.getProcAddress("glGetIntegerv"));
    auto getError = reinterpret_cast<PFNGLGETERRORPROC>(egl.getProcAddress("glGetError"));
    if (!getIntegerv || !getError) return false;
    // Starting from 0 makes a read that stored nothing fail the test on ma below.
    GLint ma = 0, mi = 0;
    getIntegerv(GL_MAJOR_VERSION, &ma);
    getIntegerv(GL_MINOR_VERSION, &mi);
    if (getError() != GL_NO_ERROR || ma <= 0 || mi < 0) return false;
    major = uint32_t(ma);
    minor = uint32_t(mi);
    return true;
}

bool queryWith(const Egl& egl, uint32_t& major, uint32_t& minor, const LoadedModules& before) {
    // What the thread has current now is current again at the end.
    const EGLDisplay previousDisplay = egl.getCurrentDisplay();
    const EGLContext previousContext = egl.getCurrentContext();
    const EGLSurface previousDraw = egl.getCurrentSurface(EGL_DRAW);
    const EGLSurface previousRead = egl.getCurrentSurface(EGL_READ);
    // The bound API is a setting of the thread and is changed by bindAPI() below, so it is saved
    // along with the current context.
    const EGLenum previousApi = egl.queryAPI();

    const EGLDisplay display = displayOf(egl);
    if (display == EGL_NO_DISPLAY) return false;
    // A display that someone else initialised stays so: terminating it would end their contexts.
    const bool initialisedBefore = egl.queryString(display, EGL_VENDOR) != nullptr;
    EGLint eglMajor = 0, eglMinor = 0;
    // Nothing of the thread's state has been changed at this point, so there is nothing to put
    // back.
    if (!initialisedBefore && !egl.initialize(display, &eglMajor, &eglMinor)) return false;

    bool found = false;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    // 3.2 is the least that is accepted: a driver may return a later compatible version, and that
    // one is what readVersion() reports.
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,       3,
                                        EGL_CONTEXT_MINOR_VERSION,       2,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // bindAPI() has to come first because createContext() makes a context for the bound API.
    // chooseConfig() can succeed with no match, hence the test of the count.
    if (egl.bindAPI(EGL_OPENGL_API) && egl.chooseConfig(display, configAttributes, &config, 1, &configs) &&
        configs > 0) {
        const EGLContext context = egl.createContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        const bool surfaceless = hasExtension(egl.queryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
        // A pbuffer is made only when there is a context that cannot be current without a surface.
        const EGLSurface surface =
            context == EGL_NO_CONTEXT || surfaceless ? EGL_NO_SURFACE
                                                     : egl.createPbufferSurface(display, config, pbufferAttributes);
        // Refused while the thread holds a context of another API (GLX): that one stays current.
        if (context != EGL_NO_CONTEXT && (surfaceless || surface != EGL_NO_SURFACE) &&
            egl.makeCurrent(display, surface, surface, context)) {
            found = readVersion(egl, major, minor);
            // Done before the destruction below, since EGL keeps a destroyed context or surface
            // alive for as long as it is current.
            if (previousContext != EGL_NO_CONTEXT)
                egl.makeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
            else
                egl.makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (surface != EGL_NO_SURFACE) egl.destroySurface(display, surface);
        if (context != EGL_NO_CONTEXT) egl.destroyContext(display, context);
    }
    // Reached whether or not a configuration or context was found, so the thread's API is restored
    // in those cases too.
    egl.bindAPI(previousApi);
    // The driver the display loaded stays, with what it keeps allocated for the process's life.
    before.keepNewOnesLoaded();
    // Comes after the new modules are held, because terminating a display can make EGL let go of
    // its driver.
    if (!initialisedBefore) egl.terminate(display);
    return found;
}

}  // namespace

std::string OpenGLVersion::answerText(uint32_t major, uint32_t minor) {
    return "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + "\n";
}

bool OpenGLVersion::parseAnswer(const std::string& text, uint32_t& major, uint32_t& minor) {
    static const std::string prefix = "OpenGL ";
    // The prefix test stands before back(), which must not be called on an empty string. The
    // longest accepted text is 7 + 3 + 1 + 3 + 1 = 15 bytes, within the limit of 16.
    if (text.size() > kMaxAnswerBytes || text.compare(0, prefix.size(), prefix) != 0 || text.back() != '\n')
        return false;
    size_t at = prefix.size();
    // Reads one to three digits from the shared position, then requires the given end character
    // and steps over it. For "OpenGL 4.6\n" the position goes from 7 to 9 and then to 11, the size
    // of the text. A fourth digit fails because it is not the end character.
    auto number = [&](char end, uint32_t& value) {
        const size_t from = at;
        value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - from < 3)
            value = value * 10 + uint32_t(text[at++] - '0');
        return at > from && at < text.size() && text[at++] == end;
    };
    uint32_t ma = 0, mi = 0;
    // The test of the position refuses text after the first newline, such as a second newline. The
    // results go through ma and mi so that a failure leaves the caller's values alone.
    if (!number('.', ma) || !number('\n', mi) || at != text.size() || ma == 0) return false;
    major = ma;
    minor = mi;
    return true;
}

bool OpenGLVersion::query(uint32_t& major, uint32_t& minor) {
    // Taken before dlopen() so that EGL itself and what it brings in count as new.
    const LoadedModules before;
    // Never unloaded: the library keeps per-thread state and handlers for the life of the process.
    void* lib = dlopen(s_pLibraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib) return false;
    Egl egl;
    const bool found = egl.load(lib) && queryWith(egl, major, minor, before);
    // Gives back only the reference from dlopen(); RTLD_NODELETE keeps the library mapped.
    dlclose(lib);
    return found;
}

}  // namespace ZT::MACOS
