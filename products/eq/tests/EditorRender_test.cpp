// The editor renders the same on both window systems: opened through the entry point in this
// process under the headless window system, and by ztvsthost on a private Xvfb, where the
// screenshot of the host's window is taken with GetImage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AEffEditor_VST2.h"
#include "EqInstance.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "PngFile_LINUX.h"
#include "XvfbServer.h"

// The one test makes its reference first: a child process writes the screenshot to a PNG, then
// this process opens the same editor and compares its framebuffer with that picture. Both sides
// get the same HOME and XDG_CONFIG_HOME below a directory named by the process id, so they start
// from the same empty folders. The headless window system is in scope before the plug-in is made,
// and the editor is closed before the effect.
extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace fs = std::filesystem;
using namespace ZT::MIRELEQ::TEST;

TEST(EditorRender, HeadlessRenderEqualsTheX11ScreenshotPixelForPixel) {
    const fs::path home = fs::temp_directory_path() / ("mireleq_editor_render_" + std::to_string(::getpid()));
    fs::create_directories(home);
    const fs::path shot = home / "editor.png";

    ZT::UIA::TEST::XvfbServer server;
    ASSERT_TRUE(server.running()) << server.error;
    const std::string cmd = "HOME=" + home.string() + " XDG_CONFIG_HOME=" + (home / "config").string() +
                            " DISPLAY=" + server.display + " " + ZT_VSTHOST_EXE + " " + ZT_BUNDLE_DIR +
                            "/MirelEQ.vst --editor --screenshot " + shot.string() + " > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    ZT::WINSYS::PngImage x11;
    ASSERT_TRUE(ZT::WINSYS::readPNGFile(shot.string(), x11));

    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ZT::WINSYS::HeadlessWindowSystem ws{ZT::WINSYS::HeadlessWindowSystem::eClock::Virtual};
    ZT::WINSYS::ScopedWindowSystem scope{ws};
    FakeHost host;
    AEffect* e = VSTPluginMain(&FakeHost::callback);
    ASSERT_NE(e, nullptr);
    ERect* rect = nullptr;
    ASSERT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.f), 1);
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    // The pixel loop indexes the screenshot with this width and height, so a different size has to
    // end the test here.
    ASSERT_EQ(x11.width, width);
    ASSERT_EQ(x11.height, height);
    const uint64_t view = ws.createHostView({0, 0, width, height});
    ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(view)), 0.f), 1);
    // The clock is virtual, so time passes through these calls: ten steps of 40 make 400 in all,
    // with one idle before each.
    for (int i = 0; i < 10; ++i) {
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.f);
        ws.advance(40);
    }
    ASSERT_EQ(ws.windows().size(), 1u);
    const ZT::WINSYS::SurfaceBuffer& headless = ws.windows()[0]->framebuffer();
    size_t differences = 0, drawn = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The mask drops the top byte on both sides: 0xFF102030 and 0x00102030 count as the
            // same pixel.
            const uint32_t pixel = headless.pixel(x, y) & 0xFFFFFF;
            differences += pixel != (x11.pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF);
            drawn += pixel != 0;
        }
    EXPECT_EQ(differences, 0u);
    EXPECT_GT(drawn, 0u);  // the editor drew something: not two empty windows alike

    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.f);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
    std::error_code ec;
    fs::remove_all(home, ec);
}
