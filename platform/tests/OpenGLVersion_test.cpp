// The OpenGL version through EGL: found with the system's renderer (Mesa's software renderer on
// a machine without a graphics device), with the calling thread's context current again after.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "LoadedModules_LINUX.h"
#include "OpenGLVersion_LINUX.h"

using ZT::MACOS::OpenGLVersion;

namespace {

// A context of the test's own, as a host that draws with OpenGL has one current.
struct HostContext {
    HostContext() {
        display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return;
        const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint n = 0;
        eglBindAPI(EGL_OPENGL_ES_API);
        if (!eglChooseConfig(display, attributes, &config, 1, &n) || n < 1) return;
        const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    }
    ~HostContext() {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        // The driver stays loaded, as the OpenGL question leaves it, so that the leak checker
        // can name what it keeps.
        before.keepNewOnesLoaded();
        if (display != EGL_NO_DISPLAY) eglTerminate(display);
        eglReleaseThread();
    }
    ZT::MACOS::LoadedModules before;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

}  // namespace

TEST(OpenGLVersion, ACoreProfileOfAtLeast32IsFoundAndNothingStaysCurrent) {
    uint32_t major = 0, minor = 0;
    ASSERT_TRUE(OpenGLVersion::query(major, minor));
    EXPECT_GE(major * 100 + minor, 302u) << major << "." << minor;
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    eglReleaseThread();
}

// The host's context is current again afterwards, on its display, which is still initialised,
// and the host's bound API is unchanged.
TEST(OpenGLVersion, TheThreadsCurrentContextIsCurrentAgainAfterwards) {
    HostContext host;
    ASSERT_NE(host.context, EGL_NO_CONTEXT);
    ASSERT_TRUE(eglMakeCurrent(host.display, EGL_NO_SURFACE, EGL_NO_SURFACE, host.context));
    uint32_t major = 0, minor = 0;
    ASSERT_TRUE(OpenGLVersion::query(major, minor));
    EXPECT_GE(major, 3u);
    EXPECT_EQ(eglGetCurrentContext(), host.context);
    EXPECT_EQ(eglGetCurrentDisplay(), host.display);
    EXPECT_EQ(eglQueryAPI(), EGLenum(EGL_OPENGL_ES_API));
    EXPECT_NE(eglQueryString(host.display, EGL_VENDOR), nullptr);
}

TEST(OpenGLVersion, WithoutEglNothingIsFound) {
    const char* const saved = OpenGLVersion::s_pLibraryName;
    OpenGLVersion::s_pLibraryName = "libEGL-not-installed.so.1";
    uint32_t major = 7, minor = 7;
    EXPECT_FALSE(OpenGLVersion::query(major, minor));
    EXPECT_EQ(major, 7u);
    EXPECT_EQ(minor, 7u);
    OpenGLVersion::s_pLibraryName = saved;
}

// The helper's answer is read back only in its exact form.
TEST(OpenGLVersion, TheAnswerIsReadOnlyInItsExactForm) {
    EXPECT_EQ(OpenGLVersion::answerText(4, 6), "OpenGL 4.6\n");
    const struct {
        const char* text;
        bool ok;
        uint32_t major, minor;
    } cases[] = {
        {"OpenGL 4.6\n", true, 4, 6},
        {"OpenGL 3.2\n", true, 3, 2},
        {"OpenGL 999.999\n", true, 999, 999},
        {"OpenGL 4.6", false, 0, 0},
        {"OpenGL 4.6\n\n", false, 0, 0},
        {"OpenGL 4.6.1\n", false, 0, 0},
        {"OpenGL 0.5\n", false, 0, 0},
        {"OpenGL 1000.0\n", false, 0, 0},
        {"OpenGL .5\n", false, 0, 0},
        {"OpenGL 4.\n", false, 0, 0},
        {"OpenGL +4.6\n", false, 0, 0},
        {"OpenGL  4.6\n", false, 0, 0},
        {"opengl 4.6\n", false, 0, 0},
        {"4.6\n", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t major = 7, minor = 7;
        EXPECT_EQ(OpenGLVersion::parseAnswer(c.text, major, minor), c.ok) << c.text;
        EXPECT_EQ(major, c.ok ? c.major : 7u) << c.text;
        EXPECT_EQ(minor, c.ok ? c.minor : 7u) << c.text;
    }
    uint32_t major = 0, minor = 0;
    EXPECT_FALSE(OpenGLVersion::parseAnswer(std::string("OpenGL 4.6\n\0", 12), major, minor));
}
