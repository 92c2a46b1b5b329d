// The OpenGL version asked in the bundle's helper process: the helper's answer is the in-process
// question's and never what a driver prints as it loads, it is asked once per process (a failed
// helper is not started again), a cancel answers none without keeping it, and a bundle finds its
// helper beside its resources.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Bundle_LINUX.h"
#include "OpenGLVersionProbe_LINUX.h"
#include "OpenGLVersion_LINUX.h"

using ZT::MACOS::OpenGLVersionProbe;
namespace fs = std::filesystem;

namespace {

// A folder for helper scripts that count their runs; the probe forgets its answer before and
// after and asks the bundle's helper again afterwards.
class Probe : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "zt-glprobe-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        m_dir = templ;
        OpenGLVersionProbe::forget();
        OpenGLVersionProbe::s_timeoutMsOverride = 60000;  // a sanitizer build on a busy machine
    }
    void TearDown() override {
        OpenGLVersionProbe::s_helperPathOverride.clear();
        OpenGLVersionProbe::s_timeoutMsOverride = 0;
        OpenGLVersionProbe::resume();
        OpenGLVersionProbe::forget();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // A helper that notes each run and prints `output`.
    void useCountingHelper(const std::string& output) {
        const fs::path path = m_dir / "helper";
        std::ofstream(path) << "#!/bin/sh\necho run >> '" << (m_dir / "runs").string() << "'\nprintf '" << output << "'\n";
        fs::permissions(path, fs::perms::owner_all);
        OpenGLVersionProbe::s_helperPathOverride = path.string();
    }
    size_t runs() const {
        std::ifstream in(m_dir / "runs");
        return size_t(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    }
    fs::path m_dir;
};

}  // namespace

TEST_F(Probe, TheHelperAnswersWhatTheQuestionInThisProcessFinds) {
    uint32_t major = 0, minor = 0;
    ASSERT_TRUE(ZT::MACOS::OpenGLVersion::query(major, minor));
    OpenGLVersionProbe::s_helperPathOverride = ZT_OPENGL_HELPER_EXE;
    uint32_t helperMajor = 0, helperMinor = 0;
    ASSERT_TRUE(OpenGLVersionProbe::ask(helperMajor, helperMinor));
    EXPECT_EQ(helperMajor, major);
    EXPECT_EQ(helperMinor, minor);
    // Kept: asked again without a helper to run.
    OpenGLVersionProbe::s_helperPathOverride = (m_dir / "missing").string();
    helperMajor = helperMinor = 0;
    EXPECT_TRUE(OpenGLVersionProbe::ask(helperMajor, helperMinor));
    EXPECT_EQ(helperMajor, major);
}

// A system without libEGL: the helper finds none (a library path whose libEGL.so.1 is no
// library) and answers nothing.
TEST_F(Probe, WithoutEglTheHelperGivesNoVersion) {
    fs::create_directories(m_dir / "no-egl");
    std::ofstream(m_dir / "no-egl/libEGL.so.1") << "not a library\n";
    const char* const before = std::getenv("LD_LIBRARY_PATH");
    const std::string saved = before ? before : "";
    ::setenv("LD_LIBRARY_PATH", (m_dir / "no-egl").c_str(), 1);
    OpenGLVersionProbe::s_helperPathOverride = ZT_OPENGL_HELPER_EXE;
    uint32_t major = 7, minor = 7;
    EXPECT_FALSE(OpenGLVersionProbe::ask(major, minor));
    EXPECT_EQ(major, 7u);
    if (before)
        ::setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
    else
        ::unsetenv("LD_LIBRARY_PATH");
}

// A driver that writes to standard output as it loads (a libEGL that prints an answer and offers
// no EGL): the helper's answer is only what its question found, here none.
TEST_F(Probe, WhatADriverPrintsAsItLoadsIsNoAnswer) {
    const char* const before = std::getenv("LD_LIBRARY_PATH");
    const std::string saved = before ? before : "";
    ::setenv("LD_LIBRARY_PATH", ZT_NOISY_EGL_DIR, 1);
    OpenGLVersionProbe::s_helperPathOverride = ZT_OPENGL_HELPER_EXE;
    uint32_t major = 7, minor = 7;
    EXPECT_FALSE(OpenGLVersionProbe::ask(major, minor));
    EXPECT_EQ(major, 7u);
    EXPECT_EQ(minor, 7u);
    if (before)
        ::setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
    else
        ::unsetenv("LD_LIBRARY_PATH");
}

// A helper that gave no answer is not started again at the next question, nor is a missing one
// looked for again.
TEST_F(Probe, NoAnswerIsKeptTooAndTheHelperRunsOnce) {
    for (const char* output : {"OpenGL 4.5 and more\\n", "", "OpenGL 4.5"}) {
        OpenGLVersionProbe::forget();
        fs::remove(m_dir / "runs");
        useCountingHelper(output);
        uint32_t major = 7, minor = 7;
        EXPECT_FALSE(OpenGLVersionProbe::ask(major, minor)) << output;
        EXPECT_FALSE(OpenGLVersionProbe::ask(major, minor)) << output;
        EXPECT_EQ(major, 7u);
        EXPECT_EQ(runs(), 1u) << output;
    }
    OpenGLVersionProbe::forget();
    fs::remove(m_dir / "runs");
    OpenGLVersionProbe::s_helperPathOverride = (m_dir / "missing").string();
    uint32_t major = 0, minor = 0;
    EXPECT_FALSE(OpenGLVersionProbe::ask(major, minor));
    useCountingHelper("OpenGL 4.5\\n");
    EXPECT_FALSE(OpenGLVersionProbe::ask(major, minor));
    EXPECT_EQ(runs(), 0u);
}

TEST_F(Probe, ACancelledQuestionAnswersNoneWithoutAHelperAndIsAskedAgainAfterResume) {
    useCountingHelper("OpenGL 3.3\\n");
    OpenGLVersionProbe::cancel();
    EXPECT_TRUE(OpenGLVersionProbe::isCancelled());
    uint32_t major = 0, minor = 0;
    EXPECT_FALSE(OpenGLVersionProbe::ask(major, minor));
    EXPECT_EQ(runs(), 0u);
    OpenGLVersionProbe::resume();
    EXPECT_FALSE(OpenGLVersionProbe::isCancelled());
    ASSERT_TRUE(OpenGLVersionProbe::ask(major, minor));
    EXPECT_EQ(major, 3u);
    EXPECT_EQ(minor, 3u);
    EXPECT_EQ(runs(), 1u);
}

// Contents/Helpers of a bundle; an executable file only.
TEST_F(Probe, ABundleFindsItsHelperBesideItsResources) {
    const fs::path contents = m_dir / "Some.vst/Contents";
    fs::create_directories(contents / "x86_64-linux");
    fs::create_directories(contents / "Helpers");
    std::ofstream(contents / "x86_64-linux/Some.so") << "module";
    std::ofstream(contents / "Helpers" / OpenGLVersionProbe::kHelperName) << "#!/bin/sh\n";
    std::ofstream(contents / "Helpers/plain") << "#!/bin/sh\n";
    fs::permissions(contents / "Helpers" / OpenGLVersionProbe::kHelperName, fs::perms::owner_all);
    ZT::MACOS::Bundle* bundle = ZT::MACOS::Bundle::createForModulePath((contents / "x86_64-linux/Some.so").string());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->findHelper(OpenGLVersionProbe::kHelperName),
              fs::canonical(contents / "Helpers" / OpenGLVersionProbe::kHelperName).string());
    EXPECT_EQ(bundle->findHelper("plain"), "");
    EXPECT_EQ(bundle->findHelper("missing"), "");
    bundle->release();
}
